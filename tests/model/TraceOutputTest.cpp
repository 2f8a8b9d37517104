// Trace outputs and their location maps: renaming a map held by a trace output, the
// collision rules of the two keyed maps, creation into the element map and the builder
// cascade, proxy resolution on reading, destruction and the change records of both maps.

#include "tavro/internal/clang/TraceOutput.hpp"
#include "tavro/internal/clang/LocationMap.hpp"
#include "tests/model/Support.hpp"

#include <lattix/Builder.hpp>
#include <lattix/test/Hooks.hpp>

#include <boost/uuid/random_generator.hpp>

namespace modeltest {
namespace {

using Storage = lattix::ModelElement::Impl::Storage;

lattix::meta::Property const& fileProperty() {
    return mp().tavro_internal_clang_LocationMap_File;
}
lattix::meta::Property const& pairsProperty() {
    return mp().tavro_internal_clang_LocationMap_LocationMap;
}
lattix::meta::Property const& byFileProperty() {
    return mp().tavro_internal_clang_TraceOutput_LocationMapByFile;
}
lattix::meta::Property const& diagsProperty() {
    return mp().tavro_internal_clang_TraceOutput_Diags;
}

// Each test starts with an empty output in `out`, and the helpers work on that member. A test that
// walks a table of cases assigns a new output to `out` before calling locationMap(), so that
// entries of an earlier case cannot collide.
class TraceOutputTest : public ModelTest {
public:
    /// A location map of that file, held by `out` when `held`.
    LocationMap locationMap(std::string const& n, std::u16string const& file, bool held = true) {
        LocationMap const m = name(n, LocationMap::create(model, {}));
        // The text goes in before the insertion because the output's map is keyed by File. Set
        // afterwards, it would be a rename, with a removal and an addition of its own.
        m->setFile(file);
        if (held)
            out->getLocationMapByFileMutable().insert(m, lattix::COLLISION_RAISE);
        return m;
    }

    /// Each entry of the output's map as "key=element"; the element's File must be its key.
    Lines entries(TraceOutput const& o) {
        // Reads through the public getter, so it raises CannotModifyProxy when the output is a
        // proxy. Each UTF-16 unit is narrowed to one char, so test files need ASCII names. Entries
        // come in key order, not in the order of insertion.
        Lines r;
        for (auto const& entry : o->getLocationMapByFile()) {
            EXPECT_EQ(entry.first, entry.second->getFile());
            r.push_back(std::string(entry.first.begin(), entry.first.end()) + "=" +
                        nameOf(entry.second.getImpl()));
        }
        return r;
    }

    /// The pairs of a location map as "line:column@offset", in key order.
    static Lines pairs(LocationMap::Impl::LocationMapCollection const& map) {
        // Only the start offset stands for the aligned location. Tests give pairs of one position
        // different offsets to see which of them was kept: 2:1@10 and 2:1@30 share a key but print
        // differently.
        Lines r;
        for (auto const& entry : map.values()) {
            CodeLocationPair const& p = entry.second;
            r.push_back(std::to_string(p.getUnalignedLocation().getLine()) + ":" +
                        std::to_string(p.getUnalignedLocation().getColumn()) + "@" +
                        std::to_string(p.getAlignedLocation().getStartOffset()));
        }
        return r;
    }

    static lattix::Value boxed(CodeLocationPair const& p) {
        return values::makeSingle(pairsProperty()->getType(), p);
    }

    // Returned as the base type because setOrAdd takes the owning pointer itself: it leaves it
    // null when it accepts the builder and untouched when it refuses.
    std::unique_ptr<lattix::ModelElement::Builder> mapBuilder(std::u16string const& file) {
        auto b = std::make_unique<LocationMap::Builder>(model);
        b->setFile(file);
        return b;
    }

    // This initializer runs after the ModelTest constructor but before SetUp, so `model` and
    // name() must already work by then.
    TraceOutput out = name("out", TraceOutput::create(model, {}));
};

// --- Renaming ------------------------------------------------------------------------------

TEST_F(TraceOutputTest, RenamingAHeldMapMovesItToTheNewKeyInOneTransaction) {
    LocationMap const a = locationMap("a", u"a.c");
    LocationMap const b = locationMap("b", u"b.c");
    // Counted while the output already holds the map, so an equal count at the end shows that the
    // removal and the new addition balance out.
    std::int32_t const refs = lattix::test::refCount(a);
    lattix::test::Journal::clear();
    a->setFile(u"z.c");
    EXPECT_EQ(entries(out), (Lines{"b.c=b", "z.c=a"}));
    // The map leaves the output under its old key before its text changes, and returns only
    // afterwards, when the new key can be read from it. The number is the property index: 1 is
    // File on the map and LocationMapByFile on the output. The output is announced once for the
    // whole move.
    EXPECT_EQ(journal({Kind::TxBegin, Kind::TxCommit, Kind::NotifyModifying,
                       Kind::InverseRemoveThis, Kind::InverseAddThis}),
              (Lines{"TxBegin", "InverseRemoveThis a,out", "NotifyModifying 1 a",
                     "InverseAddThis a,out", "NotifyModifying 1 out", "TxCommit"}));
    EXPECT_EQ(lattix::test::containerOf(a), out);
    EXPECT_EQ(lattix::test::refCount(a), refs);
}

TEST_F(TraceOutputTest, SetFileRules) {
    struct Case {
        char const* what;
        std::function<void(TraceOutputTest&)> setup;
        std::u16string file;      ///< given to a
        char const* message;      ///< nullptr: no message
        std::u16string fileAfter; ///< of a
        Lines entriesAfter;
        Lines changes;
    };
    Lines const none;
    std::vector<Case> const cases = {
        {"the current text", {}, u"a.c", nullptr, u"a.c", {"a.c=a", "b.c=b"}, none},
        {"a text another map holds",
         {},
         u"b.c",
         "UniquenessConstraint",
         u"a.c",
         {"a.c=a", "b.c=b"},
         none},
        {"a proxy, even with its current text",
         [](TraceOutputTest& t) { t.makeProxy(t.out->getLocationMapByFile()[u"a.c"], "a"); },
         u"a.c",
         "CannotModifyProxy",
         u"a.c",
         {"a.c=a", "b.c=b"},
         none},
        {"held by a proxy output",
         [](TraceOutputTest& t) { t.makeProxy(t.out, "out"); },
         u"z.c",
         "CannotModifyProxy",
         u"a.c",
         {},
         none},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        out = name("out", TraceOutput::create(model, {}));
        LocationMap const a = locationMap("a", u"a.c");
        locationMap("b", u"b.c");
        if (c.setup)
            c.setup(*this);
        lattix::test::Journal::clear();
        if (c.message)
            expectMessage([&] { a->setFile(c.file); }, LATTIX_MESSAGES, c.message, {});
        else
            a->setFile(c.file);
        EXPECT_EQ(a->getFile(), c.fileAfter);
        EXPECT_EQ(changes(), c.changes);
        if (!out->isProxy()) {
            EXPECT_EQ(entries(out), c.entriesAfter);
        }
    }
}

TEST_F(TraceOutputTest, AMapOutsideAnyOutputTakesAnyText) {
    locationMap("b", u"b.c");
    LocationMap const loose = locationMap("loose", u"x.c", false);
    lattix::test::Journal::clear();
    loose->setFile(u"b.c");
    EXPECT_EQ(loose->getFile(), u"b.c");
    // With no container there is no key to collide with, although b.c is taken in `out`, and there
    // are no inverse steps: the map's own change is the single announcement.
    EXPECT_EQ(changes(), (Lines{"TxBegin", "NotifyModifying 1 loose", "TxCommit"}));
}

TEST_F(TraceOutputTest, ADeadEntryUnderTheNewTextGivesWayAndTheRenamedMapStaysHeld) {
    LocationMap const a = locationMap("a", u"a.c");
    LocationMap const dead = locationMap("dead", u"b.c");
    lattix::test::kill(dead);
    // Taken after the kill but before the rename, so the difference of one is exactly the
    // reference that the output's entry still had on the dead map. A live map under b.c would have
    // made the rename raise instead.
    std::int32_t const deadRefs = lattix::test::refCount(dead);
    a->setFile(u"b.c");
    EXPECT_EQ(entries(out), Lines{"b.c=a"});
    EXPECT_EQ(out->getLocationMapByFile()[u"b.c"], a);
    EXPECT_EQ(lattix::test::refCount(dead), deadRefs - 1);
}

TEST_F(TraceOutputTest, AFailedReAddEndsTheRenameUncommitted) {
    LocationMap const a = locationMap("a", u"a.c");
    lattix::test::Journal::clear();
    // The failure hits the second half of the rename, when the map has already left its old key,
    // so the exception passes through an open transaction.
    lattix::test::failAt(Kind::InverseAddThis);
    EXPECT_THROW(a->setFile(u"z.c"), lattix::test::InjectedFailure);
    EXPECT_EQ(journal({Kind::TxCommit, Kind::TxAbort}), Lines{"TxAbort"});
}

// --- Value map and its builder -------------------------------------------------------------

TEST_F(TraceOutputTest, TheFirstPairForAPositionWinsAndPairsRunInPositionOrder) {
    LocationMap::Builder builder(model);
    builder.setFile(u"a.c");
    for (CodeLocationPair const& p :
         {pairAt(2, 1, 10), pairAt(1, 5, 20), pairAt(2, 1, 30), pairAt(1, 5, 20), pairAt(1, 2, 40)})
        builder.setOrAdd(pairsProperty(), boxed(p));
    LocationMap const made(builder.create(boost::uuids::uuid()));
    EXPECT_EQ(made->getFile(), u"a.c");
    EXPECT_EQ(pairs(made->getLocationMap()), (Lines{"1:2@40", "1:5@20", "2:1@10"}));
}

TEST_F(TraceOutputTest, LocationMapBuilderValues) {
    LocationMap::Builder builder(model);
    std::unique_ptr<lattix::ModelElement::Builder> child = mapBuilder(u"c.c");
    // The property belongs to TraceOutput, so the builder of a location map has no place for the
    // child and leaves it with the caller.
    EXPECT_THROW(builder.setOrAdd(byFileProperty(), child), lattix::FrameworkError);
    EXPECT_NE(child, nullptr);
    // A text for the pairs is refused before anything is held.
    EXPECT_THROW(builder.setOrAdd(pairsProperty(), text(u"x")), std::exception);
    builder.setOrAdd(fileProperty(), text(u"f.c"));
    LocationMap const made(builder.create(boost::uuids::uuid()));
    EXPECT_EQ(made->getFile(), u"f.c");
    EXPECT_FALSE(made->hasLocationMap());
    EXPECT_FALSE(builder.setBits().test(LocationMap::Impl::LOCATION_MAP));
}

// --- Element map: creation -----------------------------------------------------------------

TEST_F(TraceOutputTest, CreateIntoStoresTheNewMapUnderItsFile) {
    locationMap("a", u"a.c");
    lattix::Model const other = lattix::Model::create(u"other");
    LocationMap::Builder builder(other);
    builder.setFile(u"b.c");
    boost::uuids::uuid const id = boost::uuids::random_generator()();
    lattix::test::Journal::clear();
    LocationMap const made =
        name("made", out->createIntoLocationMapByFile(LocationMap::BuilderWrapper(builder), id));
    EXPECT_EQ(builder.getModel(), model);
    EXPECT_EQ(made->getUuid(), id);
    EXPECT_EQ(entries(out), (Lines{"a.c=a", "b.c=made"}));
    EXPECT_EQ(lattix::test::containerOf(made), out);
    EXPECT_EQ(changes(),
              (Lines{"TxBegin", "TxBegin", "NotifyCreated made", "TxCommit", "TxCommit"}));
}

TEST_F(TraceOutputTest, CreateIntoRefusals) {
    struct Case {
        char const* what;
        bool proxy;
        char const* message;
    };
    for (Case const& c : {Case{"a File already taken", false, "UniquenessConstraint"},
                          Case{"a proxy output", true, "CannotModifyProxy"}}) {
        SCOPED_TRACE(c.what);
        out = name("out", TraceOutput::create(model, {}));
        locationMap("a", u"a.c");
        if (c.proxy)
            makeProxy(out, "out");
        LocationMap::Builder builder(model);
        builder.setFile(u"a.c");
        lattix::test::Journal::clear();
        expectMessage(
            [&] { out->createIntoLocationMapByFile(LocationMap::BuilderWrapper(builder), {}); },
            LATTIX_MESSAGES, c.message, {});
        EXPECT_EQ(journal({Kind::TxCommit, Kind::TxAbort}), (Lines{"TxCommit", "TxAbort"}));
        if (c.proxy)
            lattix::test::clearProxy(out);
        EXPECT_EQ(entries(out), Lines{"a.c=a"});
    }
}

TEST_F(TraceOutputTest, TheBuilderCascadeMakesEachMapAfterTheOutputIsAnnounced) {
    TraceOutput::Builder builder(model);
    builder.setDiags(u"warnings");
    for (std::u16string const file : {u"b.c", u"a.c"}) {
        std::unique_ptr<lattix::ModelElement::Builder> child = mapBuilder(file);
        EXPECT_EQ(child->getMetaClass(), LocationMap::metaClass());
        builder.setOrAdd(byFileProperty(), child);
        EXPECT_EQ(child, nullptr);
    }
    TraceOutput const made = name("made", TraceOutput(builder.create(boost::uuids::uuid())));
    EXPECT_EQ(made->getDiags(), u"warnings");
    // The cascade creates these maps itself, so they can be named only now, and it must happen
    // before entries() and the journal are read below.
    name("a", made->getLocationMapByFile()[u"a.c"]);
    name("b", made->getLocationMapByFile()[u"b.c"]);
    EXPECT_EQ(entries(made), (Lines{"a.c=a", "b.c=b"}));
    // Children are made in the order their builders were added, b.c before a.c, while the finished
    // map runs in key order. For each child the creation is announced first and its container set
    // second.
    EXPECT_EQ(journal({Kind::OrchBegin, Kind::OrchCommit, Kind::AddBuilder, Kind::NotifyCreated,
                       Kind::SetContainedByThis}),
              (Lines{"OrchBegin", "NotifyCreated made", "AddBuilder", "NotifyCreated b",
                     "SetContainedByThis made,b", "AddBuilder", "NotifyCreated a",
                     "SetContainedByThis made,a", "OrchCommit"}));
}

TEST_F(TraceOutputTest, TwoChildBuildersOfOneFileFailTheCreation) {
    TraceOutput::Builder builder(model);
    for (std::u16string const file : {u"a.c", u"a.c"}) {
        std::unique_ptr<lattix::ModelElement::Builder> child = mapBuilder(file);
        builder.setOrAdd(byFileProperty(), child);
    }
    expectMessage([&] { builder.create(boost::uuids::uuid()); }, LATTIX_MESSAGES,
                  "UniquenessConstraint", {});
    EXPECT_EQ(journal({Kind::OrchCommit, Kind::OrchAbort}), Lines{"OrchAbort"});
}

// The child's class is checked on entry: a Define builder is refused, stays with the caller and
// leaves no trace in the output created later.
TEST_F(TraceOutputTest, TraceOutputBuilderTakesOnlyLocationMapBuildersAndDiagsText) {
    TraceOutput::Builder builder(model);
    std::unique_ptr<lattix::ModelElement::Builder> wrong = std::make_unique<Define::Builder>(model);
    EXPECT_THROW(builder.setOrAdd(byFileProperty(), wrong), lattix::FrameworkError);
    EXPECT_NE(wrong, nullptr);
    builder.setOrAdd(diagsProperty(), text(u"d"));
    TraceOutput const made(builder.create(boost::uuids::uuid()));
    EXPECT_EQ(made->getDiags(), u"d");
    EXPECT_FALSE(made->hasLocationMapByFile());
}

// --- Element map: reading, reflection, destruction -----------------------------------------

TEST_F(TraceOutputTest, ReadingTheMapResolvesItsProxiesUnlessDeferredOrTagged) {
    struct Case {
        char const* what;
        // The counter applies to the read under test alone. Zero and negative values let the
        // getter resolve; a positive one holds it back.
        std::int32_t deferral;
        std::function<void(TraceOutputTest&)> read;
        bool resolved;
    };
    auto const getter = [](TraceOutputTest& t) { t.out->getLocationMapByFile(); };
    // The returned lambda keeps a reference to the tag, so it may be given only objects that
    // outlive the table, such as the named tags of Impl, and no temporary.
    auto const reflect = [](lattix::ModelElement::Impl::ReflectionPrivateTag const& tag) {
        return [&tag](TraceOutputTest& t) { t.out->getPropertyValue(byFileProperty(), tag); };
    };
    std::vector<Case> const cases = {
        {"getter", 0, getter, true},
        {"getter, negative counter", -1, getter, true},
        {"getter while deferred", 1, getter, false},
        {"reflection while deferred", 2, reflect(lattix::ModelElement::Impl::PUBLIC_ACCESS), true},
        {"IN_MEMORY_ONLY", 0, reflect(lattix::ModelElement::Impl::IN_MEMORY_ONLY), false},
        {"NO_PROXY_RESOLVE", 0, reflect(lattix::ModelElement::Impl::NO_PROXY_RESOLVE), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        out = name("out", TraceOutput::create(model, {}));
        LocationMap const target = locationMap("target", u"t.c", false);
        LocationMap const p = locationMap("p", u"p.c", false);
        makeProxy(p, "p");
        // Scripted before the insertion, so the answer is in place whenever p is first resolved.
        // The target has another File, t.c, so resolving also replaces an entry whose key was p.c.
        lattix::test::setResolution(model, proxyId("p"), lattix::test::Outcome::element(target));
        out->getLocationMapByFileMutable().insert(p, lattix::COLLISION_RAISE);
        lattix::test::setDeferral(model, c.deferral);
        c.read(*this);
        lattix::test::setDeferral(model, 0);
        if (c.resolved) {
            EXPECT_EQ(out->getLocationMapByFile().getAllValuesAndProxies(),
                      std::vector<lattix::ModelElement>{target});
        } else {
            EXPECT_EQ(out->getLocationMapByFile().getAllValuesAndProxies().size(), 1u);
        }
        // The next case makes a new target for the same proxy name, so the answer pointing at this
        // one has to go.
        lattix::test::clearResolutions();
    }
}

TEST_F(TraceOutputTest, AProxyMapKeepsItsPairsReadableAndAProxyOutputRefusesItsMap) {
    LocationMap const m = locationMap("m", u"m.c", false);
    m->getLocationMapMutable().insert(pairAt(1, 1, 0), lattix::COLLISION_RAISE);
    makeProxy(m, "m");
    EXPECT_EQ(pairs(m->getLocationMap()), Lines{"1:1@0"});
    makeProxy(out, "out");
    expectMessage([&] { out->getLocationMapByFile(); }, LATTIX_MESSAGES, "CannotModifyProxy", {});
}

TEST_F(TraceOutputTest, Reflection) {
    LocationMap const m = locationMap("m", u"", false);
    EXPECT_TRUE(m->hasPropertyValue(fileProperty(), publicAccess()));
    EXPECT_TRUE(out->hasPropertyValue(diagsProperty(), publicAccess()));
    EXPECT_FALSE(m->hasPropertyValue(pairsProperty(), publicAccess()));
    EXPECT_FALSE(out->hasPropertyValue(byFileProperty(), publicAccess()));
    out->getLocationMapByFileMutable().insert(m, lattix::COLLISION_RAISE);
    m->getLocationMapMutable().insert(pairAt(1, 1, 0), lattix::COLLISION_RAISE);
    EXPECT_TRUE(m->hasPropertyValue(pairsProperty(), publicAccess()));
    EXPECT_TRUE(out->hasPropertyValue(byFileProperty(), publicAccess()));

    lattix::test::Journal::clear();
    out->setPropertyValue(diagsProperty(), text(u"d"), publicAccess());
    m->setPropertyValue(fileProperty(), text(u"n.c"), publicAccess());
    EXPECT_EQ(out->getPropertyValue(diagsProperty(), publicAccess()).getValue<std::u16string>(),
              u"d");
    EXPECT_EQ(m->getPropertyValue(fileProperty(), publicAccess()).getValue<std::u16string>(),
              u"n.c");
    EXPECT_EQ(entries(out), Lines{"n.c=m"});
    EXPECT_EQ(journal({Kind::NotifyModifying}),
              (Lines{"NotifyModifying 2 out", "NotifyModifying 1 m", "NotifyModifying 1 out"}));
    EXPECT_EQ(m->getPropertyValue(pairsProperty(), publicAccess()).payload,
              static_cast<lattix::AbstractOwnedCollection const*>(&m->getLocationMap()));
    EXPECT_EQ(out->getPropertyValue(byFileProperty(), publicAccess()).payload,
              static_cast<lattix::AbstractOwnedCollection const*>(&out->getLocationMapByFile()));
    expectMessage(
        [&] { out->setPropertyValue(diagsProperty(), boxed(pairAt(1, 1, 1)), publicAccess()); },
        LATTIX_MESSAGES, "CannotCastIncompatibleTypes", {u"tavro.internal.clang.CodeLocationPair"});

    struct Index {
        lattix::ModelElement element;
        unsigned long index;
        lattix::meta::Property property;
    };
    for (Index const& i : {Index{m, 1, fileProperty()}, Index{m, 2, pairsProperty()},
                           Index{out, 1, byFileProperty()}, Index{out, 2, diagsProperty()}})
        EXPECT_EQ(i.element->getPropertyByIndex(i.index), i.property);
}

TEST_F(TraceOutputTest, DestroyingTheOutputDestroysItsMapsAndDropsItsProxies) {
    LocationMap const a = locationMap("a", u"a.c");
    LocationMap const b = locationMap("b", u"b.c");
    LocationMap const p = locationMap("p", u"p.c", false);
    makeProxy(p, "p");
    // Inserted as a proxy and not read through the getter before the destruction, so it is still
    // unresolved when the output goes.
    out->getLocationMapByFileMutable().insert(p, lattix::COLLISION_RAISE);
    lattix::test::Journal::clear();
    out->destroy();
    // Live maps are destroyed in key order before the output itself. The proxy p has no line
    // because it is not destroyed: clearing the output's collections merely lets go of it, and its
    // handle stays valid.
    EXPECT_EQ(journal({Kind::DestroyRecursively, Kind::Destroyed, Kind::BasicClear}),
              (Lines{"DestroyRecursively a", "Destroyed a", "DestroyRecursively b", "Destroyed b",
                     "BasicClear out", "Destroyed out"}));
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(p);
    EXPECT_TRUE(out.getImpl()->getLocationMapByFile().empty());
    // Only the test's handle is left.
    EXPECT_EQ(lattix::test::refCount(a), 1);
}

// --- Proxies under rollback -----------------------------------------------------------------

/// Outputs `out` and `other` and location maps, some held, some proxies of the output's map.
class ProxyRollbackTest : public TraceOutputTest {
public:
    /// The map as it stands: nothing is resolved on the way.
    TraceOutput::Impl::LocationMapByFileCollection const& standing(TraceOutput const& o) {
        lattix::test::setDeferral(model, 1);
        auto const& m = o->getLocationMapByFile();
        lattix::test::setDeferral(model, 0);
        return m;
    }

    /// "key=name" per entry, then "~name" per proxy, sorted.
    std::string entriesOf(TraceOutput const& o) {
        auto const& m = standing(o);
        std::string r;
        for (auto const& entry : m)
            r += std::string(entry.first.begin(), entry.first.end()) + "=" +
                 nameOf(entry.second.getImpl()) + " ";
        Lines proxies;
        if (m.getProxyTable())
            for (auto const& entry : *m.getProxyTable())
                proxies.push_back("~" + nameOf(entry.second.getImpl()));
        std::sort(proxies.begin(), proxies.end());
        for (std::string const& proxy : proxies)
            r += proxy + " ";
        return r;
    }

    /// Both maps, then each location map of the test that is alive and in the model, with
    /// its container.
    std::string state() {
        std::string r = "out{" + entriesOf(out) + "} other{" + entriesOf(other) + "}";
        std::vector<lattix::ModelElement> const all = model->elements();
        for (auto const& entry : maps) {
            bool const registered = std::find(all.begin(), all.end(), entry.second) != all.end();
            if (entry.second && registered)
                r += " " + entry.first + ":" +
                     nameOf(lattix::test::containerOf(entry.second).getImpl());
        }
        return r;
    }

    /// A location map of that file, held by `out` when `held`, known by its name.
    LocationMap map(std::string const& n, std::u16string const& file, bool held = true) {
        return maps[n] = locationMap(n, file, held);
    }
    LocationMap const& named(std::string const& n) const { return maps.at(n); }

    /// A location map that waits in `o`'s proxy table under the identity `n` and resolves to
    /// `target`.
    LocationMap waiting(std::string const& n, LocationMap const& target, TraceOutput const& o) {
        LocationMap const proxy = map(n, u"?" + std::u16string(n.begin(), n.end()), false);
        makeProxy(proxy, n);
        lattix::test::setResolution(model, proxyId(n), lattix::test::Outcome::element(target));
        o->getLocationMapByFileMutable().insert(proxy, lattix::COLLISION_RAISE);
        return proxy;
    }

    void read(TraceOutput const& o) { o->getLocationMapByFile(); }

    void eraseAll(TraceOutput const& o) {
        auto& m = o->getLocationMapByFileMutable();
        m.erase(m.begin(), m.end());
    }

    TraceOutput other = name("other", TraceOutput::create(model, {}));
    std::map<std::string, LocationMap> maps;
};

/// How a row's changes are rolled back.
enum class Rollback { Transaction, Nested, OuterAfterNested };

TEST_F(ProxyRollbackTest, ARollbackPutsTheMapsBackAsTheyWere) {
    struct Case {
        char const* what;
        std::function<void(ProxyRollbackTest&)> setup;
        std::function<void(ProxyRollbackTest&)> change;
    };
    auto const holdA = [](ProxyRollbackTest& t) { t.map("a", u"a.c"); };
    std::vector<Case> const cases = {
        {"a proxy stored, then the map erased whole", holdA,
         [](ProxyRollbackTest& t) {
             t.waiting("p", LocationMap(), t.out);
             t.eraseAll(t.out);
         }},
        {"a proxy stored, then a map with proxies copied over it", holdA,
         [](ProxyRollbackTest& t) {
             t.waiting("p", LocationMap(), t.out);
             t.waiting("q", LocationMap(), t.other);
             t.out->getLocationMapByFileMutable().copyContents(t.standing(t.other));
         }},
        {"a proxy stored, then a map without proxies copied over it", holdA,
         [](ProxyRollbackTest& t) {
             t.waiting("p", LocationMap(), t.out);
             t.out->getLocationMapByFileMutable().copyContents(t.standing(t.other));
         }},
        {"a proxy removed, then the map erased whole",
         [](ProxyRollbackTest& t) {
             t.map("a", u"a.c");
             t.waiting("p", LocationMap(), t.out);
         },
         [](ProxyRollbackTest& t) {
             t.out->getLocationMapByFileMutable().getGenericInterface()->genericRemove(
                 t.named("p"));
             t.eraseAll(t.out);
         }},
        {"a proxy removed, then a map without proxies copied over it",
         [](ProxyRollbackTest& t) { t.waiting("p", LocationMap(), t.out); },
         [](ProxyRollbackTest& t) {
             t.out->getLocationMapByFileMutable().removeProxy(t.named("p"));
             t.out->getLocationMapByFileMutable().copyContents(t.standing(t.other));
         }},
        {"a proxy stored and resolved",
         [](ProxyRollbackTest& t) { t.map("target", u"t.c", false); },
         [](ProxyRollbackTest& t) {
             t.waiting("p", t.named("target"), t.out);
             t.read(t.out);
         }},
        {"a proxy stored and resolved to a map made in the transaction",
         {},
         [](ProxyRollbackTest& t) {
             t.waiting("p", t.map("target", u"t.c", false), t.out);
             t.read(t.out);
         }},
        {"an entry erased, then a waiting proxy resolved into its key",
         [](ProxyRollbackTest& t) {
             t.map("a", u"a.c");
             t.waiting("p", t.map("rival", u"a.c", false), t.out);
             // Held by a's key until a goes.
             t.read(t.out);
         },
         [](ProxyRollbackTest& t) {
             auto& m = t.out->getLocationMapByFileMutable();
             m.erase(m.findElement(t.named("a")));
             t.read(t.out);
         }},
        {"a proxy resolved to a map that another output holds",
         [](ProxyRollbackTest& t) {
             LocationMap const target = t.map("target", u"t.c", false);
             t.other->getLocationMapByFileMutable().insert(target, lattix::COLLISION_RAISE);
             t.waiting("p", target, t.out);
         },
         [](ProxyRollbackTest& t) { t.read(t.out); }},
        {"a proxy resolved, then the map erased whole and copied over",
         [](ProxyRollbackTest& t) {
             t.map("a", u"a.c");
             t.waiting("p", t.map("target", u"t.c", false), t.out);
             t.waiting("q", LocationMap(), t.other);
         },
         [](ProxyRollbackTest& t) {
             t.read(t.out);
             t.eraseAll(t.out);
             t.out->getLocationMapByFileMutable().copyContents(t.standing(t.other));
             t.read(t.out);
         }},
    };
    for (Rollback const how : {Rollback::Transaction, Rollback::Nested, Rollback::OuterAfterNested})
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (how == Rollback::Transaction ? ""
                                                : how == Rollback::Nested
                                                    ? ", nested"
                                                    : ", outer after nested"));
            out = name("out", TraceOutput::create(model, {}));
            other = name("other", TraceOutput::create(model, {}));
            maps.clear();
            if (c.setup)
                c.setup(*this);
            std::string const before = state();
            {
                lattix::Transaction outer = model->beginTransaction(false);
                {
                    lattix::Transaction inner = model->beginTransaction(false);
                    c.change(*this);
                    if (how == Rollback::OuterAfterNested)
                        inner.commit();
                }
                if (how == Rollback::Nested) {
                    EXPECT_EQ(state(), before);
                    outer.commit();
                }
            }
            EXPECT_EQ(state(), before);
            lattix::test::clearResolutions();
        }
}

TEST_F(ProxyRollbackTest, AResolvedMapIsContainedByTheOutputThatHoldsIt) {
    LocationMap const target = map("target", u"t.c", false);
    other->getLocationMapByFileMutable().insert(target, lattix::COLLISION_RAISE);
    waiting("p", target, out);
    read(out);
    // Taken from the other output, as an insert would.
    EXPECT_EQ(entriesOf(out), "t.c=target ");
    EXPECT_EQ(entriesOf(other), "");
    EXPECT_EQ(lattix::test::containerOf(target), out);

    // So it is never held by two outputs at once.
    other->getLocationMapByFileMutable().insert(target, lattix::COLLISION_RAISE);
    EXPECT_EQ(entriesOf(out), "");
    EXPECT_EQ(entriesOf(other), "t.c=target ");
    EXPECT_EQ(lattix::test::containerOf(target), other);
}

// --- Change records ------------------------------------------------------------------------

class MapChangeRecordTest : public TraceOutputTest {
public:
};

TEST_F(MapChangeRecordTest, RecordsCountTwoProperties) {
    LocationMap const m = locationMap("m", u"m.c", false);
    for (lattix::ModelElement const& e : {lattix::ModelElement(m), lattix::ModelElement(out)}) {
        EXPECT_EQ(
            std::unique_ptr<lattix::ModelElement::Impl::Changes>(e->createChanges())->getCount(),
            2u);
        EXPECT_EQ(store(e, {})->changedBits().size(), 3u);
    }
}

// Each case saves the map, empties it, fills it again and lets revertUnchanged drop the bit if it
// finds no change. Only "both empty" and "one and the same element" are recognised: {a.c, b.c} put
// back exactly as it was still counts as changed, and so does a.c replaced by b.c.
TEST_F(MapChangeRecordTest, TheElementMapIsUnchangedOnlyForTheSameSingleEntry) {
    struct Case {
        char const* what;
        std::vector<std::u16string> before; ///< files held when the value is saved
        std::vector<std::u16string> after;  ///< files held at the revert
        bool bitStays;
    };
    for (Case const& c : {Case{"nothing saved, still empty", {}, {}, false},
                          Case{"nothing saved, one added", {}, {u"a.c"}, true},
                          Case{"the same single entry", {u"a.c"}, {u"a.c"}, false},
                          Case{"the same two entries", {u"a.c", u"b.c"}, {u"a.c", u"b.c"}, true},
                          Case{"another single entry", {u"a.c"}, {u"b.c"}, true}}) {
        SCOPED_TRACE(c.what);
        out = name("out", TraceOutput::create(model, {}));
        // The maps are made once and left loose, so that "the same entry" means the same element
        // before and after, not a second one with an equal File.
        std::map<std::u16string, LocationMap> made;
        for (std::u16string const f : {u"a.c", u"b.c"})
            made[f] = locationMap("x", f, false);
        auto& map = out->getLocationMapByFileMutable();
        for (std::u16string const& f : c.before)
            map.insert(made[f], lattix::COLLISION_RAISE);
        std::unique_ptr<Storage> s = store(out, {TraceOutput::Impl::LOCATION_MAP_BY_FILE});
        out->copyValue(s.get(), TraceOutput::Impl::LOCATION_MAP_BY_FILE);
        // Takes the entries out without destroying the maps, which can then be inserted again.
        out->_basicClear(&map);
        for (std::u16string const& f : c.after)
            map.insert(made[f], lattix::COLLISION_RAISE);
        s->revertUnchanged(out.getImpl());
        EXPECT_EQ(s->changedBits().test(TraceOutput::Impl::LOCATION_MAP_BY_FILE), c.bitStays);
    }
}

// With no pairs there is nothing to compare and both bits drop. Once a pair was saved, bit 2 stays
// set even though nothing changes between copyValue and revertUnchanged, so a set bit does not
// prove a difference.
TEST_F(MapChangeRecordTest, ASavedValueMapIsNeverComparedSoItsBitStays) {
    LocationMap const m = locationMap("m", u"m.c", false);
    std::unique_ptr<Storage> empty = store(m, {1, 2});
    m->copyValue(empty.get(), 1);
    m->copyValue(empty.get(), 2);
    empty->revertUnchanged(m.getImpl());
    EXPECT_TRUE(empty->changedBits().none());

    m->getLocationMapMutable().insert(pairAt(1, 1, 0), lattix::COLLISION_RAISE);
    std::unique_ptr<Storage> one = store(m, {2});
    m->copyValue(one.get(), 2);
    one->revertUnchanged(m.getImpl());
    EXPECT_TRUE(one->changedBits().test(2));
}

// Both elements are saved, changed and restored. The indexes differ in meaning: 1 and 2 are the
// element map and Diags on the output, but File and the pairs on the location map.
TEST_F(MapChangeRecordTest, RestoringPutsBackTheSavedValuesWithoutAnnouncing) {
    LocationMap const a = locationMap("a", u"a.c");
    LocationMap const m = locationMap("m", u"m.c", false);
    out->setDiags(u"old");
    m->getLocationMapMutable().insert(pairAt(1, 1, 0), lattix::COLLISION_RAISE);
    std::unique_ptr<Storage> so = store(out, {1, 2});
    out->copyValue(so.get(), 1);
    out->copyValue(so.get(), 2);
    std::unique_ptr<Storage> sm = store(m, {1, 2});
    m->copyValue(sm.get(), 1);
    m->copyValue(sm.get(), 2);

    out->setDiags(u"new");
    out->_basicClear(&out->getLocationMapByFileMutable());
    m->getLocationMapMutable().insert(pairAt(2, 2, 0), lattix::COLLISION_RAISE);
    m->setFile(u"n.c");
    lattix::test::Journal::clear();
    out->copyStateFromStorage(so.get());
    m->copyStateFromStorage(sm.get());
    EXPECT_EQ(journal({Kind::NotifyModifying}), Lines{});
    EXPECT_EQ(out->getDiags(), u"old");
    EXPECT_EQ(entries(out), Lines{"a.c=a"});
    EXPECT_EQ(m->getFile(), u"m.c");
    // The pair 2:2 added after the save is gone, so restoring replaces the contents of the map and
    // does not merge into them.
    EXPECT_EQ(pairs(m->getLocationMap()), Lines{"1:1@0"});

    // Nothing saved: restoring empties both maps.
    std::unique_ptr<Storage> bare = store(out, {1});
    // Here the bit is set but copyValue was never called, so the record has no map for the
    // property and treats its old state as empty.
    out->copyStateFromStorage(bare.get());
    EXPECT_FALSE(out->hasLocationMapByFile());
    std::unique_ptr<Storage> bareMap = store(m, {2});
    m->copyStateFromStorage(bareMap.get());
    EXPECT_FALSE(m->hasLocationMap());
}

// Property 1 is marked but not copied. Asking for its old value makes the record create an empty
// map and keep it, which is why the second request returns the same address.
TEST_F(MapChangeRecordTest, OldValues) {
    out->setDiags(u"old");
    std::unique_ptr<Storage> s = store(out, {1, 2});
    out->copyValue(s.get(), 2);
    EXPECT_EQ(s->getOldValue(diagsProperty(), publicAccess()).getValue<std::u16string>(), u"old");
    lattix::Value const map = s->getOldValue(byFileProperty(), publicAccess());
    ASSERT_NE(map.payload, nullptr);
    EXPECT_EQ(s->getOldValue(byFileProperty(), publicAccess()).payload, map.payload);
    // The untyped payload must first become the exact base pointer it was stored as; only then can
    // it be cast down, step by step, to the concrete collection.
    EXPECT_TRUE(static_cast<TraceOutput::Impl::LocationMapByFileCollection const*>(
                    static_cast<lattix::ReferenceCollection const*>(
                        static_cast<lattix::AbstractOwnedCollection const*>(map.payload)))
                    ->empty());
    // Asked once, a saved map now exists and its bit stays.
    s->revertUnchanged(out.getImpl());
    EXPECT_TRUE(s->changedBits().test(1));
}

} // namespace
} // namespace modeltest
