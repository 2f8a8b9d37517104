/*
 * Connects the module to the host in two separate stages. At load, a file-level object registers
 * one marshaler for each value type, and its destructor unregisters them at unload. Later, the
 * exported initializer creates the package object and registers it, and the package's
 * initializePackage hook registers the host classes. The value types are addressed by index
 * throughout, so the type table, the count and the marshaler switch must agree. The file also
 * holds one class-name string for each value type, reached through the classNameCache
 * specializations.
 */
#include "tavro/internal/clang/hostbind/HostPackage.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/ValueMarshalers.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <lattix/meta/Impl.hpp>
#include <objsys/Functions.hpp>
#include <objsys/Package.hpp>

#include <memory>
#include <mutex>
#include <string>

namespace tavro::internal::clang::hostif {

namespace {

using Registrar = lattix::hostif::EmptyParentPackage::Registrar;

/// The five value types in registration order.
lattix::meta::Type const& valueType(MetaPackageClangbridge_lattix const& meta, int i) {
    // The array is local, but its pointers lead to members of meta, so the returned reference
    // stays valid after the call. The index is not checked: it must lie from 0 to valueTypeCount -
    // 1.
    lattix::meta::Type const* types[] = {
        &meta.tavro_internal_clang_LanguageStandard, &meta.tavro_internal_clang_TraceLinkSupport,
        &meta.tavro_internal_clang_CodeLocation, &meta.tavro_internal_clang_CodeLocationPair,
        &meta.tavro_internal_clang_UnalignedCodeLocation};
    return *types[i];
}
// Bounds each loop over the value types and sizes the registered flags; it must equal the number
// of entries in valueType, since a larger count would read past that array.
constexpr int valueTypeCount = 5;

/// The marshaler of value type `i`: enumerations without a host class name override,
/// datatypes with the one the framework holds for them.
std::unique_ptr<lattix::hostif::ValueMarshaler> makeMarshaler(lattix::meta::Type const& type,
                                                              int i) {
    using lattix::hostif::PolicyBasedEnumValueMarshaler;
    using lattix::hostif::PolicyBasedValueMarshaler;
    // The cases follow the order of valueType: index 2 is CodeLocation in both. A mismatch would
    // compile and pair a type with the marshaler of another.
    switch (i) {
    case 0:
        return std::make_unique<PolicyBasedEnumValueMarshaler<LanguageStandard>>(type,
                                                                                 std::string());
    case 1:
        return std::make_unique<PolicyBasedEnumValueMarshaler<TraceLinkSupport>>(type,
                                                                                 std::string());
    case 2:
        return std::make_unique<PolicyBasedValueMarshaler<CodeLocation>>(type,
                                                                         type->getHostClassName());
    case 3:
        return std::make_unique<PolicyBasedValueMarshaler<CodeLocationPair>>(
            type, type->getHostClassName());
    // Stands for index 4, but takes any higher one too, so a new value type needs its own case
    // here as well as a table entry and a higher count.
    default:
        return std::make_unique<PolicyBasedValueMarshaler<UnalignedCodeLocation>>(
            type, type->getHostClassName());
    }
}

void unregisterFirst(MetaPackageClangbridge_lattix const& meta, bool const* registered,
                     int count) noexcept {
    // Here count is the index that failed. If index 3 throws, entries 0, 1 and 2 are visited, and
    // those whose flag is set are unregistered.
    for (int i = 0; i < count; ++i) {
        if (!registered[i])
            continue;
        // The try block sits inside the loop so that one failed removal does not stop the rest,
        // and because an exception leaving this noexcept function would end the process.
        try {
            lattix::meta::Type type = valueType(meta, i);
            Registrar::unregisterTypeMarshaler(type);
        } catch (...) {
            // The registration error is the one that passes.
        }
    }
}

} // namespace

TypeMarshalerRegistration::TypeMarshalerRegistration() {
    MetaPackageClangbridge_lattix const& meta = *MetaPackageClangbridge_lattix::getInstance();
    bool registered[valueTypeCount] = {};
    for (int i = 0; i < valueTypeCount; ++i) {
        try {
            lattix::meta::Type type = valueType(meta, i);
            std::unique_ptr<lattix::hostif::ValueMarshaler> marshaler = makeMarshaler(type, i);
            Registrar::registerTypeMarshaler(type, std::move(marshaler));
            // A marshaler the registrar did not take goes with the pointer.
            registered[i] = marshaler == nullptr;
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the earlier
            // registrations have to be undone here before the error goes on.
            unregisterFirst(meta, registered, i);
            throw;
        }
    }
}

TypeMarshalerRegistration::~TypeMarshalerRegistration() {
    MetaPackageClangbridge_lattix const& meta = *MetaPackageClangbridge_lattix::getInstance();
    for (int i = 0; i < valueTypeCount; ++i) {
        lattix::meta::Type type = valueType(meta, i);
        Registrar::unregisterTypeMarshaler(type);
    }
}

namespace {

// Constructed at load, in this order: the registrar, then the class-name caches.
TypeMarshalerRegistration const registration;
// Objects in this file are destroyed in reverse order of construction, so these strings are
// already gone when the destructor of registration runs.
std::string languageStandardClassName;
std::string traceLinkSupportClassName;
std::string codeLocationClassName;
std::string codeLocationPairClassName;
std::string unalignedCodeLocationClassName;

} // namespace

// Returns a modifiable reference, so callers for one type all read and write the same string,
// which starts out empty. The other specializations work alike.
template <> std::string& classNameCache<LanguageStandard>() {
    return languageStandardClassName;
}
template <> std::string& classNameCache<TraceLinkSupport>() {
    return traceLinkSupportClassName;
}
template <> std::string& classNameCache<CodeLocation>() {
    return codeLocationClassName;
}
template <> std::string& classNameCache<CodeLocationPair>() {
    return codeLocationPairClassName;
}
template <> std::string& classNameCache<UnalignedCodeLocation>() {
    return unalignedCodeLocationClassName;
}

tavro_internal_clangPackage::tavro_internal_clangPackage()
    : EmptyParentPackage("tavro.internal.clang") {}

tavro_internal_clangPackage::~tavro_internal_clangPackage() = default;

void tavro_internal_clangPackage::initializePackage(objsys::OBSPackage* package) {
    registerHostClasses(package);
}

void registerPackage_tavro_internal_clang() {
    std::unique_ptr<tavro_internal_clangPackage> package(new tavro_internal_clangPackage());
    package->registerPackage();
    package.release();
}

} // namespace tavro::internal::clang::hostif

extern "C" {

void HLInitialize_clangbridge_lattix() {
    if (obGetObjsysUsingUSM()) {
        tavro::internal::clang::hostif::registerPackage_tavro_internal_clang();
        return;
    }
    // A flag of this call alone: every call registers the package again.
    std::once_flag once;
    std::call_once(once, &tavro::internal::clang::hostif::registerPackage_tavro_internal_clang);
}

void HLTerminate_clangbridge_lattix() {}

} // extern "C"
