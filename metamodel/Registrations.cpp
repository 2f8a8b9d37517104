#include "metamodel/Registrations.hpp"

namespace tavro::internal::clang::registrations {

// Until the collections and element classes exist, every type is registered with null
// factories. Fill in each type's entry here (collection factory for every class, datatype
// and enumeration; builder factory for every concrete class).
PackageFactories packageFactories() {
    return PackageFactories{};
}

// The datatype serializers: each registration hands a new serializer object to the
// registry, which owns it from then on.
void registerCodeLocationSerializer(lattix::meta::PropertySerializerRegistry&,
                                    lattix::meta::DataType const&) {}
void registerCodeLocationPairSerializer(lattix::meta::PropertySerializerRegistry&,
                                        lattix::meta::DataType const&) {}
void registerUnalignedCodeLocationSerializer(lattix::meta::PropertySerializerRegistry&,
                                             lattix::meta::DataType const&) {}

// The enumeration serializers, three per enumeration in the order "", "ID", "PublicID".
void registerLanguageStandardSerializers(lattix::meta::PropertySerializerRegistry&,
                                         lattix::meta::Enum const&) {}
void registerTraceLinkSupportSerializers(lattix::meta::PropertySerializerRegistry&,
                                         lattix::meta::Enum const&) {}

// The invokers, handed to setInvoker, which takes ownership.
void installToVariantInputInvoker(lattix::meta::AbstractMetaPackage const&,
                                  lattix::meta::Operation const&) {}
void installFromVariantOutputInvoker(lattix::meta::AbstractMetaPackage const&,
                                     lattix::meta::Operation const&) {}

} // namespace tavro::internal::clang::registrations
