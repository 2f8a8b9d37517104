// Change records: the old-value store, saving and restoring, old values and the dropping of
// changes that changed nothing.

#include "tests/model/Support.hpp"

#include <memory>

namespace modeltest {
namespace {

using Storage = lattix::ModelElement::Impl::Storage;
using Impl = CompileCommand::Impl;

// Member initialisers run again for each test, so a test starts with a new command and a new
// define that hold nothing but initial values.
class ChangeRecordTest : public ModelTest {
public:
    /// A store of the command with the bits given set.

    std::vector<unsigned long> setBits(Storage& s) {
        std::vector<unsigned long> r;
        for (unsigned long i = 0; i < s.changedBits().size(); ++i) {
            if (s.changedBits().test(i))
                r.push_back(i);
        }
        return r;
    }

    std::vector<std::u16string> oldIncludeDirs(Storage const& s) {
        lattix::Value const v =
            s.getOldValue(mp().tavro_internal_clang_CompileCommand_IncludeDirs, publicAccess());
        // The payload is an untyped pointer to the AbstractOwnedCollection base, so the casts must
        // start from that type and go down step by step; casting straight to the concrete
        // collection could give a wrong address.
        return static_cast<Impl::IncludeDirsCollection const*>(
                   static_cast<lattix::AbstractPrimitiveCollection const*>(
                       static_cast<lattix::AbstractOwnedCollection const*>(v.payload)))
            ->values();
    }

    CompileCommand cc = command();
    Define d = define("d");
};

TEST_F(ChangeRecordTest, RecordsCountTheOwnProperties) {
    std::unique_ptr<lattix::ModelElement::Impl::Changes> const changes(cc->createChanges());
    // The record counts the five properties, while the store counts six: property indices start at
    // 1, so index 0 takes a place of its own. A define has two properties and three bits in the
    // same way.
    EXPECT_EQ(changes->getCount(), 5u);
    EXPECT_EQ(changes->getUuid(), cc->getUuid());
    EXPECT_EQ(changes->getMetaClass(), CompileCommand::metaClass());
    EXPECT_EQ(std::unique_ptr<Storage>(cc->createStorage())->getCount(), 6u);
    EXPECT_EQ(std::unique_ptr<lattix::ModelElement::Impl::Changes>(d->createChanges())->getCount(),
              2u);
    EXPECT_EQ(std::unique_ptr<Storage>(d->createStorage())->changedBits().size(), 3u);
}

TEST_F(ChangeRecordTest, PlainValuesAreUnchangedWhenTheyEqualTheOldOnes) {
    struct Case {
        char const* what;
        lattix::ModelElement element;
        unsigned long index;
        std::function<void()> change;
        std::function<void()> back;
    };
    Impl* const c = cc.getImpl();
    Define::Impl* const k = d.getImpl();
    // The last row tells none from an empty text, which must count as a change.
    std::vector<Case> const cases = {
        {"SrcFile", cc, 1, [c] { c->setSrcFile(u"a.c"); }, [c] { c->setSrcFile(u""); }},
        {"WorkingDir", cc, 2, [c] { c->setWorkingDir(u"/w"); }, [c] { c->setWorkingDir(u""); }},
        {"Language", cc, 3, [c] { c->setLanguage(LanguageStandard::C17); },
         [c] { c->setLanguage(LanguageStandard::C90); }},
        {"Key", d, 1, [k] { k->setKey(u"K"); }, [k] { k->setKey(u""); }},
        {"Value unset to empty", d, 2, [k] { k->setValue(std::u16string()); },
         [k] { k->setValue(boost::none); }},
    };
    for (Case const& t : cases) {
        SCOPED_TRACE(t.what);
        std::unique_ptr<Storage> s = store(t.element, {t.index});
        // The old value has to be saved before the change. revertUnchanged then compares it with
        // the current one: after the change they differ and the bit stays, after the way back they
        // are equal and the bit is cleared.
        t.element->copyValue(s.get(), t.index);
        t.change();
        s->revertUnchanged(t.element.getImpl());
        EXPECT_EQ(setBits(*s), std::vector<unsigned long>{t.index});
        t.back();
        s->revertUnchanged(t.element.getImpl());
        EXPECT_EQ(setBits(*s), std::vector<unsigned long>{});
    }
}

TEST_F(ChangeRecordTest, AnEmptyIncludeDirsListSavesNothing) {
    std::unique_ptr<Storage> s = store(cc, {4});
    cc->copyValue(s.get(), Impl::INCLUDE_DIRS);
    // For an empty list copyValue saves nothing, and nothing saved together with a list that is
    // still empty means unchanged, so the bit goes.
    s->revertUnchanged(cc.getImpl());
    EXPECT_EQ(setBits(*s), std::vector<unsigned long>{});

    s = store(cc, {4});
    cc->copyValue(s.get(), Impl::INCLUDE_DIRS);
    cc->getIncludeDirsMutable().push_back(u"/a");
    s->revertUnchanged(cc.getImpl());
    EXPECT_EQ(setBits(*s), std::vector<unsigned long>{4});
    // With nothing saved, the old list still reads as an empty one.
    EXPECT_EQ(oldIncludeDirs(*s), std::vector<std::u16string>{});
}

TEST_F(ChangeRecordTest, ASavedIncludeDirsListIsNeverComparedSoItsBitStays) {
    cc->getIncludeDirsMutable().push_back(u"/a");
    cc->getIncludeDirsMutable().push_back(u"/b");
    std::unique_ptr<Storage> s = store(cc, {4});
    cc->copyValue(s.get(), Impl::INCLUDE_DIRS);
    // Nothing was changed since copyValue, yet the bit stays, so for a list that held entries a
    // set bit does not prove a change.
    s->revertUnchanged(cc.getImpl());
    EXPECT_EQ(setBits(*s), std::vector<unsigned long>{4});
    EXPECT_EQ(oldIncludeDirs(*s), (std::vector<std::u16string>{u"/a", u"/b"}));
}

TEST_F(ChangeRecordTest, ReadingAnUnsavedCollectionKeepsAnEmptySavedOne) {
    std::unique_ptr<Storage> s = store(cc, {4});
    // Asking for the old value has a lasting effect: it leaves an empty saved list in the store.
    // revertUnchanged then finds a saved list and keeps the bit, although the same state without
    // the read would lose it.
    EXPECT_EQ(oldIncludeDirs(*s), std::vector<std::u16string>{});
    s->revertUnchanged(cc.getImpl());
    EXPECT_EQ(setBits(*s), std::vector<unsigned long>{4});
}

TEST_F(ChangeRecordTest, DefinesAreUnchangedOnlyForTheSameSingleDefine) {
    Define const other = define("other");
    struct Case {
        char const* what;
        std::vector<Define> saved;
        std::vector<Define> current;
        bool kept;
    };
    std::vector<Case> const cases = {
        {"both empty", {}, {}, false},
        {"added to an empty list", {}, {d}, true},
        {"the same single define", {d}, {d}, false},
        {"another single define", {d}, {other}, true},
        {"the same two defines", {d, other}, {d, other}, true},
    };
    for (Case const& t : cases) {
        SCOPED_TRACE(t.what);
        CompileCommand const c = command("c");
        for (Define const& e : t.saved)
            c->getDefinesMutable().push_back(e);
        std::unique_ptr<Storage> s = store(c, {5});
        c->copyValue(s.get(), Impl::DEFINES);
        c->basicDisassociateAll();
        for (Define const& e : t.current)
            c->getDefinesMutable().push_back(e);
        s->revertUnchanged(c.getImpl());
        EXPECT_EQ(setBits(*s),
                  t.kept ? std::vector<unsigned long>{5} : std::vector<unsigned long>{});
    }
}

TEST_F(ChangeRecordTest, RestoringSetsTheChangedPropertiesWithoutAnnouncing) {
    cc->setSrcFile(u"old.c");
    cc->setWorkingDir(u"/old");
    cc->getIncludeDirsMutable().push_back(u"/old");
    cc->getDefinesMutable().push_back(d);
    // WorkingDir is saved by the loop below, but its bit, 2, is left clear. Restoring goes by the
    // bits, so WorkingDir keeps /new while the marked properties go back to their old values.
    std::unique_ptr<Storage> s = store(cc, {1, 4, 5});
    for (unsigned long i = 1; i <= Impl::PROPERTY_COUNT; ++i)
        cc->copyValue(s.get(), i);

    cc->setSrcFile(u"new.c");
    cc->setWorkingDir(u"/new");
    cc->getIncludeDirsMutable().push_back(u"/new");
    cc->getDefinesMutable().push_back(define("d2"));
    lattix::test::Journal::clear();
    cc->copyStateFromStorage(s.get());
    // Restoring writes the values directly, so it neither opens a transaction nor announces a
    // modification.
    EXPECT_EQ(journal({Kind::NotifyModifying, Kind::TxBegin}), Lines{});
    EXPECT_EQ(cc->getSrcFile(), u"old.c");
    EXPECT_EQ(cc->getWorkingDir(), u"/new");
    EXPECT_EQ(cc->getIncludeDirs().values(), std::vector<std::u16string>{u"/old"});
    ASSERT_EQ(cc->getDefines().size(), 1u);
    EXPECT_EQ(cc->getDefines().getValues()[0], d);
}

TEST_F(ChangeRecordTest, RestoringWithNothingSavedEmptiesTheCollections) {
    // The bits are set but copyValue was not called, which is the state of a store whose lists
    // were empty before the change.
    std::unique_ptr<Storage> s = store(cc, {4, 5});
    cc->getIncludeDirsMutable().push_back(u"/new");
    cc->getDefinesMutable().push_back(d);
    cc->copyStateFromStorage(s.get());
    EXPECT_FALSE(cc->hasIncludeDirs());
    EXPECT_FALSE(cc->hasDefines());
}

TEST_F(ChangeRecordTest, OldValuesAreBoxedLikeCurrentOnesAndOnlyWithTheirBit) {
    auto const& src = mp().tavro_internal_clang_CompileCommand_SrcFile;
    auto const& value = mp().tavro_internal_clang_Define_Value;
    cc->setSrcFile(u"old.c");
    std::unique_ptr<Storage> s = store(cc, {1});
    cc->copyValue(s.get(), 1);
    cc->setSrcFile(u"new.c");
    EXPECT_EQ(s->getOldValue(src, publicAccess()).getValue<std::u16string>(), u"old.c");
    // The store still holds old.c, but without the bit it does not answer and passes the question
    // to the base.
    s->changedBits().reset(1);
    lattix::test::Journal::clear();
    EXPECT_EQ(s->getOldValue(src, publicAccess()).kind, lattix::ValueMeta::KIND_NONE);
    EXPECT_EQ(journal({Kind::BaseCall}), Lines{"BaseCall getOldValue"});

    std::unique_ptr<Storage> ds = store(d, {2});
    d->copyValue(ds.get(), 2);
    lattix::Value const unset = ds->getOldValue(value, publicAccess());
    EXPECT_EQ(unset.kind, lattix::ValueMeta::KIND_NONE);
    // An unset old value has no kind but still carries the type of its property.
    EXPECT_EQ(unset.type, value->getType());
}

} // namespace
} // namespace modeltest
