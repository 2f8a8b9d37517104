#pragma once

// What every handle class shares: the definer's fixed steps (superclass, string types,
// constructor, properties, createInto methods, "StaticMetaClass") and its property and
// method rows. A handle-class unit adds only its class info and tables.

#include "tavro/internal/clang/hostbind/ClassDefinition.hpp"
#include "tavro/internal/clang/hostbind/Construct.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/impl/MethodImpl.hpp"

#include <lattix/Model.hpp>
#include <lattix/meta/Handles.hpp>
#include <lattix/meta/Impl.hpp>
#include <objsys/factory/detail/StringTypes.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

namespace tavro::internal::clang::hostif {

using MetaClassBody = lattix::meta::Class const& (*)();

/// "StaticMetaClass": the class's meta class element as a host object; one output even
/// when none was asked for.
void invokeStaticMetaClass(objsys::factory::impl::StoredCall<MetaClassBody> const& call,
                           objsys::OBSClient const* client, int& nOut, objsys::OBSValue* out,
                           int nIn, objsys::OBSValue const* in);

/// One static model operation of a definer: the method object and its signature.
struct StaticRow {
    std::function<std::unique_ptr<objsys::factory::ObjsysMethod>()> make;
    char const* result;
    char const* type1;
    char const* type2;
};

/// One createInto method of a definer: the method object and the created class.
struct CreateIntoRow {
    std::function<std::unique_ptr<objsys::factory::ObjsysMethod>()> make;
    lattix::meta::Class const& (*childClass)();
};

template <class X> class HandleClass {
public:
    /// Property attribute bits of every handle-class property.
    static constexpr std::uint32_t PropertyAttributes = 0;

    using Impl = typename X::Impl;

    /// The implementation that the accessor adapters call; an empty or dead handle is
    /// refused by the handle's own access.
    static Impl& implOf(X* handle) { return *handle->operator->(); }

    /// A read-write property over the accessors of `Impl` (read-only without `Set`).
    template <auto Get, auto Set = nullptr> static PropertyRow field(char const* name) {
        return accessorProperty<X, &implOf, Get, Set>(name, PropertyAttributes);
    }

    /// A property with hand-written adapters.
    template <class T>
    static PropertyRow field(char const* name, T (*get)(X*), void (*set)(X*, T)) {
        return property(name, PropertyAttributes, get, set);
    }

    /// A read-only collection property over the accessor `Get` of `Impl`.
    template <auto Get> static PropertyRow collection(char const* name) {
        return collectionProperty<X, &implOf, Get>(name, PropertyAttributes);
    }

    /// "createInto<Property>" storing children of `Child` with `Store`.
    template <class Child, class Store> static CreateIntoRow createInto(char const* name) {
        return {[name] { return std::make_unique<CreateIntoMethod<X, Child, Store>>(name); },
                &Child::metaClass};
    }

    /// The definer. `concrete` classes get the constructor under the builder's class name;
    /// the static model operations come last.
    static void define(objsys::OBSClassBuilder* builder, char const* superclass, bool concrete,
                       std::initializer_list<PropertyRow> properties,
                       std::initializer_list<CreateIntoRow> createIntos = {},
                       std::initializer_list<StaticRow> statics = {}) {
        std::string const self = X::metaClass()->getHostClassName();
        addSuperclass(builder, superclass, handleClassSuperclass);
        objsys::factory::detail::initStringDataTypes();
        if (concrete)
            addMethod(builder, std::make_unique<ConstructMethod<X>>(builder->getClassName()),
                      "model opt_init opt_uuid", self.c_str(),
                      lattix::Model::metaClass()->getHostClassName().c_str(), "any", "any",
                      /*optionalInputs=*/2);
        addProperties(builder, properties);
        for (CreateIntoRow const& row : createIntos)
            addMethod(builder, row.make(), "", row.childClass()->getHostClassName().c_str(),
                      self.c_str(), "any", "char", /*optionalInputs=*/2);
        addMethod(builder,
                  std::make_unique<objsys::factory::impl::MethodImpl<MetaClassBody>>(
                      "StaticMetaClass",
                      objsys::factory::MethodAttributes(
                          objsys::factory::MethodAttributes::Static |
                          objsys::factory::MethodAttributes::OverridesAllSignatures),
                      &invokeStaticMetaClass, &X::metaClass),
                  "", lattix::meta::Class::metaClass()->getHostClassName().c_str());
        // The static operations state their count of optional inputs, none.
        for (StaticRow const& row : statics)
            addMethod(builder, row.make(), "", row.result, row.type1, row.type2, nullptr,
                      /*optionalInputs=*/0);
    }

    /// A static model operation whose method object is `M`.
    template <class M>
    static StaticRow staticMethod(char const* name, char const* result, char const* type1 = nullptr,
                                  char const* type2 = nullptr) {
        return {[name] { return std::make_unique<M>(name); }, result, type1, type2};
    }
};

} // namespace tavro::internal::clang::hostif
