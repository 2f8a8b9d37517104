#pragma once

// Forward declarations and the small shared types of the model framework.

#include <cstdint>
#include <stdexcept>
#include <string>

#define LATTIX_API __attribute__((visibility("default")))

namespace lattix {

class ElementImpl;
class ModelElement;
class Model;
class Transaction;
class ResolutionSuspender;
struct ValueMeta;
struct Value;
class ReflectiveDataType;
class AbstractOwnedCollection;
class AbstractPrimitiveCollection;
class GenericPrimitiveInterface;
class GenericPrimitiveSequenceInterface;
class GenericPrimitiveAssociativeInterface;
class ReferenceCollection;
class GenericCollectionInterface;
class GenericSequenceInterface;
class GenericMapInterface;
class SaturatedBloomFilter;
struct ElementId;
struct ProxyId;

namespace meta {
class Type;
class StructuredType;
class TypedElement;
class Package;
class Class;
class DataType;
class Property;
class Operation;
class Argument;
class PrimitiveType;
class Enum;
class EnumLiteral;
class EnumLiteralMap;
class MetaElementImpl;
class MetaRegistry;
class AbstractMetaPackage;
class AbstractMethodInvoker;
class DatatypeSerializer;
class PropertySerializer;
class PropertySerializerRegistry;
struct StandardTypes;
} // namespace meta

namespace query {
class AbstractQuery;
class InstanceAttachment;
} // namespace query

/// Multiplicity flags of a property, given at creation.
struct ValueFlags {
    std::uint32_t bits;
    constexpr ValueFlags(std::uint32_t b = 0) : bits(b) {}
};

/// Lower bound 1 instead of 0.
constexpr std::uint32_t VF_REQUIRED = 1;
/// Unbounded upper bound instead of 1.
constexpr std::uint32_t VF_MANY = 2;
/// A keyed collection.
constexpr std::uint32_t VF_KEYED = 4;

/// What a keyed insert does when the key is taken.
/// Fixed to int, so a rule passed in from outside may hold any number.
enum CollisionResolution : int { COLLISION_RAISE = 0, COLLISION_KEEP = 1, COLLISION_REPLACE = 2 };

/// The framework's own errors.
class LATTIX_API FrameworkError : public std::runtime_error {
public:
    enum class Code {
        CrossModel,
        Frozen,
        DuplicateIdentity,
        NoSuchProperty,
        NotSettable,
        NoBuilderFactory,
        NoInvoker,
        NoModel,
        NotSupported
    };

    FrameworkError(Code code, std::string const& what);
    ~FrameworkError() override;

    Code code() const { return m_code; }

private:
    Code m_code;
};

/// Name of an error code, e.g. "CrossModel".
LATTIX_API char const* codeName(FrameworkError::Code code);

} // namespace lattix
