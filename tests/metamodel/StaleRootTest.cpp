// A live root package left under the root identity is unregistered and destroyed
// in a transaction of its own before the new root is built under the same identity.

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <lattix/meta/AbstractMetaPackage.hpp>
#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <lattix/test/Journal.hpp>

#include "tests/platform/lattix/JournalOn.hpp"

#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using lattix::test::Event;
using lattix::test::Journal;
using lattix::test::Kind;
using tavro::internal::clang::MetaPackageClangbridge_lattix;

// Returns the position of the first event of the given kind at or after from, or events.size()
// when there is none. The end value lies past every real position, so a missing event on the left
// of a less-than check fails it.
std::size_t indexOf(std::vector<Event> const& events, Kind kind, std::size_t from = 0) {
    for (std::size_t i = from; i < events.size(); ++i)
        if (events[i].kind == kind)
            return i;
    return events.size();
}

TEST(MetaPackageOverStaleRoot, UnregistersAndDestroysItFirst) {
    lattix_test::JournalOn journal;
    lattix::meta::MetaRegistry& registry = lattix::meta::MetaRegistry::getInstance();
    boost::uuids::uuid const rootIdentity =
        boost::uuids::string_generator()(MetaPackageClangbridge_lattix::ROOT_IDENTITY);
    std::u16string const staleKey = u"urn:stale-root";
    lattix::meta::Package stale;
    {
        // The thawer lives only in this block, so its thaw of the registry has ended before
        // getInstance() runs below.
        lattix::Model::Thawer thawer = registry.getFreezer().thaw();
        stale = lattix::meta::Package::create(registry.getModel(), rootIdentity);
        stale->setUri(staleKey);
        lattix::meta::AbstractMetaPackage().registerRootPackage(stale);
    }
    ASSERT_TRUE(stale);
    // Drops what the setup recorded, so that the first TxBegin in the journal belongs to
    // getInstance().
    Journal::clear();

    // The checks need this call to be the one that builds the package, because they look for its
    // two transactions in the journal.
    MetaPackageClangbridge_lattix* const instance = MetaPackageClangbridge_lattix::getInstance();

    std::vector<Event> const events = Journal::events();
    std::size_t const removal = indexOf(events, Kind::TxBegin);
    std::size_t const unregister = indexOf(events, Kind::UnregisterRoot);
    std::size_t const destroyed = indexOf(events, Kind::NotifyDestroying);
    std::size_t const removalCommit = indexOf(events, Kind::TxCommit);
    // Searching from removal + 1 skips the first TxBegin and finds the second transaction, the one
    // that builds the new root.
    std::size_t const build = indexOf(events, Kind::TxBegin, removal + 1);
    ASSERT_LT(build, events.size());
    EXPECT_LT(indexOf(events, Kind::FindElement), removal);
    EXPECT_LT(removal, unregister);
    EXPECT_EQ(events[unregister].text, "urn:stale-root");
    EXPECT_LT(unregister, destroyed);
    // The handle still gives its implementation pointer after the element is destroyed, so the
    // event can be matched by address.
    EXPECT_EQ(events[destroyed].element, stale.getImpl());
    EXPECT_LT(destroyed, removalCommit);
    EXPECT_LT(removalCommit, build);
    EXPECT_LT(build, indexOf(events, Kind::CreateMeta));

    // The new root has the same identity, the old one is dead and no longer registered.
    EXPECT_FALSE(stale);
    EXPECT_TRUE(instance->rootPackage);
    // Since both roots share one identity, comparing UUIDs could not tell them apart; the
    // implementation pointers do.
    EXPECT_NE(instance->rootPackage.getImpl(), stale.getImpl());
    EXPECT_EQ(instance->rootPackage->getUuid(), rootIdentity);
    std::vector<lattix::meta::Package> const roots = registry.getRootPackages();
    EXPECT_EQ(std::count(roots.begin(), roots.end(), stale), 0);
    EXPECT_EQ(std::count(roots.begin(), roots.end(), instance->rootPackage), 1);
    EXPECT_TRUE(registry.getModel()->findElement(rootIdentity) == instance->rootPackage);
}

} // namespace
