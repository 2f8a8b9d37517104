/*
 * Declares the interfaces through which values of a type can be handled without knowing its C++
 * class, and the registry that finds an implementation at run time. Datatype serializers read and
 * set single properties of a value; property serializers turn whole values into text and back.
 * Implementations are registered by type, the textual ones also by format name, and a lookup finds
 * one only after that.
 */
#pragma once

// Serializer bases and their process-wide registry.

#include "lattix/Value.hpp"
#include "lattix/meta/Handles.hpp"

#include <boost/optional.hpp>

#include <string>
#include <vector>

namespace lattix {
namespace meta {

class LATTIX_API DatatypeSerializer {
public:
    // Virtual because the registry owns implementations by base pointer and deletes them through
    // it.
    virtual ~DatatypeSerializer();
    /// Base: none.
    virtual boost::optional<Value> fromOptionalValue(Value const& value) const;
    /// Base: a copy.
    virtual Value toOptionalValue(Value const& value) const;
    virtual Value getPropertyValue(Value const& value, Property const& property) const = 0;
    // Takes the value as const, so the new field shows only in the returned Value.
    virtual Value setPropertyValue(Value const& value, Property const& property,
                                   Value const& field) const = 0;
    virtual Value createEmptyOptionalValue() const = 0;
    virtual Value createDefaultValue() const = 0;
    virtual Value combineAsUnmanagedSequenceValue(Type const& type,
                                                  std::vector<Value> const& values) const = 0;
    virtual Value combineAsUnmanagedSetValue(Type const& type,
                                             std::vector<Value> const& values) const = 0;
};

class LATTIX_API PropertySerializer {
public:
    virtual ~PropertySerializer();
    /// Base: none.
    virtual boost::optional<std::u16string> serializeOptionalValue(Value const& value) const;
    /// Base: a copy.
    virtual Value toOptionalValue(Value const& value) const;
    virtual std::u16string serializeValue(Value const& value) const = 0;
    virtual Value parseValue(std::u16string const& text, Type const& type) const = 0;
    virtual Value parseOptionalValue(std::u16string const& text, Type const& type) const = 0;
    virtual Value createEmptyOptionalValue(Type const& type) const = 0;
    virtual Value createDefaultValue(Type const& type) const = 0;
    /// Base: nothing.
    virtual void releaseValue(Value&& value, Type const& type) const;
    virtual Value combineAsUnmanagedSequenceValue(Type const& type,
                                                  std::vector<Value> const& values) const = 0;
    virtual Value combineAsUnmanagedSetValue(Type const& type,
                                             std::vector<Value> const& values) const = 0;
};

/// Owns every registered serializer; a repeat deletes the old one.
class LATTIX_API PropertySerializerRegistry {
public:
    static PropertySerializerRegistry& getInstance();

    void registerDatatypeSerializer(DataType const& type, DatatypeSerializer* serializer);
    // Takes ownership: pass a heap object and don't delete it.
    void registerPropertySerializer(Type const& type, PropertySerializer* serializer,
                                    std::string const& formatName);

    /// Null when none.
    DatatypeSerializer const* getDatatypeSerializer(Type const& type) const;
    // The registry keeps ownership. Registering the same type and format again deletes the
    // serializer returned here, so don't hold the pointer across registrations.
    PropertySerializer const* getPropertySerializer(Type const& type,
                                                    std::string const& formatName) const;
    /// Format names registered for the type, in registration order.
    std::vector<std::string> formats(Type const& type) const;

    struct State;

private:
    PropertySerializerRegistry();
    // Deleted, so the instance can't be an ordinary static object, and the registered serializers
    // are not destroyed with it at exit.
    ~PropertySerializerRegistry() = delete;

    State* m_state;
};

} // namespace meta
} // namespace lattix
