#pragma once

// What the weave registers for the package's types beyond names and wiring: collection
// and builder factories, datatype and enumeration serializers, operation invokers. Each
// is filled in here as the subsystem that provides it arrives; the weave calls these at
// their fixed places.

#include <lattix/meta/Handles.hpp>
#include <lattix/meta/MetaRegistry.hpp>

namespace lattix::meta {
class AbstractMetaPackage;
class PropertySerializerRegistry;
} // namespace lattix::meta

namespace tavro::internal::clang::registrations {

/// The factories registered with one type; null where the type has none.
struct TypeFactories {
    lattix::meta::MetaRegistry::CollectionFactory collection = nullptr;
    lattix::meta::MetaRegistry::BuilderFactory builder = nullptr;
};

/// Factories of every type of the package, by type.
struct PackageFactories {
    TypeFactories Analysis;
    TypeFactories CodeFormat;
    TypeFactories CodeLocation;
    TypeFactories CodeLocationPair;
    TypeFactories CompileCommand;
    TypeFactories Define;
    TypeFactories LinksAnalysis;
    TypeFactories LinksInput;
    TypeFactories LinksOutput;
    TypeFactories LocationMap;
    TypeFactories TraceAnalysis;
    TypeFactories TraceOutput;
    TypeFactories UnalignedCodeLocation;
    TypeFactories Utils;
    TypeFactories LanguageStandard;
    TypeFactories TraceLinkSupport;
};

/// The factories of each type, as registered by the weave.
PackageFactories packageFactories();

/// Registers the serializer of one datatype.
void registerCodeLocationSerializer(lattix::meta::PropertySerializerRegistry& serializers,
                                    lattix::meta::DataType const& type);
void registerCodeLocationPairSerializer(lattix::meta::PropertySerializerRegistry& serializers,
                                        lattix::meta::DataType const& type);
void registerUnalignedCodeLocationSerializer(lattix::meta::PropertySerializerRegistry& serializers,
                                             lattix::meta::DataType const& type);

/// Registers the three text forms of one enumeration: the name under the empty format
/// name, the value under "ID", the public identifier under "PublicID".
void registerLanguageStandardSerializers(lattix::meta::PropertySerializerRegistry& serializers,
                                         lattix::meta::Enum const& type);
void registerTraceLinkSupportSerializers(lattix::meta::PropertySerializerRegistry& serializers,
                                         lattix::meta::Enum const& type);

/// Installs the reflective invoker of a virtual operation of Analysis.
void installToVariantInputInvoker(lattix::meta::AbstractMetaPackage const& package,
                                  lattix::meta::Operation const& operation);
void installFromVariantOutputInvoker(lattix::meta::AbstractMetaPackage const& package,
                                     lattix::meta::Operation const& operation);

} // namespace tavro::internal::clang::registrations
