#pragma once

#include "hx/HxArray.hpp"
#include "objsys/Export.hpp"
#include "objsys/Interned.hpp"

#include <cstdint>

namespace objsys {

/// One argument or result cell. Slots declared "uint64 scalar", "int32 scalar"
/// or "logical scalar" travel raw (unsigned value; signed value sign-extended;
/// 1 or 0); every other type travels as an `hxArray_tag*`.
struct OBSValue {
    std::uint64_t bits = 0;

    static OBSValue fromArray(hxArray_tag const* array) noexcept {
        return OBSValue{static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(array))};
    }
    static OBSValue fromRaw(std::uint64_t raw) noexcept { return OBSValue{raw}; }
    static OBSValue fromSigned(std::int64_t value) noexcept {
        return OBSValue{static_cast<std::uint64_t>(value)};
    }

    hxArray_tag* asArray() const noexcept {
        return reinterpret_cast<hxArray_tag*>(static_cast<std::uintptr_t>(bits));
    }
    std::uint64_t asRaw() const noexcept { return bits; }
    std::int64_t asSigned() const noexcept { return static_cast<std::int64_t>(bits); }
};

static_assert(sizeof(OBSValue) == 8, "an argument cell is one 64-bit word");

/// True for "uint64 scalar", "int32 scalar" and "logical scalar", whose cells
/// hold the value itself.
OBJSYS_API bool travelsRaw(OBSInternedBase const& type);

} // namespace objsys
