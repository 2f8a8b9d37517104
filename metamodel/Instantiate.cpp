// The instantiate steps: every element of packages tavro, tavro.internal and
// tavro.internal.clang is created here as a loose piece; the weave steps connect them.

#include "tavro/internal/clang/metamodel/MemberTable.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"

#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>

#include <boost/optional.hpp>
#include <boost/uuid/string_generator.hpp>

#include <cstddef>
#include <mutex>
#include <string>

namespace tavro::internal::clang {

namespace {

using members::Kind;
using members::Member;
using members::memberAs;

// Converts identity text for the calls that take a binary uuid: operations, arguments and
// primitive types. The package's own calls for classes, datatypes, properties and enumerations are
// given the text directly.
boost::uuids::uuid uuidOf(char const* text) {
    // Boost's generator throws std::runtime_error on malformed text, so a mistyped identity ends
    // the instantiate step with an exception instead of yielding a wrong uuid.
    return boost::uuids::string_generator()(text);
}

/// Locks the registry again and thaws its model for the span of one instantiate step.
/// The registry mutex is recursive: initialize() already holds it on this thread.
class InstantiateFrame {
public:
    // Members are initialised in the order they are declared, not the order written here. The lock
    // must stay the first field so that the model is fetched and thawed with the mutex held; if
    // thawing throws, the lock already taken is released by its destructor.
    explicit InstantiateFrame(lattix::meta::MetaRegistry& registry)
        : m_lock(registry.getMutex()), m_model(registry.getModel()),
          m_thawer(registry.getFreezer().thaw()) {}

private:
    // Released in reverse: the thawer, the model handle, then the lock.
    std::unique_lock<lattix::meta::MetaRegistry::Mutex> m_lock;
    // Declared before the thawer, so this handle to the model outlives it.
    lattix::Model m_model;
    // The model stays thawed for as long as this object lives. Each step therefore names its frame
    // as a local variable; an unnamed temporary would end the thaw before the first element is
    // created.
    lattix::Model::Thawer m_thawer;
};

/// Creates a property and sets its flags, default and index in the fixed order:
/// ordered unless keyed, unique when single-valued, the default, then the index.
lattix::meta::Property makeProperty(lattix::meta::AbstractMetaPackage const& package,
                                    Member const& row) {
    lattix::meta::Property property =
        package.createProperty(row.name, row.flags, row.contained, row.identity);
    if (!(row.flags.bits & lattix::VF_KEYED))
        property.getImpl()->setIsOrdered(true);
    if (!(row.flags.bits & lattix::VF_MANY))
        property.getImpl()->setIsUnique(true);
    if (row.defaultValue == members::Default::Empty)
        property.getImpl()->setDefaultValue(boost::none);
    if (row.defaultValue == members::Default::Literal)
        property.getImpl()->setDefaultValue(std::u16string(row.defaultLiteral));
    if (row.index != members::NO_INDEX)
        package.setPropertyIndex(property, row.index);
    return property;
}

/// A virtual operation is abstract and not public; a static one is public. None is an event.
lattix::meta::Operation makeOperation(lattix::meta::AbstractMetaPackage const& package,
                                      Member const& row) {
    lattix::meta::Operation operation = package.createOperation(row.name, uuidOf(row.identity));
    operation.getImpl()->setIsAbstract(!row.isStatic);
    operation.getImpl()->setIsStatic(row.isStatic);
    operation.getImpl()->setIsPublic(row.isStatic);
    operation.getImpl()->setIsEvent(false);
    return operation;
}

lattix::meta::Argument makeArgument(lattix::meta::AbstractMetaPackage const& package,
                                    Member const& row) {
    lattix::meta::Argument argument = package.createArgument(row.name, uuidOf(row.identity));
    argument.getImpl()->setIsInput(true);
    return argument;
}

/// The standard type is looked up, not created; without it nothing further is built.
/// UInteger64 is the only one held as a member.
lattix::meta::PrimitiveType findStandardType(lattix::meta::MetaRegistry& registry,
                                             Member const& row) {
    lattix::meta::PrimitiveType type = registry.getPrimitiveType(row.name);
    if (!type)
        lattix::reportException(lattix::messages::NoSuchType(u"UInteger64"));
    return type;
}

lattix::meta::PrimitiveType makeOpaqueType(lattix::meta::MetaRegistry& registry,
                                           Member const& row) {
    lattix::meta::PrimitiveType type =
        lattix::meta::PrimitiveType::create(registry.getModel(), uuidOf(row.identity));
    type.getImpl()->setName(row.name);
    return type;
}

std::u16string packageUri(Member const& row) {
    return std::u16string(MetaPackageClangbridge_lattix::ROOT_URI) + u"/" + row.qualifiedName;
}

/// Creates the members at positions first to last (exclusive) in member order, each into
/// its member.
void createMembers(MetaPackageClangbridge_lattix& package, lattix::meta::MetaRegistry& registry,
                   std::size_t first, std::size_t last) {
    namespace meta = lattix::meta;
    for (std::size_t position = first; position < last; ++position) {
        Member const& row = members::MEMBERS[position];
        switch (row.kind) {
        case Kind::Package:
            memberAs<meta::Package>(package, position) =
                package.createPackage(row.name, packageUri(row));
            break;
        case Kind::Class:
            memberAs<meta::Class>(package, position) = package.createClass(
                row.name, members::qualifiedTypeName(row), row.isAbstract, row.identity);
            break;
        case Kind::DataType:
            memberAs<meta::DataType>(package, position) =
                package.createDataType(row.name, members::qualifiedTypeName(row), row.identity);
            break;
        case Kind::Property:
            memberAs<meta::Property>(package, position) = makeProperty(package, row);
            break;
        case Kind::Operation:
            memberAs<meta::Operation>(package, position) = makeOperation(package, row);
            break;
        case Kind::Argument:
            memberAs<meta::Argument>(package, position) = makeArgument(package, row);
            break;
        case Kind::StandardType:
            memberAs<meta::PrimitiveType>(package, position) = findStandardType(registry, row);
            break;
        case Kind::OpaqueType:
            memberAs<meta::PrimitiveType>(package, position) = makeOpaqueType(registry, row);
            break;
        case Kind::Enum:
            memberAs<meta::Enum>(package, position) = package.createEnum(row.name, row.identity);
            break;
        case Kind::EnumLiteral:
            memberAs<meta::EnumLiteral>(package, position) =
                package.createEnumLiteral(row.name, row.value, row.identity);
            break;
        }
    }
}

} // namespace

void MetaPackageClangbridge_lattix::instantiate_tavro(lattix::meta::MetaRegistry* registry) {
    InstantiateFrame frame(*registry);
    createMembers(*this, *registry, 1, 2);
}

void MetaPackageClangbridge_lattix::instantiate_tavro_internal(
    lattix::meta::MetaRegistry* registry) {
    InstantiateFrame frame(*registry);
    createMembers(*this, *registry, 2, 3);
}

void MetaPackageClangbridge_lattix::instantiate_tavro_internal_clang(
    lattix::meta::MetaRegistry* registry) {
    InstantiateFrame frame(*registry);
    createMembers(*this, *registry, 3, MEMBER_COUNT);
}

} // namespace tavro::internal::clang
