/*
 * Creates model elements on behalf of the host, either as the result of a constructor call or as a
 * child stored in a parent. Both paths sort the optional inputs into a property structure and an
 * identifier, get a builder for the class, create the element and then bind it to a host object.
 * If binding a constructed element or storing a child fails, the new element is destroyed and the
 * error passes on.
 */
#include "tavro/internal/clang/hostbind/Construct.hpp"

#include "tavro/internal/clang/messages/Exception.hpp"

#include <boost/optional.hpp>
#include <boost/uuid/nil_generator.hpp>
#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <lattix/ElementImpl.hpp>
#include <lattix/hostif/detail/Builders.hpp>
#include <lattix/meta/Impl.hpp>
#include <objsys/factory/basic/BindingRegistry.hpp>

namespace tavro::internal::clang::hostif {

namespace api = matrix::detail::noninlined::hx_array_api;

namespace {

bool isStructure(hxArray_tag const* array) {
    // The mask clears one bit of the class ID, so IDs that differ from the structure class in that
    // bit alone also match.
    return array != nullptr && (api::hxGetClassID(array) & ~16) == api::hxSTRUCT_CLASS;
}

bool isOneStructure(hxArray_tag const* array) {
    return isStructure(array) && hxArrayNumberOfElements(array) == 1;
}

boost::uuids::uuid requireUuid(hxArray_tag const* array) {
    boost::optional<boost::uuids::uuid> const id = lattix::hostif::detail::extractUuid(array);
    if (!id)
        refuseInvalidValue();
    return *id;
}

} // namespace

// Accepts a model, then optionally a structure, an identifier, or both in either order.
void constructElement(lattix::meta::Class const& cls, objsys::OBSValue* out, int nIn,
                      objsys::OBSValue const* in) {
    lattix::Model::Impl* const native = static_cast<lattix::Model::Impl*>(
        firstNative(inputArray(nIn, in, 0), hostClassName(lattix::Model::metaClass())));
    lattix::Model const model(native);
    if (!model)
        lattix::reportException(lattix::messages::CannotCreateWithoutModel());
    // Checked before anything is created, because out[0] is written without a further test.
    if (out == nullptr)
        refuseInvalidValue();

    std::unique_ptr<lattix::ModelElement::Builder> builder;
    boost::optional<boost::uuids::uuid> id;
    hxArray_tag const* const second = inputArray(nIn, in, 1);
    hxArray_tag const* const third = inputArray(nIn, in, 2);
    if (second != nullptr) {
        // A structure array with any element count but one falls through to the identifier branch,
        // which refuses it unless an identifier can be read from it.
        if (isOneStructure(second))
            builder = lattix::hostif::detail::createBuilderFromStruct(second, 0, model, cls);
        else
            id = requireUuid(second);
    }
    if (third != nullptr) {
        // The third input must supply what the second did not: after a structure an identifier,
        // after an identifier a structure. A third input with a null second is refused.
        if (builder)
            id = requireUuid(third);
        else if (id && isOneStructure(third))
            builder = lattix::hostif::detail::createBuilderFromStruct(third, 0, model, cls);
        else
            refuseInvalidValue();
    }
    // Reached with no builder for (model) and (model, id): the element starts without a property
    // structure.
    if (!builder)
        builder = cls->instantiateBuilder(model);

    // Without an identifier the nil one is passed, whereas createInto generates a new one itself.
    lattix::ModelElement const element = builder->create(id ? *id : boost::uuids::nil_uuid());
    lattix::ModelElement::Impl* const impl = element.getImpl();
    try {
        objsys::factory::basic::BindingRegistry::announceForConstructor(
            static_cast<void*>(impl), hostClassName(impl != nullptr ? impl->getMetaClass() : cls),
            out[0], true);
    } catch (...) {
        // An object the host cannot bind leaves no element behind.
        if (impl != nullptr)
            impl->destroy();
        throw;
    }
    // The reference is added only once the binding has succeeded, so the catch block has none to
    // give back.
    if (impl != nullptr)
        element.addRef();
}

// The handle must not be empty, as its element is dereferenced unchecked.
void refuseProxy(lattix::ModelElement const& self) {
    if (self.getImpl()->isProxy())
        lattix::reportException(lattix::messages::CannotModifyProxy());
}

// Input 0 is left to the caller, which passes it as self; the inputs read here start at index 1.
void createInto(lattix::ModelElement const& self, lattix::meta::Class const& childClass, int& nOut,
                objsys::OBSValue* out, int nIn, objsys::OBSValue const* in,
                std::function<void(lattix::ModelElement const& child)> const& store) {
    lattix::Model const model = self.getImpl()->getModel();
    std::unique_ptr<lattix::ModelElement::Builder> builder;
    boost::uuids::uuid id = boost::uuids::nil_uuid();
    hxArray_tag const* const second = inputArray(nIn, in, 1);
    if (nIn <= 1 || second == nullptr) {
        builder = childClass->instantiateBuilder(model);
        id = lattix::ElementImpl::generateNewUuid();
    } else if (nIn == 2) {
        // Unlike the constructor path, the element count is not tested here; index 0 is passed for
        // the structure to use.
        if (isStructure(second)) {
            builder =
                lattix::hostif::detail::createBuilderFromStructFirst(second, 0, model, childClass);
            id = lattix::ElementImpl::generateNewUuid();
        } else {
            builder = childClass->instantiateBuilder(model);
            id = requireUuid(second);
        }
    } else {
        // With three inputs the order is fixed: (self, structure, id) works, while (self, id,
        // structure) is refused here.
        if (!isStructure(second))
            refuseInvalidValue();
        builder =
            lattix::hostif::detail::createBuilderFromStructFirst(second, 0, model, childClass);
        id = requireUuid(inputArray(nIn, in, 2));
    }
    // Comes before the transaction opens, so a refused input leaves the model unchanged.
    if (!builder)
        refuseInvalidValue();

    // One change of the model: a child that cannot be stored does not stay behind.
    lattix::Transaction transaction = model->beginTransaction(false);
    lattix::ModelElement const child = builder->create(id);
    try {
        store(child);
    } catch (...) {
        if (child)
            child.getImpl()->destroy();
        throw;
    }
    // Once this returns, the child stays in the model even if announcing it to the host fails.
    transaction.commit();

    // A caller without an output slot still gets the child stored, and nOut is set to 1 either
    // way.
    if (out != nullptr)
        out[0] = objsys::OBSValue::fromArray(announceElement(child, childClass));
    nOut = 1;
}

} // namespace tavro::internal::clang::hostif
