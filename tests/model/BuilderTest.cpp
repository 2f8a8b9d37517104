// Creation: create, the builders with their pending values and child builders, and the
// createInto operation of Defines.

#include "tavro/internal/clang/LinksOutput.hpp"
#include "tests/model/Support.hpp"

#include <lattix/Builder.hpp>

#include <boost/uuid/random_generator.hpp>

#include <memory>

namespace modeltest {
namespace {

/// A compile command builder whose pending state a test may set without the bits.
class OpenBuilder : public CompileCommand::Builder {
public:
    using BuilderImpl::doAddIncludeDirs;
    using BuilderImpl::doClearDefines;
    using BuilderImpl::doClearIncludeDirs;
    using BuilderImpl::doSetSrcFile;
    using BuilderImpl::getSrcFile;
    using CompileCommand::Builder::Builder;
};

class BuilderTest : public ModelTest {
public:
    auto const& srcFile() { return mp().tavro_internal_clang_CompileCommand_SrcFile; }
    auto const& includeDirs() { return mp().tavro_internal_clang_CompileCommand_IncludeDirs; }
    auto const& defines() { return mp().tavro_internal_clang_CompileCommand_Defines; }

    // The name is attached after create has returned, yet the tests expect lines such as
    // NotifyCreated cc, so names are looked up when the journal is read and not when the event is
    // recorded.
    CompileCommand make(lattix::ModelElement::Builder& builder) {
        return name("cc", CompileCommand(builder.create(boost::uuids::uuid())));
    }

    // The pointer has the base type because setOrAdd takes it by reference and empties it when it
    // accepts the builder. The builder itself is given no model; a child is expected to end up in
    // the model of its container.
    std::unique_ptr<lattix::ModelElement::Builder> defineBuilder(std::u16string const& key) {
        auto b = std::make_unique<Define::Builder>();
        b->setKey(key);
        return b;
    }

    // Order and duplicates are kept, so comparing the result also checks where a define was
    // appended.
    std::vector<std::u16string> keys(CompileCommand const& c) {
        std::vector<std::u16string> r;
        for (Define const& d : c->getDefines().getValues())
            r.push_back(d->getKey());
        return r;
    }
};

TEST_F(BuilderTest, CreateAnnouncesANewElementWithItsInitialValues) {
    boost::uuids::uuid const id = boost::uuids::random_generator()();
    CompileCommand const cc = name("cc", CompileCommand::create(model, id));
    EXPECT_EQ(changes(), (Lines{"TxBegin", "NotifyCreated cc", "TxCommit"}));
    EXPECT_EQ(cc->getUuid(), id);
    EXPECT_EQ(cc->getModel(), model);
    EXPECT_TRUE(cc);
}

TEST_F(BuilderTest, CreateWithoutAModelIsRefused) {
    lattix::Model const none;
    expectMessage([&] { CompileCommand::create(none, {}); }, LATTIX_MESSAGES,
                  "CannotCreateWithoutModel", {});
    expectMessage([&] { Define::create(none, {}); }, LATTIX_MESSAGES, "CannotCreateWithoutModel",
                  {});
    EXPECT_EQ(changes(), Lines{});
}

TEST_F(BuilderTest, NothingSetGivesTheInitialValues) {
    CompileCommand::Builder builder(model);
    CompileCommand const cc = make(builder);
    EXPECT_EQ(cc->getSrcFile(), u"");
    EXPECT_EQ(cc->getWorkingDir(), u"");
    EXPECT_EQ(cc->getLanguage(), LanguageStandard::C90);
    EXPECT_FALSE(cc->hasIncludeDirs());
    EXPECT_FALSE(cc->hasDefines());
    Define::Builder defineBuilder(model);
    Define const d(defineBuilder.create(boost::uuids::uuid()));
    EXPECT_EQ(d->getKey(), u"");
    // An unset Value is none, which differs from an empty text; a Define that was given an empty
    // text reports that text instead.
    EXPECT_EQ(d->getValue(), boost::none);
}

TEST_F(BuilderTest, ValuesCountOnlyWithTheirBit) {
    OpenBuilder builder(model);
    // This stores the text without its bit, so the pending value does not count and the getter
    // answers with an empty text. The setOrAdd calls for the same property further down do set the
    // bit.
    builder.doSetSrcFile(u"ignored.c");
    EXPECT_EQ(builder.getSrcFile(), u"");
    builder.setOrAdd(includeDirs(), text(u"/a"));
    // A list property appends on each call and keeps duplicates, and doAddIncludeDirs appends
    // behind them, which gives /a, /a, /b, /c.
    builder.setOrAdd(includeDirs(), text(u"/a"));
    builder.doAddIncludeDirs({u"/b", u"/c"});
    builder.setWorkingDir(u"/w").setLanguage(LanguageStandard::GNU_CXX17);
    builder.setOrAdd(srcFile(), text(u"first.c"));
    builder.setOrAdd(srcFile(), text(u"second.c"));
    CompileCommand const cc = make(builder);
    EXPECT_EQ(cc->getSrcFile(), u"second.c");
    EXPECT_EQ(cc->getWorkingDir(), u"/w");
    EXPECT_EQ(cc->getLanguage(), LanguageStandard::GNU_CXX17);
    EXPECT_EQ(cc->getIncludeDirs().values(),
              (std::vector<std::u16string>{u"/a", u"/a", u"/b", u"/c"}));
    // Four properties were touched: SrcFile, WorkingDir, Language and IncludeDirs. Repeated calls
    // for one property share its bit.
    EXPECT_EQ(builder.setBits().count(), 4u);
}

TEST_F(BuilderTest, ClearingPendingIncludeDirsKeepsTheBit) {
    OpenBuilder builder(model);
    builder.setOrAdd(includeDirs(), text(u"/a"));
    // Clearing empties the pending list but leaves its bit set, so the property still counts as
    // given, with an empty list as its value.
    builder.doClearIncludeDirs();
    EXPECT_TRUE(builder.setBits().test(CompileCommand::Impl::INCLUDE_DIRS));
    EXPECT_FALSE(make(builder)->hasIncludeDirs());
}

TEST_F(BuilderTest, AValueOfTheWrongTypeSetsNoBit) {
    CompileCommand::Builder builder(model);
    auto const& language = mp().tavro_internal_clang_CompileCommand_Language;
    expectMessage([&] { builder.setOrAdd(language, text(u"C11")); }, LATTIX_MESSAGES,
                  "CannotCastIncompatibleTypes", {u"String"});
    expectMessage(
        [&] {
            builder.setOrAdd(srcFile(),
                             values::makeEnumSingle(language->getType(), LanguageStandard::C11));
        },
        LATTIX_MESSAGES, "CannotCastIncompatibleTypes", {u"tavro.internal.clang.LanguageStandard"});
    EXPECT_TRUE(builder.setBits().none());
}

TEST_F(BuilderTest, OnlyDefineBuildersAreTakenForDefines) {
    CompileCommand::Builder builder(model);
    std::unique_ptr<lattix::ModelElement::Builder> define = defineBuilder(u"A");
    builder.setOrAdd(defines(), define);
    EXPECT_EQ(define, nullptr);
    EXPECT_TRUE(builder.setBits().test(CompileCommand::Impl::DEFINES));

    std::unique_ptr<lattix::ModelElement::Builder> command =
        std::make_unique<CompileCommand::Builder>();
    EXPECT_THROW(builder.setOrAdd(defines(), command), lattix::FrameworkError);
    EXPECT_NE(command, nullptr);
    std::unique_ptr<lattix::ModelElement::Builder> none;
    EXPECT_THROW(builder.setOrAdd(srcFile(), none), lattix::FrameworkError);
    EXPECT_THROW(builder.setOrAdd(defines(), text(u"A")), lattix::FrameworkError);
    EXPECT_EQ(journal({Kind::BaseCall}), (Lines{"BaseCall setOrAdd builder",
                                                "BaseCall setOrAdd builder", "BaseCall setOrAdd"}));
}

TEST_F(BuilderTest, ChildBuildersAreMadeAfterTheirContainerIsAnnounced) {
    CompileCommand::Builder builder(model);
    for (std::u16string const key : {u"A", u"A"}) {
        std::unique_ptr<lattix::ModelElement::Builder> child = defineBuilder(key);
        builder.setOrAdd(defines(), child);
    }
    CompileCommand const cc = make(builder);
    ASSERT_EQ(keys(cc), (std::vector<std::u16string>{u"A", u"A"}));
    Define const first = name("d1", cc->getDefines().getValues()[0]);
    Define const second = name("d2", cc->getDefines().getValues()[1]);
    // The container is announced before a child is made, and a child is announced before it is
    // attached, so a listener hears of cc before d1 and of d1 before their link. One orchestration
    // spans the whole tree and commits last.
    EXPECT_EQ(journal({Kind::OrchBegin, Kind::OrchCommit, Kind::AddBuilder, Kind::NotifyCreated,
                       Kind::SetContainedByThis}),
              (Lines{"OrchBegin", "NotifyCreated cc", "AddBuilder", "NotifyCreated d1",
                     "SetContainedByThis cc,d1", "AddBuilder", "NotifyCreated d2",
                     "SetContainedByThis cc,d2", "OrchCommit"}));
    EXPECT_EQ(lattix::test::containerOf(first), cc);
    EXPECT_EQ(first->getModel(), model);
    EXPECT_NE(first->getUuid(), second->getUuid());
}

TEST_F(BuilderTest, ABuilderYieldsOneElementPerCreation) {
    CompileCommand::Builder builder(model);
    // While this outer scope is open the builder remembers the element it made, so the second
    // creation returns cc again. Without such a scope a further create makes a new element, as
    // other tests rely on.
    lattix::ModelElement::Builder::Orchestrator orchestrator(builder);
    CompileCommand const cc = make(builder);
    lattix::test::Journal::clear();
    EXPECT_EQ(builder.doCreate(false, boost::uuids::uuid()), cc);
    EXPECT_EQ(changes(), Lines{});
    orchestrator.commit();
}

TEST_F(BuilderTest, ALinksBuilderCopiesItsDocumentUnlessItHandsItOver) {
    std::u16string const text(4096, u'x');
    LinksOutput::Builder keeping(model);
    keeping.setLinks(text);
    LinksOutput const first(keeping.create(boost::uuids::uuid()));
    LinksOutput const second(keeping.create(boost::uuids::uuid()));
    EXPECT_EQ(first->getLinks(), text);
    EXPECT_EQ(second->getLinks(), text);

    std::u16string document = text;
    char16_t const* const units = document.data();
    LinksOutput::Builder once(model);
    once.setLinks(std::move(document)).handOverLinks().setNumLinks(3);
    LinksOutput const taken(once.create(boost::uuids::uuid()));
    EXPECT_EQ(taken->getLinks(), text);
    EXPECT_EQ(taken->getLinks().data(), units);
    EXPECT_EQ(taken->getNumLinks(), 3u);
    // Only that creation took it; the builder keeps the rest.
    LinksOutput const after(once.create(boost::uuids::uuid()));
    EXPECT_EQ(after->getLinks(), u"");
    EXPECT_EQ(after->getNumLinks(), 3u);
}

TEST_F(BuilderTest, TheFlagMakesTheElementWithoutAnnouncementOrChildren) {
    CompileCommand::Builder builder(model);
    std::unique_ptr<lattix::ModelElement::Builder> child = defineBuilder(u"A");
    builder.setOrAdd(defines(), child);
    // DEFINES has its bit and a pending child, but the true flag leaves out both the announcement
    // and the making of children.
    CompileCommand const cc(builder.doCreate(true, boost::uuids::uuid()));
    EXPECT_EQ(journal({Kind::NotifyCreated}), Lines{});
    EXPECT_FALSE(cc->hasDefines());
}

TEST_F(BuilderTest, CreateIntoDefinesAppendsInTheContainersModel) {
    CompileCommand const cc = command();
    cc->getDefinesMutable().push_back(define("first"));
    lattix::Model const other = lattix::Model::create(u"other");
    Define::Builder builder(other);
    builder.setKey(u"B").setValue(std::u16string(u"1"));
    boost::uuids::uuid const id = boost::uuids::random_generator()();
    lattix::test::Journal::clear();
    Define const made = name("made", cc->createIntoDefines(Define::BuilderWrapper(builder), id));
    EXPECT_EQ(builder.getModel(), model);
    EXPECT_EQ(made->getUuid(), id);
    EXPECT_EQ(made->getValue(), boost::optional<std::u16string>(u"1"));
    EXPECT_EQ(keys(cc), (std::vector<std::u16string>{u"", u"B"}));
    EXPECT_EQ(changes(),
              (Lines{"TxBegin", "TxBegin", "NotifyCreated made", "TxCommit", "TxCommit"}));
}

TEST_F(BuilderTest, CreateIntoAProxyRefusesAfterMakingTheChild) {
    CompileCommand const cc = command();
    makeProxy(cc, "cc");
    Define::Builder builder(model);
    lattix::test::Journal::clear();
    expectMessage([&] { cc->createIntoDefines(Define::BuilderWrapper(builder), {}); },
                  LATTIX_MESSAGES, "CannotModifyProxy", {});
    EXPECT_EQ(changes(), (Lines{"TxBegin", "TxBegin", "NotifyCreated ?", "TxCommit", "TxAbort"}));
}

TEST_F(BuilderTest, AFailureWhileFillingTheNewElementLeavesNothingBehind) {
    CompileCommand::Builder builder(model);
    builder.setOrAdd(includeDirs(), text(u"/a"));
    // The first scope is the one of the include directories, inside the constructor.
    lattix::test::failAt(Kind::OpOpen);
    EXPECT_THROW(builder.create(boost::uuids::uuid()), lattix::test::InjectedFailure);
    EXPECT_EQ(journal({Kind::NotifyCreated, Kind::OrchCommit, Kind::OrchAbort}),
              Lines{"OrchAbort"});
    lattix::test::clearFailures();
    // A failed creation does not use up the pending values: the same builder succeeds once the
    // injected failure is gone.
    EXPECT_EQ(make(builder)->getIncludeDirs().values(), std::vector<std::u16string>{u"/a"});
}

TEST_F(BuilderTest, DefineValuesThroughSetOrAdd) {
    auto const& value = mp().tavro_internal_clang_Define_Value;
    Define::Builder builder(model);
    builder.setOrAdd(value, text(u""));
    Define const set(builder.create({}));
    EXPECT_EQ(set->getValue(), boost::optional<std::u16string>(u""));
    // An empty value replaces the pending text with none but leaves the bit set, so Value still
    // counts as given.
    builder.setOrAdd(value, values::makeEmpty(value->getType()));
    Define const unset(builder.create({}));
    EXPECT_EQ(unset->getValue(), boost::none);
    EXPECT_TRUE(builder.setBits().test(Define::Impl::VALUE));
}

} // namespace
} // namespace modeltest
