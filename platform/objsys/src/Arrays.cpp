// Arrays of class-system objects and the free functions on them.

#include "Detail.hpp"

#include "hx/matrix/detail/noninlined/HxArrayApi.hpp"
#include "objsys/Functions.hpp"
#include "objsys/MethodInfo.hpp"
#include "objsys/Signature.hpp"
#include "objsys/Value.hpp"

#include <cmath>
#include <limits>

namespace api = matrix::detail::noninlined::hx_array_api;

namespace objsys {

namespace {

// Turns a failed lookup into an error, so callers can use the result without a null test.
OBSClass* knownClass(OBSInternedBase const& cls) {
    OBSClass* found = OBSClass::getClass(cls, nullptr);
    if (found == nullptr) {
        fail("objsys:UnknownClass", "no class \"" + cls.str() + "\"");
    }
    return found;
}

/// A new array of `objects` (references taken over) reporting class `cls`.
hxArray_tag* adoptObjects(std::string const& cls, std::size_t rows, std::size_t cols,
                          std::vector<OBSInterface*> objects) {
    // The references have one owner at every moment. Until the payload exists, the catch block
    // releases them by hand; afterwards the payload's destructor does, even if createObjectArray
    // throws.
    std::unique_ptr<hx::ext::Payload> payload;
    try {
        // Passed without std::move, so the list is still filled when the catch block walks it.
        payload = std::make_unique<ObjectPayload>(objects);
    } catch (...) {
        for (OBSInterface* object : objects) {
            object->release();
        }
        throw;
    }
    return hx::ext::createObjectArray(cls, rows, cols, std::move(payload));
}

/// A new enumeration array of class `cls` taking `int32s`.
hxArray_tag* enumerationArray(OBSInternedBase const& cls, hxArray_tag* int32s) {
    // The dimensions are read before the payload takes `int32s`, and the object array reports the
    // same ones.
    std::size_t const rows = api::hxGetM(int32s);
    std::size_t const cols = api::hxGetN(int32s);
    std::unique_ptr<hx::ext::Payload> payload;
    try {
        payload = std::make_unique<EnumerationPayload>(cls, int32s);
    } catch (...) {
        api::hxDestroyArray(int32s);
        throw;
    }
    return hx::ext::createObjectArray(cls.str(), rows, cols, std::move(payload));
}

/// The raw cell of a scalar given for a slot that travels raw.
OBSValue rawCell(OBSInternedBase const& type, hxArray_tag const* scalar) {
    static OBSInternedBase const uint64 = internal::makeInterned("uint64 scalar");
    static OBSInternedBase const int32 = internal::makeInterned("int32 scalar");
    if (type == uint64 && api::hxGetClassID(scalar) == api::hxUINT64_CLASS &&
        !api::hxIsEmpty(scalar)) {
        return OBSValue::fromRaw(api::hxGetUint64s(scalar)[0]);
    }
    if (type == int32) {
        return OBSValue::fromSigned(int32From(scalar));
    }
    double const d = api::hxGetScalar(scalar);
    if (type == uint64) {
        if (!(d > 0)) {
            return OBSValue::fromRaw(0);
        }
        return OBSValue::fromRaw(d >= 18446744073709551616.0 ? UINT64_MAX
                                                             : static_cast<std::uint64_t>(d));
    }
    return OBSValue::fromRaw(d != 0 ? 1 : 0);
}

// The cast gives null for an array without a payload as well as for one with another kind of
// payload.
EnumerationPayload* enumerationPayload(hxArray_tag const* array) {
    return dynamic_cast<EnumerationPayload*>(hx::ext::payload(array));
}

} // namespace

// The payload holds one reference per element, so an object that sits in two elements is released
// twice here.
ObjectPayload::~ObjectPayload() {
    for (OBSInterface* object : m_objects) {
        object->release();
    }
}

// Copies share their objects: the new payload points at the same interfaces and takes its own
// reference on each. The references are added after the allocation, so a failed allocation leaves
// the counts unchanged.
std::unique_ptr<hx::ext::Payload> ObjectPayload::clone() const {
    auto copy = std::make_unique<ObjectPayload>(m_objects);
    for (OBSInterface* object : m_objects) {
        object->addRef();
    }
    return copy;
}

// Takes over `int32s`. Ownership is shared because element views hold the same pointer and may
// outlive this payload.
EnumerationPayload::EnumerationPayload(OBSInternedBase cls, hxArray_tag* int32s)
    : m_class(cls), m_int32s(int32s, [](hxArray_tag* a) { api::hxDestroyArray(a); }) {}

// Drops the payload's own reference on each view. Elements that were never asked for still have a
// null entry.
EnumerationPayload::~EnumerationPayload() {
    for (OBSInterface* view : m_views) {
        if (view != nullptr) {
            view->release();
        }
    }
}

// Unlike object arrays, a copy gets its own int32 storage, so writing through a view of one does
// not change the other. Views are not carried over; the copy makes its own on demand.
std::unique_ptr<hx::ext::Payload> EnumerationPayload::clone() const {
    hxArray_tag* copy = api::hxDuplicateArray(m_int32s.get());
    try {
        return std::make_unique<EnumerationPayload>(m_class, copy);
    } catch (...) {
        api::hxDestroyArray(copy);
        throw;
    }
}

hxArray_tag* EnumerationPayload::underlying() const noexcept {
    return m_int32s.get();
}

OBSInterface* EnumerationPayload::element(std::size_t index) {
    if (m_views.empty()) {
        m_views.assign(api::hxGetNumberOfElements(m_int32s.get()), nullptr);
    }
    if (m_views[index] == nullptr) {
        m_views[index] = Objects::newEnumerationElement(
            m_class, api::hxGetInt32s(m_int32s.get()) + index, m_int32s);
    }
    return m_views[index];
}

// Goes by the class name the array reports, not by its elements, so it also works for empty
// arrays. Null for arrays that hold no class-system objects.
OBSClass* classOf(hxArray_tag const* array) {
    if (!obIsOBJSYS(array)) {
        return nullptr;
    }
    return OBSClass::getClass(internal::makeInterned(api::hxGetClassName(array)), nullptr);
}

std::int32_t int32From(hxArray_tag const* value) {
    if (obIsOBJSYS(value)) {
        hxArray_tag const* underlying = obGetUnderlyingArray(value);
        if (underlying != nullptr && api::hxGetNumberOfElements(underlying) == 1) {
            return api::hxGetInt32s(underlying)[0];
        }
        fail("objsys:InvalidInt32", "not one enumeration value");
    }
    if ((api::hxIsNumeric(value) || api::hxIsLogical(value)) &&
        api::hxGetNumberOfElements(value) == 1) {
        if (api::hxGetClassID(value) == api::hxUINT64_CLASS) {
            std::uint64_t const u = api::hxGetUint64s(value)[0];
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                return static_cast<std::int32_t>(u);
            }
        } else {
            double const d = api::hxGetScalar(value);
            if (std::isfinite(d) && std::floor(d) == d &&
                d >= std::numeric_limits<std::int32_t>::min() &&
                d <= std::numeric_limits<std::int32_t>::max()) {
                return static_cast<std::int32_t>(d);
            }
        }
    }
    fail("objsys:InvalidInt32",
         std::string("not an integral real scalar in range: ") + api::hxGetClassName(value));
}

namespace ext {

hxArray_tag* createObject(OBSInternedBase const& cls, OBSInterface*& object) {
    OBSClass* found = knownClass(cls);
    OBSInterface* fresh = Objects::newObject(found);
    hxArray_tag* array = adoptObjects(found->getInternedName().str(), 1, 1, {fresh});
    // Borrowed: the array took over the reference, so the pointer is good only while the array
    // lives or the caller adds a reference.
    object = fresh;
    return array;
}

hxArray_tag* arrayOf(OBSInterface* object) {
    if (object == nullptr) {
        fail("objsys:NullArgument", "no object");
    }
    std::string cls =
        object->getClass() == nullptr ? std::string() : object->getClass()->getInternedName().str();
    object->addRef();
    return adoptObjects(cls, 1, 1, {object});
}

hxArray_tag* objectArray(std::vector<OBSInterface*> const& objects, std::size_t rows,
                         std::size_t cols, OBSInternedBase const& cls) {
    if (objects.size() != rows * cols) {
        fail("objsys:BadShape", std::to_string(objects.size()) + " objects for " +
                                    std::to_string(rows) + "x" + std::to_string(cols));
    }
    for (OBSInterface* object : objects) {
        if (object == nullptr) {
            fail("objsys:NullArgument", "no object");
        }
    }
    for (OBSInterface* object : objects) {
        object->addRef();
    }
    return adoptObjects(cls.str(), rows, cols, objects);
}

} // namespace ext

namespace test {

// The borrowed pointer is dropped, leaving the returned array as the owner of the new object.
hxArray_tag* newObjectUnderConstruction(OBSInternedBase const& cls) {
    OBSInterface* object = nullptr;
    return ext::createObject(cls, object);
}

hxArray_tag* makeObjectArray(std::vector<OBSInterface*> const& objects, std::size_t rows,
                             std::size_t cols, OBSInternedBase const& cls) {
    return ext::objectArray(objects, rows, cols, cls);
}

} // namespace test

} // namespace objsys

using objsys::fail;

objsys::OBSInterface* obsiGetArrayElement(hxArray_tag const* array, std::size_t index) {
    if (index >= api::hxGetNumberOfElements(array)) {
        fail("objsys:IndexOutOfRange", "element " + std::to_string(index) + " of " +
                                           std::to_string(api::hxGetNumberOfElements(array)));
    }
    hx::ext::Payload* payload = hx::ext::payload(array);
    if (auto* objects = dynamic_cast<objsys::ObjectPayload*>(payload)) {
        return objects->objects()[index];
    }
    if (auto* enumeration = dynamic_cast<objsys::EnumerationPayload*>(payload)) {
        return enumeration->element(index);
    }
    return objsys::Objects::foreign();
}

objsys::OBSInterfacePtr obGetArrayElement(hxArray_tag const* array, std::size_t index) {
    // The borrowed pointer gets its own reference, so the result stays valid after the array is
    // destroyed.
    return objsys::OBSInterfacePtr::share(obsiGetArrayElement(array, index));
}

hxArray_tag* obCreateOBJSYSEmpty(objsys::OBSInternedBase const& cls) {
    objsys::OBSClass* found = objsys::knownClass(cls);
    return objsys::adoptObjects(found->getInternedName().str(), 0, 0, {});
}

hxArray_tag* obCreateBuiltinBasedArrayFromUnderlyingArray(objsys::OBSInternedBase const& enumClass,
                                                          hxArray_tag const* int32s) {
    objsys::OBSClass* found = objsys::knownClass(enumClass);
    if (!found->getClassInfo()->isEnumeration()) {
        fail("objsys:BadUnderlying", "\"" + enumClass.str() + "\" is not an enumeration");
    }
    // Both checks come before the duplicate is made, so a refusal leaves nothing to free. The
    // caller keeps `int32s`; the new array owns the copy.
    if (api::hxGetClassID(int32s) != api::hxINT32_CLASS) {
        fail("objsys:BadUnderlying", "the underlying array is not int32");
    }
    return objsys::enumerationArray(enumClass, api::hxDuplicateArray(int32s));
}

bool obIsOBJSYS(hxArray_tag const* array) {
    return api::hxGetClassID(array) == api::hxOBJECT_CLASS;
}

hxArray_tag* obGetUnderlyingArray(hxArray_tag const* array) {
    objsys::EnumerationPayload* payload = objsys::enumerationPayload(array);
    return payload == nullptr ? nullptr : payload->underlying();
}

std::size_t obGetNumberOfElementsInUnderlyingArray(hxArray_tag const* array) {
    if (hxArray_tag const* underlying = obGetUnderlyingArray(array)) {
        return api::hxGetNumberOfElements(underlying);
    }
    return api::hxGetNumberOfElements(array);
}

hxArray_tag* obConstructObjectWithClient(objsys::OBSInternedBase const& cls, int n,
                                         hxArray_tag* const* args,
                                         objsys::OBSClient const* client) {
    using namespace objsys;
    Registry& r = Registry::get();
    OBSClass* found = knownClass(cls);
    found->define();
    r.record("ConstructObject", cls.str(), {}, {n});
    OBSMethodInfo* ctor = found->findMethod(internal::makeInterned(found->getShortName()));
    if (ctor == nullptr) {
        fail("objsys:NoConstructor", "\"" + cls.str() + "\" has no constructor");
    }
    hxArray_tag* object = nullptr;
    if (found->getClassInfo()->isEnumeration()) {
        object = enumerationArray(
            cls, api::hxCreateNumericMatrix(1, 1, api::hxINT32_CLASS, api::hxREAL));
    } else {
        OBSInterface* fresh = nullptr;
        object = ext::createObject(cls, fresh);
    }
    try {
        OBSMethodSignature const* signature = ctor->getMethodSignature();
        std::vector<OBSValue> in;
        for (int i = 0; i < n; ++i) {
            hxArray_tag* arg = args == nullptr ? nullptr : args[i];
            bool const raw = signature != nullptr &&
                             static_cast<std::size_t>(i) < signature->getInputTypes().size() &&
                             travelsRaw(signature->getInputTypes()[static_cast<std::size_t>(i)]);
            if (raw) {
                in.push_back(rawCell(signature->getInputTypes()[static_cast<std::size_t>(i)], arg));
            } else {
                in.push_back(OBSValue::fromArray(arg));
            }
        }
        OBSValue out[1] = {OBSValue::fromArray(object)};
        int nOut = 1;
        ctor->invoke(client, nOut, out, n, in.empty() ? nullptr : in.data());
        hxArray_tag* result = out[0].asArray();
        if (result != object && result != nullptr) {
            api::hxDestroyArray(object);
            return result;
        }
        return object;
    } catch (...) {
        api::hxDestroyArray(object);
        throw;
    }
}
