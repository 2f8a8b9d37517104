#pragma once

// Method objects whose `invoke` hands the call to a stored invoker function: the
// value-class constructors and comparison methods, "StaticMetaClass" and the
// enumeration methods.

#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysMethod.hpp"

#include <objsys/factory/impl/Invoker.hpp>

#include <type_traits>

namespace objsys::factory::impl {

/// What an invoker receives first: the stored call with the method's body.
template <class Body> struct StoredCall : Invoker {
    using Function = void (*)(StoredCall const& call, OBSClient const* client, int& nOut,
                              OBSValue* out, int nIn, OBSValue const* in);
    Function invoker;
    Body body;
    /// Set for a plain-function body of an instance method.
    bool instance;
};

/// A constructor carries no body.
struct NoBody {};

/// Attribute rule of a stored-call method: a plain-function body makes a static method
/// unless the instance bit 0x1000 is set (which then sets the instance flag); a member
/// function body is an instance method by itself and loses the bit.
template <class Body> struct StoredCallAttributes {
    static MethodAttributes adjust(MethodAttributes a) {
        if constexpr (std::is_member_function_pointer_v<Body>)
            return MethodAttributes(a.bits() & ~MethodAttributes::Instance);
        else if (a.has(MethodAttributes::Instance))
            return a;
        else
            return MethodAttributes(a.bits() | MethodAttributes::Static);
    }
    static bool instance(MethodAttributes a) {
        return !std::is_member_function_pointer_v<Body> && a.has(MethodAttributes::Instance);
    }
};

template <class Body> class MethodImpl : public ObjsysMethod {
public:
    using Call = StoredCall<Body>;

    MethodImpl(std::string name, MethodAttributes attributes, typename Call::Function invoker,
               Body body)
        : ObjsysMethod(std::move(name), StoredCallAttributes<Body>::adjust(attributes)),
          call_{{}, invoker, body, StoredCallAttributes<Body>::instance(attributes)} {}

    void invoke(OBSClient const* client, int& nOut, OBSValue* out, int nIn,
                OBSValue const* in) override {
        call_.invoker(call_, client, nOut, out, nIn, in);
    }

    Call const& call() const { return call_; }

private:
    Call call_;
};

/// A constructor: the stored invoker without a body; its attributes stay as given.
class ObjsysConstructor : public ObjsysMethod {
public:
    using Call = StoredCall<NoBody>;

    ObjsysConstructor(std::string name, MethodAttributes attributes, Call::Function invoker)
        : ObjsysMethod(std::move(name), attributes), call_{{}, invoker, {}, false} {}

    void invoke(OBSClient const* client, int& nOut, OBSValue* out, int nIn,
                OBSValue const* in) override {
        call_.invoker(call_, client, nOut, out, nIn, in);
    }

private:
    Call call_;
};

} // namespace objsys::factory::impl
