// A standard "Integer" handle that is already set is taken as the enumerations'
// underlying type as it stands, without a registry lookup replacing it.

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <lattix/meta/StandardTypes.hpp>

#include <gtest/gtest.h>

namespace {

using tavro::internal::clang::MetaPackageClangbridge_lattix;
namespace meta = lattix::meta;

TEST(MetaPackageWithPresetInteger, UsesTheStaticHandleUnchanged) {
    // A stand-in different from the registry's "Integer", so a lookup would show.
    meta::PrimitiveType const preset =
        meta::MetaRegistry::getInstance().getPrimitiveType(u"Boolean");
    ASSERT_TRUE(preset);
    meta::StandardTypes::integerMeta = preset;

    MetaPackageClangbridge_lattix* const instance = MetaPackageClangbridge_lattix::getInstance();

    EXPECT_TRUE(meta::StandardTypes::integerMeta == preset);
    EXPECT_TRUE(instance->tavro_internal_clang_LanguageStandard->getUnderlyingType() == preset);
    EXPECT_TRUE(instance->tavro_internal_clang_TraceLinkSupport->getUnderlyingType() == preset);
}

} // namespace
