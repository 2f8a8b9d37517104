// The unordered element set: the journal, state and error of each operation, containment
// upkeep, proxies and their listings, the view's type test, failures inside a scope and
// balanced reference counts.

#include "tavro/internal/clang/collections/UnorderedElementSet.hpp"
#include "tests/collections/Support.hpp"

#include <lattix/Fwd.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fixture {
namespace {

using Set = lattix::UnorderedElementSet<Node>;
using lattix::test::Outcome;
using ::testing::IsEmpty;

/// Unordered many-valued properties of test.Base: Members (containment), Linked (opposite
/// Back) and Loose (no upkeep).
struct SetMeta {
    lattix::meta::Property members;
    lattix::meta::Property linked;
    lattix::meta::Property loose;
};

SetMeta const& setMeta() {
    // A function-local static, so the properties are made once, on the first call. Every caller
    // gets the same handles, which Holder::setFor depends on when it compares properties.
    static SetMeta const m = [] {
        using lattix::test::makeProperty;
        using lattix::test::PropertyOptions;
        SetMeta r;
        PropertyOptions many;
        PropertyOptions contained;
        // The composite option alone makes Members a containment. Linked and Loose are created
        // with equal options; what sets them apart is the opposite that Holder passes to the
        // constructor of its linked set.
        contained.composite = true;
        r.members = makeProperty(meta().base, u"Members", meta().base, contained);
        r.linked = makeProperty(meta().base, u"Linked", meta().base, many);
        r.loose = makeProperty(meta().base, u"Loose", meta().base, many);
        return r;
    }();
    return m;
}

/// A test node that also owns one set per property above and one on the cross-model
/// restricted property, and routes the framework's inverse calls on them to the sets.
class Holder : public Node::Impl {
public:
    explicit Holder(lattix::Model const& model) : Node::Impl(model, meta().base) {}

    // Called by the framework when the other end of a relation changes. The sets are unknown to
    // Node::Impl, so their properties are caught here and stored through _basicAdd; any other
    // property goes on to the base class.
    void inverseAdd(E element, P property) override {
        if (Set* s = setFor(property))
            _basicAdd(s, element);
        else
            Node::Impl::inverseAdd(element, property);
    }

    // The counterpart for removal. When an element moves from o to another container, the
    // framework's MovedOut step arrives here; without this override the element would stay in the
    // set of its former owner.
    void inverseRemove(E element, P property) override {
        if (Set* s = setFor(property))
            _basicRemove(s, element);
        else
            Node::Impl::inverseRemove(element, property);
    }

    Set members{this, setMeta().members.getImpl()};
    // The third argument names the opposite property. It makes insert run InverseAddThis on the
    // element, and resolveAll ask whether the element refers back.
    Set linked{this, setMeta().linked.getImpl(), meta().back.getImpl()};
    Set loose{this, setMeta().loose.getImpl()};
    Set restricted{this, meta().restricted.getImpl()};

private:
    // Returns null for a property that has no set here, which is the sign for both overrides to
    // fall back to Node::Impl.
    Set* setFor(lattix::meta::Property const& property) {
        if (property == setMeta().members)
            return &members;
        if (property == setMeta().linked)
            return &linked;
        if (property == setMeta().loose)
            return &loose;
        if (property == meta().restricted)
            return &restricted;
        return nullptr;
    }
};

lattix::GenericCollectionInterface& viewOf(Set& s) {
    return *s.getGenericInterface();
}

/// What an action raised: a message key, a framework error code, "InjectedFailure" or "".
std::string raised(std::function<void()> const& action) {
    // Turns an exception into text so that a table can list it as data: genericAdd of u gives
    // "CannotAddIncompatibleTypes", and insert of stranger gives "CrossModel". An exception of a
    // type not caught here passes through and fails the test.
    try {
        action();
    } catch (bedrock::core::except::IMsgIDException const& e) {
        return e.GetBaseMsgIDObj().getKey();
    } catch (lattix::FrameworkError const& e) {
        return lattix::codeName(e.code());
    } catch (lattix::test::InjectedFailure const&) {
        return "InjectedFailure";
    }
    return "";
}

/// Owners o and o2 with their sets; plain nodes a, b, c; proxies p and q of this model,
/// `far` into another model; `pa`, a proxy under a's persistent identity; `u` of an
/// unrelated class; and `stranger` of another model.
class SetTest : public Nodes {
public:
    void SetUp() override {
        // The base setup comes first, because it clears the outcomes, failures and counters left
        // by an earlier round and builds the classes that the properties and nodes below refer to.
        Nodes::SetUp();
        setMeta();
        o = holder("o");
        o2 = holder("o2");
        a = node("a");
        b = node("b");
        c = node("c");
        p = proxy("p");
        q = proxy("q");
        far = proxy("far", /*otherModel=*/true);
        pa = node("pa");
        // Files pa under the identity of a, so that replaceProxy(a, ...) finds the entry of pa.
        // The identity is taken while a is alive; killing a later does not change it.
        lattix::test::makeProxy(pa, a.getImpl()->getPersistentProxyId(true));
        u = node("u", meta().unrelated);
        stranger = Node::create(otherModel);
        // stranger is created directly, because node() always uses the fixture's own model.
        // Entering it by hand lets nameOf find it and TearDown unlink it.
        named["stranger"] = stranger;
        // Creating nodes and proxies belongs to the setup, so a test starts with an empty journal.
        lattix::test::Journal::clear();
    }

    /// Fresh nodes for the next case of a table, set up by `setup` before the journal starts.
    void restart(std::function<void(SetTest&)> const& setup) {
        // TearDown and SetUp run once per case here, in addition to the calls made by the test
        // framework. SetUp overwrites the entries of equal name, but others such as "twin" stay in
        // the map, so unlink has to bear being called on a node repeatedly.
        TearDown();
        SetUp();
        // A case without setup has an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (setup)
            setup(*this);
        // Drops the lines that the setup wrote, so a case lists the journal of its action alone.
        lattix::test::Journal::clear();
    }

    Node holder(std::string const& name) {
        // Node::create would not give the node its sets, so the implementation is built by hand
        // and wrapped in a handle.
        Node n(new Holder(model));
        named[name] = n;
        return n;
    }

    // The cast is unchecked: the node must come from holder(), as o and o2 do. Any other node has
    // no sets behind it.
    static Holder& of(Node const& owner) { return *static_cast<Holder*>(owner.getImpl()); }
    Set& members() { return of(o).members; }
    Set& linked() { return of(o).linked; }
    Set& loose() { return of(o).loose; }

    /// The member names, sorted; then, when the set has a proxy table, "|" and the names
    /// of its proxies, sorted.
    std::string entries(Set const& s) const {
        // The set's getAllValues lists its members without resolving the proxies, so taking this
        // text does not change what is measured. Sorting removes the influence of the hash order.
        Lines names = this->names(s.getAllValues());
        std::sort(names.begin(), names.end());
        std::string r;
        for (std::string const& n : names)
            r += (r.empty() ? "" : " ") + n;
        // An absent table and an empty one read differently: "a" means no table, "a|" a table
        // without entries, and "a|p" one waiting proxy. Many cases hinge on that bar.
        if (s.getProxyTable()) {
            Lines proxies;
            for (auto const& entry : *s.getProxyTable())
                proxies.push_back(nameOf(entry.second.getImpl()));
            std::sort(proxies.begin(), proxies.end());
            r += "|";
            for (std::size_t i = 0; i < proxies.size(); ++i)
                r += (i ? " " : "") + proxies[i];
        }
        return r;
    }

    /// The three sets of o, then the container of a, b and c and the Back of those that
    /// have one.
    std::string state() const {
        // One string for a whole comparison. "M{} L{a} X{} a:-^o b:- c:-" says that Linked holds
        // a, that a has no container and that the Back of a is o. The restricted set and the sets
        // of o2 are not part of it.
        Holder const& h = of(o);
        std::string r = "M{" + entries(h.members) + "} L{" + entries(h.linked) + "} X{" +
                        entries(h.loose) + "}";
        for (Node const& n : {a, b, c}) {
            r += " " + nameOf(n.getImpl()) + ":" + nameOf(lattix::test::containerOf(n).getImpl());
            if (n.impl()->back.getImpl())
                r += "^" + nameOf(n.impl()->back.getImpl());
        }
        return r;
    }

    lattix::Model otherModel = lattix::Model::create(u"other");
    Node o, o2, a, b, c, p, q, far, pa, u, stranger;
};

/// The set visits its members in hash order: runs of lines of one kind are compared as
/// sorted.
Lines settled(Lines lines) {
    // The kind is the text before the first space. For a line without one, such as "OpOpen", find
    // gives npos and substr returns the whole line.
    auto const kind = [](std::string const& line) { return line.substr(0, line.find(' ')); };
    for (auto run = lines.begin(); run != lines.end();) {
        // The search starts at run itself, which has its own kind, so end lies at least one line
        // further and the loop makes progress.
        auto const end = std::find_if(run, lines.end(),
                                      [&](std::string const& l) { return kind(l) != kind(*run); });
        // Sorts within a run only. "BasicSetContainer b" before "BasicSetContainer a" is put in
        // order, while "OpOpen" keeps its place before "Modifying", so the order of the steps is
        // still tested.
        std::sort(run, end);
        run = end;
    }
    return lines;
}

struct Case {
    char const* name;
    std::function<void(SetTest&)> setup;
    std::function<void(SetTest&)> action;
    // The complete expected journal: an empty list asserts that the action wrote no line at all,
    // not that the journal is ignored.
    Lines journal;
    std::string state;
    // The text that raised() gives; empty when the action must not throw.
    std::string error;
};

TEST_F(SetTest, EachOperation) {
    // What an operation writes when it commits and no element needs upkeep. Upkeep lines, where
    // there are some, stand between "Modifying" and "OpCommit".
    Lines const scope = {"OpOpen", "Modifying", "OpCommit", "OpEnd"};
    // The state right after SetUp. No bar stands in the braces, so a case that expects it also
    // asserts that no proxy table was made.
    std::string const fresh = "M{} L{} X{} a:- b:- c:-";
    auto const holdAB = [](SetTest& t) {
        t.members().insert(t.a);
        t.members().insert(t.b);
    };
    // Leaves M{a|p}: insert puts a among the members and p into the table.
    auto const holdAndProxy = [](SetTest& t) {
        t.members().insert(t.a);
        t.members().insert(t.p);
    };
    std::vector<Case> const cases = {
        {"insert into a containment",
         {},
         [](SetTest& t) { t.members().insert(t.a); },
         {"OpOpen", "Modifying", "SetContainedByThis o,a", "OpCommit", "OpEnd"},
         "M{a} L{} X{} a:o b:- c:-",
         ""},
        {"insert with an opposite property",
         {},
         [](SetTest& t) { t.linked().insert(t.a); },
         {"OpOpen", "Modifying", "InverseAddThis o,a", "OpCommit", "OpEnd"},
         "M{} L{a} X{} a:-^o b:- c:-",
         ""},
        {"insert without upkeep",
         {},
         [](SetTest& t) { t.loose().insert(t.a); },
         scope,
         "M{} L{} X{a} a:- b:- c:-",
         ""},
        {"insert of an empty handle",
         {},
         [](SetTest& t) { t.members().insert(Node()); },
         {},
         fresh,
         ""},
        {"insert of a dead element",
         [](SetTest& t) { lattix::test::kill(t.a); },
         [](SetTest& t) { t.members().insert(t.a); },
         {},
         fresh,
         ""},
        {"insert of a member",
         [](SetTest& t) { t.members().insert(t.a); },
         [](SetTest& t) { t.members().insert(t.a); },
         {},
         "M{a} L{} X{} a:o b:- c:-",
         ""},
        {"insert of an element of another model",
         {},
         [](SetTest& t) { t.members().insert(t.stranger); },
         {},
         fresh,
         "CrossModel"},
        {"insert of a proxy stores it in a new table",
         {},
         [](SetTest& t) { t.members().insert(t.p); },
         scope,
         "M{|p} L{} X{} a:- b:- c:-",
         ""},
        {"insert of a second proxy of the same identity keeps the first, announced",
         [](SetTest& t) { t.members().insert(t.p); },
         [](SetTest& t) {
             // Another node with the identity of p. The table holds one entry per identity, and
             // the state shows "p" rather than "twin", so the first node is the one kept.
             Node twin = t.node("twin");
             lattix::test::makeProxy(twin, proxyId("p"));
             t.members().insert(twin);
         },
         scope, "M{|p} L{} X{} a:- b:- c:-", ""},
        {"erase one member of a containment",
         [](SetTest& t) { t.members().insert(t.a); },
         [](SetTest& t) { t.members().erase(t.members().begin()); },
         {"OpOpen", "Modifying", "BasicSetContainer a", "OpCommit", "OpEnd"},
         fresh,
         ""},
        {"erase one member with an opposite property", [](SetTest& t) { t.linked().insert(t.a); },
         [](SetTest& t) { t.linked().erase(t.linked().begin()); }, scope, fresh, ""},
        {"erase a range of a containment detaches every member, the table untouched",
         [](SetTest& t) {
             t.members().insert(t.a);
             t.members().insert(t.b);
             // Iterators run over the members alone. The range from begin to end therefore cannot
             // reach p, which is still in the table afterwards.
             t.members().insert(t.p);
         },
         [](SetTest& t) { t.members().erase(t.members().begin(), t.members().end()); },
         {"OpOpen", "Modifying", "BasicSetContainer a", "BasicSetContainer b", "OpCommit", "OpEnd"},
         "M{|p} L{} X{} a:- b:- c:-",
         ""},
        {"erase an empty range",
         {},
         [](SetTest& t) { t.members().erase(t.members().end(), t.members().end()); },
         scope,
         fresh,
         ""},
        {"genericClear of an empty set",
         {},
         [](SetTest& t) { viewOf(t.members()).genericClear(); },
         scope,
         fresh,
         ""},
        {"genericClear detaches every member, then empties the table and keeps it",
         [](SetTest& t) {
             t.members().insert(t.a);
             t.members().insert(t.b);
             // Unlike erase over the full range, genericClear takes the proxies out too. The
             // result "M{|}" is a table that exists and is empty.
             t.members().insert(t.p);
             t.members().insert(t.q);
         },
         [](SetTest& t) { viewOf(t.members()).genericClear(); },
         {"OpOpen", "Modifying", "BasicSetContainer a", "BasicSetContainer b", "OpCommit", "OpEnd"},
         "M{|} L{} X{} a:- b:- c:-",
         ""},
        {"genericAdd of a member",
         [](SetTest& t) { t.members().insert(t.a); },
         [](SetTest& t) { viewOf(t.members()).genericAdd(t.a); },
         {},
         "M{a} L{} X{} a:o b:- c:-",
         ""},
        {"genericAdd of an element of an unrelated class",
         {},
         [](SetTest& t) { viewOf(t.members()).genericAdd(t.u); },
         {},
         fresh,
         "CannotAddIncompatibleTypes"},
        {"genericRemove of a member",
         holdAB,
         [](SetTest& t) { viewOf(t.members()).genericRemove(t.a); },
         {"OpOpen", "Modifying", "BasicSetContainer a", "OpCommit", "OpEnd"},
         "M{b} L{} X{} a:- b:o c:-",
         ""},
        {"genericRemove of an element that is no member",
         [](SetTest& t) { t.members().insert(t.a); },
         [](SetTest& t) { viewOf(t.members()).genericRemove(t.b); },
         {},
         "M{a} L{} X{} a:o b:- c:-",
         ""},
        {"genericRemove of a stored proxy", holdAndProxy,
         [](SetTest& t) { viewOf(t.members()).genericRemove(t.p); }, scope,
         "M{a|} L{} X{} a:o b:- c:-", ""},
        {"genericRemove of a proxy without a table",
         {},
         [](SetTest& t) { viewOf(t.members()).genericRemove(t.p); },
         {},
         fresh,
         ""},
        {"removeProxy of an unknown identity with a table", holdAndProxy,
         [](SetTest& t) { t.members().removeProxy(t.q); }, scope, "M{a|p} L{} X{} a:o b:- c:-", ""},
        {"genericRemove of an element of an unrelated class",
         [](SetTest& t) { t.members().insert(t.a); },
         [](SetTest& t) { viewOf(t.members()).genericRemove(t.u); },
         {},
         "M{a} L{} X{} a:o b:- c:-",
         "CannotAddIncompatibleTypes"},
        {"basicAdd stores without upkeep",
         {},
         [](SetTest& t) { t.members().basicAdd(t.a); },
         scope,
         "M{a} L{} X{} a:- b:- c:-",
         ""},
        {"basicAdd of a member announces and keeps it",
         [](SetTest& t) { t.members().basicAdd(t.a); },
         [](SetTest& t) { t.members().basicAdd(t.a); }, scope, "M{a} L{} X{} a:- b:- c:-", ""},
        {"basicAdd of a proxy puts it into the table, never among the members",
         {},
         [](SetTest& t) { t.members().basicAdd(t.p); },
         scope,
         "M{|p} L{} X{} a:- b:- c:-",
         ""},
        {"basicAdd and basicRemove of an empty handle",
         {},
         [](SetTest& t) {
             // Both calls share a case because neither opens a scope for an empty handle; one line
             // from either would break the empty journal.
             t.members().basicAdd(Node());
             t.members().basicRemove(Node());
         },
         {},
         fresh,
         ""},
        {"basicRemove takes a member out without upkeep",
         [](SetTest& t) { t.members().insert(t.a); },
         [](SetTest& t) { t.members().basicRemove(t.a); }, scope, "M{} L{} X{} a:o b:- c:-", ""},
        {"basicRemove of an element that is no member is announced",
         {},
         [](SetTest& t) { t.members().basicRemove(t.a); },
         scope,
         fresh,
         ""},
        {"basicClear announces without a scope and leaves the table",
         holdAndProxy,
         [](SetTest& t) { t.members().basicClear(); },
         {"Modifying"},
         "M{|p} L{} X{} a:o b:- c:-",
         ""},
        {"genericBasicClear is basicClear",
         holdAndProxy,
         [](SetTest& t) { viewOf(t.members()).genericBasicClear(); },
         {"Modifying"},
         "M{|p} L{} X{} a:o b:- c:-",
         ""},
        {"basicCopyValues copies members and table without upkeep",
         [](SetTest& t) {
             // The copy changes what o's set holds but no container: b still names o2 although it
             // is now in both sets, and a still names o although it has left.
             of(t.o2).members.insert(t.b);
             of(t.o2).members.insert(t.q);
             t.members().insert(t.a);
             t.members().insert(t.p);
         },
         [](SetTest& t) { t.members().basicCopyValues(of(t.o2).members); }, scope,
         "M{b|q} L{} X{} a:o b:o2 c:-", ""},
        {"basicCopyValues from a set without a table drops the table", holdAndProxy,
         [](SetTest& t) { t.members().copyContents(of(t.o2).members); }, scope,
         "M{} L{} X{} a:o b:- c:-", ""},
        {"basicCopyValues onto itself changes nothing", holdAndProxy,
         [](SetTest& t) { t.members().basicCopyValues(t.members()); }, scope,
         "M{a|p} L{} X{} a:o b:- c:-", ""},
        {"resolveAll moves a resolved proxy among the members, unannounced, and contains it",
         [](SetTest& t) {
             t.members().insert(t.p);
             // insert has stored p without resolving it. resolveAll then writes no scope lines,
             // only the resolution and the containment step, and leaves the emptied table behind.
             t.resolves("p", Outcome::element(t.a));
         },
         [](SetTest& t) { t.members().resolveAll(); },
         {"Resolve o,p", "SetContainedByThis o,a"},
         "M{a|} L{} X{} a:o b:- c:-",
         ""},
        {"resolveAll keeps the entry of a proxy whose element is a member",
         [](SetTest& t) {
             // The set cannot hold a twice. The resolution finds a already among the members, so
             // it runs no containment step and leaves the entry of p in the table.
             t.members().insert(t.a);
             t.members().insert(t.p);
             t.resolves("p", Outcome::element(t.a));
         },
         [](SetTest& t) { t.members().resolveAll(); },
         {"Resolve o,p"},
         "M{a|p} L{} X{} a:o b:- c:-",
         ""},
        {"resolveAll keeps a proxy that resolves to an unrelated class",
         [](SetTest& t) {
             t.members().insert(t.p);
             t.resolves("p", Outcome::element(t.u));
         },
         [](SetTest& t) { t.members().resolveAll(); },
         {"Resolve o,p"},
         "M{|p} L{} X{} a:- b:- c:-",
         ""},
        {"resolveAll keeps a proxy that resolves to nothing usable",
         [](SetTest& t) {
             t.members().insert(t.p);
             // Both entries are asked, and neither result stops the other from being tried. The
             // order of the two Resolve lines does not matter, since settled() sorts them.
             t.members().insert(t.q);
             t.resolves("p", Outcome::dead(t.a));
             t.resolves("q", Outcome::stillProxy());
         },
         [](SetTest& t) { t.members().resolveAll(); },
         {"Resolve o,p", "Resolve o,q"},
         "M{|p q} L{} X{} a:- b:- c:-",
         ""},
        {"resolveAll with an opposite keeps an element that does not refer back",
         [](SetTest& t) {
             // The Back of a is empty here, so the answer to InverseContainsThis is no and p stays
             // in the table.
             t.linked().insert(t.p);
             t.resolves("p", Outcome::element(t.a));
         },
         [](SetTest& t) { t.linked().resolveAll(); },
         {"Resolve o,p", "InverseContainsThis o,a"},
         "M{} L{|p} X{} a:- b:- c:-",
         ""},
        {"resolveLocal takes the element without asking for the back reference",
         [](SetTest& t) {
             // The same starting point as the case before, but the local variant stores a without
             // the question. It does not set the Back of a either, as the state shows "a:-" with
             // no "^o".
             t.linked().insert(t.p);
             t.resolves("p", Outcome::element(t.a));
         },
         [](SetTest& t) { t.linked().resolveLocal(); },
         {"Resolve o,p"},
         "M{} L{a|} X{} a:- b:- c:-",
         ""},
        {"resolveLocal leaves a proxy into another model",
         [](SetTest& t) {
             // The journal stays empty: a proxy into another model is passed over before any
             // attempt to resolve it, even though an outcome is ready.
             t.loose().insert(t.far);
             t.resolves("far", Outcome::element(t.a), true);
         },
         [](SetTest& t) { t.loose().resolveLocal(); },
         {},
         "M{} L{} X{|far} a:- b:- c:-",
         ""},
        {"resolveAll resolves a proxy into another model",
         [](SetTest& t) {
             t.loose().insert(t.far);
             t.resolves("far", Outcome::element(t.a), true);
         },
         [](SetTest& t) { t.loose().resolveAll(); },
         {"Resolve o,far"},
         "M{} L{} X{a|} a:- b:- c:-",
         ""},
        {"replaceProxy takes the element in and attaches it, any index",
         [](SetTest& t) { t.members().insert(t.pa); },
         [](SetTest& t) { t.members().replaceProxy(t.a, 42); },
         {"SetContainedByThis o,a"},
         "M{a|} L{} X{} a:o b:- c:-",
         ""},
        {"replaceProxy of a member keeps the entry",
         [](SetTest& t) {
             // basicAdd makes a a member without a container. The container is still "-"
             // afterwards, which shows that replaceProxy ran no containment step for an element
             // already present.
             t.members().basicAdd(t.a);
             t.members().insert(t.pa);
         },
         [](SetTest& t) { t.members().replaceProxy(t.a, 0); },
         {},
         "M{a|pa} L{} X{} a:- b:- c:-",
         ""},
        {"replaceProxy of an element no proxy stands for",
         [](SetTest& t) { t.members().insert(t.pa); },
         [](SetTest& t) { t.members().replaceProxy(t.b, 0); },
         {},
         "M{|pa} L{} X{} a:- b:- c:-",
         ""},
        {"replaceProxy of a dead element keeps the entry",
         [](SetTest& t) {
             // The entry is found by an identity that was fixed while a was alive, so it is the
             // dead element that is refused here, not a failed lookup.
             t.members().insert(t.pa);
             lattix::test::kill(t.a);
         },
         [](SetTest& t) { t.members().replaceProxy(t.a, 0); },
         {},
         "M{|pa} L{} X{} a:- b:- c:-",
         ""},
        {"basicContainsProxyTo takes the element in without upkeep",
         [](SetTest& t) {
             t.members().insert(t.p);
             // Peeking differs from resolving: the entry turns into a member, but the journal has
             // "Peek" in place of "Resolve", and a gets no container although the set is a
             // containment.
             t.resolves("p", Outcome::element(t.a));
         },
         [](SetTest& t) { EXPECT_TRUE(t.members().basicContainsProxyTo(t.a)); },
         {"Peek o,p"},
         "M{a|} L{} X{} a:- b:- c:-",
         ""},
        {"basicContainsProxyTo of a member keeps the entry",
         [](SetTest& t) {
             // The proxy does stand for a, but a is a member already. The call answers false,
             // since it took nothing in, and the entry of p remains.
             t.members().insert(t.a);
             t.members().insert(t.p);
             t.resolves("p", Outcome::element(t.a));
         },
         [](SetTest& t) { EXPECT_FALSE(t.members().basicContainsProxyTo(t.a)); },
         {"Peek o,p"},
         "M{a|p} L{} X{} a:o b:- c:-",
         ""},
    };
    for (Case const& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Gives each case fresh nodes, so a dead element or a stored proxy does not reach the next
        // one.
        restart(tc.setup);
        EXPECT_EQ(raised([&] { tc.action(*this); }), tc.error);
        // Both sides are settled, so a table may list the lines of one kind in any order. The
        // journal is read before state() looks at the sets.
        EXPECT_EQ(settled(journal()), settled(tc.journal));
        EXPECT_EQ(state(), tc.state);
    }
}

// The second part of the result is true only for a new member. For an element already there, the
// first part is the position of the existing one.
TEST_F(SetTest, InsertReportsThePositionAndWhetherItAdded) {
    auto const added = members().insert(a);
    ASSERT_TRUE(added.second);
    EXPECT_EQ(*added.first, a);
    auto const again = members().insert(a);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first, added.first);
    Node dead = node("dead");
    lattix::test::kill(dead);
    // Three inputs that do not become members. The result is the same for all, end() and false,
    // although p is stored in the proxy table; the return value does not tell a stored proxy from
    // an ignored element.
    for (Node const& n : {Node(), dead, p}) {
        auto const refused = members().insert(n);
        EXPECT_FALSE(refused.second);
        EXPECT_EQ(refused.first, members().end());
    }
    // p is in the table by now, but size() counts members, so a alone gives 1.
    EXPECT_EQ(members().size(), 1u);
    EXPECT_EQ(names(members().getAllValues()), Lines({"a"}));
}

TEST_F(SetTest, EraseReturnsTheFollowingMember) {
    members().insert(a);
    members().insert(b);
    auto const first = members().begin();
    auto const second = std::next(first);
    // Which of a and b comes first depends on the hash order. The expected successor is therefore
    // noted before the erase instead of being named.
    Node const following = *second;
    auto const next = members().erase(first);
    ASSERT_NE(next, members().end());
    EXPECT_EQ(*next, following);
    // Erasing the last member returns end(), which makes the usual erase loop terminate.
    EXPECT_EQ(members().erase(next), members().end());
    EXPECT_TRUE(members().empty());
}

// --- Containment upkeep ----------------------------------------------------------------

TEST_F(SetTest, ContainerOfEachElementBeforeAndAfter) {
    // Into the set from another container: the old container lets go.
    o2.impl()->children.push_back(a);
    members().insert(a);
    EXPECT_EQ(containers({"a"}), Lines({"a:o"}));
    EXPECT_TRUE(o2.impl()->children.empty());

    // Out of the set into another set: this set lets go through the framework's raw removal.
    lattix::test::Journal::clear();
    of(o2).members.insert(a);
    // The scopes are nested: o2's insert opens the outer one, and the framework's removal of a
    // from o opens and commits its own inside it. No line clears the container of a, because o
    // gives up the element without touching the new link to o2.
    EXPECT_EQ(journal(), Lines({"OpOpen", "Modifying", "SetContainedByThis o2,a", "MovedOut o,a",
                                "BasicRemove o,a", "OpOpen", "Modifying", "OpCommit", "OpEnd",
                                "OpCommit", "OpEnd"}));
    EXPECT_TRUE(members().empty());
    EXPECT_EQ(entries(of(o2).members), "a");
    EXPECT_EQ(containers({"a"}), Lines({"a:o2"}));

    // Removal through the view, and clear, detach.
    members().insert(b);
    members().insert(c);
    viewOf(members()).genericRemove(b);
    EXPECT_EQ(containers({"b", "c"}), Lines({"b:-", "c:o"}));
    // Clears the set of o2, which holds a. The container of c, a member of o's set, must stay as
    // it is.
    viewOf(of(o2).members).genericClear();
    EXPECT_EQ(containers({"a", "c"}), Lines({"a:-", "c:o"}));
}

TEST_F(SetTest, DestroyingASetDetachesNothing) {
    // A second set on the same owner and property, separate from the one inside Holder, so that it
    // can be destroyed while o lives on.
    auto set = std::make_unique<Set>(o.getImpl(), setMeta().members.getImpl());
    set->insert(a);
    set->insert(p);
    lattix::test::Journal::clear();
    set.reset();
    EXPECT_THAT(journal(), IsEmpty());
    // The destructor lets its handles go without upkeep. The element a still names o as its
    // container, although the set that attached it is gone.
    EXPECT_EQ(containers({"a"}), Lines({"a:o"}));
}

// --- Proxies and listings --------------------------------------------------------------

TEST_F(SetTest, ListingsOfANewSetAndOfOneThatHoldsOnlyProxies) {
    Set& s = loose();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(viewOf(s).genericSize(), 0u);
    EXPECT_THAT(s.getAllValues(), IsEmpty());
    EXPECT_THAT(s.getAllValuesAndProxies(), IsEmpty());
    EXPECT_EQ(s.getCollectionType(), meta().base);

    // Two stored proxies change none of the member queries: empty(), genericSize() and
    // genericContains() look at the members alone. getAllValuesAndProxies is the listing that
    // includes the table.
    s.insert(p);
    s.insert(q);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(viewOf(s).genericSize(), 0u);
    EXPECT_FALSE(viewOf(s).genericContains(p));
    EXPECT_THAT(s.getAllValues(), IsEmpty());
    EXPECT_THAT(names(s.getAllValuesAndProxies()), ::testing::UnorderedElementsAre("p", "q"));

    // Members come first.
    s.insert(a);
    s.insert(b);
    Lines const all = names(s.getAllValuesAndProxies());
    ASSERT_EQ(all.size(), 4u);
    // Members take the first two places of the four, in either order, and the proxies follow.
    EXPECT_THAT(Lines(all.begin(), all.begin() + 2), ::testing::UnorderedElementsAre("a", "b"));
    EXPECT_EQ(viewOf(s).genericSize(), 2u);
}

TEST_F(SetTest, CopiedProxyTablesAreSeparate) {
    loose().insert(p);
    loose().insert(a);
    Set& copy = of(o2).loose;
    copy.basicCopyValues(loose());
    ASSERT_NE(copy.getProxyTable(), nullptr);
    // Compares the addresses of the tables: sharing one would let the removal below take p out of
    // the source as well.
    EXPECT_NE(copy.getProxyTable(), loose().getProxyTable());
    EXPECT_EQ(entries(copy), "a|p");
    copy.removeProxy(p);
    EXPECT_EQ(entries(copy), "a|");
    EXPECT_EQ(entries(loose()), "a|p");
}

TEST_F(SetTest, AnOwnerlessSetResolvesOnlyLocally) {
    Set saved(nullptr, setMeta().loose.getImpl());
    // basicAddWithProxy sorts by itself: the proxy p goes to the table and a to the members,
    // giving "a|p".
    saved.basicAddWithProxy(p);
    saved.basicAddWithProxy(a);
    resolves("p", Outcome::element(b));
    // Without an owner resolveAll returns before asking, so the counter stays at 0 even though an
    // outcome for p is set. resolveLocal does not need the owner and takes b in.
    saved.resolveAll();
    EXPECT_EQ(entries(saved), "a|p");
    EXPECT_EQ(lattix::test::resolveCount(), 0u);
    saved.resolveLocal();
    EXPECT_EQ(entries(saved), "a b|");
}

TEST_F(SetTest, ACrossModelProxyOnARestrictedPropertyIsRefusedBeforeATableIsMade) {
    Set& restricted = of(o).restricted;
    // All three ways of adding have to refuse far, each with the same message and no arguments.
    expectMessage([&] { restricted.insert(far); }, LATTIX_MESSAGES,
                  "CannotCreateCrossModelAssociation", {});
    expectMessage([&] { viewOf(restricted).genericAdd(far); }, LATTIX_MESSAGES,
                  "CannotCreateCrossModelAssociation", {});
    expectMessage([&] { restricted.basicAddWithProxy(far); }, LATTIX_MESSAGES,
                  "CannotCreateCrossModelAssociation", {});
    // The refusal comes before the table is made, so three failed attempts leave a null pointer
    // rather than an empty table.
    EXPECT_EQ(restricted.getProxyTable(), nullptr);
    // The restriction concerns other models only; p belongs to this one and is stored as usual.
    restricted.insert(p);
    EXPECT_EQ(entries(restricted), "|p");
}

TEST_F(SetTest, TheContainerStepRefusesWhatItCannotStoreAsAMember) {
    // The framework's hand-over of a resolved element: an element of an unrelated class, a
    // proxy or an empty handle is never stored as a member, and the entry stays.
    Node pu = node("pu");
    // Puts pu under the identity of u, so replaceProxy(u, 0) does find an entry and it is the
    // class test that turns u down.
    lattix::test::makeProxy(pu, u.getImpl()->getPersistentProxyId(true));
    loose().insert(pu);
    loose().replaceProxy(u, 0);
    EXPECT_EQ(entries(loose()), "|pu");
    for (Node const& unusable : {Node(), p, u})
        EXPECT_FALSE(loose().resolveAdd(unusable));
    // resolveAdd reports whether it stored the element, so the second call with a gives false. It
    // leaves the table alone: pu is still listed at the end.
    EXPECT_TRUE(loose().resolveAdd(a));
    EXPECT_FALSE(loose().resolveAdd(a));
    EXPECT_EQ(entries(loose()), "a|pu");
}

// --- The view ----------------------------------------------------------------------------

TEST_F(SetTest, ViewKindAndTypeTest) {
    lattix::GenericCollectionInterface& view = viewOf(members());
    EXPECT_FALSE(view.isSequenceInterface());
    EXPECT_FALSE(view.isMapInterface());
    EXPECT_FALSE(view.isMultimapInterface());

    // The message arguments are the class of the offered element, then the class the set accepts.
    expectMessage([&] { view.genericAdd(u); }, LATTIX_MESSAGES, "CannotAddIncompatibleTypes",
                  {u"test.Unrelated", u"test.Base"});
    expectMessage([&] { view.genericRemove(u); }, LATTIX_MESSAGES, "CannotAddIncompatibleTypes",
                  {u"test.Unrelated", u"test.Base"});
    // The member function on the set applies the same test as the view.
    expectMessage([&] { members().genericAdd(u); }, LATTIX_MESSAGES, "CannotAddIncompatibleTypes",
                  {u"test.Unrelated", u"test.Base"});
    // Asking for an element of a foreign class is no error: genericContains answers false where
    // adding and removing raise.
    EXPECT_FALSE(view.genericContains(u));
    EXPECT_TRUE(members().empty());

    // A subclass passes; the index of genericEnsureAt is ignored.
    Node d = node("d", meta().derived);
    // The set is empty at this point, so an index of 99 would fail if it were used as a position.
    view.genericEnsureAt(d, 99);
    view.genericAdd(a);
    EXPECT_EQ(entries(members()), "a d");
    EXPECT_TRUE(view.genericContains(d));
    EXPECT_EQ(containers({"d"}), Lines({"d:o"}));
    members().genericRemove(d);
    EXPECT_FALSE(view.genericContains(d));

    // Unusable elements are ignored by every view operation.
    Node dead = node("dead");
    // Inserted alive and killed afterwards, so the set really contains a dead member while the
    // view operations are tried on it.
    members().insert(dead);
    lattix::test::kill(dead);
    lattix::test::Journal::clear();
    for (Node const& unusable : {Node(), dead}) {
        view.genericAdd(unusable);
        view.genericEnsureAt(unusable, 0);
        view.genericRemove(unusable);
        EXPECT_FALSE(view.genericContains(unusable));
    }
    EXPECT_THAT(journal(), IsEmpty());
    // The two are a and the dead member. Although genericRemove was called with the latter, it did
    // not take it out.
    EXPECT_EQ(view.genericSize(), 2u);
}

// --- Failures inside a scope -----------------------------------------------------------

struct FailureCase {
    char const* name;
    std::function<void(SetTest&)> setup;
    // The journal kind at which the hook throws, and next to it how many such events pass first.
    lattix::test::Kind failing;
    unsigned skip;
    std::function<void(SetTest&)> action;
    // Empty where the result cannot be written as one fixed string; the test then checks entries
    // and containers separately.
    std::string state;
};

TEST_F(SetTest, AFailingUpkeepLeavesTheScopeUncommittedAndTheSetAsItWas) {
    using lattix::test::Kind;
    auto const holdAB = [](SetTest& t) {
        t.members().insert(t.a);
        t.members().insert(t.b);
    };
    std::vector<FailureCase> const cases = {
        {"insert: the element is taken out again",
         {},
         Kind::SetContainedByThis,
         0,
         [](SetTest& t) { t.members().insert(t.a); },
         "M{} L{} X{} a:- b:- c:-"},
        {"insert with an opposite: the element is taken out again",
         {},
         Kind::InverseAddThis,
         0,
         [](SetTest& t) { t.linked().insert(t.a); },
         "M{} L{} X{} a:- b:- c:-"},
        {"erase of one member: nothing is unlinked", [](SetTest& t) { t.members().insert(t.a); },
         Kind::BasicSetContainer, 0, [](SetTest& t) { t.members().erase(t.members().begin()); },
         "M{a} L{} X{} a:o b:- c:-"},
        {"erase of a range: the first member was detached, none is unlinked", holdAB,
         Kind::BasicSetContainer, 1,
         [](SetTest& t) { t.members().erase(t.members().begin(), t.members().end()); }, ""},
    };
    for (FailureCase const& tc : cases) {
        SCOPED_TRACE(tc.name);
        restart(tc.setup);
        // Armed after restart(), for two reasons: SetUp clears failures, and the setup's own
        // inserts would otherwise run into it.
        lattix::test::failAt(tc.failing, tc.skip);
        EXPECT_EQ(raised([&] { tc.action(*this); }), "InjectedFailure");
        lattix::test::clearFailures();
        // The scope was closed while the exception passed through it, hence one OpEnd, but it was
        // not committed. restart() emptied the journal, so the counts concern the action alone.
        EXPECT_EQ(lattix::test::Journal::count(Kind::OpCommit), 0u);
        EXPECT_EQ(lattix::test::Journal::count(Kind::OpEnd), 1u);
        if (!tc.state.empty()) {
            EXPECT_EQ(state(), tc.state);
        } else {
            // Nothing was removed; the framework gives back the container of the member
            // detached first, whichever it was.
            EXPECT_EQ(entries(members()), "a b");
            EXPECT_EQ(containers({"a", "b"}), Lines({"a:o", "b:o"}));
        }
    }
}

// --- Rollback --------------------------------------------------------------------------

struct RollbackCase {
    char const* name;
    std::function<void(SetTest&)> setup;
    std::function<void(SetTest&)> change;
};

TEST_F(SetTest, ARollbackPutsMembersProxiesAndContainersBack) {
    auto const holdAP = [](SetTest& t) {
        t.members().insert(t.a);
        t.members().insert(t.p);
    };
    std::vector<RollbackCase> const cases = {
        {"a proxy stored, then the set erased whole", [](SetTest& t) { t.members().insert(t.a); },
         [](SetTest& t) {
             // The set goes from "a" to "a|p" to "|p". The rollback must bring a and its container
             // back and also remove the table, since the starting state has none.
             t.members().insert(t.p);
             t.members().erase(t.members().begin(), t.members().end());
         }},
        {"a proxy stored, then a set with proxies copied over it",
         {},
         [](SetTest& t) {
             t.members().insert(t.p);
             // The insert into o2 is part of the change as well, so the rollback has to empty both
             // sets, including the table that was copied over the one holding p.
             of(t.o2).members.insert(t.q);
             t.members().basicCopyValues(of(t.o2).members);
         }},
        {"a proxy removed, then the set cleared through its view", holdAP,
         [](SetTest& t) {
             // From "a|p" over "a|" to "|". Both the entry and the member have to return, and a
             // must name o again.
             t.members().removeProxy(t.p);
             viewOf(t.members()).genericClear();
         }},
        {"a proxy removed, then a set without proxies copied over it", holdAP,
         [](SetTest& t) {
             t.members().removeProxy(t.p);
             // The set of o2 has no table, so the copy drops the one of o. The rollback needs to
             // restore the table itself and the entry that was removed from it earlier.
             t.members().copyContents(of(t.o2).members);
         }},
        {"a proxy stored and resolved into the containment",
         [](SetTest& t) { t.resolves("p", Outcome::element(t.b)); },
         [](SetTest& t) {
             // p is stored and replaced by b within the same transaction, so afterwards neither of
             // them may remain, and b must have no container.
             t.members().insert(t.p);
             t.members().resolveAll();
         }},
        {"a member erased, then a proxy resolved to it",
         [](SetTest& t) {
             t.members().insert(t.a);
             t.members().insert(t.p);
             t.resolves("p", Outcome::element(t.a));
         },
         [](SetTest& t) {
             // While a is a member, p could not resolve to it. Erasing a first clears the way, and
             // the set goes from "a|p" over "|p" to "a|": the same member as at the start, but
             // without the waiting proxy.
             t.members().erase(t.members().begin());
             t.members().resolveAll();
         }},
        {"a proxy resolved to a member of another containment",
         [](SetTest& t) {
             // b starts inside the set of o2. Resolving p moves it to o, so the rollback concerns
             // two sets and the container of b.
             of(t.o2).members.insert(t.b);
             t.members().insert(t.p);
             t.resolves("p", Outcome::element(t.b));
         },
         [](SetTest& t) { t.members().resolveAll(); }},
        {"proxies resolved by each way, then the set erased whole",
         [](SetTest& t) {
             t.members().insert(t.p);
             t.members().insert(t.q);
             t.members().insert(t.pa);
             // p is stored in two sets at once. Resolving it in members must not affect the entry
             // in loose, which is taken in separately by basicContainsProxyTo.
             t.loose().insert(t.p);
             t.resolves("p", Outcome::element(t.b));
             t.resolves("q", Outcome::element(t.c));
         },
         [](SetTest& t) {
             // Each call takes in proxies by a different path: resolveLocal for b and c,
             // replaceProxy for the entry under the identity of a, and a peek for b in loose. The
             // final erase then removes the new members, so the rollback has to bring back the
             // entries behind elements that are gone.
             t.members().resolveLocal();
             t.members().replaceProxy(t.a, 0);
             t.loose().basicContainsProxyTo(t.b);
             t.members().erase(t.members().begin(), t.members().end());
         }},
    };
    for (bool const nested : {false, true})
        for (RollbackCase const& tc : cases) {
            SCOPED_TRACE(std::string(tc.name) + (nested ? ", nested" : ""));
            restart(tc.setup);
            // state() covers the sets of o; the members of o2 are added here because several cases
            // move or insert elements there.
            auto const everything = [this] {
                return state() + " O2{" + entries(of(o2).members) + "}";
            };
            // Taken before any transaction begins, so it is the expected value both after the
            // inner and after the outer rollback.
            std::string const before = everything();
            {
                lattix::Transaction outer = model->beginTransaction(false);
                {
                    lattix::Transaction inner = model->beginTransaction(false);
                    tc.change(*this);
                    // A committed inner transaction passes its changes to the outer one, which is
                    // dropped uncommitted. Otherwise the inner one is itself rolled back at the
                    // end of its block and checked while the outer is still open.
                    if (!nested)
                        inner.commit();
                }
                if (nested) {
                    EXPECT_EQ(everything(), before);
                }
            }
            EXPECT_EQ(everything(), before);
        }
}

TEST_F(SetTest, AFailingContainmentStepLeavesTheProxyWaiting) {
    for (bool const inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside any");
        restart([](SetTest& t) {
            t.members().insert(t.p);
            t.resolves("p", Outcome::element(t.a));
        });
        // Begun after restart(), so the stored proxy is not part of it. For the round outside any
        // transaction it is committed at once, which lets both rounds share the code below.
        lattix::Transaction transaction = model->beginTransaction(false);
        if (!inTransaction)
            transaction.commit();
        lattix::test::failAt(lattix::test::Kind::SetContainedByThis);
        EXPECT_EQ(raised([&] { members().resolveAll(); }), "InjectedFailure");
        lattix::test::clearFailures();
        // The failed step must leave no half-made state: p is still in the table, and a is neither
        // a member nor attached.
        EXPECT_EQ(state(), "M{|p} L{} X{} a:- b:- c:-");
        // The retry succeeds in the same transaction, so the earlier failure has not left a mark
        // that keeps p from resolving.
        members().resolveAll();
        EXPECT_EQ(state(), "M{a|} L{} X{} a:o b:- c:-");
    }
}

// --- Reference counts ------------------------------------------------------------------

TEST_F(SetTest, ReferenceCountsBalance) {
    // The vector holds a reference to each node itself. The baseline is read after it is filled,
    // so those references are counted on both sides.
    std::vector<Node> const all = {a, b, c, p, q, pa};
    std::vector<std::int32_t> baseline;
    for (Node const& n : all)
        baseline.push_back(lattix::test::refCount(n));
    // Set after the baseline was taken. The outcomes are cleared again before the final
    // comparison, so that a reference kept by them cannot distort it.
    resolves("q", Outcome::element(c));
    {
        Set s(o.getImpl(), setMeta().members.getImpl());
        s.insert(a);
        // The repeated insert must not take a further reference: a is expected at its baseline
        // plus 1, not plus 2.
        s.insert(a);
        s.insert(p);
        s.insert(q);
        s.insert(pa);
        EXPECT_EQ(lattix::test::refCount(a), baseline[0] + 1);
        // Index 3 is p in the list above. A stored proxy costs one reference, just like a member.
        EXPECT_EQ(lattix::test::refCount(p), baseline[3] + 1);
        s.basicAdd(b);
        s.basicRemove(b);
        s.resolveAll();
        // The results are dropped at once, so any references these listings took must be released
        // with them.
        s.getAllValues();
        s.getAllValuesAndProxies();
        Set copy(nullptr, setMeta().members.getImpl());
        copy.basicCopyValues(s);
        // Copying a set onto itself must neither lose nor double the references it holds.
        copy.basicCopyValues(copy);
        viewOf(copy).genericBasicClear();
        viewOf(s).genericRemove(a);
        s.insert(b);
        viewOf(s).genericClear();
        // Fills the cleared set once more, so that its destructor at the end of the block has a
        // member to release.
        s.insert(a);
        members().insert(b);
        members().insert(p);
    }
    // Both calls are needed to empty the set of o: erase removes b but leaves p in the table, and
    // genericClear then empties that.
    of(o).members.erase(members().begin(), members().end());
    viewOf(of(o).members).genericClear();
    lattix::test::clearResolutions();
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lattix::test::refCount(all[i]), baseline[i]);
    }
}

} // namespace
} // namespace fixture
