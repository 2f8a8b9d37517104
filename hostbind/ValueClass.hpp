#pragma once

// What the three value classes share: the constructor, the comparison methods and the
// definer's fixed steps. A value-class unit adds only its class info and property table.

#include "tavro/internal/clang/hostbind/ClassDefinition.hpp"
#include "tavro/internal/clang/hostbind/ValueHostClass.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/impl/MethodImpl.hpp"

#include <objsys/Functions.hpp>
#include <objsys/factory/basic/BindingRegistry.hpp>

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace tavro::internal::clang::hostif {

template <class T> class ValueClass {
public:
    using Compare = bool (T::*)(T const&) const;
    using CompareMethod = objsys::factory::impl::MethodImpl<Compare>;
    using Constructor = objsys::factory::impl::ObjsysConstructor;

    /// Property attribute bits of every value-class property.
    static constexpr std::uint32_t PropertyAttributes = 64;

    /// Binds a zeroed value (the one already bound, or a new one) to the object under
    /// construction in out[0], without storing the binding.
    static void constructValue(Constructor::Call const& call, objsys::OBSClient const* client,
                               int& nOut, objsys::OBSValue* out, int nIn,
                               objsys::OBSValue const* in);

    /// The body on the first values of in[0] (self) and in[1]; a logical result.
    static void compareValues(typename CompareMethod::Call const& call,
                              objsys::OBSClient const* client, int& nOut, objsys::OBSValue* out,
                              int nIn, objsys::OBSValue const* in);

    static T& valueOf(T* value) { return *value; }

    /// A read-write property over the accessors of the value type.
    template <auto Get, auto Set> static PropertyRow field(char const* name) {
        return accessorProperty<T, &valueOf, Get, Set>(name, PropertyAttributes);
    }

    /// The definer: string types, the constructor under the builder's class name, the
    /// properties in order, then "eq", "ne", "lt".
    static void define(objsys::OBSClassBuilder* builder,
                       std::initializer_list<PropertyRow> properties);
};

extern template class ValueClass<CodeLocation>;
extern template class ValueClass<UnalignedCodeLocation>;
extern template class ValueClass<CodeLocationPair>;

} // namespace tavro::internal::clang::hostif
