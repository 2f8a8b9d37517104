#pragma once

// Counted handles of the metamodel elements, layout only. Each holds the one
// implementation pointer of ModelElement; up-conversions follow the base classes.

#include "lattix/ModelElementHandle.hpp"

#include <boost/uuid/uuid.hpp>

namespace lattix {
namespace meta {

/// A type: class, datatype, primitive type or enumeration.
class LATTIX_API Type : public ModelElement {
public:
    class Impl;

    Type() noexcept = default;
    /// Adds a reference to impl.
    explicit Type(Impl* impl);

    Impl* getImpl() const;
    Impl* operator->() const { return getImpl(); }

    /// The meta class of Type elements.
    static Class const& metaClass();
};

/// A type with properties and operations.
class LATTIX_API StructuredType : public Type {
public:
    class Impl;

    StructuredType() noexcept = default;
    /// Adds a reference to impl.
    explicit StructuredType(Impl* impl);

    Impl* getImpl() const;
    Impl* operator->() const { return getImpl(); }

    /// The meta class of StructuredType elements.
    static Class const& metaClass();
};

/// A property, operation or argument.
class LATTIX_API TypedElement : public ModelElement {
public:
    class Impl;

    TypedElement() noexcept = default;
    /// Adds a reference to impl.
    explicit TypedElement(Impl* impl);

    Impl* getImpl() const;
    Impl* operator->() const { return getImpl(); }

    /// The meta class of TypedElement elements.
    static Class const& metaClass();
};

/// A metamodel package.
class LATTIX_API Package : public ModelElement {
public:
    class Impl;

    /// A new package in model (a nil identity is replaced by a new one).
    static Package create(Model const& model, boost::uuids::uuid const& id);

    Package() noexcept = default;
    /// Adds a reference to impl.
    explicit Package(Impl* impl);

    Impl* getImpl() const;
    Impl* operator->() const { return getImpl(); }

    /// The meta class of Package elements.
    static Class const& metaClass();
};

/// A model element class.
class LATTIX_API Class : public StructuredType {
public:
    class Impl;

    Class() noexcept = default;
    /// Adds a reference to impl.
    explicit Class(Impl* impl);

    Impl* getImpl() const;
    Impl* operator->() const { return getImpl(); }

    /// The meta class of Class elements.
    static Class const& metaClass();
};

/// A structured value type.
class LATTIX_API DataType : public StructuredType {
public:
    class Impl;

    DataType() noexcept = default;
    /// Adds a reference to impl.
    explicit DataType(Impl* impl);

    Impl* getImpl() const;
    Impl* operator->() const { return getImpl(); }

    /// The meta class of DataType elements.
    static Class const& metaClass();
};

/// A property of a class or datatype.
class LATTIX_API Property : public TypedElement {
public:
    class Impl;

    Property() noexcept = default;
    /// Adds a reference to impl.
    explicit Property(Impl* impl);

    Impl* getImpl() const;
    Impl* operator->() const { return getImpl(); }

    /// The meta class of Property elements.
    static Class const& metaClass();
};

/// An operation of a class.
class LATTIX_API Operation : public TypedElement {
public:
    class Impl;

    Operation() noexcept = default;
    /// Adds a reference to impl.
    explicit Operation(Impl* impl);

    Impl* getImpl() const;
    Impl* operator->() const { return getImpl(); }

    /// The meta class of Operation elements.
    static Class const& metaClass();
};

/// An argument of an operation.
class LATTIX_API Argument : public TypedElement {
public:
    class Impl;

    Argument() noexcept = default;
    /// Adds a reference to impl.
    explicit Argument(Impl* impl);

    Impl* getImpl() const;
    Impl* operator->() const { return getImpl(); }

    /// The meta class of Argument elements.
    static Class const& metaClass();
};

/// An opaque or standard value type.
class LATTIX_API PrimitiveType : public Type {
public:
    class Impl;

    static PrimitiveType create(Model const& model, boost::uuids::uuid const& id);

    PrimitiveType() noexcept = default;
    /// Adds a reference to impl.
    explicit PrimitiveType(Impl* impl);

    Impl* getImpl() const;
    Impl* operator->() const { return getImpl(); }

    /// The meta class of PrimitiveType elements.
    static Class const& metaClass();
};

/// An enumeration.
class LATTIX_API Enum : public Type {
public:
    class Impl;

    Enum() noexcept = default;
    /// Adds a reference to impl.
    explicit Enum(Impl* impl);

    Impl* getImpl() const;
    Impl* operator->() const { return getImpl(); }

    /// The meta class of Enum elements.
    static Class const& metaClass();
};

/// A literal of an enumeration.
class LATTIX_API EnumLiteral : public ModelElement {
public:
    class Impl;

    EnumLiteral() noexcept = default;
    /// Adds a reference to impl.
    explicit EnumLiteral(Impl* impl);

    Impl* getImpl() const;
    Impl* operator->() const { return getImpl(); }

    /// The meta class of EnumLiteral elements.
    static Class const& metaClass();
};

} // namespace meta
} // namespace lattix
