#pragma once

// The host classes of the package's enumerations, by native type: the meta Enum, the
// interned class name, and one literal row of a class's table (the full names are with
// the datatypes').

#include "tavro/internal/clang/LanguageStandard.hpp"
#include "tavro/internal/clang/TraceLinkSupport.hpp"
#include "tavro/internal/clang/hostbind/HostSupport.hpp"
#include "tavro/internal/clang/hostbind/ValueHostClass.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <lattix/meta/Handles.hpp>
#include <objsys/Interned.hpp>

#include <cstdint>

namespace tavro::internal::clang::hostif {

/// `metaEnum()` of enumeration `E`'s host class.
template <class E> struct EnumHostMeta;

template <> struct EnumHostMeta<LanguageStandard> {
    static lattix::meta::Enum const& metaEnum() {
        return MetaPackageClangbridge_lattix::getInstance()->tavro_internal_clang_LanguageStandard;
    }
};
template <> struct EnumHostMeta<TraceLinkSupport> {
    static lattix::meta::Enum const& metaEnum() {
        return MetaPackageClangbridge_lattix::getInstance()->tavro_internal_clang_TraceLinkSupport;
    }
};

/// The interned name of `E`'s host class, interned once.
template <class E> objsys::OBSInternedBase const& enumClassName() {
    static objsys::OBSInternedBase const name = internClassName(EnumHostClass<E>::name);
    return name;
}

/// Raises an internal error naming a host class (or member) that could not be found.
[[noreturn]] void raiseMissingHostClass(char const* className);

/// One literal of an enumeration class's table: name and value.
struct EnumLiteralRow {
    char const* name;
    std::int32_t value;
};

} // namespace tavro::internal::clang::hostif
