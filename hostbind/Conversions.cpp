/*
 * Gives the host objects for model elements, collections and enumeration values, and reads
 * enumeration values back. Elements and collections go through BindingRegistry, which takes the
 * native address and reports whether the binding is new; that flag decides whether a model
 * reference is taken. Enumerations bypass the registry: each call builds another object array over
 * a 1x1 int32 matrix.
 */
#include "tavro/internal/clang/hostbind/Conversions.hpp"

#include "tavro/internal/clang/messages/Exception.hpp"

#include <hx/matrix/UniqueHx.hpp>
#include <lattix/meta/Impl.hpp>
#include <objsys/Class.hpp>
#include <objsys/factory/basic/BindingRegistry.hpp>

namespace tavro::internal::clang::hostif {

using objsys::factory::basic::BindingRegistry;

objsys::OBSInternedBase hostClassName(lattix::meta::Class const& cls) {
    if (cls.getImpl() == nullptr)
        return objsys::OBSInternedBase();
    return internClassName(cls->getHostClassName().c_str());
}

hxArray_tag* announceElement(lattix::ModelElement const& element,
                             lattix::meta::Class const& declared) {
    lattix::ModelElement::Impl* impl = element.getImpl();
    // The element's own meta class wins over `declared`, so an element of a derived class is
    // announced under its own host class. `declared` counts only for an empty handle, which has no
    // meta class to ask.
    objsys::OBSInternedBase const name =
        hostClassName(impl != nullptr ? impl->getMetaClass() : declared);
    bool isNew = false;
    hxArray_tag* object = BindingRegistry::announce(static_cast<void*>(impl), name, isNew);
    // Announcing an element that is already bound adds no reference, so repeated announcements do
    // not pile up counts on it.
    if (isNew && impl != nullptr)
        element.addRef();
    return object;
}

namespace {

/// The binding registry's object for a collection; a new binding holds the owner.
hxArray_tag* announceOwned(lattix::AbstractOwnedCollection const* collection, char const* cls) {
    bool isNew = false;
    hxArray_tag* object = BindingRegistry::announce(static_cast<void const*>(collection),
                                                    internClassName(cls), isNew);
    // The reference goes to the owning element, not to the collection. A null collection, or one
    // without an owner, is announced without taking any.
    if (isNew && collection != nullptr && collection->getOwner() != nullptr)
        collection->getOwner()->addRef();
    return object;
}

} // namespace

hxArray_tag* announceCollection(lattix::ReferenceCollection const* collection) {
    // The default stays for a null collection, for one without a generic view and for a view that
    // is none of the three kinds tested below.
    char const* cls = "lattix.Set";
    if (lattix::GenericCollectionInterface const* view =
            collection ? collection->getGenericInterface() : nullptr) {
        if (view->isSequenceInterface())
            cls = "lattix.Sequence";
        else if (view->isMapInterface())
            cls = "lattix.Map";
        else if (view->isMultimapInterface())
            cls = "lattix.Multimap";
    }
    return announceOwned(collection, cls);
}

hxArray_tag* announceCollection(lattix::AbstractPrimitiveCollection const* collection) {
    std::int32_t const kind = collection ? collection->getKind() : 0;
    char const* cls = kind == 1   ? "lattix.PrimitiveSequence"
                      : kind == 2 ? "lattix.PrimitiveAssociativeCollection"
                                  : "lattix.PrimitiveSet";
    return announceOwned(collection, cls);
}

hxArray_tag* enumerationToHxArray(char const* cls, std::int32_t value) {
    namespace api = matrix::detail::noninlined::hx_array_api;
    objsys::OBSClass const* hostClass = objsys::OBSClass::getClass(internClassName(cls), nullptr);
    if (hostClass == nullptr)
        throw bedrock::core::except::detail::AnonymousInternalException<std::runtime_error>(
            std::runtime_error(std::string("enumeration host class not registered: ") + cls));
    matrix::unique_hx int32s(api::hxCreateNumericMatrix(1, 1, api::hxINT32_CLASS, api::hxREAL));
    api::hxGetInt32s(int32s.get())[0] = value;
    return obCreateBuiltinBasedArrayFromUnderlyingArray(hostClass->getInternedName(), int32s.get());
}

std::int32_t enumerationFromHxArray(char const* cls, hxArray_tag const* array) {
    namespace api = matrix::detail::noninlined::hx_array_api;
    // A stored 0 and a rejected array give the same result, so callers cannot tell them apart. The
    // class is tested before the underlying array is fetched, so a plain numeric 3 reads as 0, not
    // 3.
    if (hxArrayNumberOfElements(array) == 0 || !obIsOBJSYS(array) || !api::hxIsClass(array, cls))
        return 0;
    hxArray_tag const* int32s = obGetUnderlyingArray(array);
    return api::hxIsEmpty(int32s) ? 0 : api::hxGetInt32s(int32s)[0];
}

void requireHandle(lattix::ModelElement const& handle) {
    if (!handle)
        hxErrMsgId(component_Hostlang::catalog_class::key_InvalidHandle());
}

} // namespace tavro::internal::clang::hostif
