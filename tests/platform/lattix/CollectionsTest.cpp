/*
 * Exercises owned collections, containment links, proxy resolution and raw value copies, and
 * checks them against what the library's test hooks journal and count. The fixture gives each test
 * one class, two composite properties and a model, after emptying the shared journal, resolution
 * scripts and counters. Small subclasses supply the overrides the library calls back into: one
 * gives up children, others answer property reads or hold a plain list. A typical test makes a
 * containment or collection call, then reads back the child's container and feature, or the
 * journal's kinds, depths and flags. Object lifetime is part of many tests, so the inner blocks
 * and the points where handles are emptied matter.
 */
#include "lattix/lattix.hpp"
#include "lattix/test/Hooks.hpp"

#include "tests/platform/lattix/JournalOn.hpp"

#include <gtest/gtest.h>

using namespace lattix;
using test::Journal;
using test::Kind;

namespace {

/// A collection with nothing in it, to observe the operation scope.
class EmptyCollection : public AbstractOwnedCollection {
public:
    using AbstractOwnedCollection::AbstractOwnedCollection;
    meta::Type getCollectionType() const override { return meta::Type(); }
    bool empty() const override { return true; }
    void copyContents(AbstractOwnedCollection const&) override {}
};

/// An owner whose inverseRemove gives up a contained child, as generated code does.
class Owner : public ModelElement::Impl {
public:
    Owner(Model const& model, meta::Class const& cls)
        : ModelElement::Impl(model, boost::uuids::uuid()), m_class(cls) {}
    meta::Class const& getMetaClass() const override { return m_class; }
    // Clears the child's link directly and ignores which property it is leaving. The counter lets
    // a test tell how often the library asked this owner to give a child up, apart from what the
    // journal says.
    void inverseRemove(ModelElement const& element, meta::Property const&) override {
        ++removals;
        element->basicSetContainer(nullptr, meta::Property(), NO_INDEX);
    }
    int removals = 0;

private:
    meta::Class m_class;
};

// Both fixture properties need this option: the containment tests use them as containing features,
// and one test expects a collection over such a property to report itself composite.
test::PropertyOptions composite() {
    test::PropertyOptions options;
    options.composite = true;
    return options;
}

// JournalOn comes first among the bases, so recording is on before the members below are built and
// stays on until after they are destroyed.
class CollectionsTest : private lattix_test::JournalOn, public ::testing::Test {
protected:
    // Runs after the members are constructed, so whatever their creation put in the journal or
    // counters is dropped here and a test starts from zero.
    void SetUp() override {
        Journal::clear();
        test::clearResolutions();
        test::resetCounts();
    }
    // Declaration order matters: both properties are built from cls, so it has to come before
    // them.
    meta::Class cls = test::makeClass("test.Base");
    meta::Property children = test::makeProperty(cls, u"Children", cls, composite());
    meta::Property others = test::makeProperty(cls, u"Others", cls, composite());
    Model model = Model::create(u"m");
};

TEST_F(CollectionsTest, OperationsNestPerCollectionWithoutTransactionOrOwner) {
    // Other holders may already count on this property, so the test compares with a baseline
    // instead of a fixed number.
    std::int32_t before = test::refCount(children);
    // The null owner leaves the collection without an element and therefore without a model. The
    // operation scope has to work from the collection's own depth counter.
    EmptyCollection detached(nullptr, children.getImpl());
    EXPECT_EQ(test::refCount(children), before + 1); // the collection counts its property
    {
        AbstractOwnedCollection::Operation outer(detached);
        {
            AbstractOwnedCollection::Operation inner(detached);
            detached.modifying();
            inner.commit();
        }
        // The inner scope has ended and the outer one is still open, so the depth is back from 2
        // to 1.
        EXPECT_EQ(detached.operationDepth(), 1);
    }                     // outer ends uncommitted
    detached.modifying(); // outside any operation
    // Two opens, a change at depth 2, the inner commit and its end, the outer end, then the change
    // made outside. A commit and an end are separate entries, so a committed scope leaves both and
    // an uncommitted one just the end.
    std::vector<Kind> expected{Kind::OpOpen, Kind::OpOpen, Kind::Modifying, Kind::OpCommit,
                               Kind::OpEnd,  Kind::OpEnd,  Kind::Modifying};
    EXPECT_EQ(Journal::kinds(&detached), expected);
    auto events = Journal::forCollection(&detached);
    EXPECT_EQ(events[2].depth, 2);
    // Entry 4 is the end of the inner operation, flagged true because it was committed; entry 5 is
    // the outer one, flagged false.
    EXPECT_TRUE(events[4].flag);
    EXPECT_FALSE(events[5].flag);
    // An ownerless collection has no element to announce the change, so even the three entries
    // about modifying stay on the collection's side.
    EXPECT_EQ(Journal::count(Kind::NotifyModifying), 0u);
}

TEST_F(CollectionsTest, AnOperationOutlivingItsModelEndsWithoutTheModelsRecord) {
    // This handle keeps the element object in memory after its model is gone, so the collection's
    // owner pointer remains usable inside the block.
    ModelElement owner = test::makeElement(model, cls);
    {
        EmptyCollection collection(owner.getImpl(), children.getImpl());
        // Declared after the collection and so destroyed before it. Its end therefore runs against
        // a live collection, but with the model already gone.
        AbstractOwnedCollection::Operation op(collection);
        collection.modifying();
        model = Model(); // the last handle: the model and its change record go
        op.commit();
    }
    // The handle still refers to an object; it tests false because the element died with its
    // model.
    EXPECT_FALSE(owner);
    EXPECT_EQ(Journal::count(Kind::OpEnd), 1u);
}

TEST_F(CollectionsTest, UndoingAMoveOutOfAnEndedModelsContainerLeavesTheChildUncontained) {
    Model other = Model::create(u"other");
    ModelElement child = test::makeElement(model, cls);
    ModelElement mover(new Owner(model, cls));
    {
        // The inner block drops this handle at its end, which leaves the other model as the holder
        // of the old container.
        ModelElement far(new Owner(other, cls));
        far->_setContainedByThis(child, children);
    }
    {
        // It is left uncommitted on purpose, so closing the block undoes the move.
        Transaction transaction = model->beginTransaction(false);
        mover->_setContainedByThis(child, children);
        // This has to happen before the transaction ends. Undo then puts the child back into a
        // container that is kept alive by nothing but the change record, and releasing the record
        // deletes that container.
        other = Model(); // the other model ends; its element is held by the record alone
    }
    // Out of the mover, back into the old container, which goes with the record.
    EXPECT_FALSE(test::containerOf(child).getImpl());
    // The move from far to mover is the one counted. The first containment had nothing to leave,
    // and undoing the move adds no second entry.
    EXPECT_EQ(Journal::count(Kind::MovedOut), 1u);
}

TEST_F(CollectionsTest, ContainmentMovesOutOfAnotherContainerOnly) {
    ModelElement first(new Owner(model, cls));
    ModelElement second(new Owner(model, cls));
    ModelElement child = test::makeElement(model, cls);
    // The handle exposes the general element type, so the cast is needed to read the removal
    // counter.
    auto* firstOwner = static_cast<Owner*>(first.getImpl());

    first->_setContainedByThis(child, children);
    first->_setContainedByThis(child, children); // same owner and property: stays
    // Containment is compared by owner and property together. Repeating the same pair is no move,
    // so the owner is not asked to remove the child.
    EXPECT_EQ(firstOwner->removals, 0);
    EXPECT_EQ(test::containerOf(child), first);

    first->_setContainedByThis(child, others); // other property of the same owner: moved out
    EXPECT_EQ(firstOwner->removals, 1);
    EXPECT_EQ(test::featureOf(child), others);

    second->_setContainedByThis(child, children);
    // The running total is 0 after the repeated call, 1 after the change from Children to Others,
    // and 2 after the change of owner. The old owner is the one asked, whichever owner comes next.
    EXPECT_EQ(firstOwner->removals, 2);
    EXPECT_EQ(test::containerOf(child), second);
    // The journal agrees with the counter: two real moves, and no entry for the first containment
    // or the repeated one.
    EXPECT_EQ(Journal::count(Kind::MovedOut), 2u);

    first->_basicSetUncontained(child); // not its container: nothing
    EXPECT_EQ(test::containerOf(child), second);
    // Called on the actual container, the same call does clear the link.
    second->_basicSetUncontained(child);
    EXPECT_FALSE(test::containerOf(child).getImpl());
}

TEST_F(CollectionsTest, DestroyDetachesFromContainerAndDeletedContainerClearsLinks) {
    ModelElement owner(new Owner(model, cls));
    ModelElement child = test::makeElement(model, cls);
    owner->_setContainedByThis(child, children);
    // Destroying a contained child first takes it out through its owner's inverseRemove, which is
    // why the counter below reads 1.
    child->destroy();
    EXPECT_FALSE(child);
    EXPECT_EQ(static_cast<Owner*>(owner.getImpl())->removals, 1);

    ModelElement orphan = test::makeElement(model, cls);
    owner->_setContainedByThis(orphan, children);
    // After destroy the model lets go, but the handle still keeps the owner object. Deletion, and
    // with it the guarantee that no child points at freed memory, needs the next line as well.
    owner->destroy();
    owner = ModelElement(); // last reference: the owner is deleted
    EXPECT_FALSE(test::containerOf(orphan).getImpl());
    EXPECT_TRUE(orphan); // detaching never destroys
}

TEST_F(CollectionsTest, ContainedElementsLeaveInAnyOrderAndADeletedContainerClearsTheRest) {
    // These handles keep the children observable after their container has been deleted.
    std::vector<ModelElement> kids;
    for (int i = 0; i < 6; ++i)
        kids.push_back(test::makeElement(model, cls));
    ModelElement other(new Owner(model, cls));
    {
        ModelElement owner(new Owner(model, cls));
        for (auto const& kid : kids)
            owner->_setContainedByThis(kid, children);
        // Leaving from the middle, the front and the back covers each position a child can have
        // among its container's children. Afterwards 1 and 3 are under Children, 4 is under
        // Others, 2 belongs to the other owner, and 0 and 5 are free.
        other->_setContainedByThis(kids[2], children); // from the middle
        owner->_basicSetUncontained(kids[0]);          // the first one in
        owner->_basicSetUncontained(kids[5]);          // the last one in
        owner->_setContainedByThis(kids[4], others);   // same owner, other property
        // Child 4 still counts as contained by the same owner, because its move changed the
        // property and not the container.
        for (int i : {1, 3, 4})
            EXPECT_EQ(test::containerOf(kids[i]), owner) << i;
        owner->destroy();
    } // the owner is deleted
    // Both halves of the link must be gone, container and feature. For 0 and 5 that was done by
    // hand; for 1, 3 and 4 it is the deletion that clears it.
    for (int i : {0, 1, 3, 4, 5}) {
        EXPECT_FALSE(test::containerOf(kids[i]).getImpl()) << i;
        EXPECT_FALSE(test::featureOf(kids[i]).getImpl()) << i;
    }
    // A child that moved away earlier must not be touched when its former container is deleted.
    EXPECT_EQ(test::containerOf(kids[2]), other);
    other->_basicSetUncontained(kids[2]);
    EXPECT_FALSE(test::containerOf(kids[2]).getImpl());
}

TEST_F(CollectionsTest, ResolverFollowsItsScript) {
    ModelElement target = test::makeElement(model, cls);
    ModelElement other = test::makeElement(model, cls);
    ModelElement proxy = test::makeElement(model, cls);
    // The first part of the id is the model's name, and no other model is named because the target
    // lives in the same one.
    ProxyId id = target->getPersistentProxyId(true);
    EXPECT_EQ(id.id.first, u"m");
    EXPECT_FALSE(id.otherModel);
    test::makeProxy(proxy, id);
    ASSERT_TRUE(proxy->isProxy());
    // Once it is a proxy, the element reports the id it refers to, here the target's.
    EXPECT_EQ(proxy->getPersistentProxyId(true), id);

    // The collection below takes a raw owner pointer. The handle on the next line keeps that
    // object alive and is declared before the collection, so it outlives it.
    Owner* ownerImpl = new Owner(model, cls);
    ModelElement owner(ownerImpl);
    // The overrides exist just to make the class concrete. The functions under test, resolveProxy
    // and peekResolveProxy, come from the base.
    struct Refs : ReferenceCollection {
        using ReferenceCollection::ReferenceCollection;
        meta::Type getCollectionType() const override { return meta::Type(); }
        bool empty() const override { return true; }
        std::vector<ModelElement> getAllValues() const override { return {}; }
        void replaceProxy(ModelElement const&, unsigned long) override {}
        void resolveAll() override {}
        void resolveLocal() override {}
        void basicAdd(ModelElement const&) override {}
        void basicRemove(ModelElement const&) override {}
        void basicClear() override {}
        void basicCopyValues(ReferenceCollection const&) override {}
        bool basicContainsProxyTo(ModelElement const&) override { return false; }
    } refs(ownerImpl, children.getImpl(), nullptr);
    // A second collection with no owner shows that resolution does not depend on one.
    Refs ownerless(nullptr, children.getImpl(), nullptr);

    // Unscripted: resolve gives empty, peek the proxy itself.
    EXPECT_FALSE(refs.resolveProxy(proxy).getImpl());
    EXPECT_EQ(refs.peekResolveProxy(proxy), proxy);

    // Resolve and peek differ in one row: when the script answers empty, resolve returns an empty
    // handle while peek falls back to the proxy.
    struct Case {
        char const* name;
        test::Outcome outcome;
        ModelElement resolved;
        ModelElement peeked;
    } cases[] = {
        {"element", test::Outcome::element(target), target, target},
        {"other class", test::Outcome::element(other), other, other},
        {"empty", test::Outcome::empty(), ModelElement(), proxy},
        {"still proxy", test::Outcome::stillProxy(), proxy, proxy},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The same id is scripted again on each pass, so a new outcome replaces the previous one.
        test::setResolution(model, id, c.outcome);
        EXPECT_EQ(refs.resolveProxy(proxy), c.resolved);
        EXPECT_EQ(ownerless.resolveProxy(proxy), c.resolved);
        EXPECT_EQ(refs.peekResolveProxy(proxy), c.peeked);
        EXPECT_EQ(model->resolveProxy(nullptr, proxy), c.resolved);
    }
    test::setResolution(model, id, test::Outcome::throwing());
    // A failure during resolution reaches the caller and is not turned into an empty result.
    EXPECT_THROW(refs.resolveProxy(proxy), test::InjectedFailure);
    // One peek before any script plus one in each of the four cases gives 5.
    EXPECT_EQ(test::peekCount(), 5u);
    // The first unscripted call, three calls in each of four cases, and the throwing call give 1 +
    // 12 + 1 = 14. Unscripted and failing attempts count too, and peeks are counted separately.
    EXPECT_EQ(test::resolveCount(), 1u + 4u * 3u + 1u);
    EXPECT_TRUE(refs.isComposite());
}

TEST_F(CollectionsTest, CrossModelChecksAcceptOwnModelAndProxies) {
    Model elsewhere = Model::create(u"x");
    ModelElement owner(new Owner(model, cls));
    ModelElement local = test::makeElement(model, cls);
    ModelElement foreign = test::makeElement(elsewhere, cls);
    ModelElement proxy = test::makeElement(model, cls);
    // The proxy itself sits in the owner's model while its id names the other one. It is accepted,
    // which is how a reference across models can be held.
    test::makeProxy(proxy, ProxyId{{u"x", u"id"}, std::u16string(u"x")});

    EXPECT_NO_THROW(owner->checkCompatibleModel(local, children));
    EXPECT_NO_THROW(owner->checkCompatibleModel(ModelElement(), children));
    EXPECT_NO_THROW(owner->checkCompatibleModel(proxy, children));
    // The explicit try block, unlike EXPECT_THROW, lets the test look at the error code and not
    // just the type.
    try {
        owner->checkCompatibleModel(foreign, children);
        FAIL();
    } catch (FrameworkError const& e) {
        EXPECT_EQ(e.code(), FrameworkError::Code::CrossModel);
    }
}

} // namespace

namespace {

/// An element collection over a plain list.
struct ListRefs : ReferenceCollection {
    using ReferenceCollection::ReferenceCollection;
    meta::Type getCollectionType() const override { return meta::Type(); }
    bool empty() const override { return items.empty(); }
    std::vector<ModelElement> getAllValues() const override { return items; }
    void replaceProxy(ModelElement const&, unsigned long) override {}
    void resolveAll() override {}
    void resolveLocal() override {}
    // Appends without looking for duplicates and without touching the element's container.
    void basicAdd(ModelElement const& e) override { items.push_back(e); }
    void basicRemove(ModelElement const&) override {}
    void basicClear() override { items.clear(); }
    // The cast is unchecked, so the source must also be a ListRefs. Assignment replaces the
    // previous contents.
    void basicCopyValues(ReferenceCollection const& other) override {
        items = static_cast<ListRefs const&>(other).items;
    }
    bool basicContainsProxyTo(ModelElement const&) override { return false; }
    std::vector<ModelElement> items;
};

/// Answers one single-valued reference and one collection reference.
class Holder : public ModelElement::Impl {
public:
    // The element base is already constructed when refs receives the pointer to it. The collection
    // is a member, so it is destroyed before its owner's base.
    Holder(Model const& model, meta::Property const& single, meta::Property const& many)
        : ModelElement::Impl(model, boost::uuids::uuid()), m_single(single), m_many(many),
          refs(this, many.getImpl(), nullptr) {}

    // Answers in the two payload forms that the inverse check has to read: a borrowed pointer to a
    // collection, or an owned copy of a single element. Other properties go to the base.
    Value getPropertyValue(meta::Property const& p,
                           ReflectionPrivateTag const& tag) const override {
        if (p == m_many) {
            Value reference{ValueMeta(p)};
            // The pointer is converted to the collection base before it becomes void*, since a
            // reader must cast back to exactly the type that was stored. No deleter or cloner is
            // set because the collection stays a member of this object.
            reference.payload = static_cast<AbstractOwnedCollection*>(const_cast<ListRefs*>(&refs));
            return reference;
        }
        if (p != m_single)
            return ModelElement::Impl::getPropertyValue(p, tag);
        Value v{ValueMeta(p)};
        // With no element to give, the value is returned without a payload, which the reader must
        // take as "holds nothing".
        if (single.getImpl()) {
            // The handle is copied to the heap, so the value owns it: the deleter frees it and the
            // cloner makes a separate handle for each copy of the value.
            v.payload = new ModelElement(single);
            v.deleter = [](void* x) { delete static_cast<ModelElement*>(x); };
            v.cloner = [](void const* x) -> void* {
                return new ModelElement(*static_cast<ModelElement const*>(x));
            };
        }
        return v;
    }

    meta::Property m_single, m_many;
    ListRefs refs;
    ModelElement single;
};

TEST_F(CollectionsTest, InverseContainsThisReadsSingleValuesAndCollectionReferences) {
    test::PropertyOptions one;
    // An upper bound of one makes Back single-valued.
    one.upper = 1;
    meta::Property back = test::makeProperty(cls, u"Back", cls, one);
    meta::Property many = test::makeProperty(cls, u"Many", cls);
    auto* holderImpl = new Holder(model, back, many);
    ModelElement holder(holderImpl);
    ModelElement self = test::makeElement(model, cls);
    ModelElement other = test::makeElement(model, cls);

    struct Case {
        char const* name;
        meta::Property opposite;
        ModelElement single;
        // In the positive collection row the element sought comes second, so looking at the first
        // item alone would not find it.
        std::vector<ModelElement> items;
        bool contains;
    } cases[] = {
        {"single holds it", back, self, {}, true},
        {"single holds another", back, other, {}, false},
        {"single empty", back, ModelElement(), {}, false},
        {"collection holds it", many, ModelElement(), {other, self}, true},
        {"collection without it", many, ModelElement(), {other}, false},
        {"collection empty", many, ModelElement(), {}, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Both fields are overwritten for each case, so nothing is carried over from the one
        // before.
        holderImpl->single = c.single;
        holderImpl->refs.items = c.items;
        Journal::clear();
        EXPECT_EQ(self->_inverseContainsThis(holder, c.opposite), c.contains);
        // One question leaves exactly one entry, with the element that asks as its subject and the
        // holder as the other side.
        auto events = Journal::events(Kind::InverseContainsThis);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].element, self.getImpl());
        EXPECT_EQ(events[0].other, holder.getImpl());
    }
    // An empty holder answers false without being asked for a property.
    EXPECT_FALSE(self->_inverseContainsThis(ModelElement(), back));
}

TEST_F(CollectionsTest, BasicCopyValuesCopiesOrEmptiesWithoutANullSource) {
    ModelElement owner = test::makeElement(model, cls);
    ModelElement a = test::makeElement(model, cls);
    ModelElement b = test::makeElement(model, cls);
    ListRefs target(owner.getImpl(), children.getImpl(), nullptr);
    ListRefs source(nullptr, children.getImpl(), nullptr);
    // The target starts with a different list, so the comparison with {b, a} shows that copying
    // replaces and does not append.
    target.items = {a};
    source.items = {b, a};

    owner->_basicCopyValues(&target, &source);
    EXPECT_EQ(target.items, source.items);
    owner->_basicCopyValues(&target, nullptr);
    EXPECT_TRUE(target.items.empty());

    auto events = Journal::events(Kind::BasicCopyValues);
    ASSERT_EQ(events.size(), 2u);
    // The flag records whether there was a source: true for the copy, false for the call that
    // emptied the target.
    EXPECT_TRUE(events[0].flag);
    EXPECT_FALSE(events[1].flag);
    EXPECT_EQ(events[1].collection, &target);
    EXPECT_FALSE(test::containerOf(a).getImpl()); // raw copies do no upkeep
}

} // namespace
