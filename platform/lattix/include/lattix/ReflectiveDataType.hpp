#pragma once

// The framework's generic form of a datatype value.

#include "lattix/Value.hpp"
#include "lattix/meta/Handles.hpp"

#include <boost/optional.hpp>

#include <map>

namespace lattix {

class LATTIX_API ReflectiveDataType {
public:
    ReflectiveDataType() = default;
    explicit ReflectiveDataType(meta::DataType const& type);

    meta::DataType const& getDataType() const { return m_type; }
    std::map<meta::Property, Value>& values() { return m_values; }
    std::map<meta::Property, Value> const& values() const { return m_values; }

    /// The registered serializer's default value with each entry set; none
    /// without a serializer.
    boost::optional<Value> toNonReflectiveDataTypeValue() const;

private:
    meta::DataType m_type;
    std::map<meta::Property, Value> m_values;
};

} // namespace lattix
