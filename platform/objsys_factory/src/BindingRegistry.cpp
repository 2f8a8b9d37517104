#include "Detail.hpp"

#include "hx/matrix/detail/noninlined/HxArrayApi.hpp"
#include "objsys/Class.hpp"
#include "objsys/ClassInfo.hpp"
#include "objsys/Functions.hpp"
#include "objsys/ext/Hooks.hpp"
#include "objsys/factory/basic/BindingRegistry.hpp"

#include <unordered_map>

namespace objsys::factory {

namespace {

// The maps mirror each other, and every change has to touch both. The reverse map lets
// `objectGone` find the native of a dying object without a search.
struct Bindings {
    std::unordered_map<void const*, OBSInterface*> byNative;
    std::unordered_map<OBSInterface const*, void const*> byObject;

    static Bindings& get() {
        static Bindings* bindings = [] {
            // Hooks are installed before the first binding can exist, so no bound object can die
            // without `objectGone` hearing of it.
            installHooks();
            return new Bindings; // never deleted: usable at exit
        }();
        return *bindings;
    }

    void drop(void const* native) noexcept {
        auto it = byNative.find(native);
        if (it != byNative.end()) {
            // The reverse entry goes first because its key is read from `it`, which the next line
            // invalidates.
            byObject.erase(it->second);
            byNative.erase(it);
        }
    }
};

void objectGone(OBSInterface* object) noexcept {
    Bindings& b = Bindings::get();
    auto it = b.byObject.find(object);
    if (it != b.byObject.end()) {
        b.byNative.erase(it->second);
        b.byObject.erase(it);
    }
}

// One reset hook serves the whole library, which is why the error log is emptied from here too.
void resetAll() {
    Bindings& b = Bindings::get();
    b.byNative.clear();
    b.byObject.clear();
    resetStrings();
}

/// Binds `native` to `object`; nothing changes when this throws.
void bind(void const* native, OBSInterface* object) {
    Bindings& b = Bindings::get();
    // A throw here has changed nothing yet. If the second insertion throws, the handler takes this
    // entry out again, so a native is never left with only half a binding.
    auto slot = b.byNative.try_emplace(native, object).first;
    try {
        b.byObject[object] = native;
    } catch (...) {
        b.byNative.erase(slot);
        throw;
    }
    slot->second = object;
}

} // namespace

// The static's initializer runs once, however many of the library's entry points get here first.
// It only registers the hooks and does not touch `Bindings`, whose own initialization calls this
// function.
void installHooks() {
    static bool const installed = [] {
        ext::setObjectGoneHook(&objectGone);
        ext::addResetHook(&resetAll);
        return true;
    }();
    (void)installed;
}

namespace basic {

hxArray_tag* BindingRegistry::announce(void* native, OBSInternedBase const& cls, bool& isNew) {
    // The cast selects the const overload; without it this function would call itself without end.
    return announce(static_cast<void const*>(native), cls, isNew);
}

hxArray_tag* BindingRegistry::announce(void const* native, OBSInternedBase const& cls,
                                       bool& isNew) {
    isNew = false;
    if (native == nullptr) {
        return obCreateOBJSYSEmpty(cls);
    }
    Bindings& b = Bindings::get();
    auto it = b.byNative.find(native);
    if (it != b.byNative.end()) {
        return ext::arrayOf(it->second);
    }
    OBSInterface* object = nullptr;
    hxArray_tag* array = ext::createObject(cls, object);
    try {
        bind(native, object);
    } catch (...) {
        matrix::detail::noninlined::hx_array_api::hxDestroyArray(array);
        throw;
    }
    object->setNative(const_cast<void*>(native));
    isNew = true;
    return array;
}

void BindingRegistry::announceForConstructor(void* native, OBSInternedBase const& cls,
                                             OBSValue objectUnderConstruction, bool store) {
    if (native == nullptr) {
        return;
    }
    OBSInterface* object = obsiGetArrayElement(objectUnderConstruction.asArray(), 0);
    if (object->kind() != OBSInterface::Kind::Object) {
        fail("objsys:factory:NotAnObject",
             "the object under construction of \"" + cls.str() + "\" is not an object");
    }
    if (object->getNative() != nullptr && object->getNative() != native) {
        fail("objsys:factory:AlreadyBound", "the object under construction holds another native");
    }
    if (store) {
        Bindings& b = Bindings::get();
        auto it = b.byNative.find(native);
        if (it != b.byNative.end() && it->second != object) {
            fail("objsys:factory:AlreadyBound", "the native is bound to another object");
        }
        bind(native, object);
    }
    object->setNative(native);
}

hxArray_tag* BindingRegistry::announceWithoutStoring(void* value, OBSInternedBase const& cls,
                                                     void (*copier)(void*, void*)) {
    if (value == nullptr || copier == nullptr) {
        fail("objsys:NullArgument", "announceWithoutStoring needs a value and a copier");
    }
    OBSInterface* object = nullptr;
    hxArray_tag* array = ext::createObject(cls, object);
    try {
        void* native = object->getClass()->getClassInfo()->createNativeObject();
        if (native == nullptr) {
            fail("objsys:factory:NoNative", "\"" + cls.str() + "\" makes no native object");
        }
        // The native is attached before it is filled, so if `copier` throws, the object destroyed
        // in the handler already holds it.
        object->setNative(native);
        copier(native, value);
    } catch (...) {
        matrix::detail::noninlined::hx_array_api::hxDestroyArray(array);
        throw;
    }
    return array;
}

// Only the table changes. The object keeps its native pointer, but the next `announce` of that
// native creates a new object.
bool BindingRegistry::remove(void const* native) {
    Bindings& b = Bindings::get();
    if (b.byNative.count(native) == 0) {
        return false;
    }
    b.drop(native);
    return true;
}

bool BindingRegistry::isBound(void const* native) {
    return Bindings::get().byNative.count(native) != 0;
}

std::size_t BindingRegistry::bindingCount() {
    return Bindings::get().byNative.size();
}

} // namespace basic

} // namespace objsys::factory
