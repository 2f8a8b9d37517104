// A dead element under the root identity is neither unregistered nor destroyed;
// the new root is built under the same identity.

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

// Plants an element under the root identity, kills it, and then reads from the journal and the
// model how getInstance dealt with it.
TEST(MetaPackageOverDeadRoot, LeavesItAlone) {
    lattix_test::JournalOn journal;
    lattix::meta::MetaRegistry& registry = lattix::meta::MetaRegistry::getInstance();
    boost::uuids::uuid const rootIdentity =
        boost::uuids::string_generator()(MetaPackageClangbridge_lattix::ROOT_IDENTITY);
    lattix::meta::Package dead;
    {
        // The thaw ends with this block, before the kill and the build.
        lattix::Model::Thawer thawer = registry.getFreezer().thaw();
        dead = lattix::meta::Package::create(registry.getModel(), rootIdentity);
    }
    lattix::test::kill(dead);
    // Without this precondition the test could pass with no dead element in the build's way.
    ASSERT_TRUE(registry.getModel()->findElement(rootIdentity) == dead);
    // Drops the setup's events, so the counts below cover getInstance alone.
    Journal::clear();

    MetaPackageClangbridge_lattix* const instance = MetaPackageClangbridge_lattix::getInstance();

    EXPECT_EQ(Journal::count(Kind::UnregisterRoot), 0u);
    EXPECT_TRUE(Journal::forElement(dead).empty()) << Journal::dump();
    // Only the build transaction ran.
    EXPECT_EQ(Journal::count(Kind::TxBegin), 1u);
    // The identity is shared, so only the impl pointers can tell the new root from the dead one.
    EXPECT_NE(instance->rootPackage.getImpl(), dead.getImpl());
    EXPECT_EQ(instance->rootPackage->getUuid(), rootIdentity);
    EXPECT_TRUE(registry.getModel()->findElement(rootIdentity) == instance->rootPackage);
}

} // namespace
