// The proxy table of the collections that keep their proxies apart, on a small bag of
// handles: unordered membership, refusing what it already holds or what a test names.

#include "tavro/internal/clang/collections/TypedReferenceCollectionWithProxies.hpp"
#include "tests/collections/Support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fixture {
namespace {

using lattix::test::Outcome;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// Stores elements in m_values and leaves the proxy table to its base class. The base reaches the
// container through resolveAdd, so the answer given there decides whether a resolved proxy leaves
// the table.
class Bag : public lattix::TypedReferenceCollectionWithProxies<Node, std::vector<Node>> {
public:
    Bag(lattix::ModelElement::Impl* owner, lattix::meta::Property const& property,
        lattix::meta::Property const& opposite = lattix::meta::Property())
        : TypedReferenceCollectionWithProxies(owner, property.getImpl(), opposite.getImpl()) {}

    std::vector<lattix::ModelElement> getAllValues() const override {
        return {m_values.begin(), m_values.end()};
    }

    // The result of resolveAdd is ignored, so adding a duplicate or refused element changes
    // nothing but still announces and commits a modification.
    void basicAdd(lattix::ModelElement const& e) override {
        Operation op(*this);
        modifying();
        resolveAdd(e);
        op.commit();
    }

    // Removing an absent element is a no-op. Unlike basicAdd, this opens no operation and calls no
    // modifying().
    void basicRemove(lattix::ModelElement const& e) override {
        m_values.erase(std::remove(m_values.begin(), m_values.end(), e), m_values.end());
    }

    // Returning false keeps the proxy's table entry in place, for a refused element as well as for
    // one already held. It must not announce anything itself: resolution goes through here, and a
    // test below expects no Modifying entry from it.
    bool resolveAdd(lattix::ModelElement const& e) override {
        if (refused.count(e.getImpl()) ||
            std::find(m_values.begin(), m_values.end(), e) != m_values.end()) {
            return false;
        }
        m_values.push_back(Node(e.getImpl()));
        return true;
    }

    // Raw addresses used as keys, without owning the elements, so a test must keep its own handle
    // while an element is listed here.
    std::set<void const*> refused;
};

class ProxyTable : public OwnerNodes {
protected:
    // The base fixture is set up first, then the journal is cleared last so that exact journal
    // comparisons start with the test's own calls.
    void SetUp() override {
        OwnerNodes::SetUp();
        far = proxy("far", /*otherModel=*/true);
        lattix::test::Journal::clear();
    }

    // A missing table and an empty one both give an empty list, so tests that care about the
    // difference check getProxyTable() directly. Sorting makes the result independent of the
    // table's iteration order.
    Lines tableNames(Bag const& bag) const {
        Lines r;
        if (bag.getProxyTable()) {
            for (auto const& entry : *bag.getProxyTable())
                r.push_back(nameOf(entry.second.getImpl()));
        }
        std::sort(r.begin(), r.end());
        return r;
    }

    Node far;
};

TEST_F(ProxyTable, ACollectionThatNeverHeldAProxy) {
    Bag bag(o.getImpl(), meta().children);
    bag.basicAdd(a);
    // Drops what basicAdd logged, leaving the journal to show whether the calls below announce
    // anything when no table exists.
    lattix::test::Journal::clear();
    bag.removeProxy(p);
    bag.replaceProxy(a, 0);
    bag.resolveAll();
    bag.resolveLocal();
    EXPECT_FALSE(bag.basicContainsProxyTo(a));
    EXPECT_THAT(journal(), IsEmpty());
    EXPECT_EQ(bag.getProxyTable(), nullptr);
    EXPECT_EQ(names(bag.getAllValuesAndProxies()), names(bag.getAllValues()));
}

TEST_F(ProxyTable, OneEntryPerIdentity) {
    Bag bag(o.getImpl(), meta().plain);
    bag.addProxy(p);
    EXPECT_EQ(journal(), Lines({"OpOpen", "Modifying", "OpCommit", "OpEnd"}));
    Node twin = node("twin");
    lattix::test::makeProxy(twin, proxyId("p"));
    // The twin carries the same proxy id as p, so the first entry stays and the table still lists
    // "p", not "twin".
    bag.addProxy(twin);
    EXPECT_EQ(tableNames(bag), Lines({"p"}));
    // The other-model part tells identities apart that hash alike.
    Node farTwin = node("farTwin");
    lattix::test::makeProxy(farTwin, proxyId("p", true));
    bag.addProxy(farTwin);
    EXPECT_EQ(tableNames(bag), Lines({"farTwin", "p"}));
    std::hash<lattix::ProxyId> const hash;
    EXPECT_EQ(hash(proxyId("p")), hash(proxyId("p", true)));
    EXPECT_NE(hash(proxyId("p")), hash(proxyId("q")));
    // The two are the proxies p and farTwin, since no element was ever added to the bag.
    EXPECT_EQ(names(bag.getAllValuesAndProxies()).size(), 2u);
    EXPECT_TRUE(bag.empty()) << "proxies do not count";
}

TEST_F(ProxyTable, EmptyHandlesAndNonProxiesAreSkipped) {
    Bag bag(o.getImpl(), meta().plain);
    bag.addProxy(Node());
    bag.addProxy(a);
    bag.basicAddWithProxy(Node());
    // A null table shows that skipped arguments do not even cause one to be created.
    EXPECT_EQ(bag.getProxyTable(), nullptr);
    bag.addProxy(p);
    // The same empty handles are now tried with a table present, where removeProxy would otherwise
    // announce a modification.
    lattix::test::Journal::clear();
    bag.removeProxy(Node());
    bag.replaceProxy(Node(), 0);
    EXPECT_FALSE(bag.basicContainsProxyTo(Node()));
    EXPECT_THAT(journal(), IsEmpty());
    EXPECT_EQ(tableNames(bag), Lines({"p"}));
}

TEST_F(ProxyTable, CrossModelFlagRefusesProxiesIntoOtherModels) {
    Bag restricted(o.getImpl(), meta().restricted);
    expectMessage([&] { restricted.addProxy(far); }, LATTIX_MESSAGES,
                  "CannotCreateCrossModelAssociation", {});
    EXPECT_EQ(restricted.getProxyTable(), nullptr);
    restricted.addProxy(p);
    EXPECT_EQ(tableNames(restricted), Lines({"p"}));

    Bag open(o.getImpl(), meta().plain);
    open.addProxy(far);
    resolves("far", Outcome::element(a), /*otherModel=*/true);
    open.resolveLocal();
    EXPECT_EQ(tableNames(open), Lines({"far"}));
    open.resolveAll();
    EXPECT_THAT(tableNames(open), IsEmpty());
    EXPECT_EQ(names(open.getAllValues()), Lines({"a"}));
}

TEST_F(ProxyTable, ResolutionMovesResolvedProxiesIntoTheContainer) {
    Bag bag(o.getImpl(), meta().children);
    Node still = proxy("still");
    bag.addProxy(p);
    bag.addProxy(still);
    resolves("p", Outcome::element(a));
    resolves("still", Outcome::stillProxy());
    lattix::test::Journal::clear();
    bag.resolveAll();
    EXPECT_EQ(names(bag.getAllValues()), Lines({"a"}));
    EXPECT_EQ(tableNames(bag), Lines({"still"}));
    EXPECT_EQ(containers({"a"}), Lines({"a:o"})) << "a containment holds what it resolves";
    Lines const j = journal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "Modifying"), 0);
}

TEST_F(ProxyTable, ResolveAllNeedsAnOwnerAndABackReference) {
    // With a null owner resolveAll leaves the table as it is, even though p has a usable outcome.
    Bag detached(nullptr, meta().plain);
    detached.addProxy(p);
    resolves("p", Outcome::element(a));
    detached.resolveAll();
    EXPECT_EQ(tableNames(detached), Lines({"p"}));
    detached.resolveLocal();
    EXPECT_THAT(tableNames(detached), IsEmpty()) << "the owner is not tested";

    Bag withOpposite(o.getImpl(), meta().refs, meta().back);
    withOpposite.addProxy(p);
    withOpposite.resolveAll();
    EXPECT_EQ(tableNames(withOpposite), Lines({"p"})) << "a does not refer back to o";
    a.impl()->back = o;
    withOpposite.resolveAll();
    EXPECT_THAT(tableNames(withOpposite), IsEmpty());

    Bag local(o.getImpl(), meta().refs, meta().back);
    local.addProxy(p);
    // The back reference was set to o above and has to be cleared, or the result would not show
    // that resolveLocal ignores it.
    a.impl()->back = Node();
    local.resolveLocal();
    EXPECT_EQ(names(local.getAllValues()), Lines({"a"})) << "resolveLocal has no back test";
}

TEST_F(ProxyTable, UnusableResultsAndRefusalsLeaveTheEntry) {
    Bag bag(o.getImpl(), meta().plain);
    Node stranger = node("stranger", meta().unrelated);
    Node other = proxy("other");
    bag.addProxy(p);
    bag.addProxy(other);
    // Two different obstacles: p resolves to an element whose class does not conform to test.Base,
    // while other resolves to a conforming element that the bag refuses.
    resolves("p", Outcome::element(stranger));
    resolves("other", Outcome::element(a));
    bag.refused.insert(a.getImpl());
    bag.resolveAll();
    bag.resolveLocal();
    EXPECT_FALSE(bag.basicContainsProxyTo(stranger)) << "never stored as a test.Base";
    EXPECT_FALSE(bag.basicContainsProxyTo(a)) << "the container refuses it";
    EXPECT_EQ(tableNames(bag), Lines({"other", "p"}));
    EXPECT_THAT(bag.getAllValues(), IsEmpty());
    bag.refused.clear();
    lattix::test::resetCounts();
    // The query has a side effect: once the refusal is lifted it moves a into the values and drops
    // the entry for other, here without a further resolve call. The entry for p stays because its
    // result is still unusable.
    EXPECT_TRUE(bag.basicContainsProxyTo(a));
    EXPECT_EQ(lattix::test::resolveCount(), 0u);
    EXPECT_EQ(tableNames(bag), Lines({"p"}));
    EXPECT_EQ(names(bag.getAllValues()), Lines({"a"}));
}

TEST_F(ProxyTable, ReplaceProxyTakesTheElementForItsPersistentIdentity) {
    Bag bag(o.getImpl(), meta().children);
    Node standIn = node("standIn");
    // Giving standIn the persistent id of a lets replaceProxy find the entry by identity, with no
    // resolve outcome registered.
    lattix::test::makeProxy(standIn, a.getImpl()->getPersistentProxyId(true));
    bag.replaceProxy(a, 0);
    bag.addProxy(p);
    // The index 7 lies beyond the empty container and does no harm, because no entry matches a.
    bag.replaceProxy(a, 7);
    EXPECT_EQ(tableNames(bag), Lines({"p"})) << "no entry for a";
    bag.addProxy(standIn);
    bag.refused.insert(a.getImpl());
    bag.replaceProxy(a, 0);
    EXPECT_EQ(tableNames(bag), Lines({"p", "standIn"}));
    bag.refused.clear();
    lattix::test::Journal::clear();
    bag.replaceProxy(a, 0);
    EXPECT_EQ(tableNames(bag), Lines({"p"}));
    EXPECT_EQ(names(bag.getAllValues()), Lines({"a"}));
    // Replacing attaches the element to the owner, whereas resolving a proxy in the same
    // containment property leaves it without a container.
    EXPECT_EQ(containers({"a"}), Lines({"a:o"}));
    EXPECT_EQ(journal(), Lines({"SetContainedByThis o,a"}));
}

TEST_F(ProxyTable, RemoveProxyAnnouncesOnceATableExists) {
    Bag bag(o.getImpl(), meta().plain);
    bag.removeProxy(p);
    EXPECT_THAT(journal(), IsEmpty());
    bag.addProxy(p);
    // There is no entry for far, yet the call still opens and commits an operation. The journal
    // therefore holds three groups of four: the add, this removal and the removal of p.
    bag.removeProxy(far);
    bag.removeProxy(p);
    EXPECT_EQ(journal(), Lines({"OpOpen", "Modifying", "OpCommit", "OpEnd", "OpOpen", "Modifying",
                                "OpCommit", "OpEnd", "OpOpen", "Modifying", "OpCommit", "OpEnd"}));
    // Removing the last entry empties the table but does not discard it.
    EXPECT_NE(bag.getProxyTable(), nullptr);
    EXPECT_THAT(tableNames(bag), IsEmpty());
}

TEST_F(ProxyTable, BasicAddWithProxySortsProxiesFromElements) {
    Bag bag(o.getImpl(), meta().plain);
    bag.basicAddWithProxy(p);
    bag.basicAddWithProxy(a);
    EXPECT_EQ(tableNames(bag), Lines({"p"}));
    EXPECT_EQ(names(bag.getAllValues()), Lines({"a"}));
}

TEST_F(ProxyTable, CopiesReplaceOrDropTheTableAndCountHandles) {
    std::int32_t const baseline = lattix::test::refCount(p);
    {
        // The inner block makes the bags release their handles before the final count is checked.
        Bag source(nullptr, meta().plain);
        Bag target(o.getImpl(), meta().plain);
        source.basicAdd(a);
        source.addProxy(p);
        target.addProxy(far);
        target.basicCopyValues(source);
        EXPECT_EQ(names(target.getAllValues()), Lines({"a"}));
        EXPECT_EQ(tableNames(target), Lines({"p"}));
        // One extra handle sits in the source's table and one in the target's; the target's
        // earlier entry for far is gone.
        EXPECT_EQ(lattix::test::refCount(p), baseline + 2);
        // Copying a bag onto itself must not clear the contents before reading them.
        target.basicCopyValues(target);
        EXPECT_EQ(tableNames(target), Lines({"p"}));
        EXPECT_EQ(names(target.getAllValues()), Lines({"a"}));

        Bag empty(nullptr, meta().plain);
        target.basicCopyValues(empty);
        EXPECT_EQ(target.getProxyTable(), nullptr);
        // The target dropped its table along with its handle, so the remaining extra one belongs
        // to source.
        EXPECT_EQ(lattix::test::refCount(p), baseline + 1);
    }
    EXPECT_EQ(lattix::test::refCount(p), baseline) << "destruction releases the proxies";
}

} // namespace
} // namespace fixture
