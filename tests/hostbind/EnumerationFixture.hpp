#pragma once

// A test host with the two enumeration classes and the three value classes registered,
// and the script values the enumeration tests build. Every test must leave no script
// array and no host object behind, whatever path it took.

#include "tests/hostbind/host/Host.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <objsys/Class.hpp>
#include <objsys/Functions.hpp>
#include <objsys/test/Hooks.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::hosttest {

inline std::string const LanguageClass = "tavro.internal.clang.LanguageStandard";
inline std::string const TraceClass = "tavro.internal.clang.TraceLinkSupport";

namespace enumtest {

namespace api = matrix::detail::noninlined::hx_array_api;

inline objsys::OBSInternedBase intern(std::string const& name) {
    return objsys::internal::makeInterned(name);
}

inline Arr text(std::u16string const& value) {
    return Arr(api::hxCreateString_UTF16(value));
}

/// A 1xN cell of texts.
inline Arr texts(std::vector<std::u16string> const& values) {
    Arr cell(api::hxCreateCellMatrix(1, values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        api::hxSetCell(cell.get(), i, api::hxCreateString_UTF16(values[i]));
    return cell;
}

inline Arr int32s(std::vector<std::int32_t> const& values) {
    Arr numbers(api::hxCreateNumericMatrix(1, values.size(), api::hxINT32_CLASS, api::hxREAL));
    for (std::size_t i = 0; i < values.size(); ++i)
        api::hxGetInt32s(numbers.get())[i] = values[i];
    return numbers;
}

/// An enumeration array of `cls` over these values.
inline Arr enumerations(std::string const& cls, std::vector<std::int32_t> const& values) {
    Arr numbers = int32s(values);
    return Arr(obCreateBuiltinBasedArrayFromUnderlyingArray(intern(cls), numbers.get()));
}

/// The values under an enumeration array.
inline std::vector<std::int32_t> valuesOf(hxArray_tag const* array) {
    hxArray_tag const* underlying = obGetUnderlyingArray(array);
    if (underlying == nullptr)
        return {};
    std::int32_t const* first = api::hxGetInt32s(underlying);
    return std::vector<std::int32_t>(first, first + api::hxGetNumberOfElements(underlying));
}

/// An object of `cls` constructed by the host from `argument`.
inline Arr constructed(std::string const& cls, Arr const& argument) {
    hxArray_tag* args[] = {argument.get()};
    return Arr(obConstructObjectWithClient(intern(cls), 1, args, objsys::test::defaultClient()));
}

inline std::u16string textOf(hxArray_tag const* array) {
    char16_t const* chars = api::hxGetChars(array);
    return std::u16string(chars, chars + api::hxGetNumberOfElements(array));
}

} // namespace enumtest

class EnumerationHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace h = tavro::internal::clang::hostif;
        host.registerClass(&h::registerLanguageStandardWrapper);
        host.registerClass(&h::registerTraceLinkSupportWrapper);
        host.registerClass(&h::registerCodeLocationWrapper);
        host.registerClass(&h::registerCodeLocationPairWrapper);
        host.registerClass(&h::registerUnalignedCodeLocationWrapper);
        startArrays = host.liveArrays();
    }
    void TearDown() override {
        EXPECT_EQ(host.liveArrays(), startArrays + keptArrays) << "script arrays left behind";
        EXPECT_EQ(host.liveObjects(), 0u) << "host objects left behind";
    }

    /// The literal object of `name`.
    objsys::OBSEnumInfo* literal(std::string const& cls, std::string const& name) {
        objsys::OBSClass* c = objsys::OBSClass::getClass(enumtest::intern(cls), nullptr);
        objsys::OBSEnumInfo* found = c->findEnumerationValue(enumtest::intern(name));
        EXPECT_NE(found, nullptr) << cls << "." << name;
        return found;
    }

    Host host;
    std::size_t startArrays = 0;
    /// Arrays the host keeps on purpose (literal value objects).
    std::size_t keptArrays = 0;
};

} // namespace tavro::hosttest
