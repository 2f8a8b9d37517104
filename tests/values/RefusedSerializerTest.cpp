// A serializer registration that the registry refuses: the registry owns what it was
// given also then, so the build must not free it a second time. Its own process: the
// meta-package is built here for the first time.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lattix/meta/Serializers.hpp"
#include "lattix/test/Hooks.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/values/DatatypeSerializers.hpp"

namespace {

using lattix::meta::PropertySerializerRegistry;
using lattix::test::Kind;
using tavro::internal::clang::MetaPackageClangbridge_lattix;

TEST(RefusedSerializerRegistration, FailsTheBuildOnceAndTheNextBuildRegistersAll) {
    struct Refusal {
        char const* what;
        Kind kind;
        unsigned skip;
    };
    // The first datatype serializer; an enumeration's "ID" form.
    for (Refusal const& r : {Refusal{"datatype", Kind::RegisterDatatypeSerializer, 0},
                             Refusal{"enumeration", Kind::RegisterPropertySerializer, 1}}) {
        SCOPED_TRACE(r.what);
        lattix::test::failAt(r.kind, r.skip);
        EXPECT_THROW(MetaPackageClangbridge_lattix::getInstance(), lattix::test::InjectedFailure);
        lattix::test::clearFailures();
    }

    auto const& m = *MetaPackageClangbridge_lattix::getInstance();
    auto& serializers = PropertySerializerRegistry::getInstance();
    EXPECT_NE(dynamic_cast<tavro::internal::clang::CodeLocationDatatypeSerializer const*>(
                  serializers.getDatatypeSerializer(m.tavro_internal_clang_CodeLocation)),
              nullptr);
    EXPECT_EQ(serializers.formats(m.tavro_internal_clang_LanguageStandard),
              (std::vector<std::string>{"", "ID", "PublicID"}));
}

} // namespace
