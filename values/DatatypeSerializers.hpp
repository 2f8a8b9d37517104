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

// Every serializer has the same shape; X is its native value type. Fields are told apart
// by the identity of the meta-package's property handles, in declared field order; any
// other property raises NoSuchProperty (property name, datatype's qualified name).
#define TAVRO_CLANG_DATATYPE_SERIALIZER(Name, X)                                                   \
    class TAVRO_CLANG_API Name : public lattix::meta::DatatypeSerializer {                         \
    public:                                                                                        \
        ~Name() override;                                                                          \
        /** The field of the Value read as X. */                                                   \
        lattix::Value getPropertyValue(lattix::Value const& value,                                 \
                                       lattix::meta::Property const& property) const override;     \
        /** A new Value of the datatype: the given one with one field replaced. */                 \
        lattix::Value setPropertyValue(lattix::Value const& value,                                 \
                                       lattix::meta::Property const& property,                     \
                                       lattix::Value const& newValue) const override;              \
        lattix::Value createEmptyOptionalValue() const override;                                   \
        /** The all-zero value. */                                                                 \
        lattix::Value createDefaultValue() const override;                                         \
        lattix::Value                                                                              \
        combineAsUnmanagedSequenceValue(lattix::meta::Type const& type,                            \
                                        std::vector<lattix::Value> const& values) const override;  \
        /** Ordered by operator<; the first of equal values stays. */                              \
        lattix::Value                                                                              \
        combineAsUnmanagedSetValue(lattix::meta::Type const& type,                                 \
                                   std::vector<lattix::Value> const& values) const override;       \
                                                                                                   \
        lattix::Value doGetPropertyValue(X const& value,                                           \
                                         lattix::meta::Property const& property) const;            \
        /** Reads the new Value only once the property has matched. */                             \
        X& doSetPropertyValue(X& value, lattix::meta::Property const& property,                    \
                              lattix::Value const& newValue) const;                                \
    };

TAVRO_CLANG_DATATYPE_SERIALIZER(CodeLocationDatatypeSerializer, CodeLocation)
TAVRO_CLANG_DATATYPE_SERIALIZER(UnalignedCodeLocationDatatypeSerializer, UnalignedCodeLocation)
TAVRO_CLANG_DATATYPE_SERIALIZER(CodeLocationPairDatatypeSerializer, CodeLocationPair)

#undef TAVRO_CLANG_DATATYPE_SERIALIZER

} // namespace tavro::internal::clang
