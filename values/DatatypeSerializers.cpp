/*
 * Reads and replaces single fields of boxed location values, and boxes defaults, empty optionals
 * and collections of them. The shared entry points come from one macro: they unbox the native
 * value, then hand over to a doGet or doSet method that finds the field by comparing the given
 * property handle with those of the meta-package singleton. The two flat datatypes search a
 * constexpr table of fields, while the pair, whose fields are themselves datatypes, compares its
 * two properties directly. Setting works on a local copy that is boxed anew, and a property that
 * matches nothing ends in NoSuchProperty.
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

Meta const& metaPackage() {
    return *Meta::getInstance();
}

// Being noreturn lets the lookup functions end with this call instead of a return value, so
// reportException must not come back.
[[noreturn]] void raiseNoSuchProperty(lattix::meta::Property const& property,
                                      lattix::meta::DataType const& datatype) {
    // A property handle without an implementation is reported under an empty name. The datatype
    // gets no such check: its handle must have an implementation.
    std::u16string name = property.getImpl() ? property.getImpl()->getName() : std::u16string();
    lattix::reportException(
        lattix::messages::NoSuchProperty(name, datatype.getImpl()->getQualifiedName()));
}

/// One unsigned field: its property member, its member and its setter.
template <class X> struct UnsignedField {
    // A pointer to member rather than a handle: the handles exist only once the singleton does,
    // while the tables built from this type are compile-time constants. The handle is looked up on
    // the instance at the moment of comparison.
    lattix::meta::Property Meta::*property;
    std::uint64_t X::*member;
    X& (X::*setter)(std::uint64_t);
};

// Each row ties one property to the member it reads and the setter it writes through, so the three
// entries of a row must name the same field. A field without a row here can be neither read nor
// set by property: the search falls through to NoSuchProperty.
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

// Searches the rows in order and boxes the member of the first match under the property's own
// type, not the datatype's. With startOffset 10 and endOffset 25, asking for the EndOffset
// property fails on the first row, matches the second and returns a box holding 25. The array is
// taken by reference so that its length is deduced from the table.
template <class X, std::size_t N>
lattix::Value getUnsignedField(X const& x, lattix::meta::Property const& property,
                               UnsignedField<X> const (&fields)[N],
                               lattix::meta::DataType const& datatype) {
    Meta const& meta = metaPackage();
    for (auto const& field : fields) {
        if (property == meta.*field.property)
            return makeSingle<unsigned long>(property.getImpl()->getType(), x.*field.member);
    }
    raiseNoSuchProperty(property, datatype);
}

// Changes x in place through the matching row's setter and passes on the reference the setter
// returns.
template <class X, std::size_t N>
X& setUnsignedField(X& x, lattix::meta::Property const& property, lattix::Value const& newValue,
                    UnsignedField<X> const (&fields)[N], lattix::meta::DataType const& datatype) {
    Meta const& meta = metaPackage();
    for (auto const& field : fields) {
        // The new value is unboxed inside the matched branch, so an unknown property raises
        // NoSuchProperty even when newValue also has the wrong type.
        if (property == meta.*field.property)
            return (x.*field.setter)(newValue.getValue<unsigned long>());
    }
    raiseNoSuchProperty(property, datatype);
}

// The operations every serializer shares, on its native type X.
template <class X> lattix::meta::DataType const& datatypeOf();
// These specializations let the shared templates and the macro get from a native type to its
// datatype handle. The returned reference points into the singleton, so no handle is copied here.
template <> lattix::meta::DataType const& datatypeOf<CodeLocation>() {
    return metaPackage().tavro_internal_clang_CodeLocation;
}
template <> lattix::meta::DataType const& datatypeOf<UnalignedCodeLocation>() {
    return metaPackage().tavro_internal_clang_UnalignedCodeLocation;
}
template <> lattix::meta::DataType const& datatypeOf<CodeLocationPair>() {
    return metaPackage().tavro_internal_clang_CodeLocationPair;
}

template <class X, class S>
lattix::Value setField(S const& s, lattix::Value const& value,
                       lattix::meta::Property const& property, lattix::Value const& newValue) {
    X x = value.getValue<X>();
    // The returned reference is ignored because the change has to land in x itself, which is boxed
    // next.
    s.doSetPropertyValue(x, property, newValue);
    return makeSingle<X>(datatypeOf<X>(), x);
}

// Keeps the order and any duplicates of the input; no values give an empty vector. The type is
// handed on as the type of the whole collection, not of one element.
template <class X>
lattix::Value combineSequence(lattix::meta::Type const& type,
                              std::vector<lattix::Value> const& values) {
    std::vector<X> out;
    out.reserve(values.size());
    for (auto const& v : values)
        out.push_back(v.getValue<X>());
    return makeUnmanagedCollection(type, std::move(out));
}

// The result can be shorter than the input, since std::set ignores an element equivalent to one it
// already holds: two equal locations and a different one give a set of two.
template <class X>
lattix::Value combineSet(lattix::meta::Type const& type, std::vector<lattix::Value> const& values) {
    std::set<X> out;
    for (auto const& v : values)
        out.insert(v.getValue<X>());
    return makeUnmanagedCollection(type, std::move(out));
}

} // namespace

// Defines the members whose bodies differ only in the native type. The doGet and doSet methods are
// written out per class below, because how a field is found depends on the datatype.
// setPropertyValue passes *this to setField, which calls back into that class's
// doSetPropertyValue.
#define TAVRO_CLANG_DATATYPE_SERIALIZER_COMMON(Name, X)                                            \
    Name::~Name() = default;                                                                       \
    lattix::Value Name::getPropertyValue(lattix::Value const& value,                               \
                                         lattix::meta::Property const& property) const {           \
        return doGetPropertyValue(value.getValue<X>(), property);                                  \
    }                                                                                              \
    lattix::Value Name::setPropertyValue(lattix::Value const& value,                               \
                                         lattix::meta::Property const& property,                   \
                                         lattix::Value const& newValue) const {                    \
        return setField<X>(*this, value, property, newValue);                                      \
    }                                                                                              \
    lattix::Value Name::createEmptyOptionalValue() const {                                         \
        return makeEmpty(datatypeOf<X>());                                                         \
    }                                                                                              \
    lattix::Value Name::createDefaultValue() const {                                               \
        return makeSingle<X>(datatypeOf<X>(), X{});                                                \
    }                                                                                              \
    lattix::Value Name::combineAsUnmanagedSequenceValue(                                           \
        lattix::meta::Type const& type, std::vector<lattix::Value> const& values) const {          \
        return combineSequence<X>(type, values);                                                   \
    }                                                                                              \
    lattix::Value Name::combineAsUnmanagedSetValue(                                                \
        lattix::meta::Type const& type, std::vector<lattix::Value> const& values) const {          \
        return combineSet<X>(type, values);                                                        \
    }

// A further datatype needs a line here, a datatypeOf specialization and its own doGet and doSet
// methods.
TAVRO_CLANG_DATATYPE_SERIALIZER_COMMON(CodeLocationDatatypeSerializer, CodeLocation)
TAVRO_CLANG_DATATYPE_SERIALIZER_COMMON(UnalignedCodeLocationDatatypeSerializer,
                                       UnalignedCodeLocation)
TAVRO_CLANG_DATATYPE_SERIALIZER_COMMON(CodeLocationPairDatatypeSerializer, CodeLocationPair)
#undef TAVRO_CLANG_DATATYPE_SERIALIZER_COMMON

lattix::Value
CodeLocationDatatypeSerializer::doGetPropertyValue(CodeLocation const& value,
                                                   lattix::meta::Property const& property) const {
    return getUnsignedField(value, property, codeLocationFields, datatypeOf<CodeLocation>());
}

CodeLocation&
CodeLocationDatatypeSerializer::doSetPropertyValue(CodeLocation& value,
                                                   lattix::meta::Property const& property,
                                                   lattix::Value const& newValue) const {
    // Writes straight into the caller's object; the copy that protects a boxed original is made
    // earlier, in setField.
    return setUnsignedField(value, property, newValue, codeLocationFields,
                            datatypeOf<CodeLocation>());
}

lattix::Value UnalignedCodeLocationDatatypeSerializer::doGetPropertyValue(
    UnalignedCodeLocation const& value, lattix::meta::Property const& property) const {
    return getUnsignedField(value, property, unalignedFields, datatypeOf<UnalignedCodeLocation>());
}

UnalignedCodeLocation&
UnalignedCodeLocationDatatypeSerializer::doSetPropertyValue(UnalignedCodeLocation& value,
                                                            lattix::meta::Property const& property,
                                                            lattix::Value const& newValue) const {
    return setUnsignedField(value, property, newValue, unalignedFields,
                            datatypeOf<UnalignedCodeLocation>());
}

// The two fields have different native types, so they don't fit a table of unsigned members. The
// result is a box holding the whole nested location: reading the line of a pair takes one call
// here for UnalignedLocation, then one on the unaligned serializer for Line.
lattix::Value CodeLocationPairDatatypeSerializer::doGetPropertyValue(
    CodeLocationPair const& value, lattix::meta::Property const& property) const {
    Meta const& meta = metaPackage();
    if (property == meta.tavro_internal_clang_CodeLocationPair_UnalignedLocation)
        return makeSingle<UnalignedCodeLocation>(property.getImpl()->getType(),
                                                 value.unalignedLocation);
    if (property == meta.tavro_internal_clang_CodeLocationPair_AlignedLocation)
        return makeSingle<CodeLocation>(property.getImpl()->getType(), value.alignedLocation);
    raiseNoSuchProperty(property, datatypeOf<CodeLocationPair>());
}

// Replaces a nested location as a whole. To change only its column, get the nested box, set the
// column through the unaligned serializer, then set the resulting box here.
CodeLocationPair&
CodeLocationPairDatatypeSerializer::doSetPropertyValue(CodeLocationPair& value,
                                                       lattix::meta::Property const& property,
                                                       lattix::Value const& newValue) const {
    Meta const& meta = metaPackage();
    if (property == meta.tavro_internal_clang_CodeLocationPair_UnalignedLocation)
        return value.setUnalignedLocation(newValue.getValue<UnalignedCodeLocation>());
    if (property == meta.tavro_internal_clang_CodeLocationPair_AlignedLocation)
        return value.setAlignedLocation(newValue.getValue<CodeLocation>());
    raiseNoSuchProperty(property, datatypeOf<CodeLocationPair>());
}

} // namespace tavro::internal::clang
