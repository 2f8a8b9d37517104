// The keyed element map: the journal and state of each operation under the three collision
// rules, containment and inverse upkeep, the map view with its type test and keyed reads,
// proxies, copies and balanced reference counts.

#include "tavro/internal/clang/collections/ElementMap.hpp"
#include "tests/collections/Support.hpp"

#include <lattix/Fwd.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fixture {
namespace {

using Map = lattix::ElementMap<std::u16string, Node>;
using lattix::test::Outcome;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Keyed properties of test.Base, made once: Files (containment), Linked (opposite
/// Back) and Unkeyed (containment without a key property).
struct MapMeta {
    // The key property that both keyed maps name in qualifiedBy, so it has to be made before Files
    // and Linked.
    lattix::meta::Property name;
    lattix::meta::Property files;
    lattix::meta::Property linked;
    lattix::meta::Property unkeyed;
};

MapMeta const& mapMeta() {
    static MapMeta const m = [] {
        using lattix::test::makeProperty;
        using lattix::test::PropertyOptions;
        MapMeta r;
        r.name = makeProperty(meta().base, u"Name",
                              tavro::internal::clang::values::standardStringType());
        PropertyOptions keyed;
        keyed.qualifiedBy = r.name;
        keyed.unique = true;
        // The copy is taken before composite is set, so contained inherits the key property and
        // the unique flag while keyed itself stays non-composite for Linked below.
        PropertyOptions contained = keyed;
        contained.composite = true;
        r.files = makeProperty(meta().base, u"Files", meta().base, contained);
        r.linked = makeProperty(meta().base, u"Linked", meta().base, keyed);
        PropertyOptions unkeyed;
        unkeyed.composite = true;
        r.unkeyed = makeProperty(meta().base, u"Unkeyed", meta().base, unkeyed);
        return r;
    }();
    return m;
}

/// An owner o with a containment map `files` and a map `linked` whose opposite is Back;
/// nodes a (key "A"), b ("B") and c ("A", a's rival), and a proxy p. Keys live in a table
/// of the test, so a test can change one behind the map's back.
class ElementMapTest : public OwnerNodes {
public:
    // The base fixture goes first because the key table and both maps are built from its nodes a,
    // b and o. The journal is cleared last, so a test reads nothing of this preparation.
    void SetUp() override {
        OwnerNodes::SetUp();
        c = node("c");
        // a and c share the key "A" on purpose: storing one and offering the other produces a
        // collision. Assigning a whole new table also drops the addresses of earlier nodes, so a
        // reused address cannot pick up an old key.
        keys = {{a.getImpl(), u"A"}, {b.getImpl(), u"B"}, {c.getImpl(), u"A"}};
        files = makeMap(o, mapMeta().files);
        linked = makeMap(o, mapMeta().linked, meta().back);
        lattix::test::Journal::clear();
    }

    // Both maps were built on o's impl and hold references to nodes, so they are destroyed before
    // the base fixture is torn down.
    void TearDown() override {
        files.reset();
        linked.reset();
        Nodes::TearDown();
    }

    // An omitted opposite hands the map a null opposite property, which gives a map without
    // inverse upkeep. An empty owner handle likewise gives an ownerless map, as the copies further
    // down use it.
    std::unique_ptr<Map> makeMap(lattix::ModelElement const& owner,
                                 lattix::meta::Property const& property,
                                 lattix::meta::Property const& opposite = {}) {
        return std::make_unique<Map>(lattix::ModelElement::CollectionPrivateTag(), keyFunction(),
                                     owner.getImpl(), property.getImpl(), opposite.getImpl());
    }

    // The lambda looks the key up at each call instead of remembering it, so a change to keys
    // takes effect the next time the map computes a key. It captures this, so a map must not be
    // used after the fixture is gone.
    Map::KeyFunction keyFunction() {
        return [this](Node::Impl* impl) {
            auto const found = keys.find(impl);
            // An element without a table entry gets "?" rather than an exception. Two such
            // elements would collide with each other, which is why tests register a key before
            // they store an additional node.
            return found == keys.end() ? std::u16string(u"?") : found->second;
        };
    }

    // Gives a table row fresh nodes, maps and keys, runs its setup and then empties the journal,
    // so that what remains there comes from the action alone. A row may pass {} as its setup;
    // calling that empty function would throw bad_function_call, hence the test before the call.
    void restart(std::function<void(ElementMapTest&)> const& setup) {
        TearDown();
        SetUp();
        if (setup)
            setup(*this);
        lattix::test::Journal::clear();
    }

    // The static_cast does no run-time check. It relies on the map's generic interface being a
    // GenericMapInterface, which ViewKindAndTypeTest backs up by asking the view for its kind.
    static lattix::GenericMapInterface& viewOf(Map& m) {
        return *static_cast<lattix::GenericMapInterface*>(m.getGenericInterface());
    }

    /// "key=name" per entry in key order, then "~name" per proxy.
    std::string entries(Map const& m) const {
        // Keys are narrowed from char16_t to char one unit at a time, so the text is faithful for
        // ASCII keys such as those used here. A map with a under "A" and a waiting proxy p reads
        // "A=a ~p".
        std::string r;
        for (auto const& entry : m) {
            r += (r.empty() ? "" : " ") + std::string(entry.first.begin(), entry.first.end()) +
                 "=" + nameOf(entry.second.getImpl());
        }
        // The table pointer is null for a map that has no proxy table, so it is tested before use.
        // Tests that compare this text exactly keep at most one proxy in the map, so they do not
        // depend on the order of the table.
        if (m.getProxyTable()) {
            for (auto const& entry : *m.getProxyTable())
                r += (r.empty() ? "~" : " ~") + nameOf(entry.second.getImpl());
        }
        return r;
    }

    /// Both maps, then the container of a, b and c, and the Back of those that have one.
    std::string state() const {
        // An example: "F{A=a} L{} a:o b:- c:-" means that files holds a under "A", linked is
        // empty, and a is contained by o while b and c have no container. With a in linked
        // instead, the node part becomes "a:-^o", where ^o is a's Back.
        std::string r = "F{" + entries(*files) + "} L{" + entries(*linked) + "}";
        for (Node const& n : {a, b, c}) {
            std::string const name = nameOf(n.getImpl());
            r += " " + name + ":" + nameOf(lattix::test::containerOf(n).getImpl());
            if (n.impl()->back.getImpl())
                r += "^" + nameOf(n.impl()->back.getImpl());
        }
        return r;
    }

    Node c;
    // Keyed by the address of the node's impl, which is the pointer the map passes to its key
    // function.
    std::map<void const*, std::u16string> keys;
    std::unique_ptr<Map> files, linked;
};

/// What an action raised: a message key, "FrameworkError", "bad_function_call" or "".
std::string raised(std::function<void()> const& action) {
    // Exceptions of other types are not caught and fail the test, so an unexpected kind of error
    // cannot pass for one of the listed results. The empty string means that the action returned
    // normally.
    try {
        action();
    } catch (bedrock::core::except::IMsgIDException const& e) {
        return e.GetBaseMsgIDObj().getKey();
    } catch (lattix::FrameworkError const&) {
        return "FrameworkError";
    } catch (std::bad_function_call const&) {
        return "bad_function_call";
    }
    return "";
}

// One row of EachOperation. setup runs unrecorded; journal, state and error then describe the
// action: what it logged, what both maps and the nodes look like afterwards, and what it threw.
struct Case {
    char const* name;
    std::function<void(ElementMapTest&)> setup;
    std::function<void(ElementMapTest&)> action;
    Lines journal;
    std::string state;
    std::string error;
};

// Every row runs on fresh nodes and is checked on three points, so a row shows both what an
// operation changes and what it leaves alone. A raised error is turned into text first, which lets
// the journal and the state be checked after a refusal too.
TEST_F(ElementMapTest, EachOperation) {
    using R = lattix::CollisionResolution;
    // The journal of an operation that opens a scope, announces the change and commits, but
    // touches neither a container nor an opposite. Rows that expect it therefore also state that
    // no upkeep ran.
    Lines const scope = {"OpOpen", "Modifying", "OpCommit", "OpEnd"};
    // Serves as setup and as action. The row that uses it for both checks that a second insert of
    // the same element leaves an empty journal, even under the rule that raises on a collision.
    auto const insertA = [](ElementMapTest& t) { t.files->insert(t.a, lattix::COLLISION_RAISE); };
    // Offers c, whose key "A" a already holds, under the given rule: raising throws
    // UniquenessConstraint, keeping returns quietly with a in place, and replacing detaches a
    // before c is attached. The inner lambda copies the rule because it outlives this call.
    auto const rival = [](R rule) {
        return [rule](ElementMapTest& t) { t.files->insert(t.c, rule); };
    };
    std::vector<Case> const cases = {
        {"insert under a free key",
         {},
         insertA,
         {"OpOpen", "Modifying", "SetContainedByThis o,a", "OpCommit", "OpEnd"},
         "F{A=a} L{} a:o b:- c:-",
         ""},
        {"insert of the element already under its key",
         insertA,
         insertA,
         {},
         "F{A=a} L{} a:o b:- c:-",
         ""},
        {"a rival under a taken key, rule 0",
         insertA,
         rival(lattix::COLLISION_RAISE),
         {},
         "F{A=a} L{} a:o b:- c:-",
         "UniquenessConstraint"},
        {"a rival under a taken key, rule 1",
         insertA,
         rival(lattix::COLLISION_KEEP),
         {},
         "F{A=a} L{} a:o b:- c:-",
         ""},
        {"a rival under a taken key, rule 2",
         insertA,
         rival(lattix::COLLISION_REPLACE),
         {"OpOpen", "Modifying", "BasicSetContainer a", "SetContainedByThis o,c", "OpCommit",
          "OpEnd"},
         "F{A=c} L{} a:- b:- c:o",
         ""},
        {"insert of an empty handle",
         {},
         [](ElementMapTest& t) { t.files->insert(Node(), lattix::COLLISION_RAISE); },
         {},
         "F{} L{} a:- b:- c:-",
         ""},
        {"insert of a dead element",
         [](ElementMapTest& t) { lattix::test::kill(t.a); },
         insertA,
         {},
         "F{} L{} a:- b:- c:-",
         ""},
        {"insert of a proxy",
         {},
         [](ElementMapTest& t) { t.files->insert(t.p, lattix::COLLISION_RAISE); },
         scope,
         "F{~p} L{} a:- b:- c:-",
         ""},
        {"insert of an element of another model",
         {},
         [](ElementMapTest& t) {
             lattix::Model other = lattix::Model::create(u"other");
             Node stranger = Node::create(other);
             // The stranger gets a free key of its own, so the refusal cannot come from a
             // collision. The empty journal expected below shows that the model is checked before
             // a scope opens.
             t.keys[stranger.getImpl()] = u"S";
             t.files->insert(stranger, lattix::COLLISION_RAISE);
         },
         {},
         "F{} L{} a:- b:- c:-",
         "FrameworkError"},
        {"insert with an opposite property",
         {},
         [](ElementMapTest& t) { t.linked->insert(t.a, lattix::COLLISION_RAISE); },
         {"OpOpen", "Modifying", "InverseAddThis o,a", "OpCommit", "OpEnd"},
         "F{} L{A=a} a:-^o b:- c:-",
         ""},
        {"rule 2 with an opposite property",
         [](ElementMapTest& t) { t.linked->insert(t.a, lattix::COLLISION_RAISE); },
         [](ElementMapTest& t) { t.linked->insert(t.c, lattix::COLLISION_REPLACE); },
         {"OpOpen", "Modifying", "InverseAddThis o,c", "OpCommit", "OpEnd"},
         "F{} L{A=c} a:- b:- c:-^o",
         ""},
        {"an element whose key changed, offered again",
         insertA,
         [](ElementMapTest& t) {
             // The map still files a under "A" while its key now reads "Z". Since "Z" is free, a
             // check by key alone would store a a second time; the expected state F{A=a} shows
             // that the element itself is recognised as held.
             t.keys[t.a.getImpl()] = u"Z";
             t.files->insert(t.a, lattix::COLLISION_RAISE);
         },
         {},
         "F{A=a} L{} a:o b:- c:-",
         ""},
        {"genericRemove of a stored element",
         insertA,
         [](ElementMapTest& t) { viewOf(*t.files).genericRemove(t.a); },
         {"OpOpen", "Modifying", "BasicSetContainer a", "OpCommit", "OpEnd"},
         "F{} L{} a:- b:- c:-",
         ""},
        {"genericRemove of an element under a taken key",
         insertA,
         [](ElementMapTest& t) { viewOf(*t.files).genericRemove(t.c); },
         {},
         "F{A=a} L{} a:o b:- c:-",
         ""},
        {"genericRemove of a proxy", [](ElementMapTest& t) { t.files->addProxy(t.p); },
         [](ElementMapTest& t) { viewOf(*t.files).genericRemove(t.p); }, scope,
         "F{} L{} a:- b:- c:-", ""},
        {"genericRemove of an element of an unrelated class",
         insertA,
         [](ElementMapTest& t) { viewOf(*t.files).genericRemove(t.node("u", meta().unrelated)); },
         {},
         "F{A=a} L{} a:o b:- c:-",
         "CannotAddIncompatibleTypes"},
        {"genericClear of entries and proxies",
         [](ElementMapTest& t) {
             // b goes in before a, yet the expected journal detaches a first: clearing walks the
             // entries in key order, not in the order of insertion. The proxy disappears without a
             // journal line of its own.
             t.files->insert(t.b, lattix::COLLISION_RAISE);
             t.files->insert(t.a, lattix::COLLISION_RAISE);
             t.files->addProxy(t.p);
         },
         [](ElementMapTest& t) { viewOf(*t.files).genericClear(); },
         {"OpOpen", "Modifying", "BasicSetContainer a", "BasicSetContainer b", "OpCommit", "OpEnd"},
         "F{} L{} a:- b:- c:-",
         ""},
        {"genericBasicClear clears like genericClear",
         [](ElementMapTest& t) {
             // Despite the word basic in its name, the view's genericBasicClear detaches a and
             // drops the proxy. The map's own basicClear in the next row does neither.
             t.files->insert(t.a, lattix::COLLISION_RAISE);
             t.files->addProxy(t.p);
         },
         [](ElementMapTest& t) { viewOf(*t.files).genericBasicClear(); },
         {"OpOpen", "Modifying", "BasicSetContainer a", "OpCommit", "OpEnd"},
         "F{} L{} a:- b:- c:-",
         ""},
        {"basicClear keeps the proxies and the containers",
         [](ElementMapTest& t) {
             // After basicClear the map no longer lists a, but a still names o as its container.
             // Detaching is left to the caller of the raw operation.
             t.files->insert(t.a, lattix::COLLISION_RAISE);
             t.files->addProxy(t.p);
         },
         [](ElementMapTest& t) { t.files->basicClear(); },
         {"Modifying"},
         "F{~p} L{} a:o b:- c:-",
         ""},
        {"basicAdd: no upkeep",
         {},
         [](ElementMapTest& t) { t.files->basicAdd(t.a); },
         scope,
         "F{A=a} L{} a:- b:- c:-",
         ""},
        {"basicAdd under a taken key keeps the entry", insertA,
         [](ElementMapTest& t) { t.files->basicAdd(t.c); }, scope, "F{A=a} L{} a:o b:- c:-", ""},
        {"basicAdd of a proxy goes to the proxy table",
         {},
         [](ElementMapTest& t) { t.files->basicAdd(t.p); },
         scope,
         "F{~p} L{} a:- b:- c:-",
         ""},
        {"basicAdd and basicRemove skip empty handles",
         {},
         [](ElementMapTest& t) {
             // The three calls share one journal, so a scope or announcement from one of them
             // would show up. resolveAdd additionally reports through its result that nothing was
             // stored.
             t.files->basicAdd(Node());
             t.files->basicRemove(Node());
             EXPECT_FALSE(t.files->resolveAdd(Node()));
         },
         {},
         "F{} L{} a:- b:- c:-",
         ""},
        {"basicRemove: no upkeep", insertA, [](ElementMapTest& t) { t.files->basicRemove(t.a); },
         scope, "F{} L{} a:o b:- c:-", ""},
        {"basicRemove of an element not held is announced", insertA,
         [](ElementMapTest& t) { t.files->basicRemove(t.c); }, scope, "F{A=a} L{} a:o b:- c:-", ""},
        {"resolveAdd: no scope, no upkeep; a taken key refuses",
         insertA,
         [](ElementMapTest& t) {
             // The result tells whether the element was stored: c is refused because a holds "A",
             // while b takes the free key "B". b's container stays empty, as resolveAdd leaves
             // attaching to others.
             EXPECT_FALSE(t.files->resolveAdd(t.c));
             EXPECT_TRUE(t.files->resolveAdd(t.b));
         },
         {},
         "F{A=a B=b} L{} a:o b:- c:-",
         ""},
        {"erase of the first entry",
         [](ElementMapTest& t) {
             t.files->insert(t.a, lattix::COLLISION_RAISE);
             t.files->insert(t.b, lattix::COLLISION_RAISE);
         },
         [](ElementMapTest& t) {
             // The returned iterator stands on the entry that follows in key order: erasing "A"
             // yields the entry of "B", which holds b. A caller can therefore go on iterating from
             // it.
             auto const next = t.files->erase(t.files->begin());
             EXPECT_EQ(t.nameOf(next->second.getImpl()), "b");
         },
         {"OpOpen", "Modifying", "BasicSetContainer a", "OpCommit", "OpEnd"},
         "F{B=b} L{} a:- b:o c:-",
         ""},
        {"a copy onto itself", insertA,
         [](ElementMapTest& t) { t.files->basicCopyValues(*t.files); }, scope,
         "F{A=a} L{} a:o b:- c:-", ""},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.name);
        restart(k.setup);
        // The error is captured before the comparisons, so a row that throws still has its journal
        // and state compared.
        std::string const error = raised([&] { k.action(*this); });
        EXPECT_EQ(journal(), k.journal);
        EXPECT_EQ(state(), k.state);
        EXPECT_EQ(error, k.error);
    }
}

// Calling an empty std::function throws std::bad_function_call. A map built with one therefore
// reveals which operations compute a key, since they are the ones that throw here.
TEST_F(ElementMapTest, AnEmptyKeyFunctionThrowsWhereAKeyIsComputed) {
    Map keyless(lattix::ModelElement::CollectionPrivateTag(), Map::KeyFunction(), o.getImpl(),
                mapMeta().files.getImpl());
    EXPECT_EQ(raised([&] { keyless.insert(a, lattix::COLLISION_RAISE); }), "bad_function_call");
    EXPECT_EQ(raised([&] { keyless.basicAdd(a); }), "bad_function_call");
    EXPECT_EQ(raised([&] { keyless.resolveAdd(a); }), "bad_function_call");
    EXPECT_EQ(raised([&] { viewOf(keyless).genericContains(a); }), "bad_function_call");
    EXPECT_EQ(raised([&] { viewOf(keyless).genericRemove(a); }), "bad_function_call");
    lattix::test::Journal::clear();
    // The removal's scope is open when the key is computed: it ends uncommitted.
    EXPECT_EQ(raised([&] { keyless.basicRemove(a); }), "bad_function_call");
    EXPECT_EQ(journal(), Lines({"OpOpen", "Modifying", "OpEnd"}));
    // The flag of the last OpEnd event is false when the scope closed without a commit, which
    // matches the journal above having no OpCommit.
    EXPECT_FALSE(lattix::test::Journal::events(lattix::test::Kind::OpEnd).back().flag);
    EXPECT_TRUE(keyless.empty());
}

// --- Keys and keyed reads -------------------------------------------------------------

TEST_F(ElementMapTest, KeysListInCodeUnitOrder) {
    lattix::GenericMapInterface& view = viewOf(*files);
    EXPECT_THAT(files->getAllKeys(), IsEmpty());
    // Inserted in descending order; listed by code unit, a string before its extensions.
    std::vector<std::u16string> const order = {u"b", u"a", u"Ba", u"B", u""};
    for (std::u16string const& key : order) {
        Node n = node("n" + std::string(key.begin(), key.end()));
        keys[n.getImpl()] = key;
        files->insert(n, lattix::COLLISION_RAISE);
    }
    std::vector<std::u16string> listed;
    for (lattix::Value const& v : view.genericKeys())
        listed.push_back(v.getValue<std::u16string>());
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"", u"B", u"Ba", u"a", u"b"}));
    EXPECT_EQ(names(files->getAllValues()), Lines({"n", "nB", "nBa", "na", "nb"}));

    auto const string = tavro::internal::clang::values::standardStringType();
    EXPECT_EQ(nameOf(view.genericGet(tavro::internal::clang::values::makeSingle<std::u16string>(
                                         string, u""))
                         .getImpl()),
              "n");
    EXPECT_EQ(view.genericGet(tavro::internal::clang::values::makeSingle<std::u16string>(
                                  string, u"missing"))
                  .getImpl(),
              nullptr);
    EXPECT_EQ((*files)[u"Ba"], named["nBa"]);
    EXPECT_EQ((*files)[u"missing"].getImpl(), nullptr);
    // A key that is not a String Value is refused with the Value's type.
    auto const number = tavro::internal::clang::values::standardUInteger64Type();
    expectMessage(
        [&] {
            view.genericGet(tavro::internal::clang::values::makeSingle<unsigned long>(number, 7ul));
        },
        LATTIX_MESSAGES, "CannotCastIncompatibleTypes", {number.getImpl()->getQualifiedName()});
}

TEST_F(ElementMapTest, QualifierTypeIsTheKeyPropertysType) {
    auto const string = tavro::internal::clang::values::standardStringType();
    EXPECT_EQ(viewOf(*files).getQualifierType(), string);
    // Without a key property, and without a property at all, the String type.
    auto const unkeyed = makeMap(o, mapMeta().unkeyed);
    EXPECT_EQ(viewOf(*unkeyed).getQualifierType(), string);
    auto const bare = makeMap(o, lattix::meta::Property());
    EXPECT_EQ(viewOf(*bare).getQualifierType(), string);
}

// --- The view ---------------------------------------------------------------------------

TEST_F(ElementMapTest, ViewKindAndTypeTest) {
    lattix::GenericMapInterface& view = viewOf(*files);
    EXPECT_FALSE(view.isSequenceInterface());
    EXPECT_TRUE(view.isMapInterface());
    EXPECT_FALSE(view.isMultimapInterface());

    Node u = node("u", meta().unrelated);
    keys[u.getImpl()] = u"U";
    expectMessage([&] { view.genericAdd(u); }, LATTIX_MESSAGES, "CannotAddIncompatibleTypes",
                  {u"test.Unrelated", u"test.Base"});
    expectMessage([&] { view.genericRemove(u); }, LATTIX_MESSAGES, "CannotAddIncompatibleTypes",
                  {u"test.Unrelated", u"test.Base"});
    EXPECT_FALSE(view.genericContains(u));
    EXPECT_TRUE(files->empty());

    // A subclass passes; the index of genericEnsureAt is ignored.
    Node d = node("d", meta().derived);
    keys[d.getImpl()] = u"D";
    view.genericEnsureAt(d, 99);
    view.genericAdd(a);
    EXPECT_EQ(entries(*files), "A=a D=d");
    EXPECT_TRUE(view.genericContains(d));
    EXPECT_EQ(lattix::test::containerOf(d), o);
    expectMessage([&] { view.genericAdd(c); }, LATTIX_MESSAGES, "UniquenessConstraint", {});

    // Unusable elements are ignored by every view operation.
    lattix::test::kill(b);
    lattix::test::Journal::clear();
    for (Node const& unusable : {Node(), b}) {
        view.genericAdd(unusable);
        view.genericEnsureAt(unusable, 0);
        view.genericRemove(unusable);
        EXPECT_FALSE(view.genericContains(unusable));
    }
    EXPECT_THAT(journal(), IsEmpty());

    // A proxy waits in the table: neither size nor emptiness sees it.
    auto const empty = makeMap(o, mapMeta().files);
    viewOf(*empty).genericAdd(p);
    EXPECT_EQ(viewOf(*empty).genericSize(), 0u);
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(viewOf(*empty).genericContains(p));
    EXPECT_EQ(names(empty->getAllValuesAndProxies()), Lines({"p"}));
}

TEST_F(ElementMapTest, AStoredElementWhoseKeyChangedIsNotFound) {
    files->insert(a, lattix::COLLISION_RAISE);
    // The lookup computes the key afresh and searches under "Z", while the entry still sits under
    // "A". A stored element can thus go unfound until its old key is restored, as the steps below
    // do.
    keys[a.getImpl()] = u"Z";
    EXPECT_FALSE(viewOf(*files).genericContains(a));
    EXPECT_EQ(files->findElement(a), files->end());
    // Taken out under its old key, put back under the new one.
    keys[a.getImpl()] = u"A";
    viewOf(*files).genericRemove(a);
    keys[a.getImpl()] = u"Z";
    files->insert(a, lattix::COLLISION_RAISE);
    EXPECT_EQ(entries(*files), "Z=a");
    EXPECT_EQ(lattix::test::containerOf(a), o);
}

// --- Proxies ----------------------------------------------------------------------------

TEST_F(ElementMapTest, ProxiesJoinUnderTheirKeyWhenTheyResolve) {
    Node q = proxy("q");
    Node r = proxy("r");
    Node u = node("u", meta().unrelated);
    keys[u.getImpl()] = u"U";
    files->insert(c, lattix::COLLISION_RAISE);
    files->insert(p, lattix::COLLISION_RAISE);
    files->insert(q, lattix::COLLISION_RAISE);
    files->insert(r, lattix::COLLISION_RAISE);
    resolves("p", Outcome::element(b));
    resolves("q", Outcome::element(a)); // a's key is held by c
    resolves("r", Outcome::element(u)); // not a test.Base: stays unresolved
    lattix::test::Journal::clear();
    files->resolveAll();
    EXPECT_EQ(names(files->getAllValues()), Lines({"c", "b"}));
    EXPECT_THAT(names(files->getAllValuesAndProxies()),
                ElementsAre("c", "b", ::testing::_, ::testing::_));
    EXPECT_THAT(names(files->getAllValuesAndProxies()), ::testing::IsSupersetOf({"q", "r"}));
    EXPECT_EQ(viewOf(*files).genericSize(), 2u);
    // Resolving is not announced, and a containment holds what it resolves.
    EXPECT_THAT(journal(), ::testing::Not(::testing::Contains("Modifying")));
    EXPECT_EQ(lattix::test::containerOf(b), o);

    // A map without an owner leaves its proxies alone.
    auto const copy = makeMap(lattix::ModelElement(), mapMeta().files);
    copy->addProxy(q);
    resolves("q", Outcome::element(node("free")));
    keys[named["free"].getImpl()] = u"F";
    copy->resolveAll();
    EXPECT_EQ(entries(*copy), "~q");
}

TEST_F(ElementMapTest, ReplaceProxyAndContainsProxyTo) {
    Node forA = node("forA");
    // Turns forA into a proxy that carries a's persistent id, which lets replaceProxy tell that a
    // is its target and b is not.
    lattix::test::makeProxy(forA, a.getImpl()->getPersistentProxyId(true));
    files->insert(forA, lattix::COLLISION_RAISE);
    // b is not what the stored proxy stands for.
    files->replaceProxy(b, 0);
    EXPECT_EQ(entries(*files), "~forA");
    files->replaceProxy(a, 0);
    EXPECT_EQ(entries(*files), "A=a");
    EXPECT_EQ(lattix::test::containerOf(a), o);

    Node q = proxy("q");
    files->insert(q, lattix::COLLISION_RAISE);
    resolves("q", Outcome::element(c)); // c's key is held by a: refused
    EXPECT_FALSE(files->basicContainsProxyTo(c));
    EXPECT_EQ(entries(*files), "A=a ~q");
    resolves("q", Outcome::element(b));
    // The question has a side effect: a proxy that resolves to an acceptable element is exchanged
    // for it, so b is an ordinary entry afterwards. The refused c above left the proxy in place
    // and the answer false.
    EXPECT_TRUE(files->basicContainsProxyTo(b));
    EXPECT_EQ(entries(*files), "A=a B=b");
}

// --- Copies, destruction, reference counts ----------------------------------------------

TEST_F(ElementMapTest, RawCopiesLeaveContainersAlone) {
    files->insert(a, lattix::COLLISION_RAISE);
    files->insert(p, lattix::COLLISION_RAISE);
    auto const saved = makeMap(lattix::ModelElement(), mapMeta().files);
    saved->copyContents(*files);
    EXPECT_EQ(entries(*saved), "A=a ~p");
    EXPECT_EQ(lattix::test::containerOf(a), o);

    // Leaves files holding b, with a detached from o. The raw copy then brings a back without a
    // container and drops b while b still names o, which shows that containers are not adjusted in
    // either direction.
    files->insert(b, lattix::COLLISION_RAISE);
    viewOf(*files).genericRemove(a);
    files->basicCopyValues(*saved);
    EXPECT_EQ(entries(*files), "A=a ~p");
    EXPECT_EQ(lattix::test::containerOf(a).getImpl(), nullptr);
    EXPECT_EQ(lattix::test::containerOf(b), o);

    // A source without a proxy table drops this map's table.
    auto const plain = makeMap(lattix::ModelElement(), mapMeta().files);
    plain->basicAdd(b);
    files->basicCopyValues(*plain);
    EXPECT_EQ(entries(*files), "B=b");
    EXPECT_EQ(files->getProxyTable(), nullptr);
}

TEST_F(ElementMapTest, ReferenceCountsBalance) {
    // This vector holds references of its own, so it is filled before the baseline is taken and
    // lives until the final comparison.
    std::vector<Node> const all = {a, b, c, p};
    std::vector<std::int32_t> baseline;
    for (Node const& n : all)
        baseline.push_back(lattix::test::refCount(n));
    {
        auto m = makeMap(o, mapMeta().files);
        m->insert(a, lattix::COLLISION_RAISE);
        m->insert(p, lattix::COLLISION_RAISE);
        // One entry costs exactly one reference. Replacing a by c gives it back, and b later
        // counts two because both m and copy store it.
        EXPECT_EQ(lattix::test::refCount(a), baseline[0] + 1);
        m->insert(c, lattix::COLLISION_REPLACE);
        EXPECT_EQ(lattix::test::refCount(a), baseline[0]);
        m->insert(b, lattix::COLLISION_RAISE);
        auto const copy = makeMap(lattix::ModelElement(), mapMeta().files);
        copy->basicCopyValues(*m);
        EXPECT_EQ(lattix::test::refCount(b), baseline[1] + 2);
        // The results of both calls are dropped at once; the handles inside them must release
        // their references for the final counts to match.
        m->getAllValuesAndProxies();
        m->getAllKeys();
        viewOf(*m).genericRemove(b);
        viewOf(*m).genericClear();
        // Refills the cleared map so that the destructor has an entry and a proxy to release.
        m->insert(a, lattix::COLLISION_RAISE);
        m->addProxy(p);
        // Destroying the map releases what it holds without detaching it.
        lattix::test::Journal::clear();
    }
    EXPECT_THAT(journal(), IsEmpty());
    // a still names o although the map that held it is gone: destruction releases references but
    // does not detach.
    EXPECT_EQ(lattix::test::containerOf(a), o);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(lattix::test::refCount(all[i]), baseline[i]) << nameOf(all[i].getImpl());
}

} // namespace
} // namespace fixture
