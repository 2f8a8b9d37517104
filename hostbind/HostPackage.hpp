#pragma once

// The module's door to the host: the load-time registrar of the value marshalers, the
// host package "tavro.internal.clang" with its class-registration hook, and the two
// exported entry points.

#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/EmptyParentPackage.hpp"

namespace objsys {
class OBSPackage;
}

namespace tavro::internal::clang::hostif {

/// Registers the five value marshalers when constructed (one object, at load) and
/// unregisters them when destroyed (at unload), in the order LanguageStandard,
/// TraceLinkSupport, CodeLocation, CodeLocationPair, UnalignedCodeLocation. A failed
/// registration unregisters the ones made before it, then passes.
class TypeMarshalerRegistration {
public:
    TypeMarshalerRegistration();
    ~TypeMarshalerRegistration();
    TypeMarshalerRegistration(TypeMarshalerRegistration const&) = delete;
    TypeMarshalerRegistration& operator=(TypeMarshalerRegistration const&) = delete;
};

/// The host package of "tavro.internal.clang"; its hook registers the sixteen classes.
class tavro_internal_clangPackage : public lattix::hostif::EmptyParentPackage {
public:
    tavro_internal_clangPackage();
    ~tavro_internal_clangPackage() override;

    void initializePackage(objsys::OBSPackage* package) override;
};

/// Creates the package object and registers it (parents made as needed); an object the
/// host did not take is destroyed before the error passes.
void registerPackage_tavro_internal_clang();

} // namespace tavro::internal::clang::hostif

extern "C" {
/// Registers the host package; every call registers it again.
TAVRO_CLANG_API void HLInitialize_clangbridge_lattix();
/// Does nothing: the marshalers go when the library is unloaded.
TAVRO_CLANG_API void HLTerminate_clangbridge_lattix();
}
