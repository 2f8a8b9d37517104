// The instantiate steps: every element of packages tavro, tavro.internal and
// tavro.internal.clang is created here as a loose piece; the weave steps connect them.

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"

#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>

#include <boost/optional.hpp>
#include <boost/uuid/string_generator.hpp>

#include <cstdint>
#include <mutex>
#include <string>

namespace tavro::internal::clang {

namespace {

using lattix::ValueFlags;

/// What a new property's default is set to.
struct DefaultValue {
    // False makes makeProperty leave setDefaultValue uncalled; true makes it call the setter even
    // when the value is empty. An empty optional alone could not tell these two cases apart.
    bool set;
    // Read only when the flag above is true. For an enumeration property it is the literal's name,
    // not its number.
    boost::optional<std::u16string> value;
};

/// The setter is not called (datatype-typed, contained and multi-valued properties).
DefaultValue const NOT_SET{false, boost::none};
/// An empty default (single String and UInteger64 properties).
DefaultValue const NO_DEFAULT{true, boost::none};
/// A default given by an enumeration literal's name.
DefaultValue literalDefault(char16_t const* literal) {
    // The name is copied as text, so a property can refer to C90 although that literal is created
    // much later in the same step. Nothing here checks that such a literal exists, so the spelling
    // has to match the createEnumLiteral call. The pointer must not be null.
    return {true, std::u16string(literal)};
}

/// Datatype properties get no property index.
constexpr std::int32_t NO_INDEX = 0;

// No bits at all. makeProperty tests only the keyed and many bits, so an optional property is
// still marked ordered and unique, exactly like a required one.
ValueFlags const OPTIONAL{0};
ValueFlags const SINGLE{lattix::VF_REQUIRED};
// The many bit holds back setIsUnique but not setIsOrdered. For a property marked that way the
// factories in Factories.hpp choose a sequence, not a set.
ValueFlags const MANY{lattix::VF_MANY};
// Both bits matter to makeProperty: the keyed bit holds back setIsOrdered and the many bit holds
// back setIsUnique. With the keyed bit alone, the property would be marked unique.
ValueFlags const KEYED{lattix::VF_MANY | lattix::VF_KEYED};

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
                                    char16_t const* name, ValueFlags flags, bool contained,
                                    DefaultValue const& defaultValue, std::int32_t index,
                                    char const* identity) {
    // The handle returned here is loose: no owner and no type is passed, only name, flags,
    // containment and identity. The setters below then work on the implementation behind it.
    lattix::meta::Property property = package.createProperty(name, flags, contained, identity);
    // For KEYED the test finds its bit and the setter is skipped. OPTIONAL, SINGLE and MANY all
    // pass, so a single-valued property counts as ordered too.
    if (!(flags.bits & lattix::VF_KEYED))
        property.getImpl()->setIsOrdered(true);
    // MANY and KEYED both contain this bit and stay as createProperty left them; only OPTIONAL and
    // SINGLE are marked unique.
    if (!(flags.bits & lattix::VF_MANY))
        property.getImpl()->setIsUnique(true);
    // With NO_DEFAULT the setter receives an empty optional, with literalDefault(u"C90") the text
    // C90, and with NOT_SET it is not reached.
    if (defaultValue.set)
        property.getImpl()->setDefaultValue(defaultValue.value);
    // The index is recorded through the package, not on the property itself. Since 0 means none,
    // real indexes have to start at 1; passing 0 for a class property would silently leave it
    // without one.
    if (index != NO_INDEX)
        package.setPropertyIndex(property, index);
    return property;
}

// Filled by position in the two constants below, so the order of these fields must not change
// without changing both initialisers.
struct OperationFlags {
    bool isAbstract;
    bool isStatic;
    bool isPublic;
    bool isEvent;
};

// Abstract only: the static, public and event marks are all false.
OperationFlags const VIRTUAL_OPERATION{true, false, false, false};
// Static and public, and not abstract.
OperationFlags const STATIC_OPERATION{false, true, true, false};

// Creates an operation that does not yet know its class or its arguments; only the handle's name
// in the package class shows where it belongs until the pieces are connected.
lattix::meta::Operation makeOperation(lattix::meta::AbstractMetaPackage const& package,
                                      char16_t const* name, OperationFlags flags,
                                      char const* identity) {
    lattix::meta::Operation operation = package.createOperation(name, uuidOf(identity));
    // All four setters are called whatever their value, so the result does not depend on the
    // defaults of a new operation.
    operation.getImpl()->setIsAbstract(flags.isAbstract);
    operation.getImpl()->setIsStatic(flags.isStatic);
    operation.getImpl()->setIsPublic(flags.isPublic);
    operation.getImpl()->setIsEvent(flags.isEvent);
    return operation;
}

// Each argument made here is marked as input. Neither its operation nor its type is passed, so a
// new argument also has to be connected in the weave steps.
lattix::meta::Argument makeArgument(lattix::meta::AbstractMetaPackage const& package,
                                    char16_t const* name, char const* identity) {
    lattix::meta::Argument argument = package.createArgument(name, uuidOf(identity));
    argument.getImpl()->setIsInput(true);
    return argument;
}

// Primitive types are created directly in the registry's model and not through the package, which
// is why this helper takes the registry. It writes to that model, so an InstantiateFrame has to be
// alive in the caller.
lattix::meta::PrimitiveType makePrimitiveType(lattix::meta::MetaRegistry& registry,
                                              char16_t const* name, char const* identity) {
    lattix::meta::PrimitiveType type =
        lattix::meta::PrimitiveType::create(registry.getModel(), uuidOf(identity));
    // create takes only the model and the identity, so the name has to be set separately.
    type.getImpl()->setName(name);
    return type;
}

// For u"tavro.internal" the result is ROOT_URI followed by "/tavro.internal". The first operand is
// made a string because two character pointers cannot be added.
std::u16string packageUri(char16_t const* qualifiedName) {
    return std::u16string(MetaPackageClangbridge_lattix::ROOT_URI) + u"/" + qualifiedName;
}

} // namespace

// The registry pointer is dereferenced without a test, here and in the two steps below, so callers
// must pass a valid one.
void MetaPackageClangbridge_lattix::instantiate_tavro(lattix::meta::MetaRegistry* registry) {
    InstantiateFrame frame(*registry);
    // The assignment goes to the package handle that is a member of this class; inside the member
    // function that name hides the enclosing namespace tavro.
    tavro = createPackage(u"tavro", packageUri(u"tavro"));
}

// The package gets its simple name, internal, while its URI carries the full dotted path. The
// nesting under tavro is not recorded by this call.
void MetaPackageClangbridge_lattix::instantiate_tavro_internal(
    lattix::meta::MetaRegistry* registry) {
    InstantiateFrame frame(*registry);
    tavro_internal = createPackage(u"internal", packageUri(u"tavro.internal"));
}

// Fills the handles that the later steps rely on, in one pass under one frame. An element added
// here needs its own member handle and its own identity, and it stays unconnected until the weave
// steps deal with it.
void MetaPackageClangbridge_lattix::instantiate_tavro_internal_clang(
    lattix::meta::MetaRegistry* registry) {
    InstantiateFrame frame(*registry);
    tavro_internal_clang = createPackage(u"clang", packageUri(u"tavro.internal.clang"));

    // Types in alphabetical order, each followed by its operations (each with its
    // arguments) and then its properties.
    tavro_internal_clang_Analysis = createClass(u"Analysis", "tavro.internal.clang.Analysis", true,
                                                "55ee9327-9a51-3396-9d87-00188728f8b8");
    // An abstract operation without arguments, so no makeArgument call follows it.
    tavro_internal_clang_Analysis_toVariantInput = makeOperation(
        *this, u"toVariantInput", VIRTUAL_OPERATION, "2fe7d577-c83b-32f4-ae97-ecf5f97f2aa0");
    tavro_internal_clang_Analysis_fromVariantOutput = makeOperation(
        *this, u"fromVariantOutput", VIRTUAL_OPERATION, "4409136d-6878-3505-9d35-e17bb8da1388");
    // The owning operation appears only in the handle's name; the call itself does not receive it.
    tavro_internal_clang_Analysis_fromVariantOutput_aOutput =
        makeArgument(*this, u"aOutput", "2d9fb336-7f9c-3cac-8422-958cbb007682");
    // Unlike the two operations above, this one is static and public, and it takes two arguments,
    // whose handles follow in the order commands, analyses.
    tavro_internal_clang_Analysis_runAnalyses = makeOperation(
        *this, u"runAnalyses", STATIC_OPERATION, "b35bf997-508c-3b36-b0eb-23cb0a36ddac");
    tavro_internal_clang_Analysis_runAnalyses_aCommands =
        makeArgument(*this, u"aCommands", "4f4f9eb3-7454-3aaa-8004-4476648fddc3");
    tavro_internal_clang_Analysis_runAnalyses_aAnalyses =
        makeArgument(*this, u"aAnalyses", "72aeff74-eb21-3b88-bc1e-175a6d02dc67");

    tavro_internal_clang_CodeFormat = createClass(u"CodeFormat", "tavro.internal.clang.CodeFormat",
                                                  false, "02a55cde-188d-341c-abe9-fb8de350f987");
    tavro_internal_clang_CodeFormat_runFormat = makeOperation(
        *this, u"runFormat", STATIC_OPERATION, "9549423a-9658-3cbd-9bbf-f752eb6d5778");
    tavro_internal_clang_CodeFormat_runFormat_aFileSet =
        makeArgument(*this, u"aFileSet", "93b89abb-95c3-3aa7-b791-8f5dcaea30e6");

    // A datatype, not a class: its six properties all pass NO_INDEX, so setPropertyIndex is never
    // called for them.
    tavro_internal_clang_CodeLocation =
        createDataType(u"CodeLocation", "tavro.internal.clang.CodeLocation",
                       "70f2f3cf-314e-3fc8-b105-aeb057354918");
    // Required, ordered and unique, with the default setter called on an empty value. The
    // remaining five properties of this datatype are built the same way.
    tavro_internal_clang_CodeLocation_StartOffset =
        makeProperty(*this, u"StartOffset", SINGLE, false, NO_DEFAULT, NO_INDEX,
                     "3dd28132-69be-33da-a5e5-d06be7601e01");
    tavro_internal_clang_CodeLocation_EndOffset =
        makeProperty(*this, u"EndOffset", SINGLE, false, NO_DEFAULT, NO_INDEX,
                     "2878a488-9b84-3761-9be2-1d7bfceaf6f8");
    tavro_internal_clang_CodeLocation_StartLine =
        makeProperty(*this, u"StartLine", SINGLE, false, NO_DEFAULT, NO_INDEX,
                     "9504715c-5143-3ed7-9205-2e93ca955733");
    tavro_internal_clang_CodeLocation_StartColumn =
        makeProperty(*this, u"StartColumn", SINGLE, false, NO_DEFAULT, NO_INDEX,
                     "2f74a699-230f-351e-abc6-c9ff2ec8a297");
    tavro_internal_clang_CodeLocation_EndLine =
        makeProperty(*this, u"EndLine", SINGLE, false, NO_DEFAULT, NO_INDEX,
                     "b718bab4-2192-3772-8151-e3552ee9eb74");
    tavro_internal_clang_CodeLocation_EndColumn =
        makeProperty(*this, u"EndColumn", SINGLE, false, NO_DEFAULT, NO_INDEX,
                     "450c1515-7735-3247-929b-73a58595d178");

    tavro_internal_clang_CodeLocationPair =
        createDataType(u"CodeLocationPair", "tavro.internal.clang.CodeLocationPair",
                       "55af127a-d12c-3a40-b0ef-12caca708f93");
    // The two halves of the pair hold datatype values, so the default setter is left out
    // altogether, in contrast to the plain numbers of CodeLocation.
    tavro_internal_clang_CodeLocationPair_UnalignedLocation =
        makeProperty(*this, u"UnalignedLocation", SINGLE, false, NOT_SET, NO_INDEX,
                     "a15fa802-f80a-39d4-835a-bf984c1893b0");
    tavro_internal_clang_CodeLocationPair_AlignedLocation =
        makeProperty(*this, u"AlignedLocation", SINGLE, false, NOT_SET, NO_INDEX,
                     "a7a8dbc3-6926-3d13-90cb-3e6cee555013");

    tavro_internal_clang_CompileCommand =
        createClass(u"CompileCommand", "tavro.internal.clang.CompileCommand", false,
                    "4fd8e2cb-a531-388a-8d3f-c71c77f97ef0");
    // Indexes count from 1 within each class and start again in the next one, so an index
    // identifies a property only together with its class.
    tavro_internal_clang_CompileCommand_SrcFile = makeProperty(
        *this, u"SrcFile", SINGLE, false, NO_DEFAULT, 1, "7e75d10d-fbf1-3f90-86cb-761befc28088");
    tavro_internal_clang_CompileCommand_WorkingDir = makeProperty(
        *this, u"WorkingDir", SINGLE, false, NO_DEFAULT, 2, "c9630626-6ff2-354c-8181-6c84a166f6bd");
    // Names the literal C90 of LanguageStandard, which is created further down. Renaming that
    // literal requires the same change here, because the link is only this text.
    tavro_internal_clang_CompileCommand_Language =
        makeProperty(*this, u"Language", SINGLE, false, literalDefault(u"C90"), 3,
                     "3901c0a8-1447-3eb4-aef9-a09ff389039a");
    // Ordered and not marked unique, so the order of the directories is part of the value and the
    // flags set here do not rule out repeats.
    tavro_internal_clang_CompileCommand_IncludeDirs = makeProperty(
        *this, u"IncludeDirs", MANY, false, NOT_SET, 4, "13870afc-3c8b-33bd-8a81-fae83e1ec6f5");
    // Same flags as IncludeDirs, but contained: the command owns its Define elements instead of
    // merely listing values.
    tavro_internal_clang_CompileCommand_Defines = makeProperty(
        *this, u"Defines", MANY, true, NOT_SET, 5, "3c5f2ca6-a57a-3068-b9ff-3685b947fab4");

    tavro_internal_clang_Define = createClass(u"Define", "tavro.internal.clang.Define", false,
                                              "519388fe-4188-31b2-99d2-8da71251c4ca");
    tavro_internal_clang_Define_Key = makeProperty(*this, u"Key", SINGLE, false, NO_DEFAULT, 1,
                                                   "192a733a-e750-38ba-81c1-696b668e45fb");
    // The only property in this step without the required bit, so a define may have a key and no
    // value. It still receives the ordered and unique marks and an empty default.
    tavro_internal_clang_Define_Value = makeProperty(*this, u"Value", OPTIONAL, false, NO_DEFAULT,
                                                     2, "b4d53ff8-7cfa-3628-92d9-3cf895a9fcc8");

    tavro_internal_clang_LinksAnalysis =
        createClass(u"LinksAnalysis", "tavro.internal.clang.LinksAnalysis", false,
                    "0886cfe6-23d0-36da-9238-066b14859bc0");
    // Input and Output are contained single elements. Their default setter is not called, since
    // there is no text form to give.
    tavro_internal_clang_LinksAnalysis_Input = makeProperty(
        *this, u"Input", SINGLE, true, NOT_SET, 1, "6aa19adc-a02f-35b4-a215-63e98827a075");
    tavro_internal_clang_LinksAnalysis_Output = makeProperty(
        *this, u"Output", SINGLE, true, NOT_SET, 2, "2787342b-65d9-3eef-a457-0a4e751f20be");

    tavro_internal_clang_LinksInput = createClass(u"LinksInput", "tavro.internal.clang.LinksInput",
                                                  false, "0c317ba2-18f0-304c-8f4f-f6976053d165");
    // The default text has to match the literal with value 0 of TraceLinkSupport, created at the
    // end of this step.
    tavro_internal_clang_LinksInput_TraceLinkSupport = makeProperty(
        *this, u"TraceLinkSupport", SINGLE, false, literalDefault(u"INCLUDE_TRACE_LINKS"), 1,
        "b46a9d81-5324-30a8-9764-2d75f392f6c4");
    tavro_internal_clang_LinksInput_AllowedFiles = makeProperty(
        *this, u"AllowedFiles", MANY, false, NOT_SET, 2, "ba4f6555-b90e-3038-b3a1-6fbd23262a20");

    tavro_internal_clang_LinksOutput =
        createClass(u"LinksOutput", "tavro.internal.clang.LinksOutput", false,
                    "eeb1111e-c546-3fa1-8602-3e8b6634d558");
    // These four properties are all required and single-valued, and each has the default setter
    // called with an empty value; only the names, indexes and identities differ.
    tavro_internal_clang_LinksOutput_Links = makeProperty(
        *this, u"Links", SINGLE, false, NO_DEFAULT, 1, "f540da0b-0885-33b0-98ef-4f9f128a8ba8");
    tavro_internal_clang_LinksOutput_Diags = makeProperty(
        *this, u"Diags", SINGLE, false, NO_DEFAULT, 2, "b40e16c7-0d09-3004-b563-b6fb50692b11");
    tavro_internal_clang_LinksOutput_NumLinks = makeProperty(
        *this, u"NumLinks", SINGLE, false, NO_DEFAULT, 3, "175580ad-7291-3186-a413-4b368b30f650");
    tavro_internal_clang_LinksOutput_NumDiags = makeProperty(
        *this, u"NumDiags", SINGLE, false, NO_DEFAULT, 4, "bffd8696-9093-3c75-b45c-da53b9d525a1");

    tavro_internal_clang_LocationMap =
        createClass(u"LocationMap", "tavro.internal.clang.LocationMap", false,
                    "f076b049-3684-350a-a538-167ab416118a");
    tavro_internal_clang_LocationMap_File = makeProperty(*this, u"File", SINGLE, false, NO_DEFAULT,
                                                         1, "7b71b658-e1a6-35d0-ad48-fe294cb4646c");
    // The handle's name repeats because class and property are both called LocationMap. Being
    // keyed, the property gets no ordered or unique mark, and with NOT_SET only the index call
    // remains.
    tavro_internal_clang_LocationMap_LocationMap = makeProperty(
        *this, u"LocationMap", KEYED, false, NOT_SET, 2, "3c18bec2-9acc-391d-89e9-dd71346f6a1b");

    tavro_internal_clang_TraceAnalysis =
        createClass(u"TraceAnalysis", "tavro.internal.clang.TraceAnalysis", false,
                    "251693b6-4d07-3220-80df-464b20b6401c");
    // This class has no property for its input, so Output has index 1 here but index 2 in
    // LinksAnalysis. Code that works by index cannot treat the two classes alike.
    tavro_internal_clang_TraceAnalysis_Output = makeProperty(
        *this, u"Output", SINGLE, true, NOT_SET, 1, "7cbff7e9-4039-3b2f-acaa-1299319580c9");

    tavro_internal_clang_TraceOutput =
        createClass(u"TraceOutput", "tavro.internal.clang.TraceOutput", false,
                    "f28fab4e-7a27-34f3-9814-96e9d7ee7595");
    // Keyed like LocationMap above, but contained: the trace output owns the per-file elements,
    // whereas the map inside each of them is not a containment.
    tavro_internal_clang_TraceOutput_LocationMapByFile =
        makeProperty(*this, u"LocationMapByFile", KEYED, true, NOT_SET, 1,
                     "137ba72f-815d-3cb8-a19b-38e76f45a760");
    tavro_internal_clang_TraceOutput_Diags = makeProperty(
        *this, u"Diags", SINGLE, false, NO_DEFAULT, 2, "a0776dcc-7757-3038-ab43-7b24dc452bd8");

    tavro_internal_clang_UnalignedCodeLocation =
        createDataType(u"UnalignedCodeLocation", "tavro.internal.clang.UnalignedCodeLocation",
                       "bbb9fbaa-c3cb-3f49-a0d1-4ac3f1a71cfb");
    // Line before Column is also the field order of the struct UnalignedCodeLocation, whose
    // comparison lets the line decide first.
    tavro_internal_clang_UnalignedCodeLocation_Line =
        makeProperty(*this, u"Line", SINGLE, false, NO_DEFAULT, NO_INDEX,
                     "be457413-2597-3d96-b9ae-564309db482a");
    tavro_internal_clang_UnalignedCodeLocation_Column =
        makeProperty(*this, u"Column", SINGLE, false, NO_DEFAULT, NO_INDEX,
                     "0768a91a-f364-3320-9f26-78560154397b");

    tavro_internal_clang_Utils = createClass(u"Utils", "tavro.internal.clang.Utils", false,
                                             "e039345f-1422-3c7f-9e4c-4dfaa6ae2a61");
    // The class has this single static operation and no properties, in agreement with
    // PROPERTY_COUNT being 0 in Utils::Impl. Adding a property here would mean changing that
    // constant too.
    tavro_internal_clang_Utils_isClangToolingAvailable =
        makeOperation(*this, u"isClangToolingAvailable", STATIC_OPERATION,
                      "c33ce4fc-672f-3a86-b9e2-c0074cc0c3a6");

    // The standard type is looked up, not created; without it nothing further is built.
    tavro_internal_clang_UInteger64 = registry->getPrimitiveType(u"UInteger64");
    // An empty handle means the registry does not know the type. The call throws and does not
    // return; unwinding destroys the frame, which ends the thaw and then releases the lock. The
    // elements above have been created by then, and this function does not remove them.
    if (!tavro_internal_clang_UInteger64)
        lattix::reportException(lattix::messages::NoSuchType(u"UInteger64"));

    // These two belong to this package's own vocabulary, so they are created with fixed
    // identities, while UInteger64 has to come from the registry.
    tavro_internal_clang_VariantAnalysisInput = makePrimitiveType(
        *registry, u"VariantAnalysisInput", "7f56104d-38d4-3a7e-846a-72408cbcef2b");
    tavro_internal_clang_VariantAnalysisOutput = makePrimitiveType(
        *registry, u"VariantAnalysisOutput", "7e582515-5774-3339-a738-bf6e25faa231");

    // The literals' numbers are given explicitly and run in blocks of ten, four used in each block
    // except the last. They have gaps, so a number is not a position: CXX03 is the ninth literal
    // but has the value 20. Tables indexed by position would go wrong.
    tavro_internal_clang_LanguageStandard =
        createEnum(u"LanguageStandard", "c8f60016-da8a-3621-b352-371693aeab4f");
    // Also the default of CompileCommand's Language property, which refers to it by this name.
    tavro_internal_clang_LanguageStandard_C90 =
        createEnumLiteral(u"C90", 0, "d28b1863-7caf-3231-8630-8190a8c5d413");
    tavro_internal_clang_LanguageStandard_C99 =
        createEnumLiteral(u"C99", 1, "0bad670d-7b00-392c-8367-d963ca209aff");
    tavro_internal_clang_LanguageStandard_C11 =
        createEnumLiteral(u"C11", 2, "655f9978-adc1-3a22-9a21-1bed3f6ef57b");
    tavro_internal_clang_LanguageStandard_C17 =
        createEnumLiteral(u"C17", 3, "5b4c362e-de94-333f-b78d-77d5babc3080");
    // The GNU variant of a C standard is its plain value plus 10: C11 is 2 and GNU_C11 is 12.
    tavro_internal_clang_LanguageStandard_GNU_C90 =
        createEnumLiteral(u"GNU_C90", 10, "96fdf0ce-b16b-3994-9e79-d4ae6696a9f9");
    tavro_internal_clang_LanguageStandard_GNU_C99 =
        createEnumLiteral(u"GNU_C99", 11, "647f012b-1bcd-389b-8997-e1fd3c411d84");
    tavro_internal_clang_LanguageStandard_GNU_C11 =
        createEnumLiteral(u"GNU_C11", 12, "4537d945-fbaf-3c79-a53a-0297b50b324a");
    tavro_internal_clang_LanguageStandard_GNU_C17 =
        createEnumLiteral(u"GNU_C17", 13, "749d5126-7048-356f-93c1-aba93f240cff");
    // The C++ block starts at 20, and the same step of 10 leads to its GNU forms: CXX14 is 22 and
    // GNU_CXX14 is 32.
    tavro_internal_clang_LanguageStandard_CXX03 =
        createEnumLiteral(u"CXX03", 20, "03974f8d-6616-3ef3-aac1-21b0f09775bd");
    tavro_internal_clang_LanguageStandard_CXX11 =
        createEnumLiteral(u"CXX11", 21, "59ba33b6-6a37-3279-a0ba-1fef73029664");
    tavro_internal_clang_LanguageStandard_CXX14 =
        createEnumLiteral(u"CXX14", 22, "f52b7a91-de09-387d-bda2-c1626902cf2c");
    tavro_internal_clang_LanguageStandard_CXX17 =
        createEnumLiteral(u"CXX17", 23, "04765ed3-d618-3f20-b63d-baad74036aee");
    tavro_internal_clang_LanguageStandard_GNU_CXX03 =
        createEnumLiteral(u"GNU_CXX03", 30, "b3a0676a-9799-319e-b287-9b0e2ed4eb19");
    tavro_internal_clang_LanguageStandard_GNU_CXX11 =
        createEnumLiteral(u"GNU_CXX11", 31, "2a07507d-0112-37a5-9ab4-9aa44e8d79b0");
    tavro_internal_clang_LanguageStandard_GNU_CXX14 =
        createEnumLiteral(u"GNU_CXX14", 32, "de1eb14a-9f34-33d5-8df5-cfb4803969be");
    tavro_internal_clang_LanguageStandard_GNU_CXX17 =
        createEnumLiteral(u"GNU_CXX17", 33, "1b086d66-4172-3ba9-84f3-df5bfc1e454b");
    // CUDA forms lie 20 above the C++ value they extend, with or without GNU: CXX17 is 23 and
    // CUDA_CXX17 is 43, GNU_CXX17 is 33 and CUDA_GNU_CXX17 is 53.
    tavro_internal_clang_LanguageStandard_CUDA_CXX03 =
        createEnumLiteral(u"CUDA_CXX03", 40, "db64de83-279f-3c66-87ce-5bd0556615bb");
    tavro_internal_clang_LanguageStandard_CUDA_CXX11 =
        createEnumLiteral(u"CUDA_CXX11", 41, "7545502c-e4e4-3dc2-beb6-d2340ff74795");
    tavro_internal_clang_LanguageStandard_CUDA_CXX14 =
        createEnumLiteral(u"CUDA_CXX14", 42, "560f2a8c-3443-3dfb-9a7e-f257ca80bdd0");
    tavro_internal_clang_LanguageStandard_CUDA_CXX17 =
        createEnumLiteral(u"CUDA_CXX17", 43, "473a9e57-a727-330f-a5e2-0fd87d34ba08");
    tavro_internal_clang_LanguageStandard_CUDA_GNU_CXX03 =
        createEnumLiteral(u"CUDA_GNU_CXX03", 50, "742099f5-110b-3be8-8974-64c3f226fee4");
    tavro_internal_clang_LanguageStandard_CUDA_GNU_CXX11 =
        createEnumLiteral(u"CUDA_GNU_CXX11", 51, "50686de5-5728-3c01-a924-158e8f1081b8");
    tavro_internal_clang_LanguageStandard_CUDA_GNU_CXX14 =
        createEnumLiteral(u"CUDA_GNU_CXX14", 52, "106d20ec-9998-3c11-8fe5-1a94355aa00e");
    tavro_internal_clang_LanguageStandard_CUDA_GNU_CXX17 =
        createEnumLiteral(u"CUDA_GNU_CXX17", 53, "c67c1c74-02d8-3752-af3e-6558c4793c45");
    // Stands alone in its block and names no C++ standard, so the offsets used above do not apply
    // to it.
    tavro_internal_clang_LanguageStandard_CUDA_CUDA =
        createEnumLiteral(u"CUDA_CUDA", 60, "5a16c030-1181-33ef-9422-f0f337c1c343");

    // A two-valued enumeration with consecutive numbers, unlike LanguageStandard.
    tavro_internal_clang_TraceLinkSupport =
        createEnum(u"TraceLinkSupport", "2f8a244a-4afe-37c5-a210-c5a34f632b15");
    // Value 0, and the name used as default by LinksInput; the two spellings have to stay
    // identical.
    tavro_internal_clang_TraceLinkSupport_INCLUDE_TRACE_LINKS =
        createEnumLiteral(u"INCLUDE_TRACE_LINKS", 0, "bcc715b0-4b4c-319f-8054-ca147c65fb80");
    tavro_internal_clang_TraceLinkSupport_EXCLUDE_TRACE_LINKS =
        createEnumLiteral(u"EXCLUDE_TRACE_LINKS", 1, "eb0e8d01-dc7a-31a7-adbc-bb6002786370");
}

} // namespace tavro::internal::clang
