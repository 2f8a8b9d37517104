// The weave steps: connect the elements made by the instantiate steps (parents, owners,
// superclasses, types, bounds, keys) and register the package's types. They take no lock
// and no thaw of their own: initialize() holds both, and the build transaction, around them.

#include "tavro/internal/clang/metamodel/MemberTable.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/metamodel/Registrations.hpp"

#include <lattix/ModelElement.hpp>
#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <lattix/meta/Serializers.hpp>
#include <lattix/meta/StandardTypes.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::internal::clang {

namespace {

using lattix::meta::Argument;
using lattix::meta::Enum;
using lattix::meta::EnumLiteral;
using lattix::meta::MetaRegistry;
using lattix::meta::Operation;
using lattix::meta::Package;
using lattix::meta::Property;
using lattix::meta::StructuredType;
using lattix::meta::Type;
using members::Kind;
using members::Member;
using members::memberAs;

/// Upper bound of a multi-valued argument: unbounded.
constexpr std::uint32_t UNBOUNDED = 4294967295u;

// Owners and types are handed over as counted copies, released after each call.

void ownByPackage(Type const& type, Package const& package) {
    // Classes come here through ownClass; datatypes, opaque primitive types and enumerations call
    // it directly because they get no superclass.
    type->setOwningPackage(package);
}

// The owner is a StructuredType, so a class handle converts at the call. Each operation gets its
// owner before its result or arguments are wired.
void ownOperation(Operation const& operation, StructuredType owner) {
    operation->setOwningType(owner);
}

/// A result of exactly one value.
void setResult(Operation const& operation, Type type) {
    // Bounds 1..1 make the result mandatory and single. fromVariantOutput, runAnalyses and
    // runFormat are not passed here, so the weave leaves their type and bounds as the instantiate
    // steps made them.
    operation->setType(type);
    operation->setLower(1);
    operation->setUpper(1);
}

/// An argument of exactly one value, or an ordered one of any number.
void wireArgument(Argument const& argument, Operation const& operation, Type type, bool many) {
    // The argument points at its operation, so wiring one needs no change to the operation's own
    // setup. The operation must already have been made by the instantiate steps.
    argument->setType(type);
    argument->setOperation(operation);
    // For example, aCommands passes many = true and gets 0..4294967295, so an empty list is
    // allowed, while aOutput passes false and gets 1..1. The ordered flag is touched only in the
    // first case.
    argument->setLower(many ? 0 : 1);
    argument->setUpper(many ? UNBOUNDED : 1);
    if (many)
        argument->setIsOrdered(true);
}

// Unlike wireArgument, this sets no bounds: whether a property holds one value or several cannot
// be read from, or changed in, these calls. The key is a pointer because most properties have
// none.
void wireProperty(Property const& property, StructuredType owner, Type type,
                  Property const* key = nullptr) {
    property->setOwningType(owner);
    property->setType(type);
    // The key is itself a property, and in both keyed calls below it belongs to the type of the
    // values held, not to the owner of the property being wired.
    if (key != nullptr)
        property->setQualifiedBy(*key);
    // Runs for keyed and unkeyed properties alike, so the flag alone does not show that a property
    // is qualified; only the presence of a key does.
    property->setIsQualificationUnique(true);
}

// Default-constructed TypeFactories still register the type, with both factories null. That is how
// the opaque primitive types enter the registry.
void registerFactories(MetaRegistry& registry, Type type,
                       registrations::TypeFactories const& factories) {
    registry.registerType(type, factories.collection, factories.builder);
}

/// The enumerations' underlying type is the standard "Integer", cached in its static handle.
void setIntegerUnderlyingType(Enum const& enumeration) {
    // Bound by reference, so the assignment below fills the shared static handle itself and not a
    // local copy. The check and the assignment are not atomic; they rely on the lock that
    // initialize() holds.
    lattix::meta::PrimitiveType& integer = lattix::meta::StandardTypes::integerMeta;
    if (integer.getImpl() == nullptr)
        integer = lattix::meta::internal::getPrimitiveTypeFromMetaRegistry(u"Integer");
    // By now the handle has been filled, either by an earlier user or by the lookup just above.
    enumeration->setUnderlyingType(integer);
}

// Only the parent link is made here; a literal's name and value are not part of the weave.
void attachLiteral(EnumLiteral const& literal, Enum const& enumeration) {
    literal->setParentEnum(enumeration);
}

void setParentPackage(MetaPackageClangbridge_lattix& package, std::size_t position) {
    memberAs<Package>(package, position)
        ->setParentPackage(memberAs<Package>(package, members::MEMBERS[position].owner));
}

/// Connects and registers the types of package clang, one at a time.
class Weaver {
public:
    Weaver(MetaPackageClangbridge_lattix& package, MetaRegistry& types,
           lattix::meta::PropertySerializerRegistry& serializers)
        : m_package(package), m_types(types), m_serializers(serializers),
          m_factories(registrations::packageFactories()) {}

    /// Steps A to I of one type (see weave_tavro_internal_clang).
    void weaveType(Member const& row) {
        Type const& type = memberAs<Type>(m_package, row.position);
        ownByPackage(type, m_package.tavro_internal_clang);
        if (row.kind == Kind::Class)
            memberAs<lattix::meta::Class>(m_package, row.position)
                ->setSuperclass(superclassOf(row));
        for (Member const& operation : ownedBy(row, Kind::Operation))
            weaveOperation(operation);
        for (Member const& property : ownedBy(row, Kind::Property))
            weaveProperty(property);
        if (row.kind == Kind::Enum) {
            Enum const& enumeration = memberAs<Enum>(m_package, row.position);
            setIntegerUnderlyingType(enumeration);
            for (Member const& literal : ownedBy(row, Kind::EnumLiteral))
                attachLiteral(memberAs<EnumLiteral>(m_package, literal.position), enumeration);
        }
        registerFactories(m_types, type,
                          row.factories ? m_factories.*row.factories
                                        : registrations::TypeFactories{});
        registerNames(row, type);
        if (row.datatypeSerializer != nullptr)
            row.datatypeSerializer(m_serializers,
                                   memberAs<lattix::meta::DataType>(m_package, row.position));
        if (row.enumSerializers != nullptr)
            row.enumSerializers(m_serializers, memberAs<Enum>(m_package, row.position));
    }

private:
    /// The rows of `kind` owned by `owner`, in member order.
    static std::vector<Member> ownedBy(Member const& owner, Kind kind) {
        std::vector<Member> owned;
        for (Member const& row : members::MEMBERS)
            if (row.kind == kind && row.owner == owner.position)
                owned.push_back(row);
        return owned;
    }

    lattix::meta::Class const& superclassOf(Member const& row) {
        if (row.superclass == members::ROOT_CLASS)
            return lattix::ModelElement::metaClass();
        return memberAs<lattix::meta::Class>(m_package, row.superclass);
    }

    /// A member of the package, or a standard type looked up anew.
    Type typeOf(members::TypeRef const& ref) {
        if (ref.standard != nullptr)
            return m_types.getType(ref.standard);
        return memberAs<Type>(m_package, ref.member);
    }

    /// The owning type, the result, each argument, then the invoker of a virtual operation.
    void weaveOperation(Member const& row) {
        Operation const& operation = memberAs<Operation>(m_package, row.position);
        ownOperation(operation, memberAs<StructuredType>(m_package, row.owner));
        if (row.type.isSet())
            setResult(operation, typeOf(row.type));
        for (Member const& argument : ownedBy(row, Kind::Argument))
            wireArgument(memberAs<Argument>(m_package, argument.position), operation,
                         typeOf(argument.type), argument.many);
        if (row.invoker != nullptr)
            row.invoker(m_package, operation);
    }

    void weaveProperty(Member const& row) {
        Property const* key =
            row.key == members::NONE ? nullptr : &memberAs<Property>(m_package, row.key);
        wireProperty(memberAs<Property>(m_package, row.position),
                     memberAs<StructuredType>(m_package, row.owner), typeOf(row.type), key);
    }

    /// Native, qualified and type-identity names. An opaque type's type-identity name is
    /// the variant's own, which the invokers' value check compares against.
    void registerNames(Member const& row, Type const& type) {
        if (row.kind == Kind::OpaqueType)
            m_types.registerTypeNames(type, row.nativeName, "", row.typeId->name());
        else
            m_types.registerTypeNames(type, "tavro::internal::clang::" + members::narrow(row.name),
                                      members::qualifiedTypeName(row), "");
    }

    MetaPackageClangbridge_lattix& m_package;
    MetaRegistry& m_types;
    lattix::meta::PropertySerializerRegistry& m_serializers;
    registrations::PackageFactories const m_factories;
};

} // namespace

void MetaPackageClangbridge_lattix::weave_tavro(lattix::meta::MetaRegistry*,
                                                lattix::meta::PropertySerializerRegistry*) {
    setParentPackage(*this, 1);
}

void MetaPackageClangbridge_lattix::weave_tavro_internal(
    lattix::meta::MetaRegistry*, lattix::meta::PropertySerializerRegistry*) {
    setParentPackage(*this, 2);
}

// Each type in member order. Steps: A owning package, B superclass, C operations,
// D properties, H underlying type and literals, E factories, F names, G datatype
// serializer, I enumeration serializers. Classes run A B C D E F, datatypes A D E F G,
// opaque primitive types A E F (no factories), enumerations A H E F I.
void MetaPackageClangbridge_lattix::weave_tavro_internal_clang(
    lattix::meta::MetaRegistry* registry, lattix::meta::PropertySerializerRegistry* serializers) {
    setParentPackage(*this, 3);
    Weaver weaver(*this, *registry, *serializers);
    for (Member const& row : members::MEMBERS)
        if (members::isType(row.kind) && row.kind != Kind::StandardType)
            weaver.weaveType(row);
}

} // namespace tavro::internal::clang
