// Without the standard type "UInteger64" the build fails with NoSuchType and
// registers no root; the meta-package stays unbuilt, so a later call builds again,
// and once the type is back that call builds it whole.

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"

#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <lattix/test/Hooks.hpp>
#include <lattix/test/Journal.hpp>

#include "tests/platform/lattix/JournalOn.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

using lattix::test::Journal;
using lattix::test::Kind;
using tavro::internal::clang::MetaPackageClangbridge_lattix;
using NoSuchTypeError =
    bedrock::core::except::Exception<lattix::messages::NoSuchType, std::exception, void>;

void expectNoSuchUInteger64() {
    try {
        MetaPackageClangbridge_lattix::getInstance();
        ADD_FAILURE() << "the build succeeded without UInteger64";
    } catch (NoSuchTypeError const& error) {
        resource_core::BaseMsgID const& msg = error.GetBaseMsgIDObj();
        EXPECT_EQ(msg.getComponent(), "lattix:messages");
        EXPECT_EQ(msg.getKey(), "NoSuchType");
        ASSERT_EQ(msg.getArguments().size(), 1u);
        EXPECT_EQ(msg.getArguments()[0],
                  resource_core::BaseMsgID::Argument(std::u16string(u"UInteger64")));
    }
}

TEST(MetaPackageWithoutUInteger64, FailsWithNoSuchTypeAndUnwinds) {
    lattix_test::JournalOn journal;
    lattix::meta::MetaRegistry& registry = lattix::meta::MetaRegistry::getInstance();
    lattix::test::removeStandardType(u"UInteger64");
    Journal::clear();

    expectNoSuchUInteger64();

    // The build transaction ended without commit, nothing was registered as a root,
    // and the lock and thaw were given back.
    EXPECT_EQ(Journal::count(Kind::TxCommit), 0u);
    EXPECT_EQ(Journal::count(Kind::TxAbort), 1u);
    EXPECT_EQ(Journal::count(Kind::RegisterRoot), 0u);
    EXPECT_EQ(Journal::count(Kind::RegisterType), 0u);
    EXPECT_TRUE(registry.getFreezer().isFrozen());
    EXPECT_EQ(registry.getMutex().depth(), 0);
    EXPECT_EQ(registry.getModel()->transactionDepth(), 0);
    EXPECT_TRUE(registry.getRootPackages().empty());
    // Nothing after the lookup was created: the opaque primitive types are missing.
    EXPECT_FALSE(registry.getType(u"tavro.internal.clang.VariantAnalysisInput"));
    EXPECT_FALSE(registry.getType(u"VariantAnalysisInput"));

    // The instance was not kept: the next call runs the build again. The framework does
    // not undo the failed build, so that run first removes the root it left behind.
    Journal::clear();
    EXPECT_ANY_THROW(MetaPackageClangbridge_lattix::getInstance());
    EXPECT_EQ(Journal::count(Kind::FindElement), 1u);
    EXPECT_EQ(Journal::count(Kind::UnregisterRoot), 1u);
    EXPECT_GE(Journal::count(Kind::TxBegin), 2u);
    EXPECT_EQ(Journal::count(Kind::RegisterRoot), 0u);

    // With the type back, the retry builds the whole metamodel over what the failed
    // builds left alive and registers its root, as a first build would.
    lattix::test::restoreStandardTypes();
    Journal::clear();
    MetaPackageClangbridge_lattix* const instance = MetaPackageClangbridge_lattix::getInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(Journal::count(Kind::TxCommit), 2u); // the stale root's removal, then the build
    EXPECT_EQ(Journal::count(Kind::TxAbort), 0u);
    ASSERT_EQ(Journal::count(Kind::RegisterRoot), 1u);
    EXPECT_EQ(Journal::events(Kind::RegisterRoot).front().element, instance->rootPackage.getImpl());
    ASSERT_EQ(registry.getRootPackages().size(), 1u);
    EXPECT_EQ(registry.getRootPackages().front(), instance->rootPackage);
    EXPECT_TRUE(registry.getFreezer().isFrozen());
    EXPECT_EQ(registry.getMutex().depth(), 0);
    EXPECT_EQ(registry.getModel()->transactionDepth(), 0);

    // Every member is built, alive, and the one the registry now finds by its identity.
    for (std::size_t position = 0; position < MetaPackageClangbridge_lattix::MEMBER_COUNT;
         ++position) {
        lattix::ModelElement const member = instance->element(position);
        ASSERT_TRUE(member) << "member " << position;
        EXPECT_EQ(registry.getModel()->findElement(member.getImpl()->getUuid()), member)
            << "member " << position;
    }
    // The registry's types are the new build's, not those the failed builds left.
    EXPECT_EQ(registry.getType(u"tavro.internal.clang.CodeLocation"),
              lattix::meta::Type(instance->tavro_internal_clang_CodeLocation));
    EXPECT_EQ(registry.getType(u"tavro.internal.clang.LanguageStandard"),
              lattix::meta::Type(instance->tavro_internal_clang_LanguageStandard));
    EXPECT_TRUE(registry.getType(u"tavro.internal.clang.VariantAnalysisInput"));

    // Built now: later calls return the same object and touch nothing.
    Journal::clear();
    EXPECT_EQ(MetaPackageClangbridge_lattix::getInstance(), instance);
    EXPECT_TRUE(Journal::events().empty());
}

} // namespace
