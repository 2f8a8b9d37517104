// The element classes: the change protocol of the typed setters, reflection, destruction,
// inverse upkeep, handles and the query constrainables.

#include "tests/model/Support.hpp"

#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/LocationMap.hpp"

#include <lattix/Builder.hpp>
#include <lattix/test/Hooks.hpp>

namespace modeltest {
namespace {

using Impl = CompileCommand::Impl;

// Both elements start with their default values and stay the same through a test, so the cases
// below act on shared state and build on each other.
class SetterTest : public ModelTest {
public:
    // Each case gives a label, the element's name in the journal, a call that must count as no
    // change, a call that must count as one, and the property index the change announces. The
    // lambdas capture handles and properties by value, because the returned vector outlives the
    // locals they come from.
    std::vector<SetterCase> cases() {
        CompileCommand const c = cc;
        Define const k = d;
        auto const& language = mp().tavro_internal_clang_CompileCommand_Language;
        auto const& workingDir = mp().tavro_internal_clang_CompileCommand_WorkingDir;
        return {
            {"SrcFile", "cc", [c] { c->setSrcFile(u""); }, [c] { c->setSrcFile(u"a.c"); }, 1},
            {"WorkingDir by reflection", "cc",
             [c, workingDir] { c->setPropertyValue(workingDir, text(u""), publicAccess()); },
             [c, workingDir] { c->setPropertyValue(workingDir, text(u"/w"), publicAccess()); }, 2},
            {"Language by reflection", "cc",
             [c, language] {
                 // An enum value without payload has to leave the fresh command's language, C90,
                 // as it is.
                 c->setPropertyValue(language, noPayload(language->getType()), publicAccess());
             },
             [c, language] {
                 // This leaves the command at C11, which the next case needs: its first call sets
                 // C11 and expects no change. Running the cases in another order, or dropping this
                 // one, would turn that call into a real change from C90.
                 c->setPropertyValue(
                     language, values::makeEnumSingle(language->getType(), LanguageStandard::C11),
                     publicAccess());
             },
             3},
            {"Language", "cc", [c] { c->setLanguage(LanguageStandard::C11); },
             [c] { c->setLanguage(LanguageStandard::CUDA_CUDA); }, 3},
            {"Key", "d", [k] { k->setKey(u""); }, [k] { k->setKey(u"NDEBUG"); }, 1},
            {"Value", "d", [k] { k->setValue(boost::none); },
             [k] { k->setValue(std::u16string()); }, 2},
        };
    }

    CompileCommand cc = command();
    Define d = define("d");
};

TEST_F(SetterTest, UnchangedIsSkippedAndAChangeAnnouncesItsIndexOnce) {
    expectSettersSkipUnchanged(cases());
}

TEST_F(SetterTest, AProxyRefusesEvenTheValueItHolds) {
    makeProxy(cc, "cc");
    makeProxy(d, "d");
    // The refusal has to come before the comparison with the held value. Otherwise the first call
    // of each case, which writes what is already there, would return quietly instead of being
    // refused.
    expectSettersRefuseProxy(cases());
    // Plain values can still be read on a proxy, so the getters can show that no refused call got
    // through.
    EXPECT_EQ(cc->getSrcFile(), u"");
    EXPECT_EQ(d->getValue(), boost::none);
}

TEST_F(SetterTest, AFailedAnnouncementLeavesTheValueAndEndsTheTransactionUncommitted) {
    // The injected failure strikes inside the setter, after it has begun a transaction of its own,
    // since the test opens none.
    lattix::test::failAt(Kind::NotifyModifying);
    EXPECT_THROW(cc->setSrcFile(u"a.c"), lattix::test::InjectedFailure);
    EXPECT_EQ(cc->getSrcFile(), u"");
    // The failed announcement leaves no line of its own, and TxAbort in place of TxCommit shows
    // that the setter's transaction ended on the exception.
    EXPECT_EQ(changes(), (Lines{"TxBegin", "TxAbort"}));
}

// An unset value and an empty text are different states. Of the three calls, the first goes from
// unset to empty and the third back to unset, each in its own transaction; the second finds the
// empty text already there and does not even begin one. That makes two groups of three journal
// lines.
TEST_F(SetterTest, AnOptionalValueSetToTheEmptyTextIsAChange) {
    d->setValue(std::u16string());
    d->setValue(std::u16string());
    d->setValue(boost::none);
    EXPECT_EQ(changes(), (Lines{"TxBegin", "NotifyModifying 2 d", "TxCommit", "TxBegin",
                                "NotifyModifying 2 d", "TxCommit"}));
    EXPECT_EQ(d->getValue(), boost::none);
}

class ReflectionTest : public ModelTest {
public:
    // Reads a property of the command; the tag decides whether reading may resolve proxies, and
    // the default does.
    lattix::Value get(lattix::meta::Property const& p,
                      lattix::ModelElement::Impl::ReflectionPrivateTag const& tag =
                          lattix::ModelElement::Impl::PUBLIC_ACCESS) {
        return cc->getPropertyValue(p, tag);
    }

    CompileCommand cc = command();
    Define d = define("d");
};

// A plain property has a value from the start, even at its default. A collection has one only
// while it is not empty, and an optional only while it is set, for which an empty text is enough.
TEST_F(ReflectionTest, HasPropertyValue) {
    struct Case {
        char const* what;
        lattix::ModelElement element;
        lattix::meta::Property property;
        // The answer expected on the fresh element; after fill the answer has to be true in every
        // case.
        bool before;
        std::function<void()> fill;
    };
    // Raw pointers are enough for the lambdas, as the fixture's handles keep both elements alive
    // for the whole test.
    Impl* const c = cc.getImpl();
    Define::Impl* const k = d.getImpl();
    std::vector<Case> const cases = {
        {"SrcFile", cc, mp().tavro_internal_clang_CompileCommand_SrcFile, true, [] {}},
        {"Language", cc, mp().tavro_internal_clang_CompileCommand_Language, true, [] {}},
        {"IncludeDirs", cc, mp().tavro_internal_clang_CompileCommand_IncludeDirs, false,
         [c] { c->getIncludeDirsMutable().push_back(u"/inc"); }},
        {"Defines", cc, mp().tavro_internal_clang_CompileCommand_Defines, false,
         [this, c] { c->getDefinesMutable().push_back(define("d2")); }},
        {"Key", d, mp().tavro_internal_clang_Define_Key, true, [] {}},
        {"Value", d, mp().tavro_internal_clang_Define_Value, false,
         [k] { k->setValue(std::u16string()); }},
    };
    for (Case const& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(t.element->hasPropertyValue(t.property, publicAccess()), t.before);
        t.fill();
        EXPECT_TRUE(t.element->hasPropertyValue(t.property, publicAccess()));
    }
}

TEST_F(ReflectionTest, PlainValuesAreBoxedWithTheirPropertyType) {
    cc->setSrcFile(u"a.c");
    cc->setLanguage(LanguageStandard::CUDA_CUDA);
    lattix::Value const src = get(mp().tavro_internal_clang_CompileCommand_SrcFile);
    EXPECT_EQ(src.kind, lattix::ValueMeta::KIND_SINGLE);
    EXPECT_EQ(src.getValue<std::u16string>(), u"a.c");
    lattix::Value const language = get(mp().tavro_internal_clang_CompileCommand_Language);
    EXPECT_EQ(language.type, mp().tavro_internal_clang_LanguageStandard);
    // An enum travels as an unsigned long behind an untyped pointer, so the payload has to be read
    // with exactly that type; CUDA_CUDA is stored as 60.
    EXPECT_EQ(*static_cast<unsigned long const*>(language.payload), 60u);

    auto const& value = mp().tavro_internal_clang_Define_Value;
    // An unset optional still yields a value that knows its type: the kind is KIND_NONE and the
    // payload null, so a caller has to check the kind before reading the payload.
    lattix::Value const unset = d->getPropertyValue(value, publicAccess());
    EXPECT_EQ(unset.kind, lattix::ValueMeta::KIND_NONE);
    EXPECT_EQ(unset.payload, nullptr);
    EXPECT_EQ(unset.type, value->getType());
    d->setPropertyValue(value, text(u"1"), publicAccess());
    EXPECT_EQ(d->getPropertyValue(value, publicAccess()).getValue<std::u16string>(), u"1");
    // An empty value of the right type is the reflective way to unset an optional.
    d->setPropertyValue(value, values::makeEmpty(value->getType()), publicAccess());
    EXPECT_EQ(d->getValue(), boost::none);
}

TEST_F(ReflectionTest, CollectionsAreReferredToNotCopied) {
    lattix::Value const dirs = get(mp().tavro_internal_clang_CompileCommand_IncludeDirs);
    // The payload is an untyped pointer to the base class part of the sequence. The cast makes the
    // same conversion, as that address need not equal the address of the sequence itself.
    EXPECT_EQ(dirs.payload,
              static_cast<lattix::AbstractOwnedCollection const*>(&cc->getIncludeDirs()));
    // With neither deleter nor cloner the value does not own the collection, so it must not be
    // used after the command is gone.
    EXPECT_EQ(dirs.deleter, nullptr);
    EXPECT_EQ(dirs.cloner, nullptr);
    EXPECT_EQ(dirs.kind, lattix::ValueMeta::KIND_SEQUENCE);
    lattix::Value const defines = get(mp().tavro_internal_clang_CompileCommand_Defines);
    EXPECT_EQ(defines.payload,
              static_cast<lattix::AbstractOwnedCollection const*>(&cc->getDefines()));
}

TEST_F(ReflectionTest, WrongTypesAndCollectionsAreRefusedBeforeAnythingChanges) {
    auto const& language = mp().tavro_internal_clang_CompileCommand_Language;
    // The argument of the message is the name of the type that was offered, not of the type the
    // property wants.
    expectMessage([&] { cc->setPropertyValue(language, text(u"C11"), publicAccess()); },
                  LATTIX_MESSAGES, "CannotCastIncompatibleTypes", {u"String"});
    expectMessage(
        [&] {
            cc->setPropertyValue(mp().tavro_internal_clang_CompileCommand_SrcFile,
                                 values::makeEnumSingle(language->getType(), LanguageStandard::C11),
                                 publicAccess());
        },
        LATTIX_MESSAGES, "CannotCastIncompatibleTypes", {u"tavro.internal.clang.LanguageStandard"});
    // A collection property cannot be assigned through reflection at all, even with a value of its
    // item type; its contents change through the mutable getter.
    EXPECT_THROW(cc->setPropertyValue(mp().tavro_internal_clang_CompileCommand_IncludeDirs,
                                      text(u"/inc"), publicAccess()),
                 lattix::FrameworkError);
    // No transaction was begun either, so the checks come before the first step of the change
    // protocol.
    EXPECT_EQ(changes(), Lines{});
    EXPECT_EQ(cc->getLanguage(), LanguageStandard::C90);
    EXPECT_FALSE(cc->hasIncludeDirs());
}

// An element can lose its model in two ways: the transaction that created it is undone, or the
// last handle to the model goes away. The test's handles keep the implementation objects in memory
// in both, so they can still be called and have to answer with InvalidHandle.
TEST_F(ReflectionTest, AnElementWithoutModelRefusesAReflectiveChange) {
    for (bool const undone : {true, false}) {
        SCOPED_TRACE(undone ? "creation undone" : "model ended");
        lattix::Model m = lattix::Model::create(u"m");
        boost::optional<lattix::Transaction> t;
        if (undone)
            t.emplace(m->beginTransaction(false));
        CompileCommand const c = CompileCommand::create(m, {});
        LocationMap const map = LocationMap::create(m, {});
        LinksAnalysis const a = LinksAnalysis::create(m, {});
        LinksInput const in = LinksInput::create(m, {});
        // In the first round this destroys the uncommitted transaction and so undoes the four
        // creations; in the second the optional is empty and nothing happens.
        t.reset();
        m = lattix::Model();
        ASSERT_FALSE(c.getImpl()->getModel());
        expectMessage(
            [&] {
                c.getImpl()->setPropertyValue(mp().tavro_internal_clang_CompileCommand_SrcFile,
                                              text(u"a.c"), publicAccess());
            },
            LATTIX_MESSAGES, "InvalidHandle", {});
        expectMessage(
            [&] {
                map.getImpl()->setPropertyValue(mp().tavro_internal_clang_LocationMap_File,
                                                text(u"a.c"), publicAccess());
            },
            LATTIX_MESSAGES, "InvalidHandle", {});
        expectMessage(
            [&] {
                a.getImpl()->setPropertyValue(mp().tavro_internal_clang_LinksAnalysis_Input,
                                              values::makeSingle(LinksInput::metaClass(), in),
                                              publicAccess());
            },
            LATTIX_MESSAGES, "InvalidHandle", {});
    }
}

// A property the class does not know is passed on to the base implementation, which records the
// call and then throws. The journal lines prove that the error comes from there.
TEST_F(ReflectionTest, OtherPropertiesGoToTheBase) {
    auto const& key = mp().tavro_internal_clang_Define_Key;
    EXPECT_THROW(cc->getPropertyValue(key, publicAccess()), lattix::FrameworkError);
    EXPECT_THROW(
        d->hasPropertyValue(mp().tavro_internal_clang_CompileCommand_SrcFile, publicAccess()),
        lattix::FrameworkError);
    EXPECT_EQ(journal({Kind::BaseCall}),
              (Lines{"BaseCall getPropertyValue cc", "BaseCall hasPropertyValue d"}));
}

TEST_F(ReflectionTest, PropertiesByIndex) {
    std::vector<lattix::meta::Property> const own = {
        mp().tavro_internal_clang_CompileCommand_SrcFile,
        mp().tavro_internal_clang_CompileCommand_WorkingDir,
        mp().tavro_internal_clang_CompileCommand_Language,
        mp().tavro_internal_clang_CompileCommand_IncludeDirs,
        mp().tavro_internal_clang_CompileCommand_Defines};
    // Property indices start at 1, so index i belongs to entry i - 1 of the list. The same numbers
    // appear in the NotifyModifying lines, such as 5 for Defines.
    for (unsigned long i = 1; i <= own.size(); ++i)
        EXPECT_EQ(cc->getPropertyByIndex(i), own[i - 1]) << i;
    EXPECT_EQ(d->getPropertyByIndex(2), mp().tavro_internal_clang_Define_Value);
    lattix::test::Journal::clear();
    // Indices outside the class's own range, 0 and 6 for five properties and 3 for two, go to the
    // base, which gives back an empty property instead of throwing. That accounts for the three
    // base calls counted below.
    EXPECT_FALSE(cc->getPropertyByIndex(0).getImpl());
    EXPECT_FALSE(cc->getPropertyByIndex(6).getImpl());
    EXPECT_FALSE(d->getPropertyByIndex(3).getImpl());
    EXPECT_EQ(lattix::test::Journal::count(Kind::BaseCall), 3u);
}

TEST_F(ReflectionTest, ReadingDefinesResolvesProxiesUnlessTheTagSaysNot) {
    Define const p = define("p");
    Define const target = define("target");
    cc->getDefinesMutable().push_back(p);
    makeProxy(p, "p");
    lattix::test::setResolution(model, proxyId("p"), lattix::test::Outcome::element(target));
    auto const& defines = mp().tavro_internal_clang_CompileCommand_Defines;
    struct Case {
        char const* tag;
        lattix::ModelElement::Impl::ReflectionPrivateTag const* value;
        std::string held;
    };
    // PUBLIC_ACCESS has to come last. Resolving replaces the proxy inside the sequence itself, so
    // after it the other two tags would find "target" where they expect "p".
    for (Case const& t :
         {Case{"IN_MEMORY_ONLY", &lattix::ModelElement::Impl::IN_MEMORY_ONLY, "p"},
          Case{"NO_PROXY_RESOLVE", &lattix::ModelElement::Impl::NO_PROXY_RESOLVE, "p"},
          Case{"PUBLIC_ACCESS", &lattix::ModelElement::Impl::PUBLIC_ACCESS, "target"}}) {
        SCOPED_TRACE(t.tag);
        get(defines, *t.value);
        // getValues shows what the sequence holds without resolving it, so the check does not
        // disturb the state it looks at.
        EXPECT_EQ(nameOf(cc->getDefines().getValues().at(0).getImpl()), t.held);
    }
}

TEST_F(ReflectionTest, ElementSequenceGettersRefuseAProxyValueSequencesDoNot) {
    makeProxy(cc, "cc");
    Impl const& c = *cc.getImpl();
    EXPECT_NO_THROW(c.getIncludeDirs());
    EXPECT_NO_THROW(cc->getIncludeDirsMutable());
    // Even the const getter is refused here, with the message meant for modification, while the
    // text sequence above can be reached both ways.
    expectMessage([&] { c.getDefines(); }, LATTIX_MESSAGES, "CannotModifyProxy", {});
    expectMessage([&] { cc->getDefinesMutable(); }, LATTIX_MESSAGES, "CannotModifyProxy", {});
}

class LifecycleTest : public ModelTest {
public:
    CompileCommand cc = command();
};

TEST_F(LifecycleTest, DestroyingACommandDestroysItsDefinesAndDropsItsProxies) {
    Define const d1 = define("d1");
    Define const p = define("p");
    Define const d2 = define("d2");
    for (Define const& e : {d1, p, d2})
        cc->getDefinesMutable().push_back(e);
    makeProxy(p, "p");
    // The model, the sequence and the test's handle.
    EXPECT_EQ(lattix::test::refCount(d1), 3);
    // Drops the lines of the setup, so that the journal starts with the destruction.
    lattix::test::Journal::clear();
    cc->destroy();
    // The defines go first, in sequence order, then the sequence is cleared, and the command
    // itself is destroyed last. The proxy p has no line: it only leaves the sequence and stays
    // alive.
    EXPECT_EQ(journal({Kind::DestroyRecursively, Kind::Destroyed, Kind::BasicClear}),
              (Lines{"DestroyRecursively d1", "Destroyed d1", "DestroyRecursively d2",
                     "Destroyed d2", "BasicClear cc", "Destroyed cc"}));
    EXPECT_FALSE(d1);
    EXPECT_FALSE(d2);
    EXPECT_TRUE(p);
    EXPECT_TRUE(cc.getImpl()->getDefines().empty());
    // Of the three references to d1 only the test's handle is left. The proxy lost just the one
    // from the sequence, so the model and the handle still hold it.
    EXPECT_EQ(lattix::test::refCount(d1), 1);
    EXPECT_EQ(lattix::test::refCount(p), 2);
}

// Inverse upkeep changes the sequence through BasicAdd and BasicRemove. The addition announces
// property 5 before it touches the sequence; the removal announces nothing.
TEST_F(LifecycleTest, InverseUpkeepOfDefinesAnnouncesOnlyTheAddition) {
    Define const d = define("d");
    auto const& defines = mp().tavro_internal_clang_CompileCommand_Defines;
    {
        lattix::Transaction tx = model->beginTransaction(false);
        lattix::test::Journal::clear();
        cc->inverseAdd(d, defines);
        cc->inverseRemove(d, defines);
        tx.commit();
    }
    EXPECT_EQ(journal({Kind::NotifyModifying, Kind::BasicAdd, Kind::BasicRemove}),
              (Lines{"NotifyModifying 5 cc", "BasicAdd cc,d", "BasicRemove cc,d"}));
    EXPECT_TRUE(cc->getDefines().empty());
    // Key is not a property of the command that could hold a define, so the call is an error
    // rather than silently ignored.
    EXPECT_THROW(cc->inverseAdd(d, mp().tavro_internal_clang_Define_Key), lattix::FrameworkError);
}

// Only links between elements are cut; the include directories are plain texts and stay.
TEST_F(LifecycleTest, DisassociatingEmptiesDefinesAndLeavesIncludeDirs) {
    cc->getIncludeDirsMutable().push_back(u"/inc");
    cc->getDefinesMutable().push_back(define("d"));
    cc->basicDisassociateAll();
    EXPECT_TRUE(cc->getDefines().empty());
    EXPECT_EQ(cc->getIncludeDirs().size(), 1u);
}

// The callback is a plain function pointer and cannot carry a context, so it collects into this
// shared vector, which the test has to clear before use.
std::vector<lattix::AbstractOwnedCollection*> invalidated;
void recordInvalidated(lattix::ElementImpl*, lattix::AbstractOwnedCollection* collection) {
    invalidated.push_back(collection);
}

TEST_F(LifecycleTest, InvalidateReportsEachCollectionInPropertyOrder) {
    invalidated.clear();
    lattix::ElementImpl::m_callback = &recordInvalidated;
    cc->invalidate();
    // A define has no collections, so this call must add nothing to the list.
    define("d")->invalidate();
    // The callback is shared by all elements; left in place, it would keep recording in later
    // tests.
    lattix::ElementImpl::m_callback = nullptr;
    EXPECT_EQ(invalidated, (std::vector<lattix::AbstractOwnedCollection*>{
                               &cc->getIncludeDirsMutable(), &cc->getDefinesMutable()}));
}

TEST_F(LifecycleTest, HandlesCountReferencesAndTellLiveElements) {
    std::int32_t const held = lattix::test::refCount(cc);
    {
        CompileCommand const copy = cc;
        CompileCommand const generic(static_cast<lattix::ModelElement const&>(cc));
        // The copy and the handle converted from the general element type each add one reference,
        // and both give theirs back at the end of the block.
        EXPECT_EQ(lattix::test::refCount(cc), held + 2);
        EXPECT_EQ(generic.getImpl(), cc.getImpl());
        CompileCommand const self = cc->This();
        EXPECT_EQ(self, cc);
    }
    EXPECT_EQ(lattix::test::refCount(cc), held);
    CompileCommand const empty;
    EXPECT_FALSE(empty);
    // On an empty handle both calls have to do nothing, as there is no element whose references
    // could be counted.
    empty.addRef();
    empty.removeRef();
    EXPECT_TRUE(cc);
    lattix::test::kill(cc);
    // A handle tests false once its element is dead, although it still refers to it; a true handle
    // therefore means a live element, not just a non-null pointer.
    EXPECT_FALSE(cc);
}

TEST_F(LifecycleTest, ClassesAndTags) {
    EXPECT_EQ(cc->getMetaClass(), mp().tavro_internal_clang_CompileCommand);
    EXPECT_EQ(Define::metaClass(), mp().tavro_internal_clang_Define);
    EXPECT_NE(CompileCommand::Uuid(), Define::Uuid());
    EXPECT_EQ(CompileCommand::Uuid(), CompileCommand::Uuid());
}

TEST_F(LifecycleTest, QueryConstrainablesNameTheirProperties) {
    // Repeated calls return the same object, so its address can be compared and kept.
    EXPECT_EQ(&CompileCommand::srcFile(), &CompileCommand::srcFile());
    EXPECT_EQ(CompileCommand::srcFile().getProperty(),
              mp().tavro_internal_clang_CompileCommand_SrcFile);
    EXPECT_EQ(CompileCommand::workingDir().getProperty(),
              mp().tavro_internal_clang_CompileCommand_WorkingDir);
    EXPECT_EQ(CompileCommand::language().getProperty(),
              mp().tavro_internal_clang_CompileCommand_Language);
    EXPECT_EQ(CompileCommand::defines().getProperty(),
              mp().tavro_internal_clang_CompileCommand_Defines);
    EXPECT_EQ(Define::value().getProperty(), mp().tavro_internal_clang_Define_Value);
    // Whether a property is optional is part of the constrainable's type, so this is checked while
    // compiling.
    static_assert(std::decay_t<decltype(Define::value())>::optional);
    static_assert(!std::decay_t<decltype(Define::key())>::optional);

    lattix::query::AbstractQuery query;
    CompileCommand::Constrainables const mine({query, lattix::query::INCLUDE_SUBCLASSES});
    EXPECT_EQ(mine.getMetaClass(), CompileCommand::metaClass());
    // The attachment refers back to the very object that contains it, not to a copy.
    EXPECT_EQ(&mine.defines.getAttachment().getConstrainables(), &mine);
    EXPECT_EQ(mine.language.getProperty(), mp().tavro_internal_clang_CompileCommand_Language);
    Define::Constrainables const defines(query, Define::metaClass(), lattix::query::EXACT_CLASS);
    EXPECT_EQ(defines.key.getProperty(), mp().tavro_internal_clang_Define_Key);
    EXPECT_EQ(defines.value.getProperty(), mp().tavro_internal_clang_Define_Value);
}

} // namespace
} // namespace modeltest
