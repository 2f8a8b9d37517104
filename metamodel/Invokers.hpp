#pragma once

// Reflective invokers: an operation called by the framework on a target element with boxed
// arguments. The invoker checks the argument count and the target, unboxes the arguments,
// calls a member function of the target's implementation and boxes the result. Arguments
// and results are the opaque primitive types of the tooling variants.

#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <lattix/ModelElement.hpp>
#include <lattix/Value.hpp>
#include <lattix/meta/AbstractMethodInvoker.hpp>
#include <lattix/meta/Handles.hpp>
#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>

#include <tavro/tooling/Records.hpp>

#include <boost/optional.hpp>

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tavro::internal::clang::invokers {

/// The native types carried by opaque primitive types.
template <class V> struct IsOpaque : std::false_type {};
template <> struct IsOpaque<tavro::tooling::VariantAnalysisInput> : std::true_type {};
template <> struct IsOpaque<tavro::tooling::VariantAnalysisOutput> : std::true_type {};

/// The type-identity name an opaque primitive type is registered under for V.
template <class V> std::string typeIdName() {
    return typeid(V).name();
}

/// Passes a single Value whose type is a primitive type registered for V; anything else
/// raises CannotCastIncompatibleTypes with the qualified name of the Value's type (the empty
/// name when it has none).
template <class V> void checkOpaque(lattix::Value const& v) {
    static_assert(IsOpaque<V>::value, "an opaque primitive type's native form");
    bool ok = false;
    if (v.kind == lattix::ValueMeta::KIND_SINGLE && v.type.getImpl() != nullptr) {
        auto* const primitive = dynamic_cast<lattix::meta::PrimitiveType::Impl*>(v.type.getImpl());
        lattix::meta::Class const& metaClass = v.type->getMetaClass();
        ok = primitive != nullptr && metaClass.getImpl() != nullptr &&
             metaClass->conformsTo(lattix::meta::PrimitiveType::metaClass()) &&
             lattix::meta::MetaRegistry::getInstance().isCorrectTypeForTypeId(
                 lattix::meta::PrimitiveType(primitive), typeIdName<V>());
    }
    if (!ok)
        values::raiseIncompatibleType(v.type);
}

/// The native value of a checked argument; a Value without payload gives V().
template <class V> V unboxOpaque(lattix::Value const& v) {
    checkOpaque<V>(v);
    return v.payload ? *static_cast<V const*>(v.payload) : V();
}

/// A single managed Value of `type` holding a copy of x; it passes the check before it is
/// returned.
template <class V> lattix::Value boxOpaque(lattix::meta::Type const& type, V x) {
    static_assert(IsOpaque<V>::value, "an opaque primitive type's native form");
    lattix::Value v;
    v.type = type;
    v.kind = lattix::ValueMeta::KIND_SINGLE;
    values::setPayloadFunctions<V>(v);
    v.payload = new V(std::move(x));
    checkOpaque<V>(v);
    return v;
}

} // namespace tavro::internal::clang::invokers

namespace lattix::meta {

/// Calls `method` of the target's implementation (CImpl or a subclass). Holds the operation
/// for the result's type.
template <class R, class CImpl, bool IsConst, class... Args>
class TAVRO_CLANG_API InvokerImpl : public AbstractMethodInvoker {
public:
    using Method = std::conditional_t<IsConst, R (CImpl::*)(Args...) const, R (CImpl::*)(Args...)>;

    InvokerImpl(Operation const& operation, Method method)
        : m_operation(operation), m_method(method) {}
    ~InvokerImpl() override = default;

    /// InvalidValue for a wrong argument count, then for a target that is empty, of another
    /// class or no longer alive; CannotCastIncompatibleTypes for an argument or a result of
    /// the wrong type. Exceptions of the called operation pass through.
    boost::optional<Value> invoke(ModelElement const& target,
                                  std::vector<Value> const& arguments) const override {
        if (arguments.size() != sizeof...(Args))
            reportException(messages::InvalidValue());
        CImpl* const impl = dynamic_cast<CImpl*>(target.getImpl());
        ModelElement const held(impl); // keeps the target for the call
        if (!held)
            reportException(messages::InvalidValue());
        return call(impl, arguments, std::index_sequence_for<Args...>());
    }

private:
    template <std::size_t... I>
    boost::optional<Value> call(CImpl* impl, std::vector<Value> const& arguments,
                                std::index_sequence<I...>) const {
        // Braced: the arguments are checked and copied in order, all before the call.
        std::tuple<std::decay_t<Args>...> unboxed{
            tavro::internal::clang::invokers::unboxOpaque<std::decay_t<Args>>(arguments[I])...};
        static_cast<void>(arguments);
        if constexpr (std::is_void_v<R>) {
            (impl->*m_method)(std::get<I>(unboxed)...);
            return boost::none;
        } else {
            return boost::optional<Value>(tavro::internal::clang::invokers::boxOpaque<R>(
                m_operation->getType(), (impl->*m_method)(std::get<I>(unboxed)...)));
        }
    }

    Operation m_operation;
    Method m_method;
};

/// A const operation without parameters of C's implementation.
template <class R, class C>
class TAVRO_CLANG_API ConstInvoker : public InvokerImpl<R, typename C::Impl, true> {
public:
    using InvokerImpl<R, typename C::Impl, true>::InvokerImpl;
    ~ConstInvoker() override = default;
};

/// A non-const operation of C's implementation.
template <class R, class C, class... Args>
class TAVRO_CLANG_API Invoker : public InvokerImpl<R, typename C::Impl, false, Args...> {
public:
    using InvokerImpl<R, typename C::Impl, false, Args...>::InvokerImpl;
    ~Invoker() override = default;
};

} // namespace lattix::meta
