#pragma once

// The constructor of every concrete handle class and the createInto methods: reading
// model, initial values and identity from the inputs, creating, binding and storing.

#include "tavro/internal/clang/hostbind/Conversions.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysMethod.hpp"

#include <boost/uuid/uuid.hpp>
#include <lattix/Builder.hpp>
#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>

#include <functional>
#include <memory>

namespace tavro::internal::clang::hostif {

/// Construct: in[0] a live model, then optionally a one-element structure of initial
/// values and an identity, in either order; the new element of `cls` is bound to the
/// object under construction in out[0].
void constructElement(lattix::meta::Class const& cls, objsys::OBSValue* out, int nIn,
                      objsys::OBSValue const* in);

/// createInto: self from in[0], a builder of `childClass` and an identity from the other
/// inputs; `store` puts the new child into self. Creating and storing are one change of
/// self's model; a child that cannot be stored is destroyed. The child's host object
/// goes to out[0].
void createInto(lattix::ModelElement const& self, lattix::meta::Class const& childClass, int& nOut,
                objsys::OBSValue* out, int nIn, objsys::OBSValue const* in,
                std::function<void(lattix::ModelElement const& child)> const& store);

/// Raises "CannotModifyProxy" for a proxy element, before anything is created.
void refuseProxy(lattix::ModelElement const& self);

/// The constructor method object of handle class `X`.
template <class X> class ConstructMethod final : public objsys::factory::ObjsysMethod {
public:
    explicit ConstructMethod(char const* name)
        : ObjsysMethod(name, objsys::factory::MethodAttributes(0)) {}
    void invoke(objsys::OBSClient const*, int&, objsys::OBSValue* out, int nIn,
                objsys::OBSValue const* in) override {
        constructElement(X::metaClass(), out, nIn, in);
    }
};

/// A createInto method object of handle class `X` for children of class `Child`;
/// `Store` is a function object storing a child into self's implementation.
template <class X, class Child, class Store>
class CreateIntoMethod final : public objsys::factory::ObjsysMethod {
public:
    explicit CreateIntoMethod(char const* name)
        : ObjsysMethod(name, objsys::factory::MethodAttributes(0)) {}
    void invoke(objsys::OBSClient const*, int& nOut, objsys::OBSValue* out, int nIn,
                objsys::OBSValue const* in) override {
        X const self = hxArrayToElement<X>(inputArray(nIn, in, 0));
        requireHandle(self);
        refuseProxy(self);
        createInto(
            self, Child::metaClass(), nOut, out, nIn, in,
            [&](lattix::ModelElement const& child) { Store()(*self.getImpl(), Child(child)); });
    }
};

} // namespace tavro::internal::clang::hostif
