/*
 * Checks which concrete serializer classes the registry returns for the package's datatypes and
 * enumerations. Each test calls meta() first, since obtaining the package is what fills the
 * registry, and then looks serializers up by type, and for enumerations also by format name. The
 * last test goes on to convert a value from text and back through the serializers it finds.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lattix/meta/Serializers.hpp"
#include "tavro/internal/clang/values/DatatypeSerializers.hpp"
#include "tavro/internal/clang/values/EnumSerializers.hpp"
#include "tests/values/ValuesTestSupport.hpp"

using namespace values_test;
using lattix::meta::PropertySerializerRegistry;
using tavro::internal::clang::LanguageStandard;
using tavro::internal::clang::TraceLinkSupport;

namespace {

// The meta-package's build registers one serializer per datatype.
TEST(RegisteredSerializers, OnePerDatatype) {
    auto const& m = meta();
    auto& serializers = PropertySerializerRegistry::getInstance();
    using namespace tavro::internal::clang;
    // The dynamic_cast gives null both when nothing is registered and when the serializer has
    // another class, so one check covers both cases.
    EXPECT_NE(dynamic_cast<CodeLocationDatatypeSerializer const*>(
                  serializers.getDatatypeSerializer(m.tavro_internal_clang_CodeLocation)),
              nullptr);
    EXPECT_NE(dynamic_cast<UnalignedCodeLocationDatatypeSerializer const*>(
                  serializers.getDatatypeSerializer(m.tavro_internal_clang_UnalignedCodeLocation)),
              nullptr);
    EXPECT_NE(dynamic_cast<CodeLocationPairDatatypeSerializer const*>(
                  serializers.getDatatypeSerializer(m.tavro_internal_clang_CodeLocationPair)),
              nullptr);
}

// E selects the expected serializer classes and type selects the registry entry. The compiler does
// not tie them together, so a caller must pass the pair for the same enumeration.
template <class E> void expectThreeForms(lattix::meta::Enum const& type) {
    auto& serializers = PropertySerializerRegistry::getInstance();
    // Comparing whole vectors fixes the order as well, and an extra or repeated format fails.
    EXPECT_EQ(serializers.formats(type), (std::vector<std::string>{"", "ID", "PublicID"}));
    EXPECT_NE(dynamic_cast<lattix::meta::EnumPropertySerializerAsName<E> const*>(
                  serializers.getPropertySerializer(type, "")),
              nullptr);
    EXPECT_NE(dynamic_cast<lattix::meta::EnumPropertySerializerAsValue<E> const*>(
                  serializers.getPropertySerializer(type, "ID")),
              nullptr);
    EXPECT_NE(dynamic_cast<lattix::meta::EnumPropertySerializerAsPublicId<E> const*>(
                  serializers.getPropertySerializer(type, "PublicID")),
              nullptr);
}

TEST(RegisteredSerializers, ThreeTextFormsPerEnumeration) {
    auto const& m = meta();
    expectThreeForms<LanguageStandard>(m.tavro_internal_clang_LanguageStandard);
    expectThreeForms<TraceLinkSupport>(m.tavro_internal_clang_TraceLinkSupport);

    // Through the registry, as the framework uses them.
    auto const* byValue = PropertySerializerRegistry::getInstance().getPropertySerializer(
        m.tavro_internal_clang_TraceLinkSupport, "ID");
    // Stops the test here, because the next lines dereference the pointer.
    ASSERT_NE(byValue, nullptr);
    // The text "1" becomes v, which the "ID" form writes back as "1" and the "" form writes as
    // "EXCLUDE_TRACE_LINKS". Using one v for both shows that the two forms agree on the
    // enumerator.
    lattix::Value v = byValue->parseValue(u"1", m.tavro_internal_clang_TraceLinkSupport);
    EXPECT_EQ(byValue->serializeValue(v), u"1");
    auto const* byName = PropertySerializerRegistry::getInstance().getPropertySerializer(
        m.tavro_internal_clang_TraceLinkSupport, "");
    EXPECT_EQ(byName->serializeValue(v), u"EXCLUDE_TRACE_LINKS");
}

} // namespace
