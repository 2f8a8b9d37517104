// The first build of the meta-package as the framework sees it: lock, thaw,
// transaction and registration order, and a second call that touches nothing.

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <lattix/test/Hooks.hpp>
#include <lattix/test/Journal.hpp>

#include "tests/platform/lattix/JournalOn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace {

using lattix::test::Event;
using lattix::test::Journal;
using lattix::test::Kind;
using tavro::internal::clang::MetaPackageClangbridge_lattix;

// Records the first build once and shares it with the tests as static data. They read the copied
// events and the two returned pointers, so they don't depend on the order in which they run.
class FirstBuild : public ::testing::Test {
protected:
    // The first calls in this process, made by two threads at once and recorded once.
    static void SetUpTestSuite() {
        // GoogleTest can call this again when tests are repeated in one process. The first build
        // cannot be repeated, so the earlier recording is kept.
        if (instance != nullptr)
            return;
        lattix_test::JournalOn journal;
        // Starts from an empty journal, so that the first recorded event belongs to the build and
        // the positions can be compared.
        Journal::clear();
        lattix::test::resetMaxDepth();
        // A starting gate: both threads spin until it opens, which makes it likely that their
        // first calls overlap.
        std::atomic<bool> go{false};
        MetaPackageClangbridge_lattix* results[2] = {nullptr, nullptr};
        std::vector<std::thread> callers;
        // Capturing the reference by reference binds to the array element, not to the loop
        // variable, so it stays valid after the iteration. Each thread writes its own element, and
        // both are read only after the joins.
        for (auto& result : results)
            callers.emplace_back([&go, &result] {
                while (!go.load())
                    std::this_thread::yield();
                result = MetaPackageClangbridge_lattix::getInstance();
            });
        go = true;
        for (std::thread& caller : callers)
            caller.join();
        instance = results[0];
        otherInstance = results[1];
        // A copy, because a later test clears the journal. It is kept until the process ends.
        events = new std::vector<Event>(Journal::events());
        maxLockDepth = lattix::test::maxDepth();
    }

    // Gives events->size() when the kind is absent. On the left of EXPECT_LT that fails, since no
    // index compared here is larger.
    static std::size_t firstIndex(Kind kind) {
        auto it = std::find_if(events->begin(), events->end(),
                               [kind](Event const& e) { return e.kind == kind; });
        return static_cast<std::size_t>(it - events->begin());
    }
    static std::size_t lastIndex(Kind kind) {
        // Counts from size down to 1 and looks at i - 1, so the unsigned index never wraps below
        // zero, even for an empty list.
        for (std::size_t i = events->size(); i > 0; --i)
            if ((*events)[i - 1].kind == kind)
                return i - 1;
        return events->size();
    }
    // Keeps the recorded order, which the comparisons of whole sequences below rely on.
    static std::vector<Event> ofKind(Kind kind) {
        std::vector<Event> result;
        for (Event const& e : *events)
            if (e.kind == kind)
                result.push_back(e);
        return result;
    }

    static MetaPackageClangbridge_lattix* instance;
    static MetaPackageClangbridge_lattix* otherInstance;
    static std::vector<Event>* events;
    static int maxLockDepth;
};

MetaPackageClangbridge_lattix* FirstBuild::instance = nullptr;
MetaPackageClangbridge_lattix* FirstBuild::otherInstance = nullptr;
std::vector<Event>* FirstBuild::events = nullptr;
int FirstBuild::maxLockDepth = 0;

TEST_F(FirstBuild, RunsInOneTransactionInsideTheLockAndThaw) {
    ASSERT_NE(instance, nullptr);
    // Concurrent first calls: one builds, the other waits and gets the same object.
    EXPECT_EQ(otherInstance, instance);
    ASSERT_FALSE(events->empty());
    EXPECT_EQ(events->front().kind, Kind::Lock);
    EXPECT_EQ(events->back().kind, Kind::Unlock);

    // Lock, thaw, look for an earlier root, then the build transaction.
    std::size_t const thaw = firstIndex(Kind::Thaw);
    // Searching before the transaction begins means that an earlier root would be known before the
    // first element is created.
    std::size_t const find = firstIndex(Kind::FindElement);
    std::size_t const begin = firstIndex(Kind::TxBegin);
    std::size_t const commit = firstIndex(Kind::TxCommit);
    std::size_t const registerRoot = firstIndex(Kind::RegisterRoot);
    EXPECT_LT(firstIndex(Kind::Lock), thaw);
    EXPECT_LT(thaw, find);
    EXPECT_LT(find, begin);
    EXPECT_LT(begin, firstIndex(Kind::CreateMeta));
    // First and last positions together enclose the whole group: creation starts after the
    // transaction begins, and both the last creation and the last name registration come before
    // the commit.
    EXPECT_LT(lastIndex(Kind::CreateMeta), commit);
    EXPECT_LT(lastIndex(Kind::RegisterTypeNames), commit);
    // The root is registered after the commit; the freezer closes after that.
    EXPECT_LT(commit, registerRoot);
    EXPECT_LT(registerRoot, lastIndex(Kind::Freeze));
    // The final event is the Unlock, so the last Freeze must stand before it: the freezer closes
    // while the lock is still held.
    EXPECT_LT(lastIndex(Kind::Freeze), events->size() - 1);

    // Nothing to remove in a fresh process: one transaction, no unregistration, no abort.
    EXPECT_EQ(ofKind(Kind::TxBegin).size(), 1u);
    EXPECT_EQ(ofKind(Kind::TxCommit).size(), 1u);
    EXPECT_TRUE(ofKind(Kind::TxAbort).empty());
    EXPECT_TRUE(ofKind(Kind::UnregisterRoot).empty());
    EXPECT_EQ(ofKind(Kind::RegisterRoot).size(), 1u);
    // Compared by address: the registered root is the very object that the returned instance
    // holds.
    EXPECT_EQ(ofKind(Kind::RegisterRoot).front().element, instance->rootPackage.getImpl());

    // initialize() and each of the three instantiate steps lock and thaw.
    EXPECT_EQ(ofKind(Kind::Lock).size(), 4u);
    EXPECT_EQ(ofKind(Kind::Unlock).size(), 4u);
    std::vector<int> thawDepths;
    for (Event const& e : ofKind(Kind::Thaw))
        thawDepths.push_back(e.depth);
    // The outer call thaws at depth 1 and stays thawed while the three steps run. Each step goes
    // to 2 and back before the next one starts; if one did not return, the following depth would
    // be 3.
    EXPECT_EQ(thawDepths, (std::vector<int>{1, 2, 2, 2}));
    EXPECT_EQ(maxLockDepth, 2);
}

TEST_F(FirstBuild, LeavesTheRegistryFrozenAndUnlocked) {
    lattix::meta::MetaRegistry& registry = lattix::meta::MetaRegistry::getInstance();
    // Zero depths show that the nested locks, thaws and transactions of the build were all closed
    // again.
    EXPECT_TRUE(registry.getFreezer().isFrozen());
    EXPECT_EQ(registry.getFreezer().thawDepth(), 0);
    EXPECT_EQ(registry.getMutex().depth(), 0);
    EXPECT_EQ(registry.getModel()->transactionDepth(), 0);
}

/// How the framework records the creation of the member at position: its kind and name,
/// or the kind alone for the elements created unnamed and named afterwards.
std::string createdAs(MetaPackageClangbridge_lattix const& package, std::size_t position) {
    namespace meta = lattix::meta;
    lattix::ModelElement::Impl* impl = package.element(position).getImpl();
    // Tested before the chain below, so a primitive type gives its kind alone. The package at
    // position 0 is treated likewise.
    if (dynamic_cast<meta::PrimitiveType::Impl*>(impl) != nullptr)
        return "PrimitiveType";
    if (position == 0)
        return "Package";
    // The first cast that succeeds decides. An element that fits none becomes "?", which shows up
    // as a mismatch in the comparison.
    char const* kind = dynamic_cast<meta::Package::Impl*>(impl)       ? "Package"
                       : dynamic_cast<meta::Class::Impl*>(impl)       ? "Class"
                       : dynamic_cast<meta::DataType::Impl*>(impl)    ? "DataType"
                       : dynamic_cast<meta::Property::Impl*>(impl)    ? "Property"
                       : dynamic_cast<meta::Operation::Impl*>(impl)   ? "Operation"
                       : dynamic_cast<meta::Argument::Impl*>(impl)    ? "Argument"
                       : dynamic_cast<meta::Enum::Impl*>(impl)        ? "Enum"
                       : dynamic_cast<meta::EnumLiteral::Impl*>(impl) ? "EnumLiteral"
                                                                      : "?";
    std::u16string const name = dynamic_cast<meta::MetaElementImpl*>(impl)->getName();
    // Narrows one UTF-16 unit to one char at a time, which is exact only for ASCII names.
    return std::string(kind) + " " + std::string(name.begin(), name.end());
}

TEST_F(FirstBuild, CreatesEveryMemberButTheStandardTypeInMemberOrder) {
    std::vector<std::string> created;
    for (Event const& e : ofKind(Kind::CreateMeta))
        created.push_back(e.text);
    std::vector<std::string> expected;
    // Walks the members by position and leaves out number 57, the standard type, for which no
    // creation is expected. The expected list therefore has MEMBER_COUNT - 1 entries, and its
    // order is checked along with its contents.
    for (std::size_t position = 0; position < MetaPackageClangbridge_lattix::MEMBER_COUNT;
         ++position)
        if (position != 57)
            expected.push_back(createdAs(*instance, position));
    EXPECT_EQ(created, expected);
}

TEST_F(FirstBuild, RegistersEachTypeInMemberOrder) {
    // Per type: its factories, its names, then its serializers (one for a datatype, the
    // three text forms for an enumeration).
    struct Registration {
        // One recorded call reduced to the parts compared here. Elements are equal only if they
        // are the same object.
        Kind kind;
        lattix::ElementImpl const* element;
        std::string text;
        bool operator==(Registration const& o) const {
            return kind == o.kind && element == o.element && text == o.text;
        }
    };
    std::vector<Registration> expected;
    // Appends the calls expected for one type: two for a class or a primitive, three for a
    // datatype and five for an enumeration. With 11 classes, 3 datatypes, 2 primitives and 2
    // enumerations that makes 22 + 9 + 4 + 10 = 45 entries.
    auto type = [&](std::size_t position, std::string const& qualifiedName,
                    char const* kindOfType) {
        lattix::ElementImpl const* element = instance->element(position).getImpl();
        expected.push_back({Kind::RegisterType, element, ""});
        expected.push_back({Kind::RegisterTypeNames, element, qualifiedName});
        // Wrapped in std::string because == on two char pointers would compare addresses.
        if (std::string(kindOfType) == "datatype")
            expected.push_back({Kind::RegisterDatatypeSerializer, element, ""});
        if (std::string(kindOfType) == "enum")
            for (char const* format : {"", "ID", "PublicID"})
                expected.push_back({Kind::RegisterPropertySerializer, element, format});
    };
    std::string const clang = "tavro.internal.clang.";
    // The numbers are member positions. The gaps, such as 5 to 10, are members for which no type
    // registration is expected. Inserting a member shifts the positions after it, and the 57 in
    // the creation test may have to move too.
    type(4, clang + "Analysis", "class");
    type(11, clang + "CodeFormat", "class");
    type(14, clang + "CodeLocation", "datatype");
    type(21, clang + "CodeLocationPair", "datatype");
    type(24, clang + "CompileCommand", "class");
    type(30, clang + "Define", "class");
    type(33, clang + "LinksAnalysis", "class");
    type(36, clang + "LinksInput", "class");
    type(39, clang + "LinksOutput", "class");
    type(44, clang + "LocationMap", "class");
    type(47, clang + "TraceAnalysis", "class");
    type(49, clang + "TraceOutput", "class");
    type(52, clang + "UnalignedCodeLocation", "datatype");
    type(55, clang + "Utils", "class");
    type(58, "", "primitive");
    type(59, "", "primitive");
    type(60, clang + "LanguageStandard", "enum");
    type(86, clang + "TraceLinkSupport", "enum");

    std::vector<Registration> registered;
    for (Event const& e : *events)
        if (e.kind == Kind::RegisterType || e.kind == Kind::RegisterTypeNames ||
            e.kind == Kind::RegisterDatatypeSerializer ||
            e.kind == Kind::RegisterPropertySerializer)
            registered.push_back({e.kind, e.element, e.kind == Kind::RegisterType ? "" : e.text});
    // Stops on a length mismatch, because the loop indexes both lists.
    ASSERT_EQ(registered.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("registration " + std::to_string(i));
        EXPECT_TRUE(registered[i] == expected[i])
            << lattix::test::kindName(registered[i].kind) << " " << registered[i].text;
    }
}

TEST_F(FirstBuild, ASecondCallReturnsTheSameObjectWithoutFrameworkCalls) {
    // The other tests read the copy in events, so clearing the journal does not disturb them. The
    // suite setup has already done the first build, even if this test runs alone.
    Journal::clear();
    EXPECT_EQ(MetaPackageClangbridge_lattix::getInstance(), instance);
    EXPECT_EQ(MetaPackageClangbridge_lattix::getInstance(), instance);
    EXPECT_TRUE(Journal::events().empty()) << Journal::dump();
}

} // namespace
