// Proxies held in an element sequence: resolved in place when read, never announced.

#include "tests/collections/Support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fixture {
namespace {

using lattix::test::Outcome;
using ::testing::IsEmpty;

// Proxies are stored unresolved in a node's sequence, a read or other operation is run on them,
// and the slots, containers and journal lines it leaves are compared with the expected ones.
// resolves() fixes beforehand what a proxy turns into, and basicAdd then puts the proxy in its
// slot as it is. getValues() shows the slots as stored, so looking at a result does not resolve
// anything. Outcomes, injected failures, the resolve counter and the journal are shared by the
// whole process, so a test must reset the journal and counter after its setup and before the step
// it observes.
class SequenceProxies : public OwnerNodes {
protected:
    Sequence& plain() { return o.impl()->plain; }

    /// The journal without the resolutions: what a read announced or opened.
    Lines changes() const {
        Lines r;
        for (std::string const& line : journal()) {
            // rfind with position 0 can match at the start of the line alone, so this is a prefix
            // test: "Resolve o,p" is dropped, while "SetContainedByThis o,b" is kept.
            if (line.rfind("Resolve", 0) != 0 && line.rfind("InverseContainsThis", 0) != 0)
                r.push_back(line);
        }
        return r;
    }
};

TEST_F(SequenceProxies, EachReadResolvesInPlaceWithoutAnnouncing) {
    // Every way of reading a slot stores the resolved element there, once.
    std::vector<std::pair<char const*, std::function<void(Sequence&)>>> const readers = {
        {"genericAt", [](Sequence& s) { EXPECT_EQ(viewOf(s).genericAt(1), s.getValues()[1]); }},
        {"iterator", [](Sequence& s) { EXPECT_EQ(*(s.begin() + 1), s.getValues()[1]); }},
        {"derefResolvedCopy", [](Sequence& s) { s.derefResolvedCopy(s.begin() + 1); }},
        {"getAllValues", [](Sequence& s) { EXPECT_EQ(s.getAllValues().size(), 2u); }},
        {"resolveAll", [](Sequence& s) { s.resolveAll(); }},
        {"resolveLocal", [](Sequence& s) { s.resolveLocal(); }},
        {"element reference", [](Sequence& s) { Node const n = s[1]; EXPECT_EQ(n, s.getValues()[1]); }},
    };
    for (auto const& reader : readers) {
        SCOPED_TRACE(reader.first);
        // The fixture sets up once for the whole table. Without the clear, the next round would
        // hold a, b, a, p, and slot 1 would already be the resolved b.
        plain().basicClear();
        plain().basicAdd(a);
        plain().basicAdd(p);
        resolves("p", Outcome::element(b));
        // Counter and journal are reset after the slots are filled, so that the two basicAdd calls
        // do not show up in changes().
        lattix::test::resetCounts();
        lattix::test::Journal::clear();
        reader.second(plain());
        EXPECT_EQ(names(plain().getValues()), Lines({"a", "b"}));
        EXPECT_THAT(changes(), IsEmpty());
        // The second read finds b in slot 1. The counter still stands at 1 after both reads, which
        // shows that the first one stored its result.
        reader.second(plain());
        EXPECT_EQ(lattix::test::resolveCount(), 1u) << "a resolved slot is not asked again";
    }
}

TEST_F(SequenceProxies, AnUnusableResolutionLeavesTheProxy) {
    // A node of a class outside the sequence's element type: resolving to it succeeds, but the
    // result may not enter the slot.
    Node stranger = node("stranger", meta().unrelated);
    Node dead = node("dead");
    std::vector<std::pair<char const*, std::function<Outcome()>>> const outcomes = {
        {"empty", [] { return Outcome::empty(); }},
        {"still a proxy", [] { return Outcome::stillProxy(); }},
        {"dead element", [&] { return Outcome::dead(dead); }},
        {"element of a class that does not conform", [&] { return Outcome::element(stranger); }},
    };
    for (auto const& outcome : outcomes) {
        SCOPED_TRACE(outcome.first);
        plain().basicClear();
        plain().basicAdd(p);
        resolves("p", outcome.second());
        // The two reads treat the leftover proxy differently: access by index hands back p itself,
        // while getAllValues leaves it out and returns an empty list.
        EXPECT_EQ(viewOf(plain()).genericAt(0), p);
        EXPECT_THAT(plain().getAllValues(), IsEmpty());
        plain().resolveAll();
        EXPECT_EQ(names(plain().getValues()), Lines({"p"}));
        // In the last round p does stand for stranger, yet the answer is false and the slot keeps
        // p, because the class does not conform.
        EXPECT_FALSE(plain().basicContainsProxyTo(stranger));
        EXPECT_EQ(names(plain().getValues()), Lines({"p"}));
    }
}

TEST_F(SequenceProxies, AFailingResolutionPassesThroughAndKeepsTheProxy) {
    plain().basicAdd(a);
    plain().basicAdd(p);
    resolves("p", Outcome::throwing());
    // The exception reaches the caller of either read. Slot 1 is not touched before the resolution
    // has succeeded, so both calls meet the same proxy.
    EXPECT_THROW(plain().getAllValues(), lattix::test::InjectedFailure);
    EXPECT_THROW(viewOf(plain()).genericAt(1), lattix::test::InjectedFailure);
    EXPECT_EQ(names(plain().getValues()), Lines({"a", "p"}));
}

TEST_F(SequenceProxies, ResolveLocalLeavesProxiesIntoOtherModels) {
    Node far = proxy("far", /*otherModel=*/true);
    Node c = node("c");
    plain().basicAdd(p);
    plain().basicAdd(far);
    resolves("p", Outcome::element(b));
    // The flag must match the one given to proxy(), because proxyId builds the identity from both
    // name and flag. Without it the outcome would be filed under another identity than that of
    // far.
    resolves("far", Outcome::element(c), /*otherModel=*/true);
    plain().resolveLocal();
    EXPECT_EQ(names(plain().getValues()), Lines({"b", "far"}));
    plain().resolveAll();
    EXPECT_EQ(names(plain().getValues()), Lines({"b", "c"}));
}

TEST_F(SequenceProxies, WithAnOppositeTheResolvedElementMustReferBack) {
    // Refs (opposite Back) is no containment: a stays a proxy until its Back names o.
    Sequence& refs = o.impl()->refs;
    refs.basicAdd(p);
    resolves("p", Outcome::element(a));
    refs.resolveAll();
    EXPECT_EQ(names(refs.getValues()), Lines({"p"}));
    // Back is set directly on the implementation. The same resolveAll that left p in place now
    // accepts a, since a names o.
    a.impl()->back = o;
    refs.resolveAll();
    EXPECT_EQ(names(refs.getValues()), Lines({"a"}));

    // A containment with an opposite stores the result without asking.
    Sequence contained(o.getImpl(), false, meta().children.getImpl(), meta().back.getImpl());
    contained.basicAdd(p);
    resolves("p", Outcome::element(b));
    lattix::test::Journal::clear();
    contained.resolveAll();
    EXPECT_EQ(names(contained.getValues()), Lines({"b"}));
    // The whole journal is compared: with an opposite given, this containment neither asks
    // InverseContainsThis nor runs SetContainedByThis while resolving.
    EXPECT_EQ(journal(), Lines({"Resolve o,p"}));
    // An owner-less copy cannot be referred back to.
    Sequence detached(nullptr, false, meta().refs.getImpl(), meta().back.getImpl());
    detached.basicAdd(p);
    // p still resolves to b and b names o, so the null owner is what keeps the proxy in its slot.
    b.impl()->back = o;
    detached.resolveAll();
    EXPECT_EQ(names(detached.getValues()), Lines({"p"}));
}

TEST_F(SequenceProxies, BasicContainsProxyToReplacesTheFirstMatchingSlot) {
    Node p2 = node("p2");
    // p2 gets the identity of p, so both slots stand for a. Only the first of them, slot 1, is
    // replaced below.
    lattix::test::makeProxy(p2, proxyId("p"));
    plain().basicAdd(b);
    plain().basicAdd(p);
    plain().basicAdd(p2);
    resolves("p", Outcome::element(a));
    EXPECT_TRUE(plain().basicContainsProxyTo(a));
    EXPECT_EQ(names(plain().getValues()), Lines({"b", "a", "p2"}));
    EXPECT_EQ(lattix::test::resolveCount(), 0u) << "only peeked";
    EXPECT_FALSE(plain().basicContainsProxyTo(b)) << "b is stored, not as a proxy";
    EXPECT_FALSE(plain().basicContainsProxyTo(Node()));

    Sequence detached(nullptr, false, meta().plain.getImpl());
    detached.basicAdd(p);
    // The same proxy and outcome gave true above; a sequence without an owner answers false and
    // leaves its slot alone.
    EXPECT_FALSE(detached.basicContainsProxyTo(a));
    EXPECT_EQ(names(detached.getValues()), Lines({"p"}));
}

TEST_F(SequenceProxies, NoProxiesNothingToDo) {
    plain().push_back(a);
    lattix::test::Journal::clear();
    plain().resolveAll();
    plain().resolveLocal();
    EXPECT_FALSE(plain().basicContainsProxyTo(a));
    EXPECT_THAT(journal(), IsEmpty());
}

TEST_F(SequenceProxies, ReplaceProxyAndAssignmentKeepTheSize) {
    Sequence& children = o.impl()->children;
    children.basicAdd(p);
    children.push_back(a);
    children.replaceProxy(b, 0);
    EXPECT_EQ(names(children.getValues()), Lines({"b", "a"}));
    EXPECT_EQ(containers({"a", "b"}), Lines({"a:o", "b:o"}));
    // The sequence holds b and a, so index 2 is one past the last slot.
    EXPECT_THROW(children.replaceProxy(b, 2), std::out_of_range);

    // The assignment resolves its slot first (the containment takes what it resolves); the
    // element it resolves to is no change.
    children.basicAdd(p);
    // node() also files the new element under "c", so named["c"] below is the very element that p
    // resolves to.
    resolves("p", Outcome::element(node("c")));
    lattix::test::Journal::clear();
    children[2] = named["c"];
    // No scope lines appear: once slot 2 has resolved to c, assigning c finds the same element
    // there. The two lines come from the resolution alone.
    EXPECT_EQ(journal(), Lines({"Resolve o,p", "SetContainedByThis o,c"}));
    // Storing a proxy over c is a real change: c loses its container, and p stays unresolved in
    // the slot.
    children[2] = p;
    EXPECT_EQ(names(children.getValues()), Lines({"b", "a", "p"}));
    EXPECT_EQ(containers({"c"}), Lines({"c:-"}));
}

TEST_F(SequenceProxies, AContainmentHoldsWhatItResolves) {
    Node o2 = node("o2");
    Sequence& children = o.impl()->children;
    o2.impl()->children.push_back(b);
    children.basicAdd(p);
    resolves("p", Outcome::element(b));
    EXPECT_EQ(names(children.getAllValues()), Lines({"b"}));
    EXPECT_EQ(containers({"b"}), Lines({"b:o"}));
    EXPECT_THAT(o2.impl()->children.getValues(), IsEmpty()) << "moved out of its old owner";

    // An element the containment holds already is not held twice: the proxy waits.
    children.basicAdd(p);
    EXPECT_EQ(names(children.getAllValues()), Lines({"b"}));
    EXPECT_EQ(names(children.getValues()), Lines({"b", "p"}));

    // A failing containment step leaves the proxy in its slot.
    children.basicClear();
    o2.impl()->children.push_back(b);
    children.basicAdd(p);
    lattix::test::failAt(lattix::test::Kind::SetContainedByThis);
    EXPECT_THROW(children.resolveAll(), lattix::test::InjectedFailure);
    lattix::test::clearFailures();
    EXPECT_EQ(names(children.getValues()), Lines({"p"}));
    EXPECT_EQ(containers({"b"}), Lines({"b:o2"}));
}

TEST_F(SequenceProxies, ARollbackPutsTheProxyBack) {
    Node o2 = node("o2");
    Node q = proxy("q");
    struct Case {
        char const* name;
        std::function<void()> change;
    };
    std::vector<Case> const cases = {
        {"getAllValues", [this] { plain().getAllValues(); }},
        {"genericAt", [this] { viewOf(plain()).genericAt(1); }},
        {"resolveAll", [this] { o.impl()->children.resolveAll(); }},
        {"resolveLocal", [this] { plain().resolveLocal(); }},
        {"replaceProxy", [this] { plain().replaceProxy(b, 1); }},
        {"basicContainsProxyTo", [this] { plain().basicContainsProxyTo(b); }},
        {"an erase that resolves the slot first",
         [this] { o.impl()->children.erase(o.impl()->children.begin()); }},
        {"a read, then the slot assigned and the sequence cleared",
         [this] {
             // q resolves to b, which moves b from o2 to o. Slot 0 then changes to a and the
             // sequence is cleared, after which p resolves to b in the plain sequence and that is
             // erased too. The rollback has to undo all of these in turn.
             Sequence& children = o.impl()->children;
             children.getAllValues();
             children[0] = a;
             viewOf(children).genericClear();
             plain().getAllValues();
             plain().erase(plain().begin(), plain().end());
         }},
    };
    // Flattens everything a case can touch: the slots of plain, of o's children and of o2's
    // children, then two containers. The starting state reads a p | q | b a:- b:o2.
    auto const state = [&] {
        Lines r = names(plain().getValues());
        r.push_back("|");
        for (Node const& n : o.impl()->children.getValues())
            r.push_back(nameOf(n.getImpl()));
        r.push_back("|");
        for (Node const& n : o2.impl()->children.getValues())
            r.push_back(nameOf(n.getImpl()));
        for (std::string const& line : containers({"a", "b"}))
            r.push_back(line);
        return r;
    };
    for (bool const nested : {false, true})
        for (Case const& tc : cases) {
            SCOPED_TRACE(std::string(tc.name) + (nested ? ", nested" : ""));
            // The table shares one set of nodes, so each round unlinks them all and builds the
            // same starting state again.
            for (auto& entry : named)
                entry.second.impl()->unlink();
            plain().basicAdd(a);
            plain().basicAdd(p);
            o2.impl()->children.push_back(b);
            o.impl()->children.basicAdd(q);
            resolves("p", Outcome::element(b));
            resolves("q", Outcome::element(b));
            Lines const before = state();
            {
                lattix::Transaction outer = model->beginTransaction(false);
                {
                    lattix::Transaction inner = model->beginTransaction(false);
                    tc.change();
                    // Guards against a case that changes nothing, for which the comparisons after
                    // the rollback would hold trivially.
                    EXPECT_NE(state(), before);
                    // Committing the inner transaction hands its changes to the outer one, which
                    // ends uncommitted and must undo them. In the nested rounds the inner one is
                    // dropped instead, and the state has to be back before the outer one ends.
                    if (!nested)
                        inner.commit();
                }
                if (nested) {
                    EXPECT_EQ(state(), before);
                }
            }
            EXPECT_EQ(state(), before);
        }
}

} // namespace
} // namespace fixture
