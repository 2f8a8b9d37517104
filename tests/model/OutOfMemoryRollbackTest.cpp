// A transaction that fails because memory runs out is undone while memory is still out: the
// global operator new of this program fails, once armed, from the k-th allocation on. For
// every k the caller's own exception leaves the transaction and the model reads as before.

#include "tests/model/RollbackSupport.hpp"

#include <lattix/Builder.hpp>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

/// Allocations left before operator new fails; negative while nothing is armed.
std::atomic<long> g_left{-1};

/// What the failing operator new throws: a bad_alloc that the test can tell apart.
struct Exhausted : std::bad_alloc {
    char const* what() const noexcept override { return "memory exhausted by the test"; }
};

void* allocate(std::size_t size) {
    long left = g_left.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0)
            throw Exhausted();
        if (g_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            break;
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace rollbacktest {
namespace {

/// Fails every allocation from the k-th on while it exists.
class Exhaust {
public:
    explicit Exhaust(long k) { g_left.store(k, std::memory_order_relaxed); }
    Exhaust(Exhaust const&) = delete;
    Exhaust& operator=(Exhaust const&) = delete;
    ~Exhaust() { g_left.store(-1, std::memory_order_relaxed); }
};

class OutOfMemoryRollbackTest : public RollbackTest {
public:
    /// The fixture with values that a copy could not keep inline, so restoring by copy would
    /// allocate.
    void buildLong() {
        build();
        cc->setSrcFile(u"the source file before, with a name too long to be inline.c");
        cc->setWorkingDir(u"/the working directory before, with a name too long to be inline");
        cc->getIncludeDirsMutable().push_back(u"/the second include directory, too long to inline");
        d1->setValue(std::u16string(u"the value of the define before, too long to inline"));
        la->getInput()->getAllowedFilesMutable().push_back(u"the second allowed file, too long.c");
        map->setFile(u"the file of the location map before, too long to be inline.c");

        // A proxy among the defines that resolves to a define of another command.
        CompileCommand const other = CompileCommand::create(model, fixed("cc2"));
        Define const far = Define::create(model, fixed("far"));
        other->getDefinesMutable().push_back(far);
        Define const proxy = Define::create(model, fixed("proxy"));
        lattix::ProxyId const id{{u"m", u"proxy"}, boost::none};
        lattix::test::makeProxy(proxy, id);
        cc->getDefinesMutable().push_back(proxy);
        lattix::test::clearResolutions();
        lattix::test::setResolution(model, id, lattix::test::Outcome::element(far));
    }

    /// Changes of every kind of value, collection and element, in nested transactions, the
    /// last of them the caller's own allocation.
    void change() {
        lattix::Transaction outer = model->beginTransaction(false);
        cc->setSrcFile(u"a source file whose name is too long to be kept inline.c");
        cc->setLanguage(LanguageStandard::CXX17);
        d1->setValue(boost::none);
        // Resolved in place: the define moves over from the other command.
        cc->getDefines().getAllValues();
        {
            // A property the outer scope has not saved, undone with the outer one.
            lattix::Transaction inner = model->beginTransaction(false);
            cc->setWorkingDir(u"/a working directory with a name too long to be inline");
            inner.commit();
        }
        {
            // Undone at once, then again with the outer one.
            lattix::Transaction inner = model->beginTransaction(false);
            cc->setLanguage(LanguageStandard::C11);
            cc->getIncludeDirsMutable().push_back(u"/undone at once");
            // A property saved by the outer scope's store of the element only now.
            d1->setKey(u"a key set in the inner transaction, too long to be inline");
        }
        // Read without allocating.
        innerUndone = cc->getLanguage() == LanguageStandard::CXX17 && d1->getKey() == u"A" &&
                      cc->getIncludeDirs().size() == 2;
        auto& dirs = cc->getIncludeDirsMutable();
        dirs.push_back(u"/an include directory with a name too long to be inline");
        dirs.erase(dirs.begin());
        la->getInput()->getAllowedFilesMutable().clear();

        auto& defines = cc->getDefinesMutable();
        defines.push_back(looseDefine);
        defines.erase(defines.begin());
        Define::Builder b;
        b.setKey(u"a key too long to be kept inline in the string");
        cc->createIntoDefines(Define::BuilderWrapper(b), boost::uuids::uuid());

        auto& pairs = map->getLocationMapMutable();
        pairs.insert(pairAt(7, 7, 77), lattix::COLLISION_RAISE);
        pairs.genericRemove(pairs.getAllValues().front());
        map->setFile(u"a renamed file whose name is too long to be inline.c");
        auto& maps = to->getLocationMapByFileMutable();
        maps.insert(looseMap, lattix::COLLISION_RAISE);
        maps.erase(maps.begin());

        la->setOutput(looseOutput);
        CompileCommand const made = CompileCommand::create(model, boost::uuids::uuid());
        made->setSrcFile(u"made in the transaction, with a long name.c");
        // Enough to grow the model's index and the change log while registering.
        for (int i = 0; i < 40; ++i)
            Define::create(model, boost::uuids::uuid());
        ta->destroy();

        // Every change made: the caller's own allocation is the last.
        changed = true;
        held = std::make_unique<std::string>(64, 'x');
        outer.commit();
    }

    bool changed = false;
    /// Whether the inner transaction that does not commit gave its changes back at once.
    bool innerUndone = false;
    std::unique_ptr<std::string> held;
};

TEST_F(OutOfMemoryRollbackTest, EveryExhaustedAllocationIsTheCallersAndLeavesTheModelWhole) {
    for (bool const journal : {true, false}) {
        SCOPED_TRACE(journal ? "journal on" : "journal off");
        lattix::test::Journal::setEnabled(journal);
        model = lattix::Model::create(u"m");
        labels.clear();
        buildLong();
        Lines const before = snapshot();
        change();
        Lines const after = snapshot();
        ASSERT_NE(after, before);

        // Up to the caller's own allocation, the first that fails once every change is made.
        changed = false;
        for (long k = 0; !changed; ++k) {
            SCOPED_TRACE("failing from allocation " + std::to_string(k));
            model = lattix::Model::create(u"m");
            labels.clear();
            held.reset();
            buildLong();
            lattix::test::Journal::clear();
            ASSERT_EQ(snapshot(), before);
            innerUndone = true;
            bool exhausted = false;
            bool other = false;
            {
                Exhaust const exhaust(k);
                try {
                    change();
                } catch (Exhausted const&) {
                    exhausted = true;
                } catch (...) {
                    other = true;
                }
            }
            EXPECT_TRUE(exhausted);
            EXPECT_FALSE(other);
            EXPECT_TRUE(innerUndone);
            EXPECT_EQ(snapshot(), before);
            if (journal) {
                // The journal keeps room for the end of the transaction it saw begin.
                auto const outermost = [](lattix::test::Kind kind) {
                    std::vector<lattix::test::Event> const events =
                        lattix::test::Journal::events(kind);
                    return std::count_if(events.begin(), events.end(),
                                         [](auto const& e) { return e.depth == 1; });
                };
                EXPECT_EQ(outermost(lattix::test::Kind::TxAbort),
                          outermost(lattix::test::Kind::TxBegin));
            }
            bool const last = changed;
            held.reset();
            change();
            EXPECT_EQ(snapshot(), after);
            changed = last;
            ASSERT_LT(k, 100000);
        }
    }
    lattix::test::clearResolutions();
    lattix::test::Journal::setEnabled(true);
}

TEST_F(OutOfMemoryRollbackTest, RestoringAStoreAllocatesNothingAndGivesEverySavedValueBack) {
    buildLong();
    using Storage = lattix::ModelElement::Impl::Storage;
    // Every own property of each element saved, as a rollback's store holds it.
    std::vector<std::pair<lattix::ModelElement, std::unique_ptr<Storage>>> stores;
    for (lattix::ModelElement const& e :
         std::vector<lattix::ModelElement>{cc, d1, map, to, la, la->getInput(), la->getOutput()}) {
        std::unique_ptr<Storage> store(e->createStorage());
        for (unsigned long i = 1; i < store->changedBits().size(); ++i) {
            e->copyValue(store.get(), i);
            store->changedBits().set(i);
        }
        stores.emplace_back(e, std::move(store));
    }
    std::vector<std::string> saved;
    for (auto const& [e, store] : stores)
        saved.push_back(values(e));

    cc->setSrcFile(u"a later source file, with a name too long to be inline.c");
    cc->getIncludeDirsMutable().push_back(u"/a later include directory, too long to inline");
    cc->getDefinesMutable().push_back(looseDefine);
    d1->setKey(u"a later key, with a name too long to be kept inline");
    map->getLocationMapMutable().insert(pairAt(7, 7, 77), lattix::COLLISION_RAISE);
    to->getLocationMapByFileMutable().insert(looseMap, lattix::COLLISION_RAISE);
    la->getInput()->getAllowedFilesMutable().clear();
    la->getOutput()->setLinks(u"later links, a text too long to be kept inline");
    la->setOutput(looseOutput);

    bool threw = false;
    {
        Exhaust const exhaust(0);
        try {
            for (auto const& [e, store] : stores)
                e->copyStateFromStorage(store.get());
        } catch (...) {
            threw = true;
        }
    }
    EXPECT_FALSE(threw);
    for (std::size_t i = 0; i < stores.size(); ++i)
        EXPECT_EQ(values(stores[i].first), saved[i]) << label(stores[i].first);
}

} // namespace
} // namespace rollbacktest
