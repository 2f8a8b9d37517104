// The ordered element sequence: the journal of every change, containment upkeep, reading
// and the raw operations, the typed changes and the generic view.

#include "tests/collections/Support.hpp"

#include <lattix/Fwd.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fixture {
namespace {

using lattix::test::Outcome;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// The nodes every table case works with: an owner o with its three sequences, a second
/// owner o2, plain nodes a, b, c, a proxy p, and a unique sequence owned by o.
class SequenceTest : public OwnerNodes {
public:
    // The unique sequence takes o's implementation pointer, so it can only be built once the base
    // SetUp has made o. The journal is cleared last, so that nothing done while building the nodes
    // shows up in a test's journal.
    void SetUp() override {
        OwnerNodes::SetUp();
        o2 = node("o2");
        c = node("c");
        // The second argument is the unique flag: this sequence refuses a second copy of an
        // element through its typed changes, while the sequences of o built without it do not.
        unique = std::make_unique<Sequence>(o.getImpl(), true, meta().uniqueRefs.getImpl());
        lattix::test::Journal::clear();
    }

    // The unique sequence goes first: it was built on o's implementation pointer and may still
    // hold nodes, so it must not outlive them.
    void TearDown() override {
        unique.reset();
        Nodes::TearDown();
    }

    /// Fresh nodes for the next case of a table, set up by `setup` before the journal starts.
    void restart(std::function<void(SequenceTest&)> const& setup) {
        // Runs by hand the pair that the test framework runs around the whole test. Calls stay
        // balanced: the framework's SetUp is answered by the first restart's TearDown, and the
        // last restart's SetUp by the framework's final TearDown.
        TearDown();
        SetUp();
        // A case with no preparation gives {} as its setup. Calling an empty std::function would
        // throw std::bad_function_call, hence the test.
        if (setup)
            setup(*this);
        // SetUp has already cleared the journal, but the setup function writes entries of its own
        // through push_back and the like.
        lattix::test::Journal::clear();
    }

    // These look o up on each call. A reference kept from before restart would point into the
    // previous case's owner, so table cases reach the sequences through the fixture they are
    // given.
    Sequence& children() { return o.impl()->children; }
    Sequence& refs() { return o.impl()->refs; }
    Sequence& plain() { return o.impl()->plain; }

    Node o2, c;
    // Owned by the fixture rather than by o, so it has to be released explicitly in TearDown.
    std::unique_ptr<Sequence> unique;
};

// --- The journal of each operation ----------------------------------------------------

struct JournalCase {
    // Shown through SCOPED_TRACE, so that a failed comparison in the shared loop can be traced to
    // its case.
    char const* name;
    // May be empty; what it does is not part of the expected journal.
    std::function<void(SequenceTest&)> setup;
    // Takes the fixture as a parameter instead of capturing nodes, because restart replaces the
    // nodes after the table has been built.
    std::function<void(SequenceTest&)> action;
    // The complete journal in order. An empty list is a real expectation: the action must return
    // without opening a scope or announcing a change.
    Lines expected;
};

// The order of entries is the contract here. Upkeep such as SetContainedByThis has to fall between
// OpOpen and OpCommit, so that it belongs to the same scope as the change to the sequence.
TEST_F(SequenceTest, JournalOfEachOperation) {
    // Each case runs on fresh nodes; the journal is read from the start of the action.
    Lines const scope = {"OpOpen", "Modifying", "OpCommit", "OpEnd"};
    // A push_back opens two nested scopes: the inner one stores the element and commits, then the
    // upkeep runs in the outer one. An insert needs a single scope. Refused additions (dead, empty
    // or already held) leave no entry, as the check comes before any scope.
    std::vector<JournalCase> const cases = {
        {"push_back into a containment",
         {},
         [](SequenceTest& t) { t.children().push_back(t.a); },
         {"OpOpen", "OpOpen", "Modifying", "OpCommit", "OpEnd", "SetContainedByThis o,a",
          "OpCommit", "OpEnd"}},
        {"push_back with an opposite property",
         {},
         [](SequenceTest& t) { t.refs().push_back(t.a); },
         {"OpOpen", "OpOpen", "Modifying", "OpCommit", "OpEnd", "InverseAddThis o,a", "OpCommit",
          "OpEnd"}},
        {"push_back without upkeep",
         {},
         [](SequenceTest& t) { t.plain().push_back(t.a); },
         {"OpOpen", "OpOpen", "Modifying", "OpCommit", "OpEnd", "OpCommit", "OpEnd"}},
        {"push_back of a dead element",
         [](SequenceTest& t) { lattix::test::kill(t.a); },
         [](SequenceTest& t) { t.children().push_back(t.a); },
         {}},
        {"push_back of an empty handle",
         {},
         [](SequenceTest& t) { t.children().push_back(Node()); },
         {}},
        {"push_back of an element a unique sequence holds",
         [](SequenceTest& t) { t.unique->push_back(t.a); },
         [](SequenceTest& t) { t.unique->push_back(t.a); },
         {}},
        {"push_back of an element a containment holds",
         [](SequenceTest& t) { t.children().push_back(t.a); },
         [](SequenceTest& t) { t.children().push_back(t.a); },
         {}},
        {"insert into a containment",
         [](SequenceTest& t) { t.children().push_back(t.a); },
         [](SequenceTest& t) { t.children().insert(t.children().begin(), t.b); },
         {"OpOpen", "Modifying", "SetContainedByThis o,b", "OpCommit", "OpEnd"}},
        {"insert of an element a unique sequence holds",
         [](SequenceTest& t) { t.unique->push_back(t.a); },
         [](SequenceTest& t) { t.unique->insert(t.unique->begin(), t.a); },
         {}},
        {"erase one element of a containment",
         [](SequenceTest& t) {
             // With a and b stored, erasing the first position must detach a alone, so one
             // BasicSetContainer line is expected and none for b.
             t.children().push_back(t.a);
             t.children().push_back(t.b);
         },
         [](SequenceTest& t) { t.children().erase(t.children().begin()); },
         {"OpOpen", "Modifying", "BasicSetContainer a", "OpCommit", "OpEnd"}},
        {"erase one element without upkeep resolves nothing",
         [](SequenceTest& t) {
             // The proxy is given an outcome on purpose: if erase did resolve it, the journal
             // would gain a "Resolve o,p" line and differ from the bare scope.
             t.plain().basicAdd(t.p);
             t.resolves("p", Outcome::element(t.a));
         },
         [](SequenceTest& t) { t.plain().erase(t.plain().begin()); }, scope},
        {"erase a range of a containment resolves and detaches each element first",
         [](SequenceTest& t) {
             // The contents are p, a with p standing for b. Resolving in a containment first
             // attaches b to o, and only then is b detached, followed by a. That is why b appears
             // twice in the expected journal although it ends up without a container.
             t.children().basicAdd(t.p);
             t.children().push_back(t.a);
             t.resolves("p", Outcome::element(t.b));
         },
         [](SequenceTest& t) { t.children().erase(t.children().begin(), t.children().end()); },
         {"OpOpen", "Modifying", "Resolve o,p", "SetContainedByThis o,b", "BasicSetContainer b",
          "BasicSetContainer a", "OpCommit", "OpEnd"}},
        {"erase a range without upkeep leaves its proxies alone",
         [](SequenceTest& t) {
             // The same contents as in the containment case above. Without upkeep there is no
             // element to detach, so resolving p would be wasted work and must not appear.
             t.plain().basicAdd(t.p);
             t.plain().push_back(t.a);
             t.resolves("p", Outcome::element(t.b));
         },
         [](SequenceTest& t) { t.plain().erase(t.plain().begin(), t.plain().end()); }, scope},
        {"genericClear of an empty sequence",
         {},
         [](SequenceTest& t) { viewOf(t.children()).genericClear(); },
         scope},
        {"genericRemoveAt of a containment",
         [](SequenceTest& t) { t.children().push_back(t.a); },
         [](SequenceTest& t) { viewOf(t.children()).genericRemoveAt(0); },
         {"OpOpen", "Modifying", "BasicSetContainer a", "OpCommit", "OpEnd"}},
        {"genericRemove of an absent element resolves the proxies it passes",
         [](SequenceTest& t) {
             // The search compares c with what each entry stands for, so p is resolved to b on the
             // way, then a is compared. Neither matches, nothing is removed, and so no scope is
             // opened.
             t.plain().basicAdd(t.p);
             t.plain().push_back(t.a);
             t.resolves("p", Outcome::element(t.b));
         },
         [](SequenceTest& t) { viewOf(t.plain()).genericRemove(t.c); },
         {"Resolve o,p"}},
        {"basicClear announces without a scope",
         {},
         [](SequenceTest& t) { t.children().basicClear(); },
         {"Modifying"}},
        {"basicRemove of an absent element",
         [](SequenceTest& t) { t.children().push_back(t.a); },
         [](SequenceTest& t) { t.children().basicRemove(t.b); },
         {}},
        {"basicRemove", [](SequenceTest& t) { t.children().push_back(t.a); },
         [](SequenceTest& t) { t.children().basicRemove(t.a); }, scope},
        {"basicCopyValues", [](SequenceTest& t) { t.o2.impl()->children.push_back(t.a); },
         [](SequenceTest& t) { t.children().basicCopyValues(t.o2.impl()->children); }, scope},
        {"assignment of a slot of a containment attaches before it detaches",
         [](SequenceTest& t) { t.children().push_back(t.a); },
         [](SequenceTest& t) { t.children()[0] = t.b; },
         {"OpOpen", "Modifying", "SetContainedByThis o,b", "BasicSetContainer a", "OpCommit",
          "OpEnd"}},
        {"assignment of the element the slot holds",
         [](SequenceTest& t) { t.children().push_back(t.a); },
         [](SequenceTest& t) { t.children()[0] = t.a; },
         {}},
        {"assignment of the element the slot's proxy resolves to",
         [](SequenceTest& t) {
             // Reading the slot to compare it resolves p to a, and that resolution attaches a to
             // o. The slot then already holds a, so the assignment itself stops there and opens no
             // scope.
             t.children().basicAdd(t.p);
             t.resolves("p", Outcome::element(t.a));
         },
         [](SequenceTest& t) { t.children()[0] = t.a; },
         {"Resolve o,p", "SetContainedByThis o,a"}},
        {"genericEnsureAt inserting announces a second time",
         [](SequenceTest& t) { t.unique->push_back(t.a); },
         [](SequenceTest& t) { viewOf(*t.unique).genericEnsureAt(t.b, 0); },
         {"OpOpen", "Modifying", "OpCommit", "OpEnd", "OpOpen", "Modifying", "OpCommit", "OpEnd"}},
        {"genericEnsureAt moving an element of a unique sequence",
         [](SequenceTest& t) {
             // As b is already held, the sequence only exchanges positions, which takes one scope.
             // In the inserting case above, b is new, and a second scope with its own Modifying
             // follows the first.
             t.unique->push_back(t.a);
             t.unique->push_back(t.b);
         },
         [](SequenceTest& t) { viewOf(*t.unique).genericEnsureAt(t.b, 0); }, scope},
        {"getAllValues resolves in place without a scope",
         [](SequenceTest& t) {
             // Resolution replaces the stored proxy but is not treated as a change by the caller:
             // there is no OpOpen and no Modifying, only the Resolve line. The same holds for
             // resolveAll in the next case.
             t.plain().basicAdd(t.p);
             t.resolves("p", Outcome::element(t.a));
         },
         [](SequenceTest& t) { t.plain().getAllValues(); },
         {"Resolve o,p"}},
        {"resolution with a non-containment opposite asks for the back reference",
         [](SequenceTest& t) {
             // Refs has an opposite but is no containment, so resolution does not attach a. It
             // asks a whether it already refers back to o, which appears as InverseContainsThis.
             t.refs().basicAdd(t.p);
             t.resolves("p", Outcome::element(t.a));
         },
         [](SequenceTest& t) { t.refs().resolveAll(); },
         {"Resolve o,p", "InverseContainsThis o,a"}},
        {"replaceProxy attaches without a scope",
         [](SequenceTest& t) { t.children().basicAdd(t.p); },
         [](SequenceTest& t) { t.children().replaceProxy(t.a, 0); },
         {"SetContainedByThis o,a"}},
        {"basicContainsProxyTo peeks",
         [](SequenceTest& t) {
             // Peek, not Resolve, is the expected entry: the test for a matching proxy looks at
             // the target without running the resolution that would attach it to o.
             t.children().basicAdd(t.p);
             t.resolves("p", Outcome::element(t.a));
         },
         [](SequenceTest& t) { t.children().basicContainsProxyTo(t.a); },
         {"Peek o,p"}},
    };
    // The order in the loop matters: the trace is set before restart so that a failure in the
    // setup is attributed too, and the journal is compared as a whole, with a dump of the actual
    // entries on mismatch.
    for (JournalCase const& jc : cases) {
        SCOPED_TRACE(jc.name);
        restart(jc.setup);
        jc.action(*this);
        EXPECT_EQ(journal(), jc.expected) << lattix::test::Journal::dump();
    }
}

// --- Containment upkeep -----------------------------------------------------------------

struct ContainmentCase {
    // One change to o's Children, described by the containers of the elements involved before and
    // after it and by what the sequence holds at the end.
    char const* name;
    std::function<void(SequenceTest&)> setup;
    std::function<void(SequenceTest&)> action;
    // Written as "element:container", with "-" for no container; "b:o2" means that b is contained
    // by o2. These lines also decide which elements are looked at.
    Lines before;
    // Must list the same elements in the same order as before, since the names to query are taken
    // from there.
    Lines after;
    Lines held; ///< what o's Children hold afterwards
};

// A containment has two sides that must agree: the sequence of the owner and the container
// recorded in the element. The table checks both after each change, and ends with the raw
// operations, which deliberately touch only the first.
TEST_F(SequenceTest, ContainerOfEachElementBeforeAndAfter) {
    std::vector<ContainmentCase> const cases = {
        {"push_back",
         {},
         [](SequenceTest& t) { t.children().push_back(t.a); },
         {"a:-"},
         {"a:o"},
         {"a"}},
        {"insert",
         [](SequenceTest& t) { t.children().push_back(t.a); },
         [](SequenceTest& t) { t.children().insert(t.children().begin(), t.b); },
         {"a:o", "b:-"},
         {"a:o", "b:o"},
         {"b", "a"}},
        {"push_back moves the element out of its container",
         [](SequenceTest& t) { t.o2.impl()->children.push_back(t.a); },
         [](SequenceTest& t) { t.children().push_back(t.a); },
         {"a:o2"},
         {"a:o"},
         {"a"}},
        {"genericAdd through the view",
         {},
         [](SequenceTest& t) { viewOf(t.children()).genericAdd(t.a); },
         {"a:-"},
         {"a:o"},
         {"a"}},
        {"assignment",
         [](SequenceTest& t) { t.children().push_back(t.a); },
         [](SequenceTest& t) { t.children()[0] = t.b; },
         {"a:o", "b:-"},
         {"a:-", "b:o"},
         {"b"}},
        {"assignment of an element of another container",
         [](SequenceTest& t) {
             // Both sides of the exchange matter: a loses its container, and b moves from o2 to o
             // instead of being recorded in two containers.
             t.children().push_back(t.a);
             t.o2.impl()->children.push_back(t.b);
         },
         [](SequenceTest& t) { viewOf(t.children()).genericReplace(t.b, 0); },
         {"a:o", "b:o2"},
         {"a:-", "b:o"},
         {"b"}},
        {"erase",
         [](SequenceTest& t) {
             // Two elements are stored so that the case also shows that b, which stays, keeps its
             // container when a is erased.
             t.children().push_back(t.a);
             t.children().push_back(t.b);
         },
         [](SequenceTest& t) { t.children().erase(t.children().begin()); },
         {"a:o", "b:o"},
         {"a:-", "b:o"},
         {"b"}},
        {"genericRemove",
         [](SequenceTest& t) {
             // The second element is the one removed, so an implementation that always took the
             // first would be noticed: a must keep o.
             t.children().push_back(t.a);
             t.children().push_back(t.b);
         },
         [](SequenceTest& t) { viewOf(t.children()).genericRemove(t.b); },
         {"a:o", "b:o"},
         {"a:o", "b:-"},
         {"a"}},
        {"genericClear",
         [](SequenceTest& t) {
             // Clearing must detach each element, not merely empty the storage; otherwise a and b
             // would still name o as their container.
             t.children().push_back(t.a);
             t.children().push_back(t.b);
         },
         [](SequenceTest& t) { viewOf(t.children()).genericClear(); },
         {"a:o", "b:o"},
         {"a:-", "b:-"},
         {}},
        {"genericEnsureAt inserting",
         [](SequenceTest& t) { t.children().push_back(t.a); },
         [](SequenceTest& t) { viewOf(t.children()).genericEnsureAt(t.b, 0); },
         {"a:o", "b:-"},
         {"a:o", "b:o"},
         {"b", "a"}},
        {"raw operations leave containers alone",
         [](SequenceTest& t) {
             // Gives both owners one element, so that the raw copy has something to replace and
             // something to bring in.
             t.children().push_back(t.a);
             t.o2.impl()->children.push_back(t.b);
         },
         [](SequenceTest& t) {
             // Traced through: the contents go from a to b by the copy, then to b, c, and finally
             // to c. The containers do not follow: a still names o although it is no longer stored
             // there, and c names none although it is. Callers of the raw operations have to do
             // the upkeep themselves.
             t.children().basicCopyValues(t.o2.impl()->children);
             t.children().basicAdd(t.c);
             t.children().basicRemove(t.b);
         },
         {"a:o", "b:o2", "c:-"},
         {"a:o", "b:o2", "c:-"},
         {"c"}},
    };
    for (ContainmentCase const& cc : cases) {
        SCOPED_TRACE(cc.name);
        restart(cc.setup);
        // Cuts each line at the colon to get the element names, for example "b:o2" gives "b".
        std::vector<std::string> which;
        for (std::string const& line : cc.before)
            which.push_back(line.substr(0, line.find(':')));
        // Checks the setup itself, so that a wrong starting state is not mistaken for a fault of
        // the action.
        EXPECT_EQ(containers(which), cc.before);
        cc.action(*this);
        EXPECT_EQ(containers(which), cc.after);
        // The stored order is compared too: inserting b in front of a has to give b, a.
        EXPECT_EQ(names(children().getValues()), cc.held);
        // Losing a container must not end an element's life. Detached elements stay usable and can
        // be added elsewhere.
        for (std::string const& n : which)
            EXPECT_TRUE(named[n]) << n << " stays alive";
    }
}

// The move must reach o2's sequence as well as a's container: from a, b only b may remain there.
// Otherwise a would be listed under two owners while naming one.
TEST_F(SequenceTest, MovingOutOfAContainerRemovesFromItsSequence) {
    o2.impl()->children.push_back(a);
    o2.impl()->children.push_back(b);
    children().push_back(a);
    EXPECT_EQ(names(o2.impl()->children.getValues()), Lines({"b"}));
    EXPECT_EQ(names(children().getValues()), Lines({"a"}));
}

TEST_F(SequenceTest, ContainmentHoldsEachElementOnce) {
    // Not unique, yet a containment: the same element is not added twice, an equal one is.
    children().push_back(a);
    // Silently ignored, as the containment already holds a.
    children().push_back(a);
    // For a held element insert returns the existing position, here 0, and not the requested end
    // position. Callers cannot assume that the result is where they asked to insert.
    EXPECT_EQ(children().insert(children().end(), a).index(), 0u);
    viewOf(children()).genericAdd(a);
    children().push_back(b);
    EXPECT_EQ(names(children().getValues()), Lines({"a", "b"}));
    // Slot 1 holds b and a sits in slot 0, so storing a here would make it appear twice. Unlike
    // push_back, which ignores a held element, slot assignment reports it.
    expectMessage([&] { children()[1] = a; }, LATTIX_MESSAGES, "CannotAddSecondObject", {});
    EXPECT_EQ(names(children().getValues()), Lines({"a", "b"}));
    // Removing one entry therefore never leaves a stored element without its container.
    viewOf(children()).genericRemove(a);
    EXPECT_EQ(containers({"a", "b"}), Lines({"a:-", "b:o"}));
}

// --- Reading and the raw operations -----------------------------------------------------

TEST_F(SequenceTest, AnUnresolvableProxyCountsButIsNotListed) {
    // No outcome is given for p, so it stays a proxy. It still occupies an entry, so size can be
    // larger than the number of elements getAllValues returns; code that pairs the two must allow
    // for that.
    plain().basicAdd(p);
    EXPECT_FALSE(plain().empty());
    EXPECT_EQ(plain().size(), 1u);
    EXPECT_EQ(viewOf(plain()).genericSize(), 1u);
    EXPECT_EQ(names(plain().getAllValuesAndProxies()), Lines({"p"}));
    EXPECT_THAT(plain().getAllValues(), IsEmpty());
}

// The contents become a, b, a, dead, p. Looking up a must give 0 and not 2, and every element that
// has no entry of its own gives 0xFFFFFFFF, the largest 32-bit value, which serves as "not found".
TEST_F(SequenceTest, IndexOfFindsTheFirstEntryOfTheElementItself) {
    Node dead = node("dead");
    Node stranger = node("stranger", meta().unrelated);
    plain().push_back(a);
    plain().push_back(b);
    plain().push_back(a);
    plain().basicAdd(dead);
    // Killed only after it was stored, so entry 3 really holds it, and yet the lookup must not
    // report it.
    lattix::test::kill(dead);
    plain().basicAdd(p);
    // The proxy at index 4 stands for c, but the lookup of c still gives "not found": the scan
    // compares stored entries and does not follow proxies.
    resolves("p", Outcome::element(c));
    struct Probe {
        lattix::ModelElement element;
        std::uint32_t index;
    };
    // The empty handle and an element of an unrelated type are also valid questions, answered with
    // "not found" rather than with an error.
    for (Probe const& probe :
         {Probe{a, 0u}, Probe{b, 1u}, Probe{c, 0xFFFFFFFFu}, Probe{Node(), 0xFFFFFFFFu},
          Probe{dead, 0xFFFFFFFFu}, Probe{stranger, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(nameOf(probe.element.getImpl()));
        EXPECT_EQ(viewOf(plain()).genericIndexOf(probe.element), probe.index);
    }
    EXPECT_EQ(lattix::test::resolveCount(), 0u) << "the scan resolves nothing";
}

TEST_F(SequenceTest, RawOperations) {
    // basicAdd ignores the unique flag and skips empty handles.
    unique->push_back(a);
    // The raw addition makes no check for duplicates, so a unique sequence can hold a twice
    // afterwards. Keeping it unique is up to the caller.
    unique->basicAdd(a);
    unique->basicAdd(Node());
    EXPECT_EQ(names(unique->getValues()), Lines({"a", "a"}));
    // basicRemove takes the first entry only.
    unique->basicAdd(b);
    unique->basicRemove(a);
    EXPECT_EQ(names(unique->getValues()), Lines({"a", "b"}));
    // An empty handle matches no entry, so the call changes nothing.
    unique->basicRemove(Node());
    EXPECT_EQ(unique->size(), 2u);
}

TEST_F(SequenceTest, BasicCopyValuesCopiesProxiesAndKeepsItsOwnFlag) {
    Sequence& source = o2.impl()->plain;
    source.push_back(a);
    source.basicAdd(p);
    source.push_back(a);
    resolves("p", Outcome::element(b));
    // Gives the target previous contents, to show that the copy replaces them: c must be gone
    // afterwards.
    unique->push_back(c);
    unique->basicCopyValues(source);
    EXPECT_EQ(names(unique->getValues()), Lines({"a", "p", "a"}));
    // The flag belongs to the target and survives the copy, even though the copied contents a, p,
    // a hold a duplicate. It governs later typed changes only.
    EXPECT_TRUE(unique->isUnique());
    EXPECT_EQ(lattix::test::resolveCount(), 0u);
    // A copy onto itself leaves the contents as they are.
    unique->basicCopyValues(*unique);
    // Clearing the target before reading the source would lose everything here, since both are the
    // same object.
    EXPECT_EQ(names(unique->getValues()), Lines({"a", "p", "a"}));
    // copyContents is the same raw copy.
    plain().copyContents(source);
    EXPECT_EQ(names(plain().getValues()), Lines({"a", "p", "a"}));
}

TEST_F(SequenceTest, ReferenceCountsBalance) {
    // These handles are made before the baseline is read, so what they add to the counts is
    // present in both readings and cancels out.
    std::vector<Node> const all = {a, b, c, p};
    std::vector<std::int32_t> baseline;
    for (Node const& n : all)
        baseline.push_back(lattix::test::refCount(n));
    {
        // Lives in an inner block so that its destruction, which must release whatever it still
        // holds, happens before the counts are compared.
        Sequence s(o.getImpl(), false, meta().plain.getImpl());
        s.push_back(a);
        s.push_back(b);
        s.push_back(a);
        s.basicAdd(p);
        // Two entries hold a, so the sequence accounts for exactly two more references than the
        // baseline.
        EXPECT_EQ(lattix::test::refCount(a), baseline[0] + 2);
        // From a, b, a, p this gives a, c, a, p. The next call inserts b in front, as the sequence
        // is not unique, and the removal takes the first a, leaving b, c, a, p for the destructor
        // to release.
        s[1] = c;
        viewOf(s).genericEnsureAt(b, 0);
        viewOf(s).genericRemove(a);
        s.getAllValues();
        s.getAllValuesAndProxies();
        children().push_back(a);
        children().push_back(b);
        viewOf(children()).genericClear();
    }
    // A count above the baseline would mean a leaked reference, one below it a reference released
    // twice.
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lattix::test::refCount(all[i]), baseline[i]);
    }
}

// --- Typed changes ------------------------------------------------------------------------

TEST_F(SequenceTest, DuplicatesByKindOfSequence) {
    // The same two calls on both kinds: the unique sequence drops the second one, the plain
    // sequence stores it.
    unique->push_back(a);
    unique->push_back(a);
    plain().push_back(a);
    plain().push_back(a);
    EXPECT_EQ(unique->size(), 1u);
    EXPECT_EQ(plain().size(), 2u);
}

TEST_F(SequenceTest, InsertIntoAUniqueSequenceThatHoldsTheElement) {
    // The raw addition is used because p has to be stored as a proxy, and the four entries put e
    // at index 4.
    for (Node const& n : {a, b, c, p})
        unique->basicAdd(n);
    Node const e = node("e");
    unique->push_back(e);
    lattix::test::Journal::clear();
    // The position asked for is the beginning, but e is already held at index 4, so nothing moves
    // and 4 is returned.
    EXPECT_EQ(unique->insert(unique->begin(), e).index(), 4u);
    EXPECT_EQ(unique->insert(unique->end(), p).index(), 3u) << "insert finds a stored proxy itself";
    unique->push_back(p);
    // The second p is the one added by push_back, so the two ways of adding differ for proxies:
    // insert compares the stored entries themselves and finds p at 3, while push_back appends it
    // again.
    EXPECT_EQ(names(unique->getValues()), Lines({"a", "b", "c", "p", "e", "p"}))
        << "push_back does not see a stored proxy";
    // False although p is stored twice: contains does not report proxies, in line with what
    // push_back just did.
    EXPECT_FALSE(unique->contains(p));
}

TEST_F(SequenceTest, ContainsNeverReportsProxies) {
    plain().basicAdd(p);
    resolves("p", Outcome::element(a));
    // Neither the proxy nor its target is reported, and the final count shows that asking did not
    // resolve p. A false answer therefore does not rule out that an unresolved proxy for the
    // element is stored.
    EXPECT_FALSE(plain().contains(p));
    EXPECT_FALSE(plain().contains(a)) << "stored only as its unresolved proxy";
    EXPECT_EQ(lattix::test::resolveCount(), 0u);
}

TEST_F(SequenceTest, AssignmentWithAnOppositeSkipsProxies) {
    // The element side of the association: the new element records the owner before the
    // old one drops it; a proxy on either side is left alone.
    refs().push_back(a);
    refs()[0] = b;
    // Both halves of the exchange: b now names o, and a no longer does.
    EXPECT_EQ(b.impl()->back, o);
    EXPECT_EQ(a.impl()->back, Node());
    // Set by hand as a marker. If replacing the proxy later asked it to drop its owner, this value
    // would be cleared and the check further down would fail.
    p.impl()->back = o;
    // Storing a proxy still makes the replaced element b drop o; only the proxy's own side is
    // skipped.
    refs()[0] = p;
    EXPECT_EQ(b.impl()->back, Node());
    refs()[0] = c;
    EXPECT_EQ(p.impl()->back, o) << "the proxy was not asked to drop the owner";
    EXPECT_EQ(c.impl()->back, o);
    EXPECT_EQ(names(refs().getValues()), Lines({"c"}));
}

TEST_F(SequenceTest, ContainsThroughASingleValuedOpposite) {
    // Refs has the single-valued Back as its opposite: membership is read from the element.
    refs().push_back(a);
    EXPECT_EQ(a.impl()->back, o);
    EXPECT_TRUE(refs().contains(a));
    // Changes the element's side alone, while the vector still stores a. This separates the two
    // possible sources of the answer.
    a.impl()->back = Node();
    EXPECT_FALSE(refs().contains(a)) << "the vector is not consulted";
    // Restored so that the following erase has a back reference to clear.
    a.impl()->back = o;
    refs().erase(refs().begin());
    EXPECT_EQ(a.impl()->back, Node()) << "removal makes the element drop the owner";
    // Without an owner nothing is named: an element whose Back is empty is no member.
    Sequence detached(nullptr, false, meta().refs.getImpl(), meta().back.getImpl());
    EXPECT_FALSE(detached.contains(b));
}

TEST_F(SequenceTest, AssignmentRefusals) {
    Node dead = node("dead");
    lattix::test::kill(dead);
    unique->push_back(a);
    unique->push_back(b);
    // A dead element and an empty handle are refused with the same message. The additions behave
    // differently: push_back ignores both without a word.
    expectMessage([&] { (*unique)[0] = dead; }, LATTIX_MESSAGES, "CannotAddNonExistentObject", {});
    expectMessage([&] { (*unique)[0] = Node(); }, LATTIX_MESSAGES, "CannotAddNonExistentObject",
                  {});
    // Slot 1 already holds b, so putting it in slot 0 would break uniqueness. The generic view's
    // replace has to refuse it in the same way.
    expectMessage([&] { (*unique)[0] = b; }, LATTIX_MESSAGES, "CannotAddSecondObject", {});
    expectMessage([&] { viewOf(*unique).genericReplace(b, 0); }, LATTIX_MESSAGES,
                  "CannotAddSecondObject", {});
    EXPECT_EQ(names(unique->getValues()), Lines({"a", "b"}));
}

// An element belongs to one model, and adding one from another must fail before anything is
// announced or stored, whichever way it is added.
TEST_F(SequenceTest, ElementOfAnotherModelIsRefusedBeforeAnyChange) {
    lattix::Model other = lattix::Model::create(u"other");
    Node foreign = Node::create(other);
    // Entered by hand, because this node is made directly in the second model and not through the
    // fixture's node function.
    named["foreign"] = foreign;
    children().push_back(a);
    lattix::test::Journal::clear();
    for (auto const& action :
         std::vector<std::function<void()>>{[&] { children().push_back(foreign); },
                                            [&] { children().insert(children().begin(), foreign); },
                                            [&] { children()[0] = foreign; }}) {
        // A thrown error, in contrast to dead or empty handles, which push_back merely ignores.
        EXPECT_THROW(action(), lattix::FrameworkError);
    }
    EXPECT_EQ(names(children().getValues()), Lines({"a"}));
    // Empty even of OpOpen: the model check comes before the scope, so there is nothing to roll
    // back.
    EXPECT_THAT(journal(), IsEmpty());
    // Unlinked here, while the second model still exists; that model ends with this function.
    foreign.impl()->unlink();
}

// Starting from a, b, e, the unique sequence exchanges entries 0 and 2 and gives e, b, a. The
// plain sequence may hold e twice, so it inserts and gives e, a, b, e, with the old entry pushed
// to index 3.
TEST_F(SequenceTest, EnsureAtInsertsOrExchanges) {
    Node const e = node("e");
    for (Node const& n : {a, b, e}) {
        unique->push_back(n);
        plain().push_back(n);
    }
    viewOf(*unique).genericEnsureAt(e, 0);
    viewOf(plain()).genericEnsureAt(e, 0);
    EXPECT_EQ(names(unique->getValues()), Lines({"e", "b", "a"}));
    EXPECT_EQ(names(plain().getValues()), Lines({"e", "a", "b", "e"}));
}

// After a is erased, index 0 holds b, so the returned position equals the new beginning. Erasing
// the last element gives the end, which lets a loop continue from the returned iterator.
TEST_F(SequenceTest, EraseReturnsThePositionAtTheSameIndex) {
    children().push_back(a);
    children().push_back(b);
    Sequence::iterator const next = children().erase(children().begin());
    EXPECT_EQ(next, children().begin());
    Sequence::iterator const last = children().erase(children().begin());
    EXPECT_EQ(last, children().end());
    EXPECT_TRUE(children().empty());
}

TEST_F(SequenceTest, GenericRemoveTakesTheFirstOccurrence) {
    plain().push_back(a);
    plain().push_back(b);
    plain().push_back(a);
    viewOf(plain()).genericRemove(a);
    EXPECT_EQ(names(plain().getValues()), Lines({"b", "a"}));
    // An absent element is no error; the contents stay as they are.
    viewOf(plain()).genericRemove(c);
    EXPECT_EQ(names(plain().getValues()), Lines({"b", "a"}));
}

TEST_F(SequenceTest, AFailureInsideTheScopeLeavesItUncommitted) {
    // The second element's upkeep fails while its proxy is resolved.
    children().push_back(a);
    // Stored raw and behind a, so a has already been detached when the resolution of p fails. The
    // test thus needs a real rollback of a's container, not just an early exit.
    children().basicAdd(p);
    resolves("p", Outcome::element(b));
    lattix::test::failAt(lattix::test::Kind::Resolve);
    lattix::test::Journal::clear();
    EXPECT_THROW(viewOf(children()).genericClear(), lattix::test::InjectedFailure);
    // Nothing was removed, and the framework gives a its container back.
    EXPECT_EQ(containers({"a"}), Lines({"a:o"}));
    // The entries are removed only after the upkeep of all of them, so a failure half way leaves
    // even the unresolved proxy in place.
    EXPECT_EQ(names(children().getValues()), Lines({"a", "p"}));
    Lines const j = journal();
    // The scope must be closed but not committed: OpEnd without OpCommit is what makes the
    // framework undo the changes made inside it.
    EXPECT_EQ(std::count(j.begin(), j.end(), "OpCommit"), 0);
    EXPECT_EQ(j.back(), "OpEnd");
}

// One upkeep call made to fail in the middle of a change, with the state expected afterwards on
// both sides of the containment.
struct FailureCase {
    char const* name;
    std::function<void(SequenceTest&)> setup;
    // The kind of call that throws. A failing call writes no journal line of its own, so the
    // expected journal stops right before it.
    lattix::test::Kind failing;
    unsigned skip; ///< calls of that kind that still succeed
    std::function<void(SequenceTest&)> action;
    // In these cases the last OpEnd has no OpCommit before it for the same scope, which marks the
    // rollback.
    Lines journal;
    // Read after the failure has propagated, so it shows the containers as the framework has
    // restored them.
    Lines containers; ///< of a and b afterwards
    // Has to agree with the containers: the sequence's own storage must be put back as well.
    Lines held;
};

// The framework rolls back the elements' containers, but the sequence has to keep its own storage
// in step. For push_back this is the hard case: the inner scope has already committed the stored
// element when the upkeep fails, so the element must be taken out again.
TEST_F(SequenceTest, AFailingUpkeepLeavesTheSequenceAsItWas) {
    using lattix::test::Kind;
    // In the assignment whose detach fails, one BasicSetContainer call is let through, so that b
    // is attached before the detach of a throws. The rollback must then undo b's attachment,
    // leaving "a:o" and "b:-".
    std::vector<FailureCase> const cases = {
        {"push_back takes out the element that basicAdd stored",
         {},
         Kind::SetContainedByThis,
         0,
         [](SequenceTest& t) { t.children().push_back(t.a); },
         {"OpOpen", "OpOpen", "Modifying", "OpCommit", "OpEnd", "OpEnd"},
         {"a:-", "b:-"},
         {}},
        {"insert takes out the inserted element",
         {},
         Kind::SetContainedByThis,
         0,
         [](SequenceTest& t) { t.children().insert(t.children().begin(), t.a); },
         {"OpOpen", "Modifying", "OpEnd"},
         {"a:-", "b:-"},
         {}},
        {"assignment whose attach fails keeps the old element",
         [](SequenceTest& t) { t.children().push_back(t.a); },
         Kind::SetContainedByThis,
         0,
         [](SequenceTest& t) { t.children()[0] = t.b; },
         {"OpOpen", "Modifying", "OpEnd"},
         {"a:o", "b:-"},
         {"a"}},
        {"assignment whose detach fails had attached the new element, stores the old",
         [](SequenceTest& t) { t.children().push_back(t.a); },
         Kind::BasicSetContainer,
         1,
         [](SequenceTest& t) { t.children()[0] = t.b; },
         {"OpOpen", "Modifying", "SetContainedByThis o,b", "OpEnd"},
         {"a:o", "b:-"},
         {"a"}},
        {"erase keeps the element whose detach fails",
         [](SequenceTest& t) { t.children().push_back(t.a); },
         Kind::BasicSetContainer,
         0,
         [](SequenceTest& t) { t.children().erase(t.children().begin()); },
         {"OpOpen", "Modifying", "OpEnd"},
         {"a:o", "b:-"},
         {"a"}},
    };
    for (FailureCase const& fc : cases) {
        SCOPED_TRACE(fc.name);
        restart(fc.setup);
        // Armed after restart, so that the setup's own calls neither fail nor use up the skipped
        // calls.
        lattix::test::failAt(fc.failing, fc.skip);
        EXPECT_THROW(fc.action(*this), lattix::test::InjectedFailure);
        // Disarmed before the checks, so that neither they nor the next restart can run into the
        // injected failure.
        lattix::test::clearFailures();
        EXPECT_EQ(journal(), fc.journal) << lattix::test::Journal::dump();
        EXPECT_EQ(containers({"a", "b"}), fc.containers);
        EXPECT_EQ(names(children().getValues()), fc.held);
    }
}

// --- The generic view ---------------------------------------------------------------------

TEST_F(SequenceTest, ViewKind) {
    lattix::GenericCollectionInterface const& view = *children().getGenericInterface();
    EXPECT_TRUE(view.isSequenceInterface());
    EXPECT_FALSE(view.isMapInterface());
    EXPECT_FALSE(view.isMultimapInterface());
    // Both accessors must lead to the same view object, not to two equal ones.
    EXPECT_EQ(children().getView(), &view);
    // This type is the bound that the view checks elements against.
    EXPECT_EQ(children().getCollectionType(), lattix::meta::Type(meta().base));
}

TEST_F(SequenceTest, ViewTypeTest) {
    // Outside the hierarchy of the sequence's element type, while the derived node below is inside
    // it.
    Node const stranger = node("stranger", meta().unrelated);
    Node const derived = node("derived", meta().derived);
    plain().push_back(a);
    // The push_back of a has written entries that would spoil the later check for an empty
    // journal.
    lattix::test::Journal::clear();
    lattix::GenericSequenceInterface& view = viewOf(plain());
    // The view accepts elements of any type at compile time, so each changing operation has to
    // test the type at run time. The last two entries go through the collection itself and must
    // behave the same.
    std::vector<std::pair<char const*, std::function<void(lattix::ModelElement const&)>>> const
        ops = {
            {"genericAdd", [&](lattix::ModelElement const& e) { view.genericAdd(e); }},
            {"genericEnsureAt", [&](lattix::ModelElement const& e) { view.genericEnsureAt(e, 0); }},
            {"genericInsert", [&](lattix::ModelElement const& e) { view.genericInsert(e, 0); }},
            {"genericReplace", [&](lattix::ModelElement const& e) { view.genericReplace(e, 0); }},
            {"genericRemove", [&](lattix::ModelElement const& e) { view.genericRemove(e); }},
            {"collection genericAdd",
             [&](lattix::ModelElement const& e) { plain().genericAdd(e); }},
            {"collection genericRemove",
             [&](lattix::ModelElement const& e) { plain().genericRemove(e); }},
        };
    for (auto const& op : ops) {
        SCOPED_TRACE(op.first);
        // The message names the type of the offered element first and the sequence's element type
        // second.
        expectMessage([&] { op.second(stranger); }, LATTIX_MESSAGES, "CannotAddIncompatibleTypes",
                      {u"test.Unrelated", u"test.Base"});
        // An empty handle has no type to refuse: each operation returns without a change or an
        // error. Even genericReplace leaves a in slot 0, whereas assigning an empty handle to a
        // slot directly raises a message.
        op.second(Node());
    }
    EXPECT_EQ(names(plain().getValues()), Lines({"a"}));
    EXPECT_THAT(journal(), IsEmpty());
    // Questions about an element of the wrong type are answered with "no" and "not found"; only
    // changes raise the message.
    EXPECT_FALSE(view.genericContains(stranger));
    EXPECT_EQ(view.genericIndexOf(stranger), 0xFFFFFFFFu);
    // A subclass passes.
    view.genericAdd(derived);
    EXPECT_TRUE(view.genericContains(derived));
    EXPECT_EQ(view.genericIndexOf(derived), 1u);
}

TEST_F(SequenceTest, ViewPositionsAreChecked) {
    unique->push_back(a);
    unique->push_back(b);
    lattix::test::Journal::clear();
    lattix::GenericSequenceInterface& view = viewOf(*unique);
    // With two entries, reading, replacing and removing accept positions 0 and 1, and inserting
    // also accepts 2. Each operation is tried just past its limit. A held element cannot be
    // ensured at 2, because the exchange needs an existing entry there.
    std::vector<std::pair<char const*, std::function<void()>>> const ops = {
        {"genericAt", [&] { view.genericAt(2); }},
        {"genericInsert", [&] { view.genericInsert(c, 3); }},
        {"genericReplace", [&] { view.genericReplace(c, 2); }},
        {"genericRemoveAt", [&] { view.genericRemoveAt(2); }},
        {"genericEnsureAt past the end", [&] { view.genericEnsureAt(c, 3); }},
        {"genericEnsureAt of a held element at the end", [&] { view.genericEnsureAt(a, 2); }},
    };
    for (auto const& op : ops) {
        SCOPED_TRACE(op.first);
        EXPECT_THROW(op.second(), std::out_of_range);
    }
    EXPECT_EQ(names(unique->getValues()), Lines({"a", "b"}));
    // The position is checked before the scope opens, so a refused call announces nothing.
    EXPECT_THAT(journal(), IsEmpty());
    // The last valid positions.
    view.genericInsert(c, 2);
    EXPECT_EQ(names(unique->getValues()), Lines({"a", "b", "c"}));
    EXPECT_EQ(view.genericAt(2), c);
}

} // namespace
} // namespace fixture
