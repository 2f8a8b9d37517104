#pragma once

// The value marshalers of the package's value types: datatypes travel as host value
// objects holding a copy, enumerations as enumeration object arrays over int32 values
// (on the way in also as literal text). The runtime registers one per type and calls it
// whenever such a value crosses between lattix::Value and a host array.

#include "tavro/internal/clang/hostbind/Conversions.hpp"
#include "tavro/internal/clang/hostbind/EnumHostClass.hpp"
#include "tavro/internal/clang/hostbind/HostSupport.hpp"
#include "tavro/internal/clang/hostbind/ValueHostClass.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/Marshaler.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <hx/matrix/UniqueHx.hpp>
#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <lattix/AbstractOwnedCollection.hpp>
#include <lattix/hostif/ValueMarshaler.hpp>
#include <objsys/Functions.hpp>
#include <objsys/TypeRepository.hpp>
#include <objsys/factory/basic/BindingRegistry.hpp>

#include <boost/optional.hpp>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavro::internal::clang::hostif {

/// The class-name cache of value type T: empty from load on, filled with the full host
/// class name by the first conversion of an empty value. Defined in the host-package unit.
template <class T> std::string& classNameCache();
template <> std::string& classNameCache<LanguageStandard>();
template <> std::string& classNameCache<TraceLinkSupport>();
template <> std::string& classNameCache<CodeLocation>();
template <> std::string& classNameCache<CodeLocationPair>();
template <> std::string& classNameCache<UnalignedCodeLocation>();

/// What a marshaler needs of value type T: its full host class name and how one single
/// Value of it is read and made.
template <class T, class = void> struct MarshaledType {
    static char const* name() { return ValueHostClass<T>::name; }
    static objsys::OBSInternedBase const& internedName() { return valueClassName<T>(); }
    static T read(lattix::Value const& value) { return value.getValue<T>(); }
    static lattix::Value single(lattix::meta::Type const& type, T const& x) {
        return values::makeSingle<T>(type, x);
    }
};
template <class E> struct MarshaledType<E, std::enable_if_t<std::is_enum_v<E>>> {
    static char const* name() { return EnumHostClass<E>::name; }
    static objsys::OBSInternedBase const& internedName() { return enumClassName<E>(); }
    static E read(lattix::Value const& value) { return values::readEnumCell<E>(value); }
    static lattix::Value single(lattix::meta::Type const& type, E x) {
        return values::makeEnumSingle<E>(type, x);
    }
};

/// The empty object array of T's class, for the empty value of an optional property.
template <class T> hxArray_tag* emptyValueArray(lattix::Value const& value) {
    value.checkCompatible<boost::optional<T>>();
    std::string& cache = classNameCache<T>();
    if (cache.empty())
        cache = MarshaledType<T>::name();
    return obCreateOBJSYSEmpty(internClassName(cache.c_str()));
}

/// Whether the host array holds text: a char array, a string object or a cell array.
bool isTextLike(hxArray_tag const* array);

/// The array converted by the host's conversion from "any" to `className`; null when no
/// such conversion is installed.
matrix::unique_hx convertFromAny(hxArray_tag const* array, char const* className);

/// A 1xN enumeration array of `className` over `values` (none: the class's empty array).
hxArray_tag* enumerationVector(char const* className, std::vector<std::int32_t> const& values);

} // namespace tavro::internal::clang::hostif

namespace lattix::hostif {

/// Adds the conversion of a host array to an unmanaged sequence value.
template <class T> class AbstractTypedValueMarshaler : public ValueMarshaler {
public:
    Value toUnmanagedSequenceValue(hxArray_tag* array) const override {
        using Type = tavro::internal::clang::hostif::MarshaledType<T>;
        std::vector<T> items;
        for (Value const& value : this->toValueVector(array))
            items.push_back(Type::read(value));
        return tavro::internal::clang::values::makeUnmanagedCollection(this->getType(),
                                                                       std::move(items));
    }
};

template <class T, class = void>
class TypedValueMarshaler : public AbstractTypedValueMarshaler<T> {};

/// The marshaler of a datatype, and the base of the enumeration marshaler: the meta type
/// and an optional host class name that replaces the full name.
template <class T> class PolicyBasedValueMarshaler : public TypedValueMarshaler<T, void> {
    using Type = tavro::internal::clang::hostif::MarshaledType<T>;

public:
    PolicyBasedValueMarshaler(meta::Type const& type, std::string hostClassName)
        : type_(type), hostClassName_(std::move(hostClassName)) {}
    ~PolicyBasedValueMarshaler() override = default;

    hxArray_tag* singleValueToHxArray(Value const& value) const override {
        namespace h = tavro::internal::clang::hostif;
        if (value.kind == ValueMeta::KIND_NONE)
            return h::emptyValueArray<T>(value);
        if constexpr (std::is_enum_v<T>) {
            return h::enumerationToHxArray(Type::name(),
                                           static_cast<std::int32_t>(Type::read(value)));
        } else {
            T copy = value.getValue<T>();
            return objsys::factory::basic::BindingRegistry::announceWithoutStoring(
                &copy, Type::internedName(),
                &objsys::factory::Marshaler<objsys::factory::DataTypePolicy>::copier<T>);
        }
    }

    void destroyHxArray(hxArray_tag* array) const override {
        matrix::detail::noninlined::hx_array_api::hxDestroyArray(array);
    }

    /// Empty: kind none. Otherwise a copy of the first element's native value; an element
    /// that is no object of the class is refused with the host class name.
    Value hxArrayToSingleValue(hxArray_tag* array) const override {
        namespace h = tavro::internal::clang::hostif;
        if (matrix::detail::noninlined::hx_array_api::hxIsEmpty(array))
            return tavro::internal::clang::values::makeEmpty(type_);
        auto const* native = static_cast<T const*>(h::firstNative(array, Type::internedName()));
        if (native == nullptr)
            h::refuseIncompatible(getHostClassName());
        return Type::single(type_, *native);
    }

    Value toUnmanagedSetValue(hxArray_tag* array) const override {
        std::set<T> items;
        for (Value const& value : this->toValueVector(array))
            items.insert(Type::read(value));
        return tavro::internal::clang::values::makeUnmanagedCollection(type_, std::move(items));
    }

    char const* getHostClassName() const override {
        return hostClassName_.empty() ? Type::name() : hostClassName_.c_str();
    }

    meta::Type getType() const override { return type_; }

private:
    meta::Type type_;
    std::string hostClassName_;
};

/// The marshaler of an enumeration: accepts literal text where one value is expected, and
/// moves sequences and sets as one enumeration array.
template <class E> class PolicyBasedEnumValueMarshaler : public PolicyBasedValueMarshaler<E> {
    using Base = PolicyBasedValueMarshaler<E>;
    using Type = tavro::internal::clang::hostif::MarshaledType<E>;

public:
    using Base::Base;

    hxArray_tag* fromCollection(AbstractPrimitiveCollection const& collection) const override {
        std::vector<std::int32_t> items;
        for (Value const& value : collection.getAllValues())
            items.push_back(static_cast<std::int32_t>(Type::read(value)));
        if (collection.getKind() == 0)
            std::sort(items.begin(), items.end());
        return tavro::internal::clang::hostif::enumerationVector(this->getHostClassName(), items);
    }

    hxArray_tag* fromValueVector(std::vector<Value> const& values) const override {
        std::vector<std::int32_t> items;
        items.reserve(values.size());
        for (Value const& value : values)
            items.push_back(static_cast<std::int32_t>(Type::read(value)));
        return tavro::internal::clang::hostif::enumerationVector(this->getHostClassName(), items);
    }

    /// Text goes through the host's conversion from "any" first; more than one value is
    /// refused; then the value of an object of the class, 0 for anything else.
    Value hxArrayToSingleValue(hxArray_tag* array) const override {
        namespace h = tavro::internal::clang::hostif;
        namespace api = matrix::detail::noninlined::hx_array_api;
        matrix::unique_hx converted;
        if (h::isTextLike(array))
            converted = h::convertFromAny(array, this->getHostClassName());
        hxArray_tag const* single = converted ? converted.get() : array;
        if (obGetNumberOfElementsInUnderlyingArray(single) > 1)
            h::refuseIncompatible(this->getHostClassName());
        if (api::hxIsEmpty(single))
            return tavro::internal::clang::values::makeEmpty(this->getType());
        return Type::single(this->getType(),
                            static_cast<E>(h::enumerationFromHxArray(Type::name(), single)));
    }

    /// One Value per value of the enumeration array; text is converted first. Anything
    /// the type test refuses, and text or objects without values underneath, is refused
    /// with the host class name.
    std::vector<Value> toValueVector(hxArray_tag* array) const override {
        namespace h = tavro::internal::clang::hostif;
        namespace api = matrix::detail::noninlined::hx_array_api;
        if (!this->isCorrectType(array))
            h::refuseIncompatible(this->getHostClassName());
        matrix::unique_hx converted;
        if (h::isTextLike(array)) {
            converted = h::convertFromAny(array, this->getHostClassName());
            if (!converted)
                h::refuseIncompatible(this->getHostClassName());
        }
        hxArray_tag const* values = converted ? converted.get() : array;
        std::size_t const count = obGetNumberOfElementsInUnderlyingArray(values);
        std::vector<Value> result;
        if (count == 0)
            return result;
        hxArray_tag const* underlying = obGetUnderlyingArray(values);
        if (underlying == nullptr || api::hxGetNumberOfElements(underlying) < count)
            h::refuseIncompatible(this->getHostClassName());
        std::int32_t const* numbers = api::hxGetInt32s(underlying);
        result.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            result.push_back(Type::single(this->getType(), static_cast<E>(numbers[i])));
        return result;
    }

    bool isCorrectType(hxArray_tag* array) const override {
        if (array == nullptr)
            return false;
        return ValueMarshaler::isCorrectType(array) ||
               tavro::internal::clang::hostif::isTextLike(array);
    }
};

} // namespace lattix::hostif
