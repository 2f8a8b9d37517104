#pragma once

// Implementations of the metamodel elements. Setters store, getters read back.

#include "lattix/Builder.hpp"
#include "lattix/ModelElement.hpp"
#include "lattix/meta/Handles.hpp"

#include <boost/optional.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lattix {
namespace meta {

/// Stand-in base of every metamodel element: the name.
class LATTIX_API MetaElementImpl : public ModelElement::Impl {
public:
    MetaElementImpl(Model const& model, boost::uuids::uuid const& id);

    virtual void setName(std::u16string const& name);
    std::u16string getName() const { return m_name; }

protected:
    /// Throws Frozen while the element's model is frozen.
    void checkWritable() const;

    std::u16string m_name;
};

class LATTIX_API Package::Impl : public MetaElementImpl {
public:
    Impl(Model const& model, boost::uuids::uuid const& id);

    meta::Class const& getMetaClass() const override;
    void doDestroy(bool a, bool b) override;

    void setUri(std::u16string const& uri);
    std::u16string getUri() const { return m_uri; }
    void setParentPackage(Package const& parent);
    Package getParentPackage() const { return m_parent; }
    std::vector<Package> const& getSubPackages() const { return m_subPackages; }
    std::vector<Type> const& getOwnedTypes() const { return m_ownedTypes; }
    /// The key under which the package is registered as a root; empty otherwise.
    std::u16string const& getRootKey() const { return m_rootKey; }

    // Bookkeeping of the owner lists and the root key.
    void addOwnedType(Type const& type);
    void removeOwnedType(Type const& type);
    void setRootKey(std::u16string const& key) { m_rootKey = key; }

private:
    std::u16string m_uri;
    Package m_parent;
    std::vector<Package> m_subPackages;
    std::vector<Type> m_ownedTypes;
    std::u16string m_rootKey;
};

class LATTIX_API Type::Impl : public MetaElementImpl {
public:
    Impl(Model const& model, boost::uuids::uuid const& id);

    meta::Class const& getMetaClass() const override;

    void setOwningPackage(Package const& package);
    Package getOwningPackage() const { return m_owningPackage; }

    /// The given qualified name, else the owning packages' names joined by "."
    /// (nameless root skipped) and the name, else the bare name.
    std::u16string getQualifiedName() const;
    /// Host class name; default the qualified name.
    std::string getHostClassName() const;
    std::string const& getNativeName() const { return m_nativeName; }
    std::string const& getTypeIdName() const { return m_typeIdName; }

    // Set at creation and by type name registration.
    void setGivenQualifiedName(std::u16string const& name) { m_givenQualifiedName = name; }
    void setNativeName(std::string const& name) { m_nativeName = name; }
    void setTypeIdName(std::string const& name) { m_typeIdName = name; }
    void setHostClassName(std::string const& name) { m_hostClassName = name; }

private:
    Package m_owningPackage;
    std::u16string m_givenQualifiedName;
    std::string m_nativeName;
    std::string m_typeIdName;
    std::string m_hostClassName;
};

class LATTIX_API StructuredType::Impl : public Type::Impl {
public:
    using Type::Impl::Impl;

    void doDestroy(bool a, bool b) override;

    /// In setOwningType order.
    std::vector<Property> const& getOwnedProperties() const { return m_properties; }
    std::vector<Operation> const& getOwnedOperations() const { return m_operations; }
    /// By name, superclasses included; empty if none.
    Property findProperty(std::u16string const& name) const;

    void addOwnedProperty(Property const& property);
    void removeOwnedProperty(Property const& property);
    void addOwnedOperation(Operation const& operation);
    void removeOwnedOperation(Operation const& operation);

private:
    std::vector<Property> m_properties;
    std::vector<Operation> m_operations;
};

class LATTIX_API Class::Impl : public StructuredType::Impl {
public:
    Impl(Model const& model, boost::uuids::uuid const& id, bool isAbstract);

    meta::Class const& getMetaClass() const override;

    bool isAbstract() const { return m_isAbstract; }
    void setSuperclass(Class const& superclass);
    Class getSuperclass() const { return m_superclass; }
    /// That type or any superclass.
    virtual bool conformsTo(Type const& type) const;
    /// Through the registered builder factory; none: NoBuilderFactory.
    std::unique_ptr<ModelElement::Builder> instantiateBuilder(Model const& model) const;

private:
    bool m_isAbstract;
    Class m_superclass;
};

class LATTIX_API DataType::Impl : public StructuredType::Impl {
public:
    using StructuredType::Impl::Impl;

    meta::Class const& getMetaClass() const override;
};

class LATTIX_API PrimitiveType::Impl : public Type::Impl {
public:
    using Type::Impl::Impl;

    meta::Class const& getMetaClass() const override;
};

/// The literals of an enumeration by name.
class LATTIX_API EnumLiteralMap {
public:
    using Map = std::map<std::u16string, EnumLiteral>;

    Map::const_iterator begin() const { return m_map.begin(); }
    Map::const_iterator end() const { return m_map.end(); }
    std::size_t size() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }
    /// Empty on a miss.
    EnumLiteral operator[](std::u16string const& name) const;

    void insert(std::u16string const& name, EnumLiteral const& literal);
    void erase(std::u16string const& name);

private:
    Map m_map;
};

class LATTIX_API Enum::Impl : public Type::Impl {
public:
    using Type::Impl::Impl;

    meta::Class const& getMetaClass() const override;
    void doDestroy(bool a, bool b) override;

    void setUnderlyingType(Type const& type);
    Type getUnderlyingType() const { return m_underlying; }
    EnumLiteralMap const& getLiterals() const { return m_literals; }
    /// In declaration order.
    std::vector<EnumLiteral> const& getOrderedLiterals() const { return m_ordered; }
    /// Empty if none.
    EnumLiteral getLiteralByValue(std::int32_t value) const;
    /// A literal with that public identifier, else a literal without one with that name.
    virtual EnumLiteral getLiteralByPublicId(std::u16string const& id) const;

    void addLiteral(EnumLiteral const& literal);
    void removeLiteral(EnumLiteral const& literal);

private:
    Type m_underlying;
    EnumLiteralMap m_literals;
    std::vector<EnumLiteral> m_ordered;
};

class LATTIX_API TypedElement::Impl : public MetaElementImpl {
public:
    using MetaElementImpl::MetaElementImpl;

    void setType(Type const& type);
    Type getType() const { return m_type; }
    void setLower(std::uint32_t lower);
    std::uint32_t getLower() const { return m_lower; }
    void setUpper(std::uint32_t upper);
    std::uint32_t getUpper() const { return m_upper; }
    void setIsOrdered(bool ordered);
    bool isOrdered() const { return m_ordered; }
    void setIsUnique(bool unique);
    bool isUnique() const { return m_unique; }
    /// Upper bound above 1.
    bool isMany() const { return m_upper > 1; }

protected:
    Type m_type;
    std::uint32_t m_lower = 0;
    std::uint32_t m_upper = 1;
    bool m_ordered = false;
    bool m_unique = false;
};

class LATTIX_API Property::Impl : public TypedElement::Impl {
public:
    /// Bounds from the flags: required gives lower 1, many gives an unbounded upper.
    Impl(Model const& model, boost::uuids::uuid const& id, ValueFlags flags, bool contained);

    meta::Class const& getMetaClass() const override;

    void setOwningType(StructuredType const& owner);
    StructuredType getOwningType() const { return m_owningType; }
    void setQualifiedBy(Property const& key);
    Property getQualifiedBy() const { return m_qualifiedBy; }
    void setIsQualificationUnique(bool unique);
    bool isQualificationUnique() const { return m_qualificationUnique; }
    void setDefaultValue(boost::optional<std::u16string> const& value);
    boost::optional<std::u16string> const& getDefaultValue() const { return m_default; }
    /// The contained flag given at creation.
    bool isComposite() const { return m_contained; }
    ValueFlags getValueFlags() const { return m_flags; }
    /// -1 until set.
    std::int32_t getPropertyIndex() const { return m_index; }
    void setPropertyIndex(std::int32_t index) { m_index = index; }
    bool isCrossModelRestricted() const { return m_crossModelRestricted; }
    void setCrossModelRestricted(bool restricted) { m_crossModelRestricted = restricted; }

private:
    ValueFlags m_flags;
    bool m_contained;
    StructuredType m_owningType;
    Property m_qualifiedBy;
    bool m_qualificationUnique = false;
    boost::optional<std::u16string> m_default;
    std::int32_t m_index = -1;
    bool m_crossModelRestricted = false;
};

class LATTIX_API Operation::Impl : public TypedElement::Impl {
public:
    Impl(Model const& model, boost::uuids::uuid const& id);
    ~Impl() override;

    meta::Class const& getMetaClass() const override;
    void doDestroy(bool a, bool b) override;

    void setOwningType(StructuredType const& owner);
    StructuredType getOwningType() const { return m_owningType; }
    void setIsAbstract(bool value);
    bool isAbstract() const { return m_isAbstract; }
    void setIsStatic(bool value);
    bool isStatic() const { return m_isStatic; }
    void setIsPublic(bool value);
    bool isPublic() const { return m_isPublic; }
    void setIsEvent(bool value);
    bool isEvent() const { return m_isEvent; }
    std::vector<Argument> const& getArguments() const { return m_arguments; }
    AbstractMethodInvoker const* getInvoker() const { return m_invoker.get(); }

    /// Takes ownership; replaces an earlier one.
    void setInvoker(AbstractMethodInvoker* invoker);
    void addArgument(Argument const& argument);
    void removeArgument(Argument const& argument);

private:
    StructuredType m_owningType;
    bool m_isAbstract = false;
    bool m_isStatic = false;
    bool m_isPublic = false;
    bool m_isEvent = false;
    std::vector<Argument> m_arguments;
    std::unique_ptr<AbstractMethodInvoker> m_invoker;
};

class LATTIX_API Argument::Impl : public TypedElement::Impl {
public:
    using TypedElement::Impl::Impl;

    meta::Class const& getMetaClass() const override;

    void setIsInput(bool input);
    bool isInput() const { return m_isInput; }
    void setOperation(Operation const& operation);
    Operation getOperation() const { return m_operation; }

private:
    bool m_isInput = false;
    Operation m_operation;
};

class LATTIX_API EnumLiteral::Impl : public MetaElementImpl {
public:
    Impl(Model const& model, boost::uuids::uuid const& id, std::int32_t value);

    meta::Class const& getMetaClass() const override;

    std::int32_t getValue() const { return m_value; }
    boost::optional<std::u16string> getPublicId() const { return m_publicId; }
    void setPublicId(boost::optional<std::u16string> const& id) { m_publicId = id; }
    /// Adds the literal to the enumeration's maps.
    void setParentEnum(Enum const& parent);
    Enum getParentEnum() const { return m_parent; }

private:
    std::int32_t m_value;
    boost::optional<std::u16string> m_publicId;
    Enum m_parent;
};

} // namespace meta
} // namespace lattix
