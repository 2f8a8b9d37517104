// A build whose root registration fails has committed its metamodel already: the
// error reaches the caller unchanged, and the next call removes that unregistered
// root, with everything it owns, before building anew.

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <lattix/test/Hooks.hpp>
#include <lattix/test/Journal.hpp>

#include "tests/platform/lattix/JournalOn.hpp"

#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>

namespace {

using lattix::test::Journal;
using lattix::test::Kind;
using tavro::internal::clang::MetaPackageClangbridge_lattix;

struct RegistrationRefused {};

TEST(MetaPackageRootRegistrationFailure, NextCallReplacesTheUnregisteredBuild) {
    lattix_test::JournalOn journal;
    lattix::meta::MetaRegistry& registry = lattix::meta::MetaRegistry::getInstance();
    boost::uuids::uuid const rootIdentity =
        boost::uuids::string_generator()(MetaPackageClangbridge_lattix::ROOT_IDENTITY);
    lattix::test::failAt(Kind::RegisterRoot, 0, [] { throw RegistrationRefused(); });
    Journal::clear();

    EXPECT_THROW(MetaPackageClangbridge_lattix::getInstance(), RegistrationRefused);
    EXPECT_EQ(Journal::count(Kind::TxCommit), 1u);
    EXPECT_TRUE(registry.getRootPackages().empty());
    EXPECT_EQ(registry.getMutex().depth(), 0);
    EXPECT_TRUE(registry.getFreezer().isFrozen());
    lattix::meta::Package const leftRoot(dynamic_cast<lattix::meta::Package::Impl*>(
        registry.getModel()->findElement(rootIdentity).getImpl()));
    lattix::meta::Type const leftClass = registry.getType(u"tavro.internal.clang.Analysis");
    ASSERT_TRUE(leftRoot);
    ASSERT_TRUE(leftClass);

    lattix::test::clearFailures();
    Journal::clear();
    MetaPackageClangbridge_lattix* const instance = MetaPackageClangbridge_lattix::getInstance();

    // The unregistered root had no key; removing it took its packages and types along.
    ASSERT_EQ(Journal::count(Kind::UnregisterRoot), 1u);
    EXPECT_EQ(Journal::events(Kind::UnregisterRoot).front().text, "");
    EXPECT_FALSE(leftRoot);
    EXPECT_FALSE(leftClass);
    EXPECT_NE(instance->rootPackage.getImpl(), leftRoot.getImpl());
    EXPECT_TRUE(registry.getType(u"tavro.internal.clang.Analysis") ==
                instance->tavro_internal_clang_Analysis);
    std::vector<lattix::meta::Package> const roots = registry.getRootPackages();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_TRUE(roots.front() == instance->rootPackage);
}

} // namespace
