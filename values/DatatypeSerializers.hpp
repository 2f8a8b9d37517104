#pragma once

// Field-by-field access to boxed datatype values for the framework: one serializer per
// datatype, each registered with the framework's serializer registry.

#include <vector>

#include "lattix/Value.hpp"
#include "lattix/meta/Handles.hpp"
#include "lattix/meta/Serializers.hpp"
#include "tavro/internal/clang/CodeLocationPair.hpp"
#include "tavro/internal/clang/Export.hpp"

namespace tavro::internal::clang {

/// The serializer of datatype X. Fields are told apart by the identity of the
/// meta-package's property handles, in declared field order; any other property raises
/// NoSuchProperty (property name, datatype's qualified name).
template <class X>
class TAVRO_CLANG_API DatatypeSerializerOf : public lattix::meta::DatatypeSerializer {
public:
    ~DatatypeSerializerOf() override;
    /// The field of the Value read as X.
    lattix::Value getPropertyValue(lattix::Value const& value,
                                   lattix::meta::Property const& property) const override;
    /// A new Value of the datatype: the given one with one field replaced.
    lattix::Value setPropertyValue(lattix::Value const& value,
                                   lattix::meta::Property const& property,
                                   lattix::Value const& newValue) const override;
    lattix::Value createEmptyOptionalValue() const override;
    /// The all-zero value.
    lattix::Value createDefaultValue() const override;
    lattix::Value
    combineAsUnmanagedSequenceValue(lattix::meta::Type const& type,
                                    std::vector<lattix::Value> const& values) const override;
    /// Ordered by operator<; the first of equal values stays.
    lattix::Value
    combineAsUnmanagedSetValue(lattix::meta::Type const& type,
                               std::vector<lattix::Value> const& values) const override;

    lattix::Value doGetPropertyValue(X const& value, lattix::meta::Property const& property) const;
    /// Reads the new Value only once the property has matched.
    X& doSetPropertyValue(X& value, lattix::meta::Property const& property,
                          lattix::Value const& newValue) const;
};

// Instantiated once, in values/DatatypeSerializers.cpp.
extern template class DatatypeSerializerOf<CodeLocation>;
extern template class DatatypeSerializerOf<UnalignedCodeLocation>;
extern template class DatatypeSerializerOf<CodeLocationPair>;

using CodeLocationDatatypeSerializer = DatatypeSerializerOf<CodeLocation>;
using UnalignedCodeLocationDatatypeSerializer = DatatypeSerializerOf<UnalignedCodeLocation>;
using CodeLocationPairDatatypeSerializer = DatatypeSerializerOf<CodeLocationPair>;

} // namespace tavro::internal::clang
