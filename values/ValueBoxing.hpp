#pragma once

// The member templates of lattix::Value, defined for the types this library boxes.
//
// lattix/Value.hpp only declares them, with deduced return types, so a translation unit
// that uses one without this header in view does not compile. Every definition here
// forwards to tavro::internal::clang::values::Boxing<T>, whose primary template is declared
// and never defined: a type without boxing does not compile either. Include this header
// wherever Values are built or read.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <boost/optional.hpp>

#include "lattix/ModelElementHandle.hpp"
#include "lattix/ReflectiveDataType.hpp"
#include "lattix/Value.hpp"
#include "lattix/meta/Handles.hpp"
#include "tavro/internal/clang/CodeLocationPair.hpp"
#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/LanguageStandard.hpp"
#include "tavro/internal/clang/TraceLinkSupport.hpp"
#include "tavro/internal/clang/values/HashCombine.hpp"
#include "tavro/tooling/Records.hpp"

namespace tavro::internal::clang::values {

// --- Compiled helpers (values/ValueBoxing.cpp) --------------------------------------------

/// Raises CannotCastIncompatibleTypes naming a type by its qualified name.
[[noreturn]] TAVRO_CLANG_API void raiseIncompatible(std::u16string const& qualifiedName);

/// Raises CannotCastIncompatibleTypes naming the Value's type (empty name without a type).
[[noreturn]] TAVRO_CLANG_API void raiseIncompatibleType(lattix::meta::Type const& type);

/// The type the meta registry holds under a qualified name, looked up on every call.
TAVRO_CLANG_API lattix::meta::Type lookUpRegisteredType(char16_t const* qualifiedName);

/// The framework's standard UInteger64 and String types; each handle is filled from the
/// registry on the first use that finds it empty, and kept.
TAVRO_CLANG_API lattix::meta::Type standardUInteger64Type();
TAVRO_CLANG_API lattix::meta::Type standardStringType();

/// Whether the type is an enumeration of the framework.
TAVRO_CLANG_API bool isEnumerationType(lattix::meta::Type const& type);

/// Whether the type is a meta class conforming to `cls`.
TAVRO_CLANG_API bool conformsToClass(lattix::meta::Type const& type,
                                     lattix::meta::Class const& cls);

/// The element's identity hashed with the framework's uuid hasher; 0 for an empty handle.
TAVRO_CLANG_API std::size_t hashElementIdentity(lattix::ModelElement const& element);

/// The native Value a reflective datatype payload converts to; raises
/// CannotCastIncompatibleTypes when it yields none (no serializer for the datatype).
TAVRO_CLANG_API lattix::Value convertReflective(lattix::ValueMeta const& meta, void const* payload);

// --- Registered value types ---------------------------------------------------------------

/// Qualified name of each datatype and enumeration the registry knows.
template <class X> struct RegisteredName;
template <> struct RegisteredName<CodeLocation> {
    static constexpr char16_t const* value = u"tavro.internal.clang.CodeLocation";
};
template <> struct RegisteredName<UnalignedCodeLocation> {
    static constexpr char16_t const* value = u"tavro.internal.clang.UnalignedCodeLocation";
};
template <> struct RegisteredName<CodeLocationPair> {
    static constexpr char16_t const* value = u"tavro.internal.clang.CodeLocationPair";
};
template <> struct RegisteredName<LanguageStandard> {
    static constexpr char16_t const* value = u"tavro.internal.clang.LanguageStandard";
};
template <> struct RegisteredName<TraceLinkSupport> {
    static constexpr char16_t const* value = u"tavro.internal.clang.TraceLinkSupport";
};

template <class X, class = void> struct IsRegistered : std::false_type {};
template <class X>
struct IsRegistered<X, std::void_t<decltype(RegisteredName<X>::value)>> : std::true_type {};

template <class X> constexpr bool isDatatype = IsRegistered<X>::value && !std::is_enum_v<X>;
template <class X> constexpr bool isEnumeration = IsRegistered<X>::value&& std::is_enum_v<X>;
template <class T> constexpr bool isElementHandle = std::is_base_of_v<lattix::ModelElement, T>;

/// The registered type of X, looked up afresh.
template <class X> lattix::meta::Type registeredType() {
    return lookUpRegisteredType(RegisteredName<X>::value);
}

/// Whether the type of `meta` is the registered type of X.
template <class X> bool hasRegisteredType(lattix::ValueMeta const& meta) {
    return meta.type.getImpl() != nullptr && meta.type == registeredType<X>();
}

/// An enumeration value as a sign-extended 64-bit cell, and back (the low 32 bits).
template <class E> unsigned long toCell(E e) {
    return static_cast<unsigned long>(static_cast<std::int64_t>(static_cast<std::int32_t>(e)));
}
template <class E> E fromCell(unsigned long cell) {
    return static_cast<E>(static_cast<std::int32_t>(static_cast<std::uint32_t>(cell)));
}
/// The enumeration value of a single Value of E's registered type: low 32 bits of the cell,
/// 0 without payload. Any other Value fails the check on E (CannotCastIncompatibleTypes).
template <class E> E readEnumCell(lattix::Value const& v) {
    v.checkCompatible<E>();
    return v.payload ? fromCell<E>(*static_cast<unsigned long const*>(v.payload))
                     : static_cast<E>(0);
}

// --- Per-type boxing ----------------------------------------------------------------------

/// Boxing of T: `check` (the type check), `read` (getValue) where T can be read, and the
/// payload functions `destroy`, `clone`, `equal`, `hash` where T is a payload. Declared
/// only: T without a specialisation does not build.
template <class T, class = void> struct Boxing;

/// Deleter and cloner of a payload held by value.
template <class T> struct CopyPayload {
    static void destroy(void* p) { delete static_cast<T*>(p); }
    static void* clone(void const* p) { return p ? new T(*static_cast<T const*>(p)) : nullptr; }
};

/// Common rule of the comparators: two nulls are equal, null and non-null unequal.
template <class T, class Eq> bool comparePayloads(void const* a, void const* b, Eq eq) {
    if (!a || !b)
        return a == b;
    return eq(*static_cast<T const*>(a), *static_cast<T const*>(b));
}

inline void checkKind(lattix::Value const& v, bool ok) {
    if (!ok)
        raiseIncompatibleType(v.type);
}

template <> struct Boxing<unsigned long> : CopyPayload<unsigned long> {
    static void check(lattix::Value const& v) {
        checkKind(v, v.kind == lattix::ValueMeta::KIND_SINGLE && v.type.getImpl() != nullptr &&
                         (v.type == standardUInteger64Type() || isEnumerationType(v.type)));
    }
    static unsigned long read(lattix::Value const& v) {
        check(v);
        return v.payload ? *static_cast<unsigned long const*>(v.payload) : 0;
    }
    static bool equal(void const* a, void const* b) {
        return comparePayloads<unsigned long>(a, b, std::equal_to<unsigned long>());
    }
    static std::size_t hash(void const* p) { return *static_cast<unsigned long const*>(p); }
};

template <> struct Boxing<std::u16string> : CopyPayload<std::u16string> {
    static void check(lattix::Value const& v) {
        checkKind(v, v.kind == lattix::ValueMeta::KIND_SINGLE && v.type.getImpl() != nullptr &&
                         v.type == standardStringType());
    }
    static std::u16string read(lattix::Value const& v) {
        check(v);
        return v.payload ? *static_cast<std::u16string const*>(v.payload) : std::u16string();
    }
    static bool equal(void const* a, void const* b) {
        return comparePayloads<std::u16string>(a, b, std::equal_to<std::u16string>());
    }
    static std::size_t hash(void const* p) {
        return std::hash<std::u16string>()(*static_cast<std::u16string const*>(p));
    }
};

template <> struct Boxing<boost::optional<std::u16string>> {
    static void check(lattix::Value const& v) {
        checkKind(v, (v.kind == lattix::ValueMeta::KIND_NONE ||
                      v.kind == lattix::ValueMeta::KIND_SINGLE) &&
                         v.type.getImpl() != nullptr && v.type == standardStringType());
    }
    static boost::optional<std::u16string> read(lattix::Value const& v) {
        check(v);
        if (v.payload && v.kind == lattix::ValueMeta::KIND_SINGLE)
            return *static_cast<std::u16string const*>(v.payload);
        return boost::none;
    }
};

/// A datatype: its native value, or a reflective payload converted on reading.
template <class X> struct Boxing<X, std::enable_if_t<isDatatype<X>>> : CopyPayload<X> {
    static void check(lattix::Value const& v) {
        checkKind(v, v.kind == lattix::ValueMeta::KIND_SINGLE && hasRegisteredType<X>(v));
    }
    static X read(lattix::Value const& v) {
        check(v);
        return payloadOf(v.payload, v);
    }
    /// No payload reads as the all-zero value.
    static X payloadOf(void const* payload, lattix::ValueMeta const& meta) {
        if (!payload)
            return X{};
        if (meta.reflective)
            return Boxing<X>::read(convertReflective(meta, payload));
        return *static_cast<X const*>(payload);
    }
    static bool equal(void const* a, void const* b) {
        return comparePayloads<X>(a, b, std::equal_to<X>());
    }
    static std::size_t hash(void const* p) { return std::hash<X>()(*static_cast<X const*>(p)); }
};

/// An enumeration: checked only; its payload is an unsigned long cell.
template <class E> struct Boxing<E, std::enable_if_t<isEnumeration<E>>> {
    static void check(lattix::Value const& v) {
        checkKind(v, v.kind == lattix::ValueMeta::KIND_SINGLE && hasRegisteredType<E>(v));
    }
};

template <class X> struct Boxing<boost::optional<X>, std::enable_if_t<IsRegistered<X>::value>> {
    static void check(lattix::Value const& v) {
        checkKind(v, (v.kind == lattix::ValueMeta::KIND_NONE ||
                      v.kind == lattix::ValueMeta::KIND_SINGLE) &&
                         hasRegisteredType<X>(v));
    }
};

/// Hash of one container element: the datatype's hash, or the enumeration value
/// sign-extended to 64 bits.
template <class X> std::uint64_t elementHash(X const& x) {
    if constexpr (std::is_enum_v<X>) {
        return toCell(x);
    } else {
        return std::hash<X>()(x);
    }
}

/// A plain std::vector or std::set of a datatype or an enumeration, in an unmanaged
/// collection Value whose type is the element type.
template <class C, int Kind> struct ContainerBoxing : CopyPayload<C> {
    using Element = typename C::value_type;
    static void check(lattix::Value const& v) {
        checkKind(v, v.kind == Kind && !v.managed && hasRegisteredType<Element>(v));
    }
    static bool equal(void const* a, void const* b) {
        return comparePayloads<C>(a, b, std::equal_to<C>());
    }
    static std::size_t hash(void const* p) {
        std::uint64_t h = 0;
        for (auto const& e : *static_cast<C const*>(p))
            h = hashCombine(h, elementHash(e));
        return h;
    }
    /// One single Value per element, in the container's order, of the collection's type.
    static std::vector<lattix::Value> extract(lattix::Value const& v);
};

template <class X>
struct Boxing<std::vector<X>, std::enable_if_t<IsRegistered<X>::value>>
    : ContainerBoxing<std::vector<X>, lattix::ValueMeta::KIND_SEQUENCE> {};
template <class X>
struct Boxing<std::set<X>, std::enable_if_t<IsRegistered<X>::value>>
    : ContainerBoxing<std::set<X>, lattix::ValueMeta::KIND_SET> {};

/// An element handle of any element class T (lattix::ModelElement included): one counted
/// reference to the element, empty or single, of a class conforming to T's class.
template <class T> struct Boxing<T, std::enable_if_t<isElementHandle<T>>> {
    static void check(lattix::Value const& v) {
        checkKind(v, (v.kind == lattix::ValueMeta::KIND_NONE ||
                      v.kind == lattix::ValueMeta::KIND_SINGLE) &&
                         conformsToClass(v.type, T::metaClass()));
    }
    static T read(lattix::Value const& v) {
        check(v);
        return v.payload ? *static_cast<T const*>(v.payload) : T();
    }
    /// The handle's destructor releases its reference.
    static void destroy(void* p) { delete static_cast<T*>(p); }
    /// The copy takes a reference.
    static void* clone(void const* p) { return p ? new T(*static_cast<T const*>(p)) : nullptr; }
    static bool equal(void const* a, void const* b) {
        return comparePayloads<T>(
            a, b, [](T const& x, T const& y) { return x.getImpl() == y.getImpl(); });
    }
    static std::size_t hash(void const* p) {
        return hashElementIdentity(*static_cast<T const*>(p));
    }
};

/// The analysis-input variant, carried opaquely: equal when both are valueless or hold the
/// same alternative; always hashes to 0.
template <>
struct Boxing<tavro::tooling::VariantAnalysisInput>
    : CopyPayload<tavro::tooling::VariantAnalysisInput> {
    using V = tavro::tooling::VariantAnalysisInput;
    static bool equal(void const* a, void const* b) {
        return comparePayloads<V>(a, b, [](V const& x, V const& y) {
            if (x.valueless_by_exception() || y.valueless_by_exception())
                return x.valueless_by_exception() && y.valueless_by_exception();
            return x.index() == y.index();
        });
    }
    static std::size_t hash(void const*) { return 0; }
};

// --- Building Values ----------------------------------------------------------------------

/// Installs the payload functions of T.
template <class T> void setPayloadFunctions(lattix::Value& v) {
    v.deleter = &lattix::Value::genericDeleter<T>;
    v.cloner = &lattix::Value::genericCloner<T>;
    v.comparator = &lattix::Value::genericComparator<T>;
    v.hasher = &lattix::Value::genericHasher<T>;
}

/// A single Value of `type` holding a copy of x, with the payload functions of T; it
/// passes the check on T before it is returned.
template <class T> lattix::Value makeSingle(lattix::meta::Type const& type, T const& x) {
    lattix::Value v;
    v.type = type;
    v.kind = lattix::ValueMeta::KIND_SINGLE;
    setPayloadFunctions<T>(v);
    v.payload = new T(x);
    v.template checkCompatible<T>();
    return v;
}

/// A single Value of an enumeration type: the value in a sign-extended cell with the payload
/// functions of unsigned long; it passes the check on Check (E, or an optional of E).
template <class E, class Check = E>
lattix::Value makeEnumSingle(lattix::meta::Type const& type, E e) {
    lattix::Value v;
    v.type = type;
    v.kind = lattix::ValueMeta::KIND_SINGLE;
    setPayloadFunctions<unsigned long>(v);
    v.payload = new unsigned long(toCell(e));
    v.template checkCompatible<Check>();
    return v;
}

/// The Value of kind none of a type: no payload, no functions; unchecked.
TAVRO_CLANG_API lattix::Value makeEmpty(lattix::meta::Type const& type);

/// An unmanaged collection Value of `type` (the element type) holding the container; it
/// passes the check on C.
template <class C>
lattix::Value makeUnmanagedCollection(lattix::meta::Type const& type, C container) {
    lattix::Value v;
    v.type = type;
    if constexpr (std::is_same_v<C, std::vector<typename C::value_type>>) {
        v.kind = lattix::ValueMeta::KIND_SEQUENCE;
    } else {
        v.kind = lattix::ValueMeta::KIND_SET;
    }
    setPayloadFunctions<C>(v);
    v.payload = new C(std::move(container));
    v.setUnmanaged();
    v.extractor = &lattix::Value::typeMapperBasedExtractor<C>;
    v.template checkCompatible<C>();
    return v;
}

template <class C, int Kind>
std::vector<lattix::Value> ContainerBoxing<C, Kind>::extract(lattix::Value const& v) {
    std::vector<lattix::Value> out;
    if (!v.payload)
        return out;
    auto const& c = *static_cast<C const*>(v.payload);
    out.reserve(c.size());
    for (auto const& e : c) {
        if constexpr (std::is_enum_v<Element>) {
            out.push_back(makeEnumSingle(v.type, e));
        } else {
            out.push_back(makeSingle(v.type, e));
        }
    }
    return out;
}

} // namespace tavro::internal::clang::values

// --- The lattix::Value member templates ---------------------------------------------------

namespace lattix {

template <class T> auto Value::checkCompatible() const {
    tavro::internal::clang::values::Boxing<T>::check(*this);
}

template <class T> auto Value::getValue() const {
    using Boxing = tavro::internal::clang::values::Boxing<T>;
    static_assert(std::is_same_v<decltype(Boxing::read(*this)), T>, "getValue<T> reads a T");
    return Boxing::read(*this);
}

template <class T> auto Value::genericDeleter(void* p) {
    tavro::internal::clang::values::Boxing<T>::destroy(p);
}

template <class T> auto Value::genericCloner(void const* p) {
    return tavro::internal::clang::values::Boxing<T>::clone(p);
}

template <class T> auto Value::genericComparator(void const* a, void const* b) {
    return tavro::internal::clang::values::Boxing<T>::equal(a, b);
}

template <class T> auto Value::genericHasher(void const* p) {
    return tavro::internal::clang::values::Boxing<T>::hash(p);
}

template <class C> auto Value::typeMapperBasedExtractor(Value const& v) {
    return tavro::internal::clang::values::Boxing<C>::extract(v);
}

template <class X> auto Value::isSingleOfType(ValueMeta const& meta) {
    return meta.kind == ValueMeta::KIND_SINGLE &&
           tavro::internal::clang::values::hasRegisteredType<X>(meta);
}

template <class X> auto Value::extractPayload(void const* payload, ValueMeta const& meta) {
    using Boxing = tavro::internal::clang::values::Boxing<X>;
    static_assert(std::is_same_v<decltype(Boxing::payloadOf(payload, meta)), X>,
                  "extractPayload<X> reads an X");
    return Boxing::payloadOf(payload, meta);
}

} // namespace lattix
