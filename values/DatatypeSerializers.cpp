/*
 * Reads and replaces single fields of boxed CodeLocation, UnalignedCodeLocation and
 * CodeLocationPair values, chosen by property handle. A read unboxes the Value to its native type,
 * finds the matching property and boxes that field under the property's type. A write does the
 * same on a native copy and boxes the whole copy again. The two location types go through tables
 * of member pointers, the pair through explicit comparisons, and overloads of getField and
 * setField join both to the one class template. A property that matches nothing ends in an
 * exception.
 */
#include "tavro/internal/clang/values/DatatypeSerializers.hpp"

#include <cstdint>
#include <set>

#include "lattix/meta/Impl.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

namespace tavro::internal::clang {

namespace {

using Meta = MetaPackageClangbridge_lattix;
using values::makeEmpty;
using values::makeSingle;
using values::makeUnmanagedCollection;

// Fetched on each call, not kept at namespace scope, so nothing here reaches for the meta-package
// during static initialization.
Meta const& metaPackage() {
    return *Meta::getInstance();
}

// Being noreturn, it can end the value-returning lookups below without a return statement after
// it.
[[noreturn]] void raiseNoSuchProperty(lattix::meta::Property const& property,
                                      lattix::meta::DataType const& datatype) {
    // An empty property handle matches no field and so can arrive here; it is reported with an
    // empty name instead of being dereferenced.
    std::u16string name = property.getImpl() ? property.getImpl()->getName() : std::u16string();
    lattix::reportException(
        lattix::messages::NoSuchProperty(name, datatype.getImpl()->getQualifiedName()));
}

/// One unsigned field: its property member, its member and its setter.
template <class X> struct UnsignedField {
    // A pointer to member instead of a handle: the tables can then be constexpr, and the handle is
    // looked up in the live meta-package at each search.
    lattix::meta::Property Meta::*property;
    std::uint64_t X::*member;
    X& (X::*setter)(std::uint64_t);
};

// Every row must name the same field three times. The columns have the same types in all rows, so
// a row that mixes, say, EndLine with endColumn would still compile and silently read or write the
// wrong field.
constexpr UnsignedField<CodeLocation> codeLocationFields[] = {
    {&Meta::tavro_internal_clang_CodeLocation_StartOffset, &CodeLocation::startOffset,
     &CodeLocation::setStartOffset},
    {&Meta::tavro_internal_clang_CodeLocation_EndOffset, &CodeLocation::endOffset,
     &CodeLocation::setEndOffset},
    {&Meta::tavro_internal_clang_CodeLocation_StartLine, &CodeLocation::startLine,
     &CodeLocation::setStartLine},
    {&Meta::tavro_internal_clang_CodeLocation_StartColumn, &CodeLocation::startColumn,
     &CodeLocation::setStartColumn},
    {&Meta::tavro_internal_clang_CodeLocation_EndLine, &CodeLocation::endLine,
     &CodeLocation::setEndLine},
    {&Meta::tavro_internal_clang_CodeLocation_EndColumn, &CodeLocation::endColumn,
     &CodeLocation::setEndColumn},
};

constexpr UnsignedField<UnalignedCodeLocation> unalignedFields[] = {
    {&Meta::tavro_internal_clang_UnalignedCodeLocation_Line, &UnalignedCodeLocation::line,
     &UnalignedCodeLocation::setLine},
    {&Meta::tavro_internal_clang_UnalignedCodeLocation_Column, &UnalignedCodeLocation::column,
     &UnalignedCodeLocation::setColumn},
};

// Linear search; N is deduced from the table, so a new row needs no change here.
template <class X, std::size_t N>
lattix::Value getUnsignedField(X const& x, lattix::meta::Property const& property,
                               UnsignedField<X> const (&fields)[N],
                               lattix::meta::DataType const& datatype) {
    Meta const& meta = metaPackage();
    for (auto const& field : fields) {
        // The dot binds tighter than .*, so field.property is read first and then selects the
        // handle in meta. The field is boxed as unsigned long, the type setUnsignedField unboxes;
        // the two have to stay the same.
        if (property == meta.*field.property)
            return makeSingle<unsigned long>(property.getImpl()->getType(), x.*field.member);
    }
    raiseNoSuchProperty(property, datatype);
}

template <class X, std::size_t N>
X& setUnsignedField(X& x, lattix::meta::Property const& property, lattix::Value const& newValue,
                    UnsignedField<X> const (&fields)[N], lattix::meta::DataType const& datatype) {
    Meta const& meta = metaPackage();
    for (auto const& field : fields) {
        // The setter runs last, so x is still unchanged when the property is unknown or unboxing
        // throws. The setter's own reference is passed on as the result.
        if (property == meta.*field.property)
            return (x.*field.setter)(newValue.getValue<unsigned long>());
    }
    raiseNoSuchProperty(property, datatype);
}

// The operations every serializer shares, on its native type X.
template <class X> lattix::meta::DataType const& datatypeOf();
// The primary template has no body: a further datatype needs a specialization here as well as its
// getField and setField overloads.
template <> lattix::meta::DataType const& datatypeOf<CodeLocation>() {
    return metaPackage().tavro_internal_clang_CodeLocation;
}
template <> lattix::meta::DataType const& datatypeOf<UnalignedCodeLocation>() {
    return metaPackage().tavro_internal_clang_UnalignedCodeLocation;
}
template <> lattix::meta::DataType const& datatypeOf<CodeLocationPair>() {
    return metaPackage().tavro_internal_clang_CodeLocationPair;
}

// The field dispatch, per datatype.

lattix::Value getField(CodeLocation const& value, lattix::meta::Property const& property) {
    return getUnsignedField(value, property, codeLocationFields, datatypeOf<CodeLocation>());
}
CodeLocation& setField(CodeLocation& value, lattix::meta::Property const& property,
                       lattix::Value const& newValue) {
    return setUnsignedField(value, property, newValue, codeLocationFields,
                            datatypeOf<CodeLocation>());
}

lattix::Value getField(UnalignedCodeLocation const& value, lattix::meta::Property const& property) {
    return getUnsignedField(value, property, unalignedFields, datatypeOf<UnalignedCodeLocation>());
}
UnalignedCodeLocation& setField(UnalignedCodeLocation& value,
                                lattix::meta::Property const& property,
                                lattix::Value const& newValue) {
    return setUnsignedField(value, property, newValue, unalignedFields,
                            datatypeOf<UnalignedCodeLocation>());
}

// The fields of a pair are locations, not integers, so the unsigned tables cannot describe them
// and each property is compared by hand.
lattix::Value getField(CodeLocationPair const& value, lattix::meta::Property const& property) {
    Meta const& meta = metaPackage();
    if (property == meta.tavro_internal_clang_CodeLocationPair_UnalignedLocation)
        return makeSingle<UnalignedCodeLocation>(property.getImpl()->getType(),
                                                 value.unalignedLocation);
    if (property == meta.tavro_internal_clang_CodeLocationPair_AlignedLocation)
        return makeSingle<CodeLocation>(property.getImpl()->getType(), value.alignedLocation);
    raiseNoSuchProperty(property, datatypeOf<CodeLocationPair>());
}
// Replaces a whole location at a time. To change just the line inside a pair, read
// UnalignedLocation, set Line on that Value with the location's own serializer, then store the
// result back through this function.
CodeLocationPair& setField(CodeLocationPair& value, lattix::meta::Property const& property,
                           lattix::Value const& newValue) {
    Meta const& meta = metaPackage();
    if (property == meta.tavro_internal_clang_CodeLocationPair_UnalignedLocation)
        return value.setUnalignedLocation(newValue.getValue<UnalignedCodeLocation>());
    if (property == meta.tavro_internal_clang_CodeLocationPair_AlignedLocation)
        return value.setAlignedLocation(newValue.getValue<CodeLocation>());
    raiseNoSuchProperty(property, datatypeOf<CodeLocationPair>());
}

} // namespace

// What every datatype shares.

template <class X> DatatypeSerializerOf<X>::~DatatypeSerializerOf() = default;

template <class X>
lattix::Value
DatatypeSerializerOf<X>::getPropertyValue(lattix::Value const& value,
                                          lattix::meta::Property const& property) const {
    return doGetPropertyValue(value.getValue<X>(), property);
}

// Overload resolution on X picks the field dispatch, so the template itself knows nothing about
// single fields.
template <class X>
lattix::Value
DatatypeSerializerOf<X>::doGetPropertyValue(X const& value,
                                            lattix::meta::Property const& property) const {
    return getField(value, property);
}

template <class X>
X& DatatypeSerializerOf<X>::doSetPropertyValue(X& value, lattix::meta::Property const& property,
                                               lattix::Value const& newValue) const {
    return setField(value, property, newValue);
}

template <class X>
lattix::Value DatatypeSerializerOf<X>::setPropertyValue(lattix::Value const& value,
                                                        lattix::meta::Property const& property,
                                                        lattix::Value const& newValue) const {
    // Works on a local copy, so a throw leaves nothing to undo. For example, setting EndOffset to
    // 25 on a location with offsets 10 and 20 returns a new Value with 10 and 25, while the given
    // one still holds 10 and 20.
    X x = value.getValue<X>();
    doSetPropertyValue(x, property, newValue);
    // Boxed under the datatype that belongs to X, whatever type the given Value carried.
    return makeSingle<X>(datatypeOf<X>(), x);
}

template <class X> lattix::Value DatatypeSerializerOf<X>::createEmptyOptionalValue() const {
    return makeEmpty(datatypeOf<X>());
}

template <class X> lattix::Value DatatypeSerializerOf<X>::createDefaultValue() const {
    return makeSingle<X>(datatypeOf<X>(), X{});
}

template <class X>
lattix::Value DatatypeSerializerOf<X>::combineAsUnmanagedSequenceValue(
    lattix::meta::Type const& type, std::vector<lattix::Value> const& values) const {
    // Keeps order and duplicates. All values are unboxed before the collection is made, so one
    // that cannot be read as X throws before any result exists.
    std::vector<X> out;
    out.reserve(values.size());
    for (auto const& v : values)
        out.push_back(v.getValue<X>());
    return makeUnmanagedCollection(type, std::move(out));
}

template <class X>
lattix::Value DatatypeSerializerOf<X>::combineAsUnmanagedSetValue(
    lattix::meta::Type const& type, std::vector<lattix::Value> const& values) const {
    // Duplicates collapse here: for A < B, the input B, A, B gives the set A, B, where the
    // sequence form would keep all three.
    std::set<X> out;
    for (auto const& v : values)
        out.insert(v.getValue<X>());
    return makeUnmanagedCollection(type, std::move(out));
}

// The member bodies are visible only in this source, and the header declares these instances
// extern. A further datatype therefore needs a line in both places, and the one here must follow
// the definitions above.
template class DatatypeSerializerOf<CodeLocation>;
template class DatatypeSerializerOf<UnalignedCodeLocation>;
template class DatatypeSerializerOf<CodeLocationPair>;

} // namespace tavro::internal::clang
