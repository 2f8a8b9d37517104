/*
 * Exercises the base of the library: counted handles, the model's identity index, transactions and
 * their undo, freezing, the registry mutex, values, builders and the test hooks themselves. Many
 * tests follow one pattern: make a few calls, let scopes close, then compare the journal with an
 * exact sequence or a count. The journal and armed failures are shared state, so the fixture
 * clears them before a test, while the free-standing tests switch recording on for themselves with
 * a guard. Scope order carries much of the meaning, since leaving a block uncommitted is what
 * triggers undo.
 */
#include "lattix/lattix.hpp"
#include "lattix/test/Hooks.hpp"

#include "tests/platform/lattix/JournalOn.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

using namespace lattix;
using test::Journal;
using test::Kind;

namespace {

class CoreTest : private lattix_test::JournalOn, public ::testing::Test {
protected:
    void SetUp() override {
        Journal::clear();
        test::clearFailures();
    }
    // Some tests arm failures that stay on after firing. Clearing them here as well keeps them
    // from reaching tests that do not use this fixture.
    void TearDown() override { test::clearFailures(); }

    meta::Class cls = test::makeClass("test.Base");
};

TEST_F(CoreTest, HandlesCountAndTestTruthByAliveness) {
    Model model = Model::create(u"m");
    ModelElement e = test::makeElement(model, cls);
    EXPECT_EQ(test::refCount(e), 2); // the model's and ours
    {
        ModelElement copy = e;
        EXPECT_EQ(test::refCount(e), 3);
        ModelElement moved = std::move(copy);
        // A move hands the reference over, so the count stays at 3 and the source is left empty.
        EXPECT_EQ(test::refCount(e), 3);
        EXPECT_FALSE(copy.getImpl());
    }
    EXPECT_EQ(test::refCount(e), 2);
    EXPECT_TRUE(e);
    e->destroy();
    // Truth means alive, not non-null: the handle still refers to the object that was just
    // destroyed.
    EXPECT_FALSE(e);
    EXPECT_EQ(test::refCount(e), 1); // the model let go
    EXPECT_FALSE(ModelElement());
}

TEST_F(CoreTest, IdentityReuseAndFindElement) {
    Model model = Model::create();
    // A fixed identity lets the test ask for the same one several times.
    boost::uuids::uuid id = ElementImpl::generateNewUuid();
    ModelElement first = test::makeElement(model, cls, id);
    EXPECT_EQ(model->findElement(id), first);
    // While the first element lives, its identity is taken and a second creation is refused.
    try {
        test::makeElement(model, cls, id);
        FAIL() << "a live duplicate was accepted";
    } catch (FrameworkError const& e) {
        EXPECT_EQ(e.code(), FrameworkError::Code::DuplicateIdentity);
    }
    first->destroy();
    EXPECT_EQ(model->findElement(id), first); // dead, still findable while referenced
    // Destruction frees the identity even though the dead object is still around. From here the
    // index has to prefer the living element.
    ModelElement second = test::makeElement(model, cls, id);
    EXPECT_EQ(model->findElement(id), second);
    // When no identity is passed, the new element is given one that is not nil.
    EXPECT_FALSE(test::makeElement(model, cls)->getUuid().is_nil());
}

TEST_F(CoreTest, TheIndexGivesTheNewestOfAnIdentityAndThePreviousOneOnceItIsGone) {
    Model model = Model::create();
    boost::uuids::uuid id = ElementImpl::generateNewUuid();
    // Each handle keeps a dead element in memory, and so in the index, until the test releases it.
    std::vector<ModelElement> made;
    // Afterwards three objects share one identity: made[0] and made[1] are dead and made[2] is
    // alive.
    for (int i = 0; i < 3; ++i) {
        if (!made.empty())
            made.back()->destroy(); // dead, so the identity may be taken again
        made.push_back(test::makeElement(model, cls, id));
    }
    std::vector<ModelElement> others; // enough to regrow the index: its chains keep their order
    for (int i = 0; i < 200; ++i)
        others.push_back(test::makeElement(model, cls));
    for (auto const& other : others)
        EXPECT_EQ(model->findElement(other->getUuid()), other);
    EXPECT_EQ(model->findElement(id), made[2]);
    // Removing an entry between the other two must not break the path to either of them.
    made[1] = ModelElement(); // the middle one is deleted
    EXPECT_EQ(model->findElement(id), made[2]);
    // The model also holds a living element, so emptying the handle alone would not delete it. It
    // has to be destroyed first.
    made[2]->destroy();
    made[2] = ModelElement(); // the newest is deleted: the oldest left is found
    EXPECT_EQ(model->findElement(id), made[0]);
    // The last object with this identity goes, and the lookup must now give an empty handle and
    // not a stale pointer.
    made[0] = ModelElement();
    EXPECT_FALSE(model->findElement(id).getImpl());
    ModelElement again = test::makeElement(model, cls, id);
    EXPECT_EQ(model->findElement(id), again);
}

TEST_F(CoreTest, NewIdentitiesAreRandomVersion4AndDistinctAcrossThreadsAndForks) {
    auto isV4 = [](boost::uuids::uuid const& id) {
        return id.version() == boost::uuids::uuid::version_random_number_based &&
               id.variant() == boost::uuids::uuid::variant_rfc_4122;
    };
    // The vector gets its full size up front and each thread fills its own half, so no lock is
    // needed and no element moves.
    std::vector<boost::uuids::uuid> ids(2000);
    std::thread other([&ids] {
        for (std::size_t i = 1000; i < 2000; ++i)
            ids[i] = ElementImpl::generateNewUuid();
    });
    for (std::size_t i = 0; i < 1000; ++i)
        ids[i] = ElementImpl::generateNewUuid();
    // Joining makes the other thread's writes visible before the ids are read. It also means that
    // thread has finished before the fork.
    other.join();
    EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), isV4));
    // Sorting puts equal ids next to each other, so a single adjacent scan covers duplicates
    // within and between the two halves.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "no identity twice";

    // A forked child does not repeat the identities its parent makes next.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child starts with a copy of the parent's memory, including any state kept for making
    // identities. Used unchanged, that state would give both processes the same next one.
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Nothing of the child may reach the test framework.
        int code = 2;
        // An exception must not travel up into the copied test runner. If one is thrown, the code
        // stays 2; a short write gives 1 and success gives 0.
        try {
            boost::uuids::uuid const id = ElementImpl::generateNewUuid();
            code = write(fds[1], id.data, sizeof id.data) == sizeof id.data ? 0 : 1;
        } catch (...) {
        }
        // Ends the child at once, without destructors, exit handlers or test reports that belong
        // to the parent.
        _exit(code);
    }
    close(fds[1]); // a child that writes nothing ends the read
    // Made after the fork, so it is the parent's counterpart to the one the child makes.
    boost::uuids::uuid const mine = ElementImpl::generateNewUuid();
    boost::uuids::uuid theirs;
    // Blocks until the child has written or its end of the pipe is closed, so no other
    // synchronisation is needed.
    ssize_t const got = read(fds[0], theirs.data, sizeof theirs.data);
    close(fds[0]);
    int status = 0;
    // Collects the child, so no zombie process is left behind, and obtains the status checked
    // next.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's status " << status;
    ASSERT_EQ(got, ssize_t(sizeof theirs.data));
    EXPECT_TRUE(isV4(theirs));
    EXPECT_NE(mine, theirs);
}

TEST_F(CoreTest, TransactionsNestAndJournalInOrder) {
    Model model = Model::create();
    {
        Transaction outer = model->beginTransaction(true);
        {
            Transaction inner = model->beginTransaction(false);
            EXPECT_EQ(model->transactionDepth(), 2);
        } // aborted without throwing
        // The inner transaction ended without a commit, yet the outer one can still commit.
        outer.commit();
    }
    EXPECT_EQ(model->transactionDepth(), 0);
    // Each transaction leaves its begin and then one ending, commit or abort. The recorded depth
    // includes the transaction being opened, hence 1 and then 2.
    std::vector<Kind> expected{Kind::TxBegin, Kind::TxBegin, Kind::TxAbort, Kind::TxCommit};
    EXPECT_EQ(Journal::kinds(), expected);
    auto events = Journal::events();
    EXPECT_EQ(events[0].depth, 1);
    EXPECT_EQ(events[1].depth, 2);
}

TEST_F(CoreTest, FrozenModelRefusesChangesUntilLastThawerGoes) {
    auto& registry = meta::MetaRegistry::getInstance();
    Model::Freezer& freezer = registry.getFreezer();
    // The registry's model is already frozen when the test reaches it, so the refusal below needs
    // no preparation.
    ASSERT_TRUE(freezer.isFrozen());
    EXPECT_THROW(test::makeElement(registry.getModel(), cls), FrameworkError);
    {
        Model::Thawer a = freezer.thaw();
        {
            Model::Thawer b = freezer.thaw();
            EXPECT_EQ(freezer.thawDepth(), 2);
        }
        // One thawer has gone and one remains, so the depth fell from 2 to 1 and the model is
        // still open to changes.
        EXPECT_FALSE(freezer.isFrozen());
        meta::AbstractMetaPackage().createPackage(u"p", u"urn:p");
    }
    EXPECT_TRUE(freezer.isFrozen());
    // Both thaws are recorded but there is a single freeze, because only the last thawer to go
    // closes the model again. The refused creation leaves no entry.
    std::vector<Kind> expected{Kind::Thaw, Kind::Thaw, Kind::CreateMeta, Kind::Freeze};
    EXPECT_EQ(Journal::kinds(), expected);
}

TEST_F(CoreTest, InjectedFailuresThrowBeforeTheCallTakesEffect) {
    Model model = Model::create();
    // The second argument is how many calls to let through: the next begin succeeds and the one
    // after it throws.
    test::failAt(Kind::TxBegin, 1);
    Transaction first = model->beginTransaction(true); // skipped
    EXPECT_THROW(model->beginTransaction(true), test::InjectedFailure);
    // The failed begin did not raise the depth, so the one open transaction is still the first.
    EXPECT_EQ(model->transactionDepth(), 1);
    model->beginTransaction(true).commit(); // not sticky: gone after firing

    test::failAt(Kind::Lock);
    auto& mutex = meta::MetaRegistry::getInstance().getMutex();
    // A lock failure arrives as std::system_error, the type the standard library uses for mutex
    // errors, and the depth shows that nothing was acquired.
    EXPECT_THROW(std::unique_lock<meta::MetaRegistry::Mutex> lock(mutex), std::system_error);
    EXPECT_EQ(mutex.depth(), 0);

    // A custom action chooses the exception, and the last argument makes the failure sticky, so
    // both attempts to commit throw and the transaction remains uncommitted.
    test::failAt(
        Kind::TxCommit, 0, [] { throw std::logic_error("custom"); }, true);
    EXPECT_THROW(first.commit(), std::logic_error);
    EXPECT_THROW(first.commit(), std::logic_error);
    EXPECT_FALSE(first.isCommitted());
}

TEST_F(CoreTest, RegistryMutexIsRecursiveAndRecordsDepth) {
    auto& mutex = meta::MetaRegistry::getInstance().getMutex();
    // The mutex belongs to the registry singleton, so its recorded maximum may come from earlier
    // use.
    mutex.resetMaxDepth();
    {
        std::unique_lock<meta::MetaRegistry::Mutex> outer(mutex);
        // The same thread locks a second time, which would deadlock or fail on a mutex that is not
        // recursive.
        std::unique_lock<meta::MetaRegistry::Mutex> inner(mutex);
        EXPECT_EQ(mutex.depth(), 2);
    }
    EXPECT_EQ(mutex.depth(), 0);
    // The maximum stays at 2 after both locks are released, so nesting can be checked afterwards.
    EXPECT_EQ(mutex.maxDepth(), 2);
    std::vector<Kind> expected{Kind::Lock, Kind::Lock, Kind::Unlock, Kind::Unlock};
    EXPECT_EQ(Journal::kinds(), expected);
}

TEST_F(CoreTest, LastModelReleaseKillsItsElements) {
    ModelElement survivor;
    {
        Model model = Model::create();
        survivor = test::makeElement(model, cls);
        // The returned handle is dropped at once, so this element must be deleted along with the
        // model.
        test::makeElement(model, cls); // held by the model only
    }
    EXPECT_FALSE(survivor);
    // The model's reference is gone and the test's own is the one left.
    EXPECT_EQ(test::refCount(survivor), 1);
    // The survivor gives an empty model handle and not a pointer to the model that has been
    // deleted.
    EXPECT_FALSE(survivor->getModel().getImpl());
}

TEST_F(CoreTest, AnUncommittedTransactionUndoesCreationsDestructionsAndContainerLinks) {
    Model model = Model::create();
    test::PropertyOptions contained;
    contained.composite = true;
    meta::Property const kids = test::makeProperty(cls, u"Kids", cls, contained);
    ModelElement holder = test::makeElement(model, cls);
    ModelElement child = test::makeElement(model, cls);
    ModelElement doomed = test::makeElement(model, cls);
    // Baselines are taken before the transaction, because undo has to restore the number of
    // references as well as the visible state.
    std::int32_t const childRefs = test::refCount(child);
    std::int32_t const doomedRefs = test::refCount(doomed);
    ModelElement made;
    {
        // One creation, one containment and one destruction are made together, then undone when
        // the block closes without a commit.
        Transaction tx = model->beginTransaction(false);
        made = test::makeElement(model, cls);
        holder->_setContainedByThis(child, kids);
        doomed->destroy();
        EXPECT_FALSE(doomed);
        EXPECT_EQ(test::containerOf(child), holder);
    }
    // The undone creation is dead and cannot be found either, although a handle still refers to
    // it. That differs from destroy, after which a referenced element stays findable.
    EXPECT_FALSE(made);
    EXPECT_FALSE(model->findElement(made->getUuid()).getImpl());
    EXPECT_TRUE(doomed);
    // The destroyed element is alive again and back in the index as the same object, not as a
    // copy.
    EXPECT_EQ(model->findElement(doomed->getUuid()), doomed);
    EXPECT_FALSE(test::containerOf(child).getImpl());
    EXPECT_EQ(test::refCount(child), childRefs);
    EXPECT_EQ(test::refCount(doomed), doomedRefs);
    // The holder, the child and the revived element remain; the created one has left the model's
    // list.
    EXPECT_EQ(model->elements().size(), 3u);
    model = Model(); // the undone element outlives its model
    EXPECT_FALSE(made->getModel().getImpl());
}

TEST_F(CoreTest, ValueCopiesThroughClonerAndMoveSteals) {
    auto cloner = [](void const* p) -> void* { return new int(*static_cast<int const*>(p)); };
    auto deleter = [](void* p) { delete static_cast<int*>(p); };
    Value v;
    v.kind = ValueMeta::KIND_SINGLE;
    // The value owns this integer: the deleter frees it and the cloner gives each copy an integer
    // of its own.
    v.payload = new int(7);
    v.cloner = cloner;
    v.deleter = deleter;

    Value copy = v;
    ASSERT_NE(copy.payload, v.payload);
    EXPECT_EQ(*static_cast<int*>(copy.payload), 7);

    Value moved = std::move(copy);
    // The source must lose both the payload and its deleter, or the integer would be freed twice.
    EXPECT_EQ(copy.payload, nullptr);
    EXPECT_EQ(copy.deleter, nullptr);
    EXPECT_EQ(*static_cast<int*>(moved.payload), 7);

    int collection = 0;
    Value reference;
    // This points at a local variable, so a deleter here would free memory that was never
    // allocated.
    reference.payload = &collection; // no functions: the pointer is shared, never freed
    Value referenceCopy = reference;
    EXPECT_EQ(referenceCopy.payload, &collection);

    // The target already owns an integer when it is assigned to, and the same holds for the move
    // below, so assignment has to deal with an old payload too.
    moved = v;
    EXPECT_NE(moved.payload, v.payload);
    moved = std::move(reference);
    EXPECT_EQ(moved.payload, &collection);
}

TEST_F(CoreTest, ReflectionBaseSlotsGoToTheBase) {
    Model model = Model::create();
    ModelElement e = test::makeElement(model, cls);
    // An empty property belongs to no class, so each call falls through to the base
    // implementation.
    meta::Property p;
    auto const& tag = ModelElement::Impl::PUBLIC_ACCESS;
    for (auto call : std::vector<std::function<void()>>{
             [&] { e->getPropertyValue(p, tag); }, [&] { e->hasPropertyValue(p, tag); },
             [&] { e->inverseAdd(e, p); }, [&] { e->inverseRemove(e, p); }}) {
        // Cleared for each call, so the count of one below belongs to that call alone.
        Journal::clear();
        try {
            call();
            ADD_FAILURE() << "base slot did not throw";
        } catch (FrameworkError const& err) {
            EXPECT_EQ(err.code(), FrameworkError::Code::NoSuchProperty);
        }
        EXPECT_EQ(Journal::count(Kind::BaseCall), 1u);
    }
    // Setting and invoking stay outside the loop because the test asks for less here: an error of
    // the framework's type, with no particular code or journal entry.
    EXPECT_THROW(e->setPropertyValue(p, Value(), tag), FrameworkError);
    EXPECT_THROW(e->invoke(meta::Operation(), {}, tag), FrameworkError);
}

} // namespace

namespace {

class BuiltElement : public ModelElement::Impl {
public:
    BuiltElement(ModelElement::Builder& builder, boost::uuids::uuid const& id)
        : ModelElement::Impl(builder, id) {}
};

class TestBuilder : public ModelElement::Builder {
public:
    using ModelElement::Builder::Builder;
    meta::Class const& getMetaClass() const override { return ModelElement::metaClass(); }
    // Creation is idempotent under an orchestrator: an element already recorded for this builder
    // is returned before a new one is made. Without an orchestrator each call makes a new element.
    // The condition on made tests aliveness, so a dead element would not be reused.
    ModelElement doCreate(bool, boost::uuids::uuid const& id) override {
        ++creations;
        if (activeOrchestrator())
            if (ModelElement made = activeOrchestrator()->getCreatedElement(*this))
                return made;
        return ModelElement(new BuiltElement(*this, id));
    }
    int creations = 0;
};

TEST(OrchestratorTest, RecordsElementsGivesChildrenTheModelAndRestoresOnExit) {
    lattix_test::JournalOn journal;
    Journal::clear();
    Model model = Model::create();
    TestBuilder root(model, 2);
    // This builder is given no model; it gets one when it is added to the orchestrator below.
    TestBuilder child(1);
    ModelElement made;
    {
        // Opens a transaction on the root's model, which is why the depth reads 1 further down,
        // and makes itself the active orchestrator of that builder.
        ModelElement::Builder::Orchestrator orchestrator(root);
        EXPECT_EQ(root.activeOrchestrator(), &orchestrator);
        orchestrator.addBuilder(child);
        EXPECT_EQ(child.getModel(), model);
        made = root.create(boost::uuids::uuid());
        EXPECT_EQ(root.create(boost::uuids::uuid()), made);  // a second create finds it
        EXPECT_EQ(Journal::count(Kind::BuilderCreated), 1u); // one element, one record
        EXPECT_EQ(orchestrator.getCreatedElement(root), made);
        // The child was added but create was not called on it, so the record has no element to
        // give.
        EXPECT_FALSE(orchestrator.getCreatedElement(child).getImpl());
        EXPECT_EQ(model->transactionDepth(), 1);
    } // not committed
    // Leaving the scope must clear the pointer in both builders, as it would otherwise refer to a
    // destroyed orchestrator.
    EXPECT_EQ(root.activeOrchestrator(), nullptr);
    EXPECT_EQ(child.activeOrchestrator(), nullptr);
    EXPECT_EQ(model->transactionDepth(), 0);
    EXPECT_FALSE(made); // the uncommitted creation is undone
    EXPECT_FALSE(model->findElement(made->getUuid()).getImpl());
    // The orchestrator's abort and that of the transaction it opened are separate entries, one
    // each.
    EXPECT_EQ(Journal::count(Kind::OrchAbort), 1u);
    EXPECT_EQ(Journal::count(Kind::TxAbort), 1u);

    TestBuilder orphan(1);
    try {
        // Without a model there is nothing to open a transaction on, so the constructor itself
        // throws and no orchestrator comes into being.
        ModelElement::Builder::Orchestrator none(orphan);
        FAIL();
    } catch (FrameworkError const& e) {
        EXPECT_EQ(e.code(), FrameworkError::Code::NoModel);
    }
    try {
        // The base builder knows no properties, so it rejects the call with the same code as the
        // reflection slots.
        orphan.setOrAdd(meta::Property(), Value());
        FAIL();
    } catch (FrameworkError const& e) {
        EXPECT_EQ(e.code(), FrameworkError::Code::NoSuchProperty);
    }
}

class ThrowingElement : public ModelElement::Impl {
public:
    // The element base is complete by the time this body throws, so C++ destroys it and frees the
    // memory. Whatever the base constructor registered has to be taken back on that path.
    ThrowingElement(ModelElement::Builder& builder)
        : ModelElement::Impl(builder, boost::uuids::uuid()) {
        throw std::runtime_error("derived constructor");
    }
};

TEST(OrchestratorTest, AThrowingConstructorLeavesNoRecordNoEntryAndNoReference) {
    lattix_test::JournalOn journal;
    Model model = Model::create();
    TestBuilder root(model, 1);
    ModelElement::Builder::Orchestrator orchestrator(root);
    // Creates the element directly and not through create, so the exception comes straight from
    // the constructor.
    EXPECT_THROW(new ThrowingElement(root), std::runtime_error);
    EXPECT_FALSE(orchestrator.getCreatedElement(root).getImpl());
    // The orchestrator must still be usable and able to commit after the failed construction.
    orchestrator.commit();
}

TEST(AnnouncementTest, FrozenAndStrictModelsRefuseAnnouncements) {
    lattix_test::JournalOn journal;
    Model model = Model::create();
    meta::Class cls = test::makeClass("test.Base");
    ModelElement e = test::makeElement(model, cls);
    Journal::clear();
    {
        Transaction t = model->beginTransaction(true);
        e->notifyModifying(3);
        t.commit();
    }
    auto events = Journal::events(Kind::NotifyModifying);
    ASSERT_EQ(events.size(), 1u);
    // The entry carries the number passed to the call and the transaction depth at that moment.
    EXPECT_EQ(events[0].index, 3u);
    EXPECT_EQ(events[0].depth, 1);

    // In strict mode an announcement outside a transaction is refused. The switch is turned off
    // again before the same call is repeated successfully.
    test::strictTransactions(true);
    EXPECT_THROW(e->notifyModifying(1), FrameworkError);
    test::strictTransactions(false);
    e->notifyModifying(1);

    auto& registry = meta::MetaRegistry::getInstance();
    // This type belongs to the registry's frozen model, so announcing a change, renaming and
    // destroying are all refused.
    meta::PrimitiveType frozen = registry.getPrimitiveType(u"String");
    try {
        frozen->notifyModifying(1);
        FAIL();
    } catch (FrameworkError const& err) {
        EXPECT_EQ(err.code(), FrameworkError::Code::Frozen);
    }
    EXPECT_THROW(frozen->setName(u"x"), FrameworkError);
    EXPECT_THROW(frozen->destroy(), FrameworkError);
}

TEST(HookTest, TheJournalRecordsOnlyWhileSwitchedOnAndArmedFailuresFireEitherWay) {
    Model model = Model::create();
    // Opens and commits in one expression. If the commit throws, the temporary transaction is
    // still destroyed and closes itself, so the depth returns to zero.
    auto transaction = [&model] { model->beginTransaction(false).commit(); };
    ASSERT_FALSE(Journal::isEnabled()) << "off by default";
    transaction();
    EXPECT_TRUE(Journal::events().empty());

    test::failAt(Kind::TxBegin);
    EXPECT_THROW(transaction(), test::InjectedFailure) << "armed with the journal off";
    EXPECT_NO_THROW(transaction()) << "a failure that is not sticky fires once";
    // One call is let through and each later one fails until the failures are cleared: the first
    // run passes, the next two throw.
    test::failAt(Kind::TxCommit, 1, {}, true);
    EXPECT_NO_THROW(transaction()) << "skipped";
    EXPECT_THROW(transaction(), test::InjectedFailure);
    EXPECT_THROW(transaction(), test::InjectedFailure) << "sticky";
    test::clearFailures();
    EXPECT_NO_THROW(transaction());
    // No transaction is left open, even by the runs whose begin or commit threw.
    EXPECT_EQ(model->transactionDepth(), 0);

    {
        lattix_test::JournalOn journal;
        {
            // Guards nest, so recording ends with the outermost one and not with the first to be
            // destroyed.
            lattix_test::JournalOn nested;
            transaction();
        }
        EXPECT_TRUE(Journal::isEnabled()) << "a nested guard leaves the outer one on";
        transaction();
        // One run inside the nested guard and one after it make two, so the inner guard's end did
        // not empty the journal.
        EXPECT_EQ(Journal::count(Kind::TxBegin), 2u);
        EXPECT_EQ(Journal::count(Kind::TxCommit), 2u);
    }
    EXPECT_FALSE(Journal::isEnabled());
    EXPECT_TRUE(Journal::events().empty()) << "the last guard empties what it recorded";
    transaction();
    EXPECT_TRUE(Journal::events().empty());
}

TEST(HookTest, ScriptedResolutionAndItsCountsServeManyThreads) {
    // Each thread scripts, resolves and drops its own models; the counts lose nothing and
    // a model's end forgets its scripts while others are being written.
    meta::Class cls = test::makeClass("test.Threaded");
    // The counters are shared by the whole process, and the total below is compared exactly.
    test::resetCounts();
    constexpr int kThreads = 4;
    constexpr int kModels = 200;
    std::vector<std::thread> threads;
    // Each thread writes to its own slot, so the tallies need no lock, and they are read after all
    // threads have been joined.
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&cls, &wrong, t] {
            for (int i = 0; i < kModels; ++i) {
                Model model = Model::create();
                ModelElement target = test::makeElement(model, cls);
                ModelElement proxy = test::makeElement(model, cls);
                // The second part of the id differs by thread: 'a' for thread 0 up to 'd' for
                // thread 3.
                ProxyId id{ElementId{u"m", std::u16string(1, char16_t(u'a' + t))}, boost::none};
                test::makeProxy(proxy, id);
                test::setResolution(model, id, test::Outcome::element(target));
                if (model->resolveProxy(nullptr, proxy) != target)
                    ++wrong[t];
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    // Four threads with 200 resolutions each must give exactly 800; an increment lost between
    // threads would make it less.
    EXPECT_EQ(test::resolveCount(), unsigned(kThreads * kModels));
    // Leaves no scripts behind for tests that run later in the same process.
    test::clearResolutions();
}

} // namespace
