/*
 * Supplies the type-specific pieces that the weave plugs into the registry and the meta-package:
 * factory pointers, serializer objects and operation invokers. The Weaver fetches the factory
 * table once, in its constructor, and picks one entry from it per type. For each type it installs
 * invokers while wiring the operations, then registers the factories, then the names, and hands
 * over serializers last. Nothing here keeps state or takes a lock; the functions rely on the
 * registry lock, the thaw and the build transaction that initialize() holds around the weave.
 */
#include "tavro/internal/clang/metamodel/Registrations.hpp"

#include <string>

#include <lattix/meta/AbstractMetaPackage.hpp>
#include <lattix/meta/Serializers.hpp>

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/CodeFormat.hpp"
#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/LinksOutput.hpp"
#include "tavro/internal/clang/LocationMap.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/TraceOutput.hpp"
#include "tavro/internal/clang/Utils.hpp"
#include "tavro/internal/clang/metamodel/Factories.hpp"
#include "tavro/internal/clang/metamodel/Invokers.hpp"
#include "tavro/internal/clang/values/DatatypeSerializers.hpp"
#include "tavro/internal/clang/values/EnumSerializers.hpp"

namespace tavro::internal::clang::registrations {

// A collection factory for every class, datatype and enumeration; a builder factory for
// every concrete class (the abstract Analysis has no builder).
PackageFactories packageFactories() {
    // Each slot starts as null through the default initializers in TypeFactories, so whatever is
    // not assigned below reaches registerType as a null pointer.
    PackageFactories f;
    // The braces fill collection first and builder second, following the declaration order in
    // TypeFactories.
    f.CompileCommand = {&createElementCollection<CompileCommand>, &createBuilder<CompileCommand>};
    f.Define = {&createElementCollection<Define>, &createBuilder<Define>};
    f.LocationMap = {&createElementCollection<LocationMap>, &createBuilder<LocationMap>};
    f.TraceOutput = {&createElementCollection<TraceOutput>, &createBuilder<TraceOutput>};
    // Assigning only this field leaves the builder null, whereas the two-value form used for the
    // neighbouring classes needs a createBuilder instantiation.
    f.Analysis.collection = &createElementCollection<Analysis>;
    f.CodeFormat = {&createElementCollection<CodeFormat>, &createBuilder<CodeFormat>};
    f.LinksInput = {&createElementCollection<LinksInput>, &createBuilder<LinksInput>};
    f.LinksOutput = {&createElementCollection<LinksOutput>, &createBuilder<LinksOutput>};
    f.Utils = {&createElementCollection<Utils>, &createBuilder<Utils>};
    f.LinksAnalysis = {&createElementCollection<LinksAnalysis>, &createBuilder<LinksAnalysis>};
    f.TraceAnalysis = {&createElementCollection<TraceAnalysis>, &createBuilder<TraceAnalysis>};
    // Datatypes and enumerations take the primitive collection template instead of the element
    // one, and their builder stays null.
    f.CodeLocation.collection = &createPrimitiveCollection<CodeLocation>;
    f.CodeLocationPair.collection = &createPrimitiveCollection<CodeLocationPair>;
    f.UnalignedCodeLocation.collection = &createPrimitiveCollection<UnalignedCodeLocation>;
    f.LanguageStandard.collection = &createPrimitiveCollection<LanguageStandard>;
    f.TraceLinkSupport.collection = &createPrimitiveCollection<TraceLinkSupport>;
    // The table goes back by value and holds only function pointers, so the Weaver's copy has
    // nothing to release.
    return f;
}

// The datatype serializers: each registration hands a new serializer object to the
// registry, which owns it from then on.
namespace {

// The registry owns a serializer from the call on, also when the call fails, so nothing
// here frees it.
template <class S>
void handOver(lattix::meta::PropertySerializerRegistry& serializers,
              lattix::meta::DataType const& type) {
    // S needs a default constructor here. If that constructor throws, the language frees the
    // memory and the registry is never called.
    serializers.registerDatatypeSerializer(type, new S());
}

// Chosen over the datatype overload by its third argument. S cannot be deduced from the
// parameters, so each caller names it explicitly.
template <class S>
void handOver(lattix::meta::PropertySerializerRegistry& serializers, lattix::meta::Enum const& type,
              std::string const& formatName) {
    serializers.registerPropertySerializer(type, new S(type), formatName);
}

// E is the C++ enumeration and type its meta-level counterpart. The compiler cannot check that the
// two belong together, because each enumeration arrives as the same Enum handle type.
template <class E>
void registerEnumSerializers(lattix::meta::PropertySerializerRegistry& serializers,
                             lattix::meta::Enum const& type) {
    // The format name tells the three registrations of one type apart. If a later one throws, the
    // exception leaves this function with the earlier ones still handed over.
    handOver<lattix::meta::EnumPropertySerializerAsName<E>>(serializers, type, "");
    handOver<lattix::meta::EnumPropertySerializerAsValue<E>>(serializers, type, "ID");
    handOver<lattix::meta::EnumPropertySerializerAsPublicId<E>>(serializers, type, "PublicID");
}

} // namespace

// Shares its signature with the other two datatype functions, so the weave can call whichever one
// a row holds through the same pointer, row.datatypeSerializer.
void registerCodeLocationSerializer(lattix::meta::PropertySerializerRegistry& serializers,
                                    lattix::meta::DataType const& type) {
    handOver<CodeLocationDatatypeSerializer>(serializers, type);
}
void registerCodeLocationPairSerializer(lattix::meta::PropertySerializerRegistry& serializers,
                                        lattix::meta::DataType const& type) {
    handOver<CodeLocationPairDatatypeSerializer>(serializers, type);
}
void registerUnalignedCodeLocationSerializer(lattix::meta::PropertySerializerRegistry& serializers,
                                             lattix::meta::DataType const& type) {
    handOver<UnalignedCodeLocationDatatypeSerializer>(serializers, type);
}

// The enumeration serializers, three per enumeration in the order "", "ID", "PublicID".
void registerLanguageStandardSerializers(lattix::meta::PropertySerializerRegistry& serializers,
                                         lattix::meta::Enum const& type) {
    // One call makes three registrations for the same type, for example LanguageStandard under "",
    // "ID" and "PublicID".
    registerEnumSerializers<LanguageStandard>(serializers, type);
}
void registerTraceLinkSupportSerializers(lattix::meta::PropertySerializerRegistry& serializers,
                                         lattix::meta::Enum const& type) {
    registerEnumSerializers<TraceLinkSupport>(serializers, type);
}

// The invokers, handed to setInvoker, which takes ownership.
void installToVariantInputInvoker(lattix::meta::AbstractMetaPackage const& package,
                                  lattix::meta::Operation const& operation) {
    using ToInput = lattix::meta::ConstInvoker<tavro::tooling::VariantAnalysisInput, Analysis>;
    package.setInvoker(operation, new ToInput(operation, &Analysis::Impl::toVariantInput));
}
// The weave calls this after the operation's owner, result and arguments are set. The template
// arguments restate the C++ signature: no result, Analysis as target, one output taken by const
// reference. It uses Invoker where the input direction uses ConstInvoker, so a change to the
// method's signature or constness has to be repeated here.
void installFromVariantOutputInvoker(lattix::meta::AbstractMetaPackage const& package,
                                     lattix::meta::Operation const& operation) {
    using FromOutput =
        lattix::meta::Invoker<void, Analysis, tavro::tooling::VariantAnalysisOutput const&>;
    package.setInvoker(operation, new FromOutput(operation, &Analysis::Impl::fromVariantOutput));
}

} // namespace tavro::internal::clang::registrations
