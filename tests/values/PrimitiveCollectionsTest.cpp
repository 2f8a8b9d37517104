// Collections of plain values: the change protocol as the framework journal sees it, the
// generic views, and the boxed listings.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/lattix/JournalOn.hpp"
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>

#include "lattix/meta/AbstractMetaPackage.hpp"
#include "lattix/meta/Impl.hpp"
#include "lattix/meta/MetaRegistry.hpp"
#include "lattix/test/Hooks.hpp"
#include "lattix/test/Journal.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/values/PrimitiveMap.hpp"
#include "tavro/internal/clang/values/PrimitiveSequence.hpp"
#include "tavro/internal/clang/values/PrimitiveSet.hpp"

namespace {

using lattix::AbstractPrimitiveCollection;
using lattix::GenericPrimitiveAssociativeInterface;
using lattix::GenericPrimitiveSequenceInterface;
using lattix::ModelElement;
using lattix::PrimitiveMap;
using lattix::PrimitiveSequence;
using lattix::PrimitiveSet;
using lattix::Value;
using lattix::test::Journal;
using lattix::test::Kind;
using tavro::internal::clang::CodeLocation;
using tavro::internal::clang::CodeLocationPair;
using tavro::internal::clang::LanguageStandard;
using tavro::internal::clang::TraceLinkSupport;
using tavro::internal::clang::UnalignedCodeLocation;
namespace meta = lattix::meta;

using Map = PrimitiveMap<UnalignedCodeLocation, CodeLocationPair>;

// A new random identifier for each call, so elements created here do not clash with each other or
// with ones already registered.
std::string newUuid() {
    return boost::uuids::to_string(boost::uuids::random_generator()());
}

/// Makes sure the value types are registered (the metamodel may already have done it) and
/// gives an ordered, unique string property.
struct Metamodel {
    // Passed to the `unique` sequence below, which takes its uniqueness from it.
    meta::Property uniqueStrings;

    // The local static runs the registration once per process, however many tests ask for it.
    static Metamodel& get() {
        static Metamodel instance;
        return instance;
    }

private:
    Metamodel() {
        auto& registry = meta::MetaRegistry::getInstance();
        // Must stay alive until the constructor ends, because creating the types and the property
        // and setting the property's attributes all change the metamodel.
        auto thawer = registry.getFreezer().thaw();
        meta::AbstractMetaPackage const package;
        auto dataType = [&](char16_t const* name, std::string const& qualified) {
            // Looks the type up by its qualified name and creates it only if absent, so a
            // metamodel that is already loaded is not registered a second time.
            if (!registry.getType(std::u16string(u"tavro.internal.clang.") + name))
                package.createDataType(name, qualified, newUuid());
        };
        dataType(u"CodeLocation", "tavro.internal.clang.CodeLocation");
        dataType(u"UnalignedCodeLocation", "tavro.internal.clang.UnalignedCodeLocation");
        dataType(u"CodeLocationPair", "tavro.internal.clang.CodeLocationPair");
        auto enumeration = [&](char16_t const* name, std::string const& qualified) {
            if (registry.getType(std::u16string(u"tavro.internal.clang.") + name))
                return;
            meta::Enum e = package.createEnum(name, newUuid());
            // createEnum receives just the short name, so the qualified C++ name has to be
            // registered in a separate step. createDataType takes both at once.
            registry.registerTypeNames(e, "", qualified, "");
        };
        enumeration(u"LanguageStandard", "tavro.internal.clang.LanguageStandard");
        enumeration(u"TraceLinkSupport", "tavro.internal.clang.TraceLinkSupport");

        // Many-valued, then marked as ordered and unique: a sequence without repeats.
        uniqueStrings = package.createProperty(
            u"UniqueStrings", lattix::ValueFlags(lattix::VF_MANY), false, newUuid());
        uniqueStrings->setType(lattix::internal::primitiveStringType());
        uniqueStrings->setIsOrdered(true);
        uniqueStrings->setIsUnique(true);
    }
};

// The meta type is derived from V, so the exact C++ type of the argument decides what the Value
// claims to be. The helpers below exist to fix that type: passing a string literal or a plain int
// directly would box something else.
template <class V> Value box(V const& v) {
    return lattix::internal::boxPrimitive<V>(v, lattix::internal::primitiveTypeOf<V>());
}
Value str(char16_t const* s) {
    return box(std::u16string(s));
}
// Accepts any int, including numbers that belong to no literal, such as -1.
Value lang(int v) {
    return box(static_cast<LanguageStandard>(v));
}
UnalignedCodeLocation at(std::uint64_t line, std::uint64_t column) {
    return {line, column};
}
/// A pair at (line, column) whose aligned range starts at `aligned`.
CodeLocationPair pair(std::uint64_t line, std::uint64_t column, std::uint64_t aligned) {
    // Zero-initialised, so two pairs built here differ in line, column or aligned start offset and
    // in nothing else. render(Map) prints exactly these three numbers.
    CodeLocationPair p{};
    p.unalignedLocation = at(line, column);
    p.alignedLocation.startOffset = aligned;
    return p;
}

// Cuts each unit to a char, which is fine for the ASCII texts used in these tests.
std::string narrow(std::u16string const& s) {
    return std::string(s.begin(), s.end());
}

// Names the exception type that carries a given message, so failures can be told apart in a catch
// clause by their message.
template <class Msg>
using MessageException = bedrock::core::except::Exception<Msg, std::exception, void>;

/// One of each collection, detached (no owner); every test starts from a clear journal.
struct Collections {
    // Declared first because the initialisers of the collections below use it, and members are
    // initialised in order of declaration.
    ModelElement::CollectionPrivateTag tag;
    // Without a property the sequence is not unique and keeps repeated values.
    PrimitiveSequence<std::u16string> seq{tag, nullptr, nullptr};
    // The same class as `seq`; the property alone makes it refuse values it already holds.
    PrimitiveSequence<std::u16string> unique{tag, nullptr,
                                             Metamodel::get().uniqueStrings.getImpl()};
    PrimitiveSet<LanguageStandard> set{tag, nullptr, nullptr};
    // The key is computed from the stored pair by this member function, so a pair is always filed
    // under its own unaligned location.
    Map map{tag, &CodeLocationPair::getUnalignedLocation, nullptr, nullptr};

    // The cast is unchecked and relies on a sequence returning its sequence view, which
    // KindsAndViews confirms with dynamic_cast. A set has no view at all, so there is no
    // counterpart for it.
    GenericPrimitiveSequenceInterface& view(PrimitiveSequence<std::u16string>& s) {
        return *static_cast<GenericPrimitiveSequenceInterface*>(s.getGenericInterface());
    }
    GenericPrimitiveAssociativeInterface& keyed() {
        return *static_cast<GenericPrimitiveAssociativeInterface*>(map.getGenericInterface());
    }
};

// Contents as text: strings "a,b"; enumeration values "0,21"; map entries "line.column=aligned".
std::string render(PrimitiveSequence<std::u16string> const& s) {
    std::string out;
    for (auto const& v : s.values())
        out += (out.empty() ? "" : ",") + narrow(v);
    return out;
}
// Prints numbers instead of names, so values without a literal can be shown too.
std::string render(PrimitiveSet<LanguageStandard> const& s) {
    std::string out;
    for (auto v : s.values())
        out += (out.empty() ? "" : ",") + std::to_string(static_cast<int>(v));
    return out;
}
// Line and column are taken from the map's key and not from the pair, so an entry filed under a
// wrong key shows up in the text. pair(1, 2, 6) is rendered as "1.2=6".
std::string render(Map const& m) {
    std::string out;
    for (auto const& [key, p] : m.values())
        out += (out.empty() ? "" : ",") + std::to_string(key.line) + "." +
               std::to_string(key.column) + "=" + std::to_string(p.alignedLocation.startOffset);
    return out;
}

// Selects the member of Collections that a table row works on.
enum class Target { Seq, Unique, Set, Map };

/// Fills a collection from its text form, then clears the journal.
void fill(Collections& c, Target target, std::string const& text) {
    // Splits the text at commas. For "a,b" the first comma is at 1, giving "a" and start 2; no
    // further comma is found, so the end becomes 3 and "b" follows; start 4 ends the loop. An
    // empty text adds nothing.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string const item = text.substr(start, end - start);
        switch (target) {
        case Target::Seq:
            c.seq.push_back(std::u16string(item.begin(), item.end()));
            break;
        case Target::Unique:
            // Goes through the normal insertion, so a repeated item in the text would be dropped
            // here.
            c.unique.push_back(std::u16string(item.begin(), item.end()));
            break;
        case Target::Set:
            // stoi also reads a leading minus, which the listing test uses for -1.
            c.set.insert(static_cast<LanguageStandard>(std::stoi(item)));
            break;
        case Target::Map: {
            unsigned long line = 0, column = 0, aligned = 0;
            std::sscanf(item.c_str(), "%lu.%lu=%lu", &line, &column, &aligned);
            // If a key occurs twice in the text, the first pair stays.
            c.map.insert(pair(line, column, aligned), lattix::COLLISION_KEEP);
            break;
        }
        }
        start = end + 1;
    }
    // Building the starting contents leaves events of its own. Dropping them means that a test
    // sees just what its operation causes.
    Journal::clear();
}

// Gives the collection as the base type under which the journal is asked for its events.
lattix::AbstractOwnedCollection const* collectionOf(Collections& c, Target target) {
    switch (target) {
    case Target::Seq:
        return &c.seq;
    case Target::Unique:
        return &c.unique;
    case Target::Set:
        return &c.set;
    case Target::Map:
        return &c.map;
    }
    // The switch covers all four targets; this return is for the compiler, and for a value outside
    // the enumeration.
    return nullptr;
}

std::string renderTarget(Collections& c, Target target) {
    switch (target) {
    case Target::Seq:
        return render(c.seq);
    case Target::Unique:
        return render(c.unique);
    case Target::Set:
        return render(c.set);
    case Target::Map:
        return render(c.map);
    }
    return {};
}

enum class Fails { Nothing, Uniqueness, Incompatible, OutOfRange, Injected };

// Turns the exceptions that the table expects into a value that can be compared. Other exceptions
// pass through and are reported by GoogleTest as a failure of the test.
Fails failureOf(std::function<void()> const& op) {
    try {
        op();
    } catch (std::out_of_range const&) {
        return Fails::OutOfRange;
    } catch (lattix::test::InjectedFailure const&) {
        return Fails::Injected;
    } catch (MessageException<lattix::messages::UniquenessConstraint> const&) {
        return Fails::Uniqueness;
    } catch (MessageException<lattix::messages::CannotCastIncompatibleTypes> const&) {
        return Fails::Incompatible;
    }
    return Fails::Nothing;
}

using Events = std::vector<Kind>;
// No events at all: the operation either read or decided against a change before it opened a
// scope.
Events const none{};
// The full sequence of a successful change: the scope opens, the change is announced, committed,
// and the scope ends. The announcement comes before the contents change, as the rows with an
// injected failure show.
Events const committed{Kind::OpOpen, Kind::Modifying, Kind::OpCommit, Kind::OpEnd};

struct ProtocolCase {
    char const* name;
    Target target;
    // Starting contents in the text form that fill() parses and render() prints.
    char const* before;
    std::function<void(Collections&)> op;
    // Expected contents afterwards, also for operations that fail.
    char const* after;
    // Expected events of the target collection alone, in order.
    Events events;
    Fails fails;
};

// JournalOn is a base class and not a local object, so it lives as long as the fixture and covers
// SetUp, the test body and TearDown.
class PrimitiveCollections : private lattix_test::JournalOn, public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the clear, so that whatever the registration leaves in the journal is not
        // seen by the test.
        Metamodel::get();
        Journal::clear();
    }
    // An injected failure that was armed but never reached must not strike in the next test.
    void TearDown() override { lattix::test::clearFailures(); }
};

// Each row starts from fresh contents, runs one operation and compares three things: how it
// failed, what the collection holds, and which events the journal has for it. The third matters as
// much as the others, because an operation may leave the contents equal and still announce a
// change, or refuse a change without a trace.
TEST_F(PrimitiveCollections, EveryOperationAnnouncesExactlyWhatItChanges) {
    using C = Collections&;
    // Several rows fix an order of checks: a value of another type at index 5 of a one-element
    // sequence is Incompatible, not OutOfRange, so the type is looked at before the index. The
    // classes differ in what a change without effect does. A set announces and commits even when
    // the value is already held or absent, a unique sequence stays silent for a held value, and
    // the map stays silent when it keeps the stored pair. An unknown collision rule opens and
    // commits a scope but leaves the stored pair.
    std::vector<ProtocolCase> const cases = {
        // Sequence that keeps duplicates.
        {"push_back appends", Target::Seq, "a,b", [](C c) { c.seq.push_back(u"c"); }, "a,b,c", committed, Fails::Nothing},
        {"push_back keeps a duplicate", Target::Seq, "a,b", [](C c) { c.seq.push_back(u"a"); }, "a,b,a", committed, Fails::Nothing},
        {"insert before a place", Target::Seq, "a,b", [](C c) { c.seq.insert(c.seq.begin() + 1, u"z"); }, "a,z,b", committed, Fails::Nothing},
        {"erase a place", Target::Seq, "a,b,c", [](C c) { c.seq.erase(c.seq.begin() + 1); }, "a,c", committed, Fails::Nothing},
        {"genericAdd appends", Target::Seq, "a", [](C c) { c.seq.genericAdd(str(u"b")); }, "a,b", committed, Fails::Nothing},
        {"genericRemove takes the first of equals", Target::Seq, "a,b,a", [](C c) { c.seq.genericRemove(str(u"a")); }, "b,a", committed, Fails::Nothing},
        {"genericRemove of an absent value", Target::Seq, "a,b", [](C c) { c.seq.genericRemove(str(u"z")); }, "a,b", none, Fails::Nothing},
        {"genericAdd of another type", Target::Seq, "a", [](C c) { c.seq.genericAdd(box(CodeLocation{})); }, "a", none, Fails::Incompatible},
        {"genericInsert at the end appends", Target::Seq, "a,b", [](C c) { c.view(c.seq).genericInsert(str(u"z"), 2); }, "a,b,z", committed, Fails::Nothing},
        {"genericInsert past the end", Target::Seq, "a,b", [](C c) { c.view(c.seq).genericInsert(str(u"z"), 3); }, "a,b", none, Fails::OutOfRange},
        {"genericInsert of another type past the end", Target::Seq, "a", [](C c) { c.view(c.seq).genericInsert(lang(1), 5); }, "a", none, Fails::Incompatible},
        {"genericReplace", Target::Seq, "a,b", [](C c) { c.view(c.seq).genericReplace(str(u"z"), 0); }, "z,b", committed, Fails::Nothing},
        {"genericReplace at the end", Target::Seq, "a,b", [](C c) { c.view(c.seq).genericReplace(str(u"z"), 2); }, "a,b", none, Fails::OutOfRange},
        {"genericReplace of another type at the end", Target::Seq, "a", [](C c) { c.view(c.seq).genericReplace(lang(1), 1); }, "a", none, Fails::Incompatible},
        {"genericReplace by a value held elsewhere", Target::Seq, "a,b", [](C c) { c.view(c.seq).genericReplace(str(u"b"), 0); }, "b,b", committed, Fails::Nothing},
        {"genericRemoveAt the last", Target::Seq, "a,b,c", [](C c) { c.view(c.seq).genericRemoveAt(2); }, "a,b", committed, Fails::Nothing},
        {"genericRemoveAt the end", Target::Seq, "a,b", [](C c) { c.view(c.seq).genericRemoveAt(2); }, "a,b", none, Fails::OutOfRange},
        {"genericRemoveAt on empty", Target::Seq, "", [](C c) { c.view(c.seq).genericRemoveAt(0); }, "", none, Fails::OutOfRange},
        {"genericAt reads without a scope", Target::Seq, "a", [](C c) { c.view(c.seq).genericAt(0); }, "a", none, Fails::Nothing},
        {"genericAt at the end", Target::Seq, "a", [](C c) { c.view(c.seq).genericAt(1); }, "a", none, Fails::OutOfRange},
        {"genericIndexOf reads without a scope", Target::Seq, "a", [](C c) { c.view(c.seq).genericIndexOf(str(u"a")); }, "a", none, Fails::Nothing},
        {"clear on empty", Target::Seq, "", [](C c) { c.seq.clear(); }, "", committed, Fails::Nothing},
        {"clear", Target::Seq, "a,b", [](C c) { c.seq.clear(); }, "", committed, Fails::Nothing},
        {"copy of equal contents", Target::Seq, "a,b", [](C c) { c.unique.push_back(u"a"); c.unique.push_back(u"b"); Journal::clear(); c.seq.copyValues(c.unique); }, "a,b", committed, Fails::Nothing},
        {"copy onto itself", Target::Seq, "a,b", [](C c) { c.seq.copyContents(c.seq); }, "a,b", committed, Fails::Nothing},
        {"copyContents from another class", Target::Seq, "a", [](C c) { c.seq.copyContents(c.set); }, "a", none, Fails::Incompatible},
        {"a failing announcement ends the scope uncommitted", Target::Seq, "a",
         [](C c) { lattix::test::failAt(Kind::Modifying); c.seq.push_back(u"b"); }, "a", {Kind::OpOpen, Kind::OpEnd}, Fails::Injected},
        {"a failing commit leaves the change in place", Target::Seq, "a",
         [](C c) { lattix::test::failAt(Kind::OpCommit); c.seq.push_back(u"b"); }, "a,b", {Kind::OpOpen, Kind::Modifying, Kind::OpEnd}, Fails::Injected},
        {"a failing announcement of a set", Target::Set, "0",
         [](C c) { lattix::test::failAt(Kind::Modifying); c.set.genericAdd(lang(3)); }, "0", {Kind::OpOpen, Kind::OpEnd}, Fails::Injected},
        {"a failing announcement of the map", Target::Map, "1.1=5",
         [](C c) { lattix::test::failAt(Kind::Modifying); c.map.insert(pair(1, 1, 9), lattix::COLLISION_REPLACE); }, "1.1=5", {Kind::OpOpen, Kind::OpEnd}, Fails::Injected},
        // Unique sequence: a held value is refused without a trace.
        {"push_back of a held value", Target::Unique, "a,b", [](C c) { c.unique.push_back(u"b"); }, "a,b", none, Fails::Nothing},
        {"insert of a held value", Target::Unique, "a,b", [](C c) { c.unique.insert(c.unique.begin(), u"b"); }, "a,b", none, Fails::Nothing},
        {"genericInsert of a held value", Target::Unique, "a,b", [](C c) { c.view(c.unique).genericInsert(str(u"a"), 0); }, "a,b", none, Fails::Nothing},
        {"genericReplace by the value at that index", Target::Unique, "a,b", [](C c) { c.view(c.unique).genericReplace(str(u"a"), 0); }, "a,b", none, Fails::Nothing},
        {"genericReplace by a value held elsewhere", Target::Unique, "a,b", [](C c) { c.view(c.unique).genericReplace(str(u"b"), 0); }, "a,b", none, Fails::Nothing},
        {"genericReplace by a new value", Target::Unique, "a,b", [](C c) { c.view(c.unique).genericReplace(str(u"z"), 0); }, "z,b", committed, Fails::Nothing},
        {"push_back of a new value", Target::Unique, "a", [](C c) { c.unique.push_back(u"b"); }, "a,b", committed, Fails::Nothing},
        // Set: every insert and erase announces.
        {"insert keeps the order", Target::Set, "0,21", [](C c) { c.set.genericAdd(lang(3)); }, "0,3,21", committed, Fails::Nothing},
        {"insert of a held value", Target::Set, "0,21", [](C c) { c.set.genericAdd(lang(21)); }, "0,21", committed, Fails::Nothing},
        {"erase of an absent value", Target::Set, "0,21", [](C c) { c.set.genericRemove(lang(3)); }, "0,21", committed, Fails::Nothing},
        {"erase", Target::Set, "0,21", [](C c) { c.set.erase(static_cast<LanguageStandard>(0)); }, "21", committed, Fails::Nothing},
        {"genericAdd of another type", Target::Set, "0", [](C c) { c.set.genericAdd(box(TraceLinkSupport{})); }, "0", none, Fails::Incompatible},
        // Keyed map.
        {"insert under a free key", Target::Map, "1.1=5", [](C c) { c.map.insert(pair(1, 2, 6), lattix::COLLISION_RAISE); }, "1.1=5,1.2=6", committed, Fails::Nothing},
        {"insert of an equal pair never raises", Target::Map, "1.1=5", [](C c) { c.map.insert(pair(1, 1, 5), lattix::COLLISION_RAISE); }, "1.1=5", none, Fails::Nothing},
        {"insert keeping the stored pair", Target::Map, "1.1=5", [](C c) { c.map.insert(pair(1, 1, 9), lattix::COLLISION_KEEP); }, "1.1=5", none, Fails::Nothing},
        {"insert replacing the stored pair", Target::Map, "1.1=5,2.1=6", [](C c) { c.map.insert(pair(1, 1, 9), lattix::COLLISION_REPLACE); }, "1.1=9,2.1=6", committed, Fails::Nothing},
        {"insert raising on a taken key", Target::Map, "1.1=5", [](C c) { c.map.insert(pair(1, 1, 9), lattix::COLLISION_RAISE); }, "1.1=5", none, Fails::Uniqueness},
        {"insert under an unknown rule", Target::Map, "1.1=5", [](C c) { c.map.insert(pair(1, 1, 9), static_cast<lattix::CollisionResolution>(7)); }, "1.1=5", committed, Fails::Nothing},
        {"genericAdd keeps the first pair", Target::Map, "1.1=5", [](C c) { c.map.genericAdd(box(pair(1, 1, 9))); }, "1.1=5", none, Fails::Nothing},
        {"genericAdd under a free key", Target::Map, "1.1=5", [](C c) { c.map.genericAdd(box(pair(0, 7, 9))); }, "0.7=9,1.1=5", committed, Fails::Nothing},
        {"genericRemove of an equal pair", Target::Map, "1.1=5,2.1=6", [](C c) { c.map.genericRemove(box(pair(1, 1, 5))); }, "2.1=6", committed, Fails::Nothing},
        {"genericRemove of another pair under the key", Target::Map, "1.1=5", [](C c) { c.map.genericRemove(box(pair(1, 1, 9))); }, "1.1=5", none, Fails::Nothing},
        {"genericRemove under an absent key", Target::Map, "1.1=5", [](C c) { c.map.genericRemove(box(pair(3, 3, 5))); }, "1.1=5", none, Fails::Nothing},
        {"genericAdd of a key instead of a pair", Target::Map, "1.1=5", [](C c) { c.map.genericAdd(box(at(1, 1))); }, "1.1=5", none, Fails::Incompatible},
        {"clear on empty", Target::Map, "", [](C c) { c.map.clear(); }, "", committed, Fails::Nothing},
        {"keyed reads open no scope", Target::Map, "1.1=5", [](C c) { c.keyed().getKeys(); c.keyed().getValuesForKey(box(at(1, 1))); c.map.getAllValues(); }, "1.1=5", none, Fails::Nothing},
    };
    for (auto const& tc : cases) {
        SCOPED_TRACE(tc.name);
        // New collections for each row, so neither contents nor events carry over from the row
        // before.
        Collections c;
        fill(c, tc.target, tc.before);
        Fails const failed = failureOf([&] { tc.op(c); });
        // Disarms a failure before anything else runs, in case the operation did not reach the
        // point where it was to strike.
        lattix::test::clearFailures();
        EXPECT_EQ(failed, tc.fails);
        EXPECT_EQ(renderTarget(c, tc.target), tc.after);
        // Asks for the target's events alone, so operations that also touch a second collection,
        // such as the copy from `unique`, are judged by the target. The dump shows the whole
        // journal if the comparison fails.
        EXPECT_EQ(Journal::kinds(collectionOf(c, tc.target)), tc.events) << Journal::dump();
    }
}

// The kind number and the view belong together: callers decide by them which generic interface
// they can use, and must expect a null pointer from a set.
TEST_F(PrimitiveCollections, KindsAndViews) {
    Collections c;
    EXPECT_EQ(c.seq.getKind(), 1);
    EXPECT_EQ(c.set.getKind(), 0);
    EXPECT_EQ(c.map.getKind(), 2);
    EXPECT_EQ(c.set.getGenericInterface(), nullptr);
    EXPECT_NE(dynamic_cast<GenericPrimitiveSequenceInterface*>(c.seq.getGenericInterface()),
              nullptr);
    auto* view = c.map.getGenericInterface();
    ASSERT_NE(dynamic_cast<GenericPrimitiveAssociativeInterface*>(view), nullptr);
    c.map.insert(pair(1, 1, 1), lattix::COLLISION_KEEP);
    c.map.clear();
    // The view is the same object before and after the contents change, so a caller may keep the
    // pointer while the collection lives.
    EXPECT_EQ(c.map.getGenericInterface(), view);
}

TEST_F(PrimitiveCollections, UniquenessComesFromTheProperty) {
    Collections c;
    // Both sequences have the same class and differ in the property passed to the constructor;
    // without one the answer is false.
    EXPECT_TRUE(c.unique.isUnique());
    EXPECT_FALSE(c.seq.isUnique());
}

// The boxed listings must follow the container: insertion order for the sequence, sorted order for
// set and map. The starting texts are deliberately unsorted.
TEST_F(PrimitiveCollections, ListingsAreTypedCopiesInContainerOrder) {
    Collections c;
    fill(c, Target::Seq, "b,a,b");
    fill(c, Target::Set, "21,-1,3");
    fill(c, Target::Map, "2.1=7,1.9=8,1.2=9");

    std::vector<std::u16string> strings;
    for (auto const& v : c.seq.getAllValues())
        strings.push_back(v.getValue<std::u16string>());
    EXPECT_EQ(strings, (std::vector<std::u16string>{u"b", u"a", u"b"}));

    std::vector<int> languages;
    for (auto const& v : c.set.getAllValues())
        languages.push_back(
            static_cast<int>(lattix::internal::unboxPrimitive<LanguageStandard>(v)));
    // -1 comes first, so the set orders its values as signed numbers.
    EXPECT_EQ(languages, (std::vector<int>{-1, 3, 21}));

    std::vector<CodeLocationPair> pairs;
    for (auto const& v : c.map.getAllValues())
        pairs.push_back(v.getValue<CodeLocationPair>());
    // Ordered by line and then by column: 1.2 and 1.9 come before 2.1, whatever the aligned
    // offsets 9, 8 and 7 say.
    EXPECT_EQ(pairs, (std::vector<CodeLocationPair>{pair(1, 2, 9), pair(1, 9, 8), pair(2, 1, 7)}));

    std::vector<UnalignedCodeLocation> keys;
    for (auto const& v : c.keyed().getKeys())
        keys.push_back(v.getValue<UnalignedCodeLocation>());
    EXPECT_EQ(keys, (std::vector<UnalignedCodeLocation>{at(1, 2), at(1, 9), at(2, 1)}));
    // The key type is available without looking at an entry, so it also serves callers that have
    // to box a key for a lookup.
    EXPECT_EQ(c.keyed().getKeyType(), lattix::internal::primitiveTypeOf<UnalignedCodeLocation>());

    // A key leads to at most one pair, yet the generic interface returns a list; an unknown key
    // gives an empty list and not an error.
    auto found = c.keyed().getValuesForKey(box(at(1, 9)));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].getValue<CodeLocationPair>(), pair(1, 9, 8));
    EXPECT_TRUE(c.keyed().getValuesForKey(box(at(5, 5))).empty());

    // Values share nothing with the container.
    Value const first = c.view(c.seq).genericAt(0);
    // Both sources are overwritten after their values were taken. If the boxed values still
    // pointed into the containers, `first` would now read "z" and `found[0]` would have the offset
    // 0.
    c.view(c.seq).genericReplace(str(u"z"), 0);
    c.map.insert(pair(1, 9, 0), lattix::COLLISION_REPLACE);
    EXPECT_EQ(first.getValue<std::u16string>(), u"b");
    EXPECT_EQ(found[0].getValue<CodeLocationPair>(), pair(1, 9, 8));
}

// A set compares whole pairs, in contrast to the map, which goes by the unaligned location alone
// and would keep one pair for position 1.1.
TEST_F(PrimitiveCollections, SetOfPairsKeepsEveryDistinctPairByPositionThenRange) {
    Collections c;
    PrimitiveSet<CodeLocationPair> pairs{c.tag, nullptr, nullptr};
    // Four insertions, of which the last repeats the second, leave three pairs. The two at 1.1 are
    // ordered by their aligned start, 3 before 7.
    for (auto const& p : {pair(2, 1, 0), pair(1, 1, 7), pair(1, 1, 3), pair(1, 1, 7)})
        pairs.genericAdd(box(p));
    std::vector<CodeLocationPair> listed;
    for (auto const& v : pairs.getAllValues())
        listed.push_back(v.getValue<CodeLocationPair>());
    EXPECT_EQ(listed, (std::vector<CodeLocationPair>{pair(1, 1, 3), pair(1, 1, 7), pair(2, 1, 0)}));
}

TEST_F(PrimitiveCollections, IndexOfFindsTheFirstEqualValue) {
    Collections c;
    fill(c, Target::Seq, "a,b,a");
    EXPECT_EQ(c.view(c.seq).genericIndexOf(str(u"a")), 0u);
    EXPECT_EQ(c.view(c.seq).genericIndexOf(str(u"b")), 1u);
    // All 32 bits set means not found, so a caller has to test for it before using the result as
    // an index. "ab" also shows that whole values are compared, not prefixes.
    EXPECT_EQ(c.view(c.seq).genericIndexOf(str(u"ab")), 0xFFFFFFFFu);
}

TEST_F(PrimitiveCollections, EnumerationValueWithoutPayloadIsZero) {
    Collections c;
    Value v = lang(21);
    // The payload is released through the Value's own deleter and the pointer cleared afterwards,
    // so nothing refers to the freed memory and the Value keeps its type and kind.
    v.deleter(v.payload);
    v.payload = nullptr;
    c.set.genericAdd(v);
    // The payload held 21 before; what is stored now is 0, the value that a missing payload stands
    // for.
    EXPECT_EQ(render(c.set), "0");

    // The same Value goes into a sequence, because set and sequence must agree on what a missing
    // payload means.
    PrimitiveSequence<LanguageStandard> languages{c.tag, nullptr, nullptr};
    languages.genericAdd(v);
    EXPECT_EQ(languages.values(), std::vector<LanguageStandard>{static_cast<LanguageStandard>(0)});
}

// The message has to name the element type of the source, here the set's enumeration, and not the
// type of the map that refuses it.
TEST_F(PrimitiveCollections, CopyContentsFromAnotherClassNamesItsType) {
    Collections c;
    try {
        c.map.copyContents(c.set);
        // Reached if nothing was thrown; without it a copy that succeeds would let the test pass.
        FAIL() << "copied from a set";
    } catch (MessageException<lattix::messages::CannotCastIncompatibleTypes> const& e) {
        EXPECT_EQ(e.GetBaseMsgIDObj().getArguments(),
                  std::vector<resource_core::BaseMsgID::Argument>{
                      std::u16string(u"tavro.internal.clang.LanguageStandard")});
    }
}

TEST_F(PrimitiveCollections, EmptyKeyFunction) {
    Collections c;
    // The braces give an empty key function, and calling it throws std::bad_function_call.
    // Construction itself does not call it.
    Map map{c.tag, {}, nullptr, nullptr};
    EXPECT_THROW(map.insert(pair(1, 1, 1), lattix::COLLISION_KEEP), std::bad_function_call);
    EXPECT_THROW(map.genericRemove(box(pair(1, 1, 1))), std::bad_function_call);
    // Neither attempt left an event, so the key is computed before a scope is opened, and a key
    // function that throws leaves no scope behind.
    EXPECT_TRUE(Journal::kinds(&map).empty());
}

// With no property to ask, the sequence must label its boxed values with the meta type that
// belongs to its C++ element type.
TEST_F(PrimitiveCollections, SequenceWithoutPropertyBoxesItsValueType) {
    Collections c;
    PrimitiveSequence<CodeLocation> locations{c.tag, nullptr, nullptr};
    CodeLocation loc{};
    // One field differs from the default, so the final comparison would notice a value that was
    // boxed empty.
    loc.endColumn = 4;
    locations.push_back(loc);
    auto* view = static_cast<GenericPrimitiveSequenceInterface*>(locations.getGenericInterface());
    Value const v = view->genericAt(0);
    EXPECT_EQ(v.type, lattix::internal::primitiveTypeOf<CodeLocation>());
    EXPECT_EQ(v.getValue<CodeLocation>(), loc);
}

} // namespace
