/*
 * Defines the TraceLinkSupport host enumeration by passing a fixed literal table to the shared
 * enumeration definer.
 */
#include "tavro/internal/clang/hostbind/TraceLinkSupportWrapper.hpp"

#include "tavro/internal/clang/hostbind/EnumerationClass.hpp"

namespace tavro::internal::clang::hostif {

namespace {

// Names and values are written out here, not derived from the native enumeration, so a literal
// changed there must be changed here too.
EnumLiteralRow const literals[] = {
    {"INCLUDE_TRACE_LINKS", 0},
    {"EXCLUDE_TRACE_LINKS", 1},
};

} // namespace

void TraceLinkSupportWrapper::defineClass(objsys::OBSClassBuilder* builder,
                                          objsys::OBSClient const* client) {
    defineEnumerationClass(*this, builder, client, literals);
}

} // namespace tavro::internal::clang::hostif
