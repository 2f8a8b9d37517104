/*
 * Backs the boxing of plain values with the parts that do not depend on the value type: finding
 * meta types, testing them, hashing an element by identity, converting reflective values and
 * building empty ones. Registered types are asked of the registry on each call, while the standard
 * types are kept in the framework's shared handles and filled under one mutex. Failed conversions
 * end in the same incompatible-type error, which carries the qualified name of the type.
 */
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <mutex>

#include "lattix/ElementImpl.hpp"
#include "lattix/ModelElement.hpp"
#include "lattix/meta/Impl.hpp"
#include "lattix/meta/MetaRegistry.hpp"
#include "lattix/meta/StandardTypes.hpp"
#include "lattix/services/hashers/LattixHasher.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"

namespace tavro::internal::clang::values {

void raiseIncompatible(std::u16string const& qualifiedName) {
    lattix::reportException(lattix::messages::CannotCastIncompatibleTypes(qualifiedName));
}

void raiseIncompatibleType(lattix::meta::Type const& type) {
    // A Value without a type names the empty type.
    raiseIncompatible(type.getImpl() ? type.getImpl()->getQualifiedName() : std::u16string());
}

// Nothing is cached here, so a type registered after an earlier call is still found.
lattix::meta::Type lookUpRegisteredType(char16_t const* qualifiedName) {
    return lattix::meta::MetaRegistry::getInstance().getType(qualifiedName);
}

namespace {

// Serialises the first fill of the framework's standard type handles.
std::mutex standardTypesMutex;

// The lock covers the test, the fill and the copy returned, so callers coming through here never
// see a handle half written. The mutex is not recursive: the registry lookup must not lead back
// into this function.
lattix::meta::Type standardType(lattix::meta::PrimitiveType& handle, char16_t const* name) {
    std::lock_guard<std::mutex> lock(standardTypesMutex);
    // A handle that is still empty after the lookup is looked up again on the next call.
    if (!handle)
        handle = lattix::meta::internal::getPrimitiveTypeFromMetaRegistry(std::u16string(name));
    return handle;
}

} // namespace

lattix::meta::Type standardUInteger64Type() {
    return standardType(lattix::meta::StandardTypes::uinteger64Meta, u"UInteger64");
}

lattix::meta::Type standardStringType() {
    return standardType(lattix::meta::StandardTypes::stringMeta, u"String");
}

// The null test must stay first, as it keeps an empty type from reaching isEnumType.
bool isEnumerationType(lattix::meta::Type const& type) {
    return type.getImpl() != nullptr && lattix::internal::isEnumType(type);
}

// The cast gives null both for an empty type and for one that is not a class, so either answers
// false.
bool conformsToClass(lattix::meta::Type const& type, lattix::meta::Class const& cls) {
    auto* impl = dynamic_cast<lattix::meta::Class::Impl*>(type.getImpl());
    return impl != nullptr && impl->conformsTo(cls);
}

// Equal UUIDs give equal hashes whatever the element's contents; a handle without an element
// hashes to 0.
std::size_t hashElementIdentity(lattix::ModelElement const& element) {
    if (!element.getImpl())
        return 0;
    lattix::ModelElement held(element); // keeps the element while its identity is read
    return lattix::services::hashers::LattixHasher<boost::uuids::uuid>()(held.getImpl()->getUuid());
}

// The cast is unchecked: payload must point to a live ReflectiveDataType. The conversion runs on a
// copy because the payload is const.
lattix::Value convertReflective(lattix::ValueMeta const& meta, void const* payload) {
    lattix::ReflectiveDataType copy(*static_cast<lattix::ReflectiveDataType const*>(payload));
    boost::optional<lattix::Value> native = copy.toNonReflectiveDataTypeValue();
    if (!native)
        raiseIncompatibleType(meta.type);
    // Reached only with a value present, as the raise above does not return. The move spares a
    // copy out of the local optional.
    return std::move(*native);
}

lattix::Value makeEmpty(lattix::meta::Type const& type) {
    lattix::Value v;
    v.type = type;
    v.kind = lattix::ValueMeta::KIND_NONE;
    return v;
}

} // namespace tavro::internal::clang::values
