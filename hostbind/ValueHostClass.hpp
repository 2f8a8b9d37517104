#pragma once

// The host classes of the package's datatypes and enumerations, by native type.

#include "tavro/internal/clang/CodeLocation.hpp"
#include "tavro/internal/clang/CodeLocationPair.hpp"
#include "tavro/internal/clang/LanguageStandard.hpp"
#include "tavro/internal/clang/TraceLinkSupport.hpp"
#include "tavro/internal/clang/UnalignedCodeLocation.hpp"
#include "tavro/internal/clang/hostbind/HostSupport.hpp"

namespace tavro::internal::clang::hostif {

/// `name`: the full host class name of datatype `T`.
template <class T> struct ValueHostClass;

template <> struct ValueHostClass<CodeLocation> {
    static constexpr char const* name = "tavro.internal.clang.CodeLocation";
};
template <> struct ValueHostClass<UnalignedCodeLocation> {
    static constexpr char const* name = "tavro.internal.clang.UnalignedCodeLocation";
};
template <> struct ValueHostClass<CodeLocationPair> {
    static constexpr char const* name = "tavro.internal.clang.CodeLocationPair";
};

/// `name`: the full host class name of enumeration `E`.
template <class E> struct EnumHostClass;

template <> struct EnumHostClass<LanguageStandard> {
    static constexpr char const* name = "tavro.internal.clang.LanguageStandard";
};
template <> struct EnumHostClass<TraceLinkSupport> {
    static constexpr char const* name = "tavro.internal.clang.TraceLinkSupport";
};

/// The interned name of `T`'s host class, interned once (interned names outlive every
/// registry reset).
template <class T> objsys::OBSInternedBase const& valueClassName() {
    static objsys::OBSInternedBase const name = internClassName(ValueHostClass<T>::name);
    return name;
}

} // namespace tavro::internal::clang::hostif
