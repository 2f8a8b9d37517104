/*
 * Defines the host class of the LanguageStandard enumeration by handing its table of names and
 * values to the shared enumeration definer.
 */
#include "tavro/internal/clang/hostbind/LanguageStandardWrapper.hpp"

#include "tavro/internal/clang/hostbind/EnumerationClass.hpp"

namespace tavro::internal::clang::hostif {

namespace {

// Values are stated, not counted, and have gaps: C17 is 3 and GNU_C90 is 10. Rows are declared to
// the host in this order, and the template deduces their number.
EnumLiteralRow const literals[] = {
    {"C90", 0},
    {"C99", 1},
    {"C11", 2},
    {"C17", 3},
    {"GNU_C90", 10},
    {"GNU_C99", 11},
    {"GNU_C11", 12},
    {"GNU_C17", 13},
    {"CXX03", 20},
    {"CXX11", 21},
    {"CXX14", 22},
    {"CXX17", 23},
    {"GNU_CXX03", 30},
    {"GNU_CXX11", 31},
    {"GNU_CXX14", 32},
    {"GNU_CXX17", 33},
    {"CUDA_CXX03", 40},
    {"CUDA_CXX11", 41},
    {"CUDA_CXX14", 42},
    {"CUDA_CXX17", 43},
    {"CUDA_GNU_CXX03", 50},
    {"CUDA_GNU_CXX11", 51},
    {"CUDA_GNU_CXX14", 52},
    {"CUDA_GNU_CXX17", 53},
    {"CUDA_CUDA", 60},
};

} // namespace

void LanguageStandardWrapper::defineClass(objsys::OBSClassBuilder* builder,
                                          objsys::OBSClient const* client) {
    defineEnumerationClass(*this, builder, client, literals);
}

} // namespace tavro::internal::clang::hostif
