// The weave steps: connect the elements made by the instantiate steps (parents, owners,
// superclasses, types, bounds, keys) and register the package's types. They take no lock
// and no thaw of their own: initialize() holds both, and the build transaction, around them.

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/metamodel/Registrations.hpp"

#include <lattix/ModelElement.hpp>
#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <lattix/meta/Serializers.hpp>
#include <lattix/meta/StandardTypes.hpp>

#include <tavro/tooling/Records.hpp>

#include <cstdint>
#include <string>
#include <typeinfo>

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

/// Steps A and B of a class: its owning package and its superclass.
void ownClass(lattix::meta::Class const& cls, Package const& package,
              lattix::meta::Class const& superclass) {
    // The superclass handle only has to exist, not to be woven yet, since the instantiate steps
    // have made every element by now.
    ownByPackage(cls, package);
    cls->setSuperclass(superclass);
}

/// Steps E and F of a type of package clang: its factories, then its native, qualified and
/// empty type-identity names.
void registerClangType(MetaRegistry& registry, Type type,
                       registrations::TypeFactories const& factories, char const* name) {
    // The type is registered first and its names follow; keep that order when adding a type.
    registerFactories(registry, type, factories);
    // With the name "Define" this gives "tavro::internal::clang::Define" and
    // "tavro.internal.clang.Define". The name must therefore be the bare type name, without any
    // scope.
    registry.registerTypeNames(type, std::string("tavro::internal::clang::") + name,
                               std::string("tavro.internal.clang.") + name, "");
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

} // namespace

// Neither parameter is used, because this package has no types of its own to register. The three
// weave functions together build the chain rootPackage, tavro, tavro.internal,
// tavro.internal.clang.
void MetaPackageClangbridge_lattix::weave_tavro(lattix::meta::MetaRegistry*,
                                                lattix::meta::PropertySerializerRegistry*) {
    tavro->setParentPackage(rootPackage);
}

// A pure link in the package chain, so registry and serializers stay unnamed here too. Its parent
// handle has to be instantiated, but need not have been attached to the root yet.
void MetaPackageClangbridge_lattix::weave_tavro_internal(
    lattix::meta::MetaRegistry*, lattix::meta::PropertySerializerRegistry*) {
    tavro_internal->setParentPackage(tavro);
}

// Each type in member order. Steps: A owning package, B superclass, C operations,
// D properties, E factories, F names, G datatype serializer, H underlying type and
// literals, I enumeration serializers. Classes run A B C D E F, datatypes A D E F G,
// opaque primitive types A E F, enumerations A H E F I.
void MetaPackageClangbridge_lattix::weave_tavro_internal_clang(
    lattix::meta::MetaRegistry* registry, lattix::meta::PropertySerializerRegistry* serializers) {
    // Both pointers must be non-null: the registry is dereferenced at once, the serializers from
    // the first datatype on.
    MetaRegistry& types = *registry;
    Package const& clang = tavro_internal_clang;
    // The superclass of every class here except LinksAnalysis and TraceAnalysis, which derive from
    // Analysis.
    lattix::meta::Class const& rootClass = lattix::ModelElement::metaClass();
    // Fetched once and held by value, so all registrations below read from the same set. A new
    // type needs a member in PackageFactories as well as its block here.
    registrations::PackageFactories const factories = registrations::packageFactories();

    // The package joins its parent before any type is attached to it or registered under its
    // qualified name.
    tavro_internal_clang->setParentPackage(tavro_internal);

    // Analysis
    ownClass(tavro_internal_clang_Analysis, clang, rootClass);
    // Each operation is finished before the next one starts: owner, then result or arguments, then
    // the invoker where there is one.
    ownOperation(tavro_internal_clang_Analysis_toVariantInput, tavro_internal_clang_Analysis);
    // VariantAnalysisInput gets its own package and names only near the end of this function.
    // Referring to it here works because just the handle is needed.
    setResult(tavro_internal_clang_Analysis_toVariantInput,
              tavro_internal_clang_VariantAnalysisInput);
    // Installed after the operation has its owner and result. Only toVariantInput and
    // fromVariantOutput get an invoker in this weave; runAnalyses, runFormat and
    // isClangToolingAvailable do not.
    registrations::installToVariantInputInvoker(*this,
                                                tavro_internal_clang_Analysis_toVariantInput);
    ownOperation(tavro_internal_clang_Analysis_fromVariantOutput, tavro_internal_clang_Analysis);
    // Exactly one output, 1..1, and no setResult call for this operation: the value travels in
    // through the argument.
    wireArgument(tavro_internal_clang_Analysis_fromVariantOutput_aOutput,
                 tavro_internal_clang_Analysis_fromVariantOutput,
                 tavro_internal_clang_VariantAnalysisOutput, false);
    registrations::installFromVariantOutputInvoker(*this,
                                                   tavro_internal_clang_Analysis_fromVariantOutput);
    ownOperation(tavro_internal_clang_Analysis_runAnalyses, tavro_internal_clang_Analysis);
    // Both arguments are ordered lists that may be empty. Nothing in the bounds ties the length of
    // one list to that of the other.
    wireArgument(tavro_internal_clang_Analysis_runAnalyses_aCommands,
                 tavro_internal_clang_Analysis_runAnalyses, tavro_internal_clang_CompileCommand,
                 true);
    // The element type is the class being woven, so elements of its subclasses LinksAnalysis and
    // TraceAnalysis fit this list as well.
    wireArgument(tavro_internal_clang_Analysis_runAnalyses_aAnalyses,
                 tavro_internal_clang_Analysis_runAnalyses, tavro_internal_clang_Analysis, true);
    // Registration closes the block, once the class has its owner, superclass and operations. The
    // string has to match the type by hand, as nothing checks it against the handle.
    registerClangType(types, tavro_internal_clang_Analysis, factories.Analysis, "Analysis");

    // CodeFormat
    ownClass(tavro_internal_clang_CodeFormat, clang, rootClass);
    ownOperation(tavro_internal_clang_CodeFormat_runFormat, tavro_internal_clang_CodeFormat);
    // Standard types are looked up by name in the registry, so they must be registered there
    // before this weave runs. Here the list of strings may be empty and keeps its order.
    wireArgument(tavro_internal_clang_CodeFormat_runFormat_aFileSet,
                 tavro_internal_clang_CodeFormat_runFormat, types.getType(u"String"), true);
    registerClangType(types, tavro_internal_clang_CodeFormat, factories.CodeFormat, "CodeFormat");

    // CodeLocation
    ownByPackage(tavro_internal_clang_CodeLocation, clang);
    // A datatype gets an owning package but no superclass. All six fields are unsigned 64-bit, so
    // a negative number cannot stand for a missing offset, line or column.
    wireProperty(tavro_internal_clang_CodeLocation_StartOffset, tavro_internal_clang_CodeLocation,
                 types.getType(u"UInteger64"));
    wireProperty(tavro_internal_clang_CodeLocation_EndOffset, tavro_internal_clang_CodeLocation,
                 types.getType(u"UInteger64"));
    wireProperty(tavro_internal_clang_CodeLocation_StartLine, tavro_internal_clang_CodeLocation,
                 types.getType(u"UInteger64"));
    wireProperty(tavro_internal_clang_CodeLocation_StartColumn, tavro_internal_clang_CodeLocation,
                 types.getType(u"UInteger64"));
    wireProperty(tavro_internal_clang_CodeLocation_EndLine, tavro_internal_clang_CodeLocation,
                 types.getType(u"UInteger64"));
    wireProperty(tavro_internal_clang_CodeLocation_EndColumn, tavro_internal_clang_CodeLocation,
                 types.getType(u"UInteger64"));
    registerClangType(types, tavro_internal_clang_CodeLocation, factories.CodeLocation,
                      "CodeLocation");
    // The serializer comes after the type has its properties, factories and names, as step G in
    // the order given above.
    registrations::registerCodeLocationSerializer(*serializers, tavro_internal_clang_CodeLocation);

    // CodeLocationPair
    ownByPackage(tavro_internal_clang_CodeLocationPair, clang);
    // The first half is the short line and column form, the second the full form with offsets and
    // a start and end. UnalignedCodeLocation is woven further down; the handle is enough here.
    wireProperty(tavro_internal_clang_CodeLocationPair_UnalignedLocation,
                 tavro_internal_clang_CodeLocationPair, tavro_internal_clang_UnalignedCodeLocation);
    wireProperty(tavro_internal_clang_CodeLocationPair_AlignedLocation,
                 tavro_internal_clang_CodeLocationPair, tavro_internal_clang_CodeLocation);
    registerClangType(types, tavro_internal_clang_CodeLocationPair, factories.CodeLocationPair,
                      "CodeLocationPair");
    // A pair nests two other datatypes, and the serializer of UnalignedCodeLocation is registered
    // only later in this function. The registration here must therefore not depend on finding that
    // one already present.
    registrations::registerCodeLocationPairSerializer(*serializers,
                                                      tavro_internal_clang_CodeLocationPair);

    // CompileCommand
    ownClass(tavro_internal_clang_CompileCommand, clang, rootClass);
    wireProperty(tavro_internal_clang_CompileCommand_SrcFile, tavro_internal_clang_CompileCommand,
                 types.getType(u"String"));
    wireProperty(tavro_internal_clang_CompileCommand_WorkingDir,
                 tavro_internal_clang_CompileCommand, types.getType(u"String"));
    // The type is an enumeration woven near the end, again used through its handle alone.
    wireProperty(tavro_internal_clang_CompileCommand_Language, tavro_internal_clang_CompileCommand,
                 tavro_internal_clang_LanguageStandard);
    // SrcFile and IncludeDirs are wired identically, as String. This call gives the type of one
    // element and says nothing about how many there are.
    wireProperty(tavro_internal_clang_CompileCommand_IncludeDirs,
                 tavro_internal_clang_CompileCommand, types.getType(u"String"));
    // No key is passed, so Defines is not qualified by Define's Key property despite that name.
    wireProperty(tavro_internal_clang_CompileCommand_Defines, tavro_internal_clang_CompileCommand,
                 tavro_internal_clang_Define);
    registerClangType(types, tavro_internal_clang_CompileCommand, factories.CompileCommand,
                      "CompileCommand");

    // Define
    ownClass(tavro_internal_clang_Define, clang, rootClass);
    wireProperty(tavro_internal_clang_Define_Key, tavro_internal_clang_Define,
                 types.getType(u"String"));
    wireProperty(tavro_internal_clang_Define_Value, tavro_internal_clang_Define,
                 types.getType(u"String"));
    registerClangType(types, tavro_internal_clang_Define, factories.Define, "Define");

    // LinksAnalysis
    ownClass(tavro_internal_clang_LinksAnalysis, clang, tavro_internal_clang_Analysis);
    // LinksAnalysis and TraceAnalysis add properties but no operations here; the operations wired
    // above belong to Analysis, their superclass.
    wireProperty(tavro_internal_clang_LinksAnalysis_Input, tavro_internal_clang_LinksAnalysis,
                 tavro_internal_clang_LinksInput);
    wireProperty(tavro_internal_clang_LinksAnalysis_Output, tavro_internal_clang_LinksAnalysis,
                 tavro_internal_clang_LinksOutput);
    registerClangType(types, tavro_internal_clang_LinksAnalysis, factories.LinksAnalysis,
                      "LinksAnalysis");

    // LinksInput
    ownClass(tavro_internal_clang_LinksInput, clang, rootClass);
    // The type is an enumeration with two literals, attached at the end of this function, rather
    // than a Boolean.
    wireProperty(tavro_internal_clang_LinksInput_TraceLinkSupport, tavro_internal_clang_LinksInput,
                 tavro_internal_clang_TraceLinkSupport);
    wireProperty(tavro_internal_clang_LinksInput_AllowedFiles, tavro_internal_clang_LinksInput,
                 types.getType(u"String"));
    registerClangType(types, tavro_internal_clang_LinksInput, factories.LinksInput, "LinksInput");

    // LinksOutput
    ownClass(tavro_internal_clang_LinksOutput, clang, rootClass);
    wireProperty(tavro_internal_clang_LinksOutput_Links, tavro_internal_clang_LinksOutput,
                 types.getType(u"String"));
    wireProperty(tavro_internal_clang_LinksOutput_Diags, tavro_internal_clang_LinksOutput,
                 types.getType(u"String"));
    // The counts are separate properties, not derived from Links and Diags. Nothing in the wiring
    // keeps them in step with those strings.
    wireProperty(tavro_internal_clang_LinksOutput_NumLinks, tavro_internal_clang_LinksOutput,
                 types.getType(u"UInteger64"));
    wireProperty(tavro_internal_clang_LinksOutput_NumDiags, tavro_internal_clang_LinksOutput,
                 types.getType(u"UInteger64"));
    registerClangType(types, tavro_internal_clang_LinksOutput, factories.LinksOutput,
                      "LinksOutput");

    // LocationMap
    ownClass(tavro_internal_clang_LocationMap, clang, rootClass);
    // This property also serves as the key of TraceOutput's LocationMapByFile, so changing its
    // type changes how that map is looked up.
    wireProperty(tavro_internal_clang_LocationMap_File, tavro_internal_clang_LocationMap,
                 types.getType(u"String"));
    wireProperty(tavro_internal_clang_LocationMap_LocationMap, tavro_internal_clang_LocationMap,
                 tavro_internal_clang_CodeLocationPair,
                 &tavro_internal_clang_CodeLocationPair_UnalignedLocation);
    registerClangType(types, tavro_internal_clang_LocationMap, factories.LocationMap,
                      "LocationMap");

    // TraceAnalysis
    ownClass(tavro_internal_clang_TraceAnalysis, clang, tavro_internal_clang_Analysis);
    // Only an output is declared, where LinksAnalysis has an Input property as well.
    wireProperty(tavro_internal_clang_TraceAnalysis_Output, tavro_internal_clang_TraceAnalysis,
                 tavro_internal_clang_TraceOutput);
    registerClangType(types, tavro_internal_clang_TraceAnalysis, factories.TraceAnalysis,
                      "TraceAnalysis");

    // TraceOutput
    ownClass(tavro_internal_clang_TraceOutput, clang, rootClass);
    // Together with the key in LocationMap this makes a lookup in two stages: a file name such as
    // "a.cpp" selects a LocationMap, then a line and column within it select a CodeLocationPair.
    wireProperty(tavro_internal_clang_TraceOutput_LocationMapByFile,
                 tavro_internal_clang_TraceOutput, tavro_internal_clang_LocationMap,
                 &tavro_internal_clang_LocationMap_File);
    wireProperty(tavro_internal_clang_TraceOutput_Diags, tavro_internal_clang_TraceOutput,
                 types.getType(u"String"));
    registerClangType(types, tavro_internal_clang_TraceOutput, factories.TraceOutput,
                      "TraceOutput");

    // UnalignedCodeLocation
    ownByPackage(tavro_internal_clang_UnalignedCodeLocation, clang);
    // Both fields together form the key of LocationMap's pairs, so two positions on the same line
    // but in different columns are different keys.
    wireProperty(tavro_internal_clang_UnalignedCodeLocation_Line,
                 tavro_internal_clang_UnalignedCodeLocation, types.getType(u"UInteger64"));
    wireProperty(tavro_internal_clang_UnalignedCodeLocation_Column,
                 tavro_internal_clang_UnalignedCodeLocation, types.getType(u"UInteger64"));
    registerClangType(types, tavro_internal_clang_UnalignedCodeLocation,
                      factories.UnalignedCodeLocation, "UnalignedCodeLocation");
    registrations::registerUnalignedCodeLocationSerializer(
        *serializers, tavro_internal_clang_UnalignedCodeLocation);

    // Utils
    ownClass(tavro_internal_clang_Utils, clang, rootClass);
    ownOperation(tavro_internal_clang_Utils_isClangToolingAvailable, tavro_internal_clang_Utils);
    // A single Boolean, 1..1, and no arguments to wire.
    setResult(tavro_internal_clang_Utils_isClangToolingAvailable, types.getType(u"Boolean"));
    registerClangType(types, tavro_internal_clang_Utils, factories.Utils, "Utils");

    // The opaque primitive types: no factories; the type-identity name is the variant's own,
    // which the invokers' value check compares against.
    ownByPackage(tavro_internal_clang_VariantAnalysisInput, clang);
    // The empty braces mean null collection and builder factories. The type is still registered,
    // ahead of its names, as registerClangType does for the others.
    registerFactories(types, tavro_internal_clang_VariantAnalysisInput, {});
    // The qualified name is left empty and the identity filled, the reverse of registerClangType.
    // The text of typeid(...).name() differs between compilers, so it is taken from the type
    // itself and never written out as a literal.
    types.registerTypeNames(tavro_internal_clang_VariantAnalysisInput,
                            "tavro::tooling::VariantAnalysisInput", "",
                            typeid(tavro::tooling::VariantAnalysisInput).name());

    ownByPackage(tavro_internal_clang_VariantAnalysisOutput, clang);
    registerFactories(types, tavro_internal_clang_VariantAnalysisOutput, {});
    // Must name the output variant in both places: a mix-up with the input variant would compile,
    // yet register the wrong identity.
    types.registerTypeNames(tavro_internal_clang_VariantAnalysisOutput,
                            "tavro::tooling::VariantAnalysisOutput", "",
                            typeid(tavro::tooling::VariantAnalysisOutput).name());

    // LanguageStandard
    ownByPackage(tavro_internal_clang_LanguageStandard, clang);
    // The first enumeration to be woven; it fills the cached Integer handle if nothing has done so
    // before.
    setIntegerUnderlyingType(tavro_internal_clang_LanguageStandard);
    // The list holds addresses, so building it copies no handles. A new literal has to be added
    // here too, or the weave gives it no parent enumeration.
    for (EnumLiteral const* literal : {&tavro_internal_clang_LanguageStandard_C90,
                                       &tavro_internal_clang_LanguageStandard_C99,
                                       &tavro_internal_clang_LanguageStandard_C11,
                                       &tavro_internal_clang_LanguageStandard_C17,
                                       &tavro_internal_clang_LanguageStandard_GNU_C90,
                                       &tavro_internal_clang_LanguageStandard_GNU_C99,
                                       &tavro_internal_clang_LanguageStandard_GNU_C11,
                                       &tavro_internal_clang_LanguageStandard_GNU_C17,
                                       &tavro_internal_clang_LanguageStandard_CXX03,
                                       &tavro_internal_clang_LanguageStandard_CXX11,
                                       &tavro_internal_clang_LanguageStandard_CXX14,
                                       &tavro_internal_clang_LanguageStandard_CXX17,
                                       &tavro_internal_clang_LanguageStandard_GNU_CXX03,
                                       &tavro_internal_clang_LanguageStandard_GNU_CXX11,
                                       &tavro_internal_clang_LanguageStandard_GNU_CXX14,
                                       &tavro_internal_clang_LanguageStandard_GNU_CXX17,
                                       &tavro_internal_clang_LanguageStandard_CUDA_CXX03,
                                       &tavro_internal_clang_LanguageStandard_CUDA_CXX11,
                                       &tavro_internal_clang_LanguageStandard_CUDA_CXX14,
                                       &tavro_internal_clang_LanguageStandard_CUDA_CXX17,
                                       &tavro_internal_clang_LanguageStandard_CUDA_GNU_CXX03,
                                       &tavro_internal_clang_LanguageStandard_CUDA_GNU_CXX11,
                                       &tavro_internal_clang_LanguageStandard_CUDA_GNU_CXX14,
                                       &tavro_internal_clang_LanguageStandard_CUDA_GNU_CXX17,
                                       &tavro_internal_clang_LanguageStandard_CUDA_CUDA})
        attachLiteral(*literal, tavro_internal_clang_LanguageStandard);
    // Registered only after the underlying type and all literals are in place.
    registerClangType(types, tavro_internal_clang_LanguageStandard, factories.LanguageStandard,
                      "LanguageStandard");
    registrations::registerLanguageStandardSerializers(*serializers,
                                                       tavro_internal_clang_LanguageStandard);

    // TraceLinkSupport
    ownByPackage(tavro_internal_clang_TraceLinkSupport, clang);
    // The cached Integer handle is already set at this point, so no second registry lookup takes
    // place.
    setIntegerUnderlyingType(tavro_internal_clang_TraceLinkSupport);
    attachLiteral(tavro_internal_clang_TraceLinkSupport_INCLUDE_TRACE_LINKS,
                  tavro_internal_clang_TraceLinkSupport);
    attachLiteral(tavro_internal_clang_TraceLinkSupport_EXCLUDE_TRACE_LINKS,
                  tavro_internal_clang_TraceLinkSupport);
    registerClangType(types, tavro_internal_clang_TraceLinkSupport, factories.TraceLinkSupport,
                      "TraceLinkSupport");
    // The last step of the weave, after this type's literals, factories and names.
    registrations::registerTraceLinkSupportSerializers(*serializers,
                                                       tavro_internal_clang_TraceLinkSupport);
}

} // namespace tavro::internal::clang
