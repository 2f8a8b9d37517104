#pragma once

// The steps every class definer and registration function shares: handing members and
// class descriptions to the host (which owns them only once the add call returns),
// signatures, and property rows built from accessor adapters.

#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysMethod.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/impl/AdaptedClassAccessors.hpp"

#include <objsys/Class.hpp>
#include <objsys/Package.hpp>
#include <objsys/factory/impl/Invoker.hpp>
#include <objsys/factory/impl/Property.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tavro::internal::clang::hostif {

/// Makes one property object of a class definer.
using PropertyRow = std::function<std::unique_ptr<objsys::factory::impl::PropertyImpl>()>;

/// A property object with an empty type string owning `getter` and `setter`.
std::unique_ptr<objsys::factory::impl::PropertyImpl>
makePropertyImpl(char const* name, std::uint32_t attributes,
                 std::unique_ptr<objsys::factory::impl::Getter> getter,
                 std::unique_ptr<objsys::factory::impl::Setter> setter);

/// Whether values of kind `T` can be written (collections cannot).
template <class T, class = void> struct Writable : std::false_type {};
template <class T>
struct Writable<T, std::void_t<decltype(CellKind<T>::fromCell(objsys::OBSValue()))>>
    : std::true_type {};

/// A read-write property (read-only without `set`) of native type `T` on `X`.
template <class X, class T>
PropertyRow property(char const* name, std::uint32_t attributes, T (*get)(X*),
                     void (*set)(X*, T) = nullptr) {
    return [=] {
        using Getter = objsys::factory::impl::AdaptedClassGetter<T, X>;
        using Setter = objsys::factory::impl::AdaptedClassSetter<T, X>;
        std::unique_ptr<objsys::factory::impl::Getter> getter = std::make_unique<Getter>(get);
        std::unique_ptr<objsys::factory::impl::Setter> setter;
        if constexpr (Writable<T>::value) {
            if (set != nullptr)
                setter = std::make_unique<Setter>(set);
        }
        return makePropertyImpl(name, attributes, std::move(getter), std::move(setter));
    };
}

/// A property row whose accessor adapters call the model accessors `Get` and `Set` (null:
/// read-only) on the object that `object` reaches from the wrapped pointer. The getter
/// adapter returns a copy of the value, the setter adapter passes the new value on.
template <class X, auto object, auto Get, auto Set>
PropertyRow accessorProperty(char const* name, std::uint32_t attributes) {
    using Object = std::remove_reference_t<decltype(object(std::declval<X*>()))>;
    using T = std::decay_t<std::invoke_result_t<decltype(Get), Object const&>>;
    T (*get)(X*) = [](X* self) -> T { return std::invoke(Get, object(self)); };
    if constexpr (std::is_null_pointer_v<decltype(Set)>) {
        return property<X, T>(name, attributes, get);
    } else {
        void (*set)(X*, T) = [](X* self, T value) { std::invoke(Set, object(self), value); };
        return property<X, T>(name, attributes, get, set);
    }
}

/// A read-only property row whose getter adapter returns a pointer to the collection that
/// the model accessor `Get` returns.
template <class X, auto object, auto Get>
PropertyRow collectionProperty(char const* name, std::uint32_t attributes) {
    using Object = std::remove_reference_t<decltype(object(std::declval<X*>()))>;
    using T = std::remove_reference_t<std::invoke_result_t<decltype(Get), Object const&>> const*;
    T (*get)(X*) = [](X* self) -> T { return &std::invoke(Get, object(self)); };
    return property<X, T>(name, attributes, get);
}

/// Adds each property in order.
void addProperties(objsys::OBSClassBuilder* builder, std::initializer_list<PropertyRow> rows);

/// Fills the method's signature from input names, result type and input types (null
/// ones skipped) and, when a count is given, states that its last `optionalInputs` inputs
/// are optional; then adds it. A method the signature or the host refuses is destroyed
/// before the error passes.
void addMethod(objsys::OBSClassBuilder* builder,
               std::unique_ptr<objsys::factory::ObjsysMethod> method, char const* names,
               char const* result, char const* type1 = nullptr, char const* type2 = nullptr,
               char const* type3 = nullptr, std::optional<int> optionalInputs = std::nullopt);

/// Hands a new class description of type `Info` to the package.
template <class Info>
void registerClassInfo(objsys::OBSPackage* package, char const* shortName, char const* fullName) {
    std::unique_ptr<Info> info(new Info(shortName, fullName));
    package->addClass(info.get(), addClassFlags);
    info.release();
}

} // namespace tavro::internal::clang::hostif
