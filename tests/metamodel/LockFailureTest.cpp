// A registry lock that cannot be taken fails the build with the lock's own error
// before anything is touched; the next call then builds the whole metamodel.

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <lattix/meta/MetaRegistry.hpp>
#include <lattix/test/Hooks.hpp>
#include <lattix/test/Journal.hpp>

#include "tests/platform/lattix/JournalOn.hpp"

#include <gtest/gtest.h>

#include <system_error>

namespace {

using lattix::test::Journal;
using lattix::test::Kind;
using tavro::internal::clang::MetaPackageClangbridge_lattix;

// The journal is shared between both attempts, so the counts at the end cover the failed call as
// well as the retry.
TEST(MetaPackageLockFailure, PassesTheSystemErrorAndBuildsOnTheNextCall) {
    lattix_test::JournalOn journal;
    lattix::meta::MetaRegistry& registry = lattix::meta::MetaRegistry::getInstance();
    std::error_code const busy = std::make_error_code(std::errc::resource_deadlock_would_occur);
    // The hook captures the code by value and throws it, which lets the handler below tell this
    // very error from any other lock failure.
    lattix::test::failAt(Kind::Lock, 0, [busy] { throw std::system_error(busy, "registry lock"); });
    // Cleared after the registry has been fetched, so that setup events cannot count against the
    // build.
    Journal::clear();

    try {
        MetaPackageClangbridge_lattix::getInstance();
        ADD_FAILURE() << "the build ran without the lock";
    } catch (std::system_error const& error) {
        EXPECT_EQ(error.code(), busy);
    }
    // A nonzero count would mean that the build had begun work before it held the lock.
    for (Kind kind : {Kind::Thaw, Kind::FindElement, Kind::TxBegin, Kind::CreateMeta})
        EXPECT_EQ(Journal::count(kind), 0u) << lattix::test::kindName(kind);
    EXPECT_EQ(registry.getMutex().depth(), 0);

    // The hook goes before the retry, so the second call meets an ordinary lock.
    lattix::test::clearFailures();
    MetaPackageClangbridge_lattix* const instance = MetaPackageClangbridge_lattix::getInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->tavro_internal_clang_TraceLinkSupport_EXCLUDE_TRACE_LINKS);
    EXPECT_EQ(Journal::count(Kind::RegisterRoot), 1u);
    EXPECT_EQ(MetaPackageClangbridge_lattix::getInstance(), instance);
}

} // namespace
