#pragma once

// The members of the meta-package as one table in member order: what the instantiate steps
// create and what the weave steps connect and register. Row i describes the member at
// position i of TAVRO_CLANG_META_MEMBERS; the checks at the end keep the two in step.

#include "tavro/internal/clang/messages/ExceptionTypes.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/metamodel/Registrations.hpp"

#include <lattix/Fwd.hpp>

#include <tavro/tooling/Records.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace tavro::internal::clang::members {

enum class Kind {
    Package,
    Class,
    DataType,
    Property,
    Operation,
    Argument,
    /// A standard type of the framework, looked up by name instead of created.
    StandardType,
    /// A primitive type whose values the model carries without knowing their structure.
    OpaqueType,
    Enum,
    EnumLiteral
};

/// No member: the root element class as superclass, no key, no result.
constexpr std::size_t NONE = static_cast<std::size_t>(-1);

/// A type: a member of the package, or a standard type that the weave looks up by name.
struct TypeRef {
    std::size_t member = NONE;
    char16_t const* standard = nullptr;

    constexpr bool isSet() const { return member != NONE || standard != nullptr; }
};

/// What a new property's default is set to.
enum class Default {
    /// The setter is not called (datatype-typed, contained and multi-valued properties).
    NotSet,
    /// An empty default (single String and UInteger64 properties).
    Empty,
    /// The name of an enumeration literal.
    Literal
};

using DatatypeSerializer = void (*)(lattix::meta::PropertySerializerRegistry&,
                                    lattix::meta::DataType const&);
using EnumSerializers = void (*)(lattix::meta::PropertySerializerRegistry&,
                                 lattix::meta::Enum const&);
using InvokerInstaller = void (*)(lattix::meta::AbstractMetaPackage const&,
                                  lattix::meta::Operation const&);
using Factories = registrations::TypeFactories registrations::PackageFactories::*;

/// One member. Fields that do not apply to the row's kind keep their defaults.
struct Member {
    std::size_t position = NONE;
    Kind kind = Kind::Package;
    char16_t const* name = u"";
    /// UUID text; null where the framework assigns the identity or the type is looked up.
    char const* identity = nullptr;
    /// A package's parent, the type that owns an operation or property, an argument's
    /// operation, a literal's enumeration.
    std::size_t owner = NONE;
    /// A property's or argument's type, an operation's result (unset: none).
    TypeRef type = {};

    /// Packages: the qualified name that the namespace URI ends in.
    char16_t const* qualifiedName = nullptr;

    /// Classes: abstract flag and superclass (NONE: the framework's root element class).
    bool isAbstract = false;
    std::size_t superclass = NONE;

    /// Properties: creation flags and boolean, default, index (0: none, as for the
    /// properties of datatypes) and key property of a keyed collection.
    lattix::ValueFlags flags = {};
    bool contained = false;
    Default defaultValue = Default::NotSet;
    char16_t const* defaultLiteral = nullptr;
    std::int32_t index = 0;
    std::size_t key = NONE;

    /// Operations: virtual (abstract, not public) or static (public); the invoker that a
    /// virtual operation receives once it is wired.
    bool isStatic = false;
    InvokerInstaller invoker = nullptr;

    /// Arguments: one value, or an ordered one of any number.
    bool many = false;

    /// Enumeration literals: the value.
    std::int32_t value = 0;

    /// Types: factories (null: none, as for the opaque types) and serializers.
    Factories factories = nullptr;
    DatatypeSerializer datatypeSerializer = nullptr;
    EnumSerializers enumSerializers = nullptr;

    /// Opaque types: the native name and the type whose type-identity name is registered.
    char const* nativeName = nullptr;
    std::type_info const* typeId = nullptr;
};

// Row makers, one per kind, with the arguments in the order the rows read best.

constexpr Member package(std::size_t position, char16_t const* name, char16_t const* qualifiedName,
                         std::size_t parent) {
    Member m;
    m.position = position;
    m.kind = Kind::Package;
    m.name = name;
    m.qualifiedName = qualifiedName;
    m.owner = parent;
    return m;
}

constexpr Member rootPackage() {
    Member m;
    m.position = 0;
    m.identity = MetaPackageClangbridge_lattix::ROOT_IDENTITY;
    return m;
}

constexpr bool ABSTRACT = true;
constexpr bool CONCRETE = false;
constexpr std::size_t ROOT_CLASS = NONE;

constexpr Member structured(std::size_t position, Kind kind, char16_t const* name,
                            char const* identity, Factories factories) {
    Member m;
    m.position = position;
    m.kind = kind;
    m.name = name;
    m.identity = identity;
    m.factories = factories;
    return m;
}

constexpr Member classType(std::size_t position, char16_t const* name, bool isAbstract,
                           std::size_t superclass, Factories factories, char const* identity) {
    Member m = structured(position, Kind::Class, name, identity, factories);
    m.isAbstract = isAbstract;
    m.superclass = superclass;
    return m;
}

constexpr Member dataType(std::size_t position, char16_t const* name, Factories factories,
                          DatatypeSerializer serializer, char const* identity) {
    Member m = structured(position, Kind::DataType, name, identity, factories);
    m.datatypeSerializer = serializer;
    return m;
}

constexpr Member standardType(std::size_t position, char16_t const* name) {
    Member m;
    m.position = position;
    m.kind = Kind::StandardType;
    m.name = name;
    return m;
}

constexpr Member opaqueType(std::size_t position, char16_t const* name, char const* nativeName,
                            std::type_info const& typeId, char const* identity) {
    Member m = structured(position, Kind::OpaqueType, name, identity, nullptr);
    m.nativeName = nativeName;
    m.typeId = &typeId;
    return m;
}

constexpr Member enumeration(std::size_t position, char16_t const* name, Factories factories,
                             EnumSerializers serializers, char const* identity) {
    Member m = structured(position, Kind::Enum, name, identity, factories);
    m.enumSerializers = serializers;
    return m;
}

constexpr Member literal(std::size_t position, std::size_t enumeration, char16_t const* name,
                         std::int32_t value, char const* identity) {
    Member m;
    m.position = position;
    m.kind = Kind::EnumLiteral;
    m.owner = enumeration;
    m.name = name;
    m.value = value;
    m.identity = identity;
    return m;
}

constexpr TypeRef member(std::size_t position) {
    return {position, nullptr};
}
constexpr TypeRef STRING{NONE, u"String"};
constexpr TypeRef UINT64{NONE, u"UInteger64"};
constexpr TypeRef BOOLEAN{NONE, u"Boolean"};
constexpr TypeRef NO_RESULT{};

constexpr bool STATIC = true;
constexpr bool VIRTUAL = false;

constexpr Member operation(std::size_t position, std::size_t owner, char16_t const* name,
                           bool isStatic, TypeRef result, InvokerInstaller invoker,
                           char const* identity) {
    Member m;
    m.position = position;
    m.kind = Kind::Operation;
    m.owner = owner;
    m.name = name;
    m.isStatic = isStatic;
    m.type = result;
    m.invoker = invoker;
    m.identity = identity;
    return m;
}

constexpr bool MANY = true;
constexpr bool ONE = false;

constexpr Member argument(std::size_t position, std::size_t operation, char16_t const* name,
                          TypeRef type, bool many, char const* identity) {
    Member m;
    m.position = position;
    m.kind = Kind::Argument;
    m.owner = operation;
    m.name = name;
    m.type = type;
    m.many = many;
    m.identity = identity;
    return m;
}

/// Creation flags of a property: optional single, required single, many, keyed map.
constexpr lattix::ValueFlags OPTIONAL{0};
constexpr lattix::ValueFlags SINGLE{lattix::VF_REQUIRED};
constexpr lattix::ValueFlags SEQUENCE{lattix::VF_MANY};
constexpr lattix::ValueFlags KEYED{lattix::VF_MANY | lattix::VF_KEYED};

constexpr bool CONTAINED = true;
constexpr bool REFERENCED = false;
constexpr std::int32_t NO_INDEX = 0;

constexpr Member property(std::size_t position, std::size_t owner, char16_t const* name,
                          std::int32_t index, TypeRef type, lattix::ValueFlags flags,
                          bool contained, Default defaultValue, char const* identity,
                          std::size_t key = NONE, char16_t const* defaultLiteral = nullptr) {
    Member m;
    m.position = position;
    m.kind = Kind::Property;
    m.owner = owner;
    m.name = name;
    m.index = index;
    m.type = type;
    m.flags = flags;
    m.contained = contained;
    m.defaultValue = defaultValue;
    m.defaultLiteral = defaultLiteral;
    m.key = key;
    m.identity = identity;
    return m;
}

/// A single property whose default is an enumeration literal of its type.
constexpr Member literalDefault(std::size_t position, std::size_t owner, char16_t const* name,
                                std::int32_t index, TypeRef type, char16_t const* literal,
                                char const* identity) {
    return property(position, owner, name, index, type, SINGLE, REFERENCED, Default::Literal,
                    identity, NONE, literal);
}

constexpr Default EMPTY = Default::Empty;
constexpr Default NOT_SET = Default::NotSet;

using registrations::PackageFactories;

// clang-format off
inline constexpr std::array<Member, MetaPackageClangbridge_lattix::MEMBER_COUNT> MEMBERS = {{
    rootPackage(),
    package(1, u"tavro", u"tavro", 0),
    package(2, u"internal", u"tavro.internal", 1),
    package(3, u"clang", u"tavro.internal.clang", 2),

    // Types in alphabetical order, each followed by its operations (each with its arguments)
    // and then its properties.
    classType(4, u"Analysis", ABSTRACT, ROOT_CLASS, &PackageFactories::Analysis, "55ee9327-9a51-3396-9d87-00188728f8b8"),
    operation(5, 4, u"toVariantInput", VIRTUAL, member(58), &registrations::installToVariantInputInvoker, "2fe7d577-c83b-32f4-ae97-ecf5f97f2aa0"),
    operation(6, 4, u"fromVariantOutput", VIRTUAL, NO_RESULT, &registrations::installFromVariantOutputInvoker, "4409136d-6878-3505-9d35-e17bb8da1388"),
    argument(7, 6, u"aOutput", member(59), ONE, "2d9fb336-7f9c-3cac-8422-958cbb007682"),
    operation(8, 4, u"runAnalyses", STATIC, NO_RESULT, nullptr, "b35bf997-508c-3b36-b0eb-23cb0a36ddac"),
    argument(9, 8, u"aCommands", member(24), MANY, "4f4f9eb3-7454-3aaa-8004-4476648fddc3"),
    argument(10, 8, u"aAnalyses", member(4), MANY, "72aeff74-eb21-3b88-bc1e-175a6d02dc67"),

    classType(11, u"CodeFormat", CONCRETE, ROOT_CLASS, &PackageFactories::CodeFormat, "02a55cde-188d-341c-abe9-fb8de350f987"),
    operation(12, 11, u"runFormat", STATIC, NO_RESULT, nullptr, "9549423a-9658-3cbd-9bbf-f752eb6d5778"),
    argument(13, 12, u"aFileSet", STRING, MANY, "93b89abb-95c3-3aa7-b791-8f5dcaea30e6"),

    dataType(14, u"CodeLocation", &PackageFactories::CodeLocation, &registrations::registerCodeLocationSerializer, "70f2f3cf-314e-3fc8-b105-aeb057354918"),
    //       pos owner name                  index     type    flags   contained   default  identity
    property(15, 14, u"StartOffset",         NO_INDEX, UINT64, SINGLE, REFERENCED, EMPTY,   "3dd28132-69be-33da-a5e5-d06be7601e01"),
    property(16, 14, u"EndOffset",           NO_INDEX, UINT64, SINGLE, REFERENCED, EMPTY,   "2878a488-9b84-3761-9be2-1d7bfceaf6f8"),
    property(17, 14, u"StartLine",           NO_INDEX, UINT64, SINGLE, REFERENCED, EMPTY,   "9504715c-5143-3ed7-9205-2e93ca955733"),
    property(18, 14, u"StartColumn",         NO_INDEX, UINT64, SINGLE, REFERENCED, EMPTY,   "2f74a699-230f-351e-abc6-c9ff2ec8a297"),
    property(19, 14, u"EndLine",             NO_INDEX, UINT64, SINGLE, REFERENCED, EMPTY,   "b718bab4-2192-3772-8151-e3552ee9eb74"),
    property(20, 14, u"EndColumn",           NO_INDEX, UINT64, SINGLE, REFERENCED, EMPTY,   "450c1515-7735-3247-929b-73a58595d178"),

    dataType(21, u"CodeLocationPair", &PackageFactories::CodeLocationPair, &registrations::registerCodeLocationPairSerializer, "55af127a-d12c-3a40-b0ef-12caca708f93"),
    property(22, 21, u"UnalignedLocation",   NO_INDEX, member(52), SINGLE, REFERENCED, NOT_SET, "a15fa802-f80a-39d4-835a-bf984c1893b0"),
    property(23, 21, u"AlignedLocation",     NO_INDEX, member(14), SINGLE, REFERENCED, NOT_SET, "a7a8dbc3-6926-3d13-90cb-3e6cee555013"),

    classType(24, u"CompileCommand", CONCRETE, ROOT_CLASS, &PackageFactories::CompileCommand, "4fd8e2cb-a531-388a-8d3f-c71c77f97ef0"),
    property(25, 24, u"SrcFile",             1, STRING, SINGLE, REFERENCED, EMPTY,   "7e75d10d-fbf1-3f90-86cb-761befc28088"),
    property(26, 24, u"WorkingDir",          2, STRING, SINGLE, REFERENCED, EMPTY,   "c9630626-6ff2-354c-8181-6c84a166f6bd"),
    literalDefault(27, 24, u"Language",      3, member(60), u"C90",                 "3901c0a8-1447-3eb4-aef9-a09ff389039a"),
    property(28, 24, u"IncludeDirs",         4, STRING, SEQUENCE, REFERENCED, NOT_SET, "13870afc-3c8b-33bd-8a81-fae83e1ec6f5"),
    property(29, 24, u"Defines",             5, member(30), SEQUENCE, CONTAINED, NOT_SET, "3c5f2ca6-a57a-3068-b9ff-3685b947fab4"),

    classType(30, u"Define", CONCRETE, ROOT_CLASS, &PackageFactories::Define, "519388fe-4188-31b2-99d2-8da71251c4ca"),
    property(31, 30, u"Key",                 1, STRING, SINGLE, REFERENCED, EMPTY,   "192a733a-e750-38ba-81c1-696b668e45fb"),
    property(32, 30, u"Value",               2, STRING, OPTIONAL, REFERENCED, EMPTY, "b4d53ff8-7cfa-3628-92d9-3cf895a9fcc8"),

    classType(33, u"LinksAnalysis", CONCRETE, 4, &PackageFactories::LinksAnalysis, "0886cfe6-23d0-36da-9238-066b14859bc0"),
    property(34, 33, u"Input",               1, member(36), SINGLE, CONTAINED, NOT_SET, "6aa19adc-a02f-35b4-a215-63e98827a075"),
    property(35, 33, u"Output",              2, member(39), SINGLE, CONTAINED, NOT_SET, "2787342b-65d9-3eef-a457-0a4e751f20be"),

    classType(36, u"LinksInput", CONCRETE, ROOT_CLASS, &PackageFactories::LinksInput, "0c317ba2-18f0-304c-8f4f-f6976053d165"),
    literalDefault(37, 36, u"TraceLinkSupport", 1, member(86), u"INCLUDE_TRACE_LINKS", "b46a9d81-5324-30a8-9764-2d75f392f6c4"),
    property(38, 36, u"AllowedFiles",        2, STRING, SEQUENCE, REFERENCED, NOT_SET, "ba4f6555-b90e-3038-b3a1-6fbd23262a20"),

    classType(39, u"LinksOutput", CONCRETE, ROOT_CLASS, &PackageFactories::LinksOutput, "eeb1111e-c546-3fa1-8602-3e8b6634d558"),
    property(40, 39, u"Links",               1, STRING, SINGLE, REFERENCED, EMPTY,   "f540da0b-0885-33b0-98ef-4f9f128a8ba8"),
    property(41, 39, u"Diags",               2, STRING, SINGLE, REFERENCED, EMPTY,   "b40e16c7-0d09-3004-b563-b6fb50692b11"),
    property(42, 39, u"NumLinks",            3, UINT64, SINGLE, REFERENCED, EMPTY,   "175580ad-7291-3186-a413-4b368b30f650"),
    property(43, 39, u"NumDiags",            4, UINT64, SINGLE, REFERENCED, EMPTY,   "bffd8696-9093-3c75-b45c-da53b9d525a1"),

    classType(44, u"LocationMap", CONCRETE, ROOT_CLASS, &PackageFactories::LocationMap, "f076b049-3684-350a-a538-167ab416118a"),
    property(45, 44, u"File",                1, STRING, SINGLE, REFERENCED, EMPTY,   "7b71b658-e1a6-35d0-ad48-fe294cb4646c"),
    property(46, 44, u"LocationMap",         2, member(21), KEYED, REFERENCED, NOT_SET, "3c18bec2-9acc-391d-89e9-dd71346f6a1b", /*key=*/22),

    classType(47, u"TraceAnalysis", CONCRETE, 4, &PackageFactories::TraceAnalysis, "251693b6-4d07-3220-80df-464b20b6401c"),
    property(48, 47, u"Output",              1, member(49), SINGLE, CONTAINED, NOT_SET, "7cbff7e9-4039-3b2f-acaa-1299319580c9"),

    classType(49, u"TraceOutput", CONCRETE, ROOT_CLASS, &PackageFactories::TraceOutput, "f28fab4e-7a27-34f3-9814-96e9d7ee7595"),
    property(50, 49, u"LocationMapByFile",   1, member(44), KEYED, CONTAINED, NOT_SET, "137ba72f-815d-3cb8-a19b-38e76f45a760", /*key=*/45),
    property(51, 49, u"Diags",               2, STRING, SINGLE, REFERENCED, EMPTY,   "a0776dcc-7757-3038-ab43-7b24dc452bd8"),

    dataType(52, u"UnalignedCodeLocation", &PackageFactories::UnalignedCodeLocation, &registrations::registerUnalignedCodeLocationSerializer, "bbb9fbaa-c3cb-3f49-a0d1-4ac3f1a71cfb"),
    property(53, 52, u"Line",                NO_INDEX, UINT64, SINGLE, REFERENCED, EMPTY, "be457413-2597-3d96-b9ae-564309db482a"),
    property(54, 52, u"Column",              NO_INDEX, UINT64, SINGLE, REFERENCED, EMPTY, "0768a91a-f364-3320-9f26-78560154397b"),

    classType(55, u"Utils", CONCRETE, ROOT_CLASS, &PackageFactories::Utils, "e039345f-1422-3c7f-9e4c-4dfaa6ae2a61"),
    operation(56, 55, u"isClangToolingAvailable", STATIC, BOOLEAN, nullptr, "c33ce4fc-672f-3a86-b9e2-c0074cc0c3a6"),

    standardType(57, u"UInteger64"),
    opaqueType(58, u"VariantAnalysisInput", "tavro::tooling::VariantAnalysisInput", typeid(tavro::tooling::VariantAnalysisInput), "7f56104d-38d4-3a7e-846a-72408cbcef2b"),
    opaqueType(59, u"VariantAnalysisOutput", "tavro::tooling::VariantAnalysisOutput", typeid(tavro::tooling::VariantAnalysisOutput), "7e582515-5774-3339-a738-bf6e25faa231"),

    enumeration(60, u"LanguageStandard", &PackageFactories::LanguageStandard, &registrations::registerLanguageStandardSerializers, "c8f60016-da8a-3621-b352-371693aeab4f"),
    literal(61, 60, u"C90",            0,  "d28b1863-7caf-3231-8630-8190a8c5d413"),
    literal(62, 60, u"C99",            1,  "0bad670d-7b00-392c-8367-d963ca209aff"),
    literal(63, 60, u"C11",            2,  "655f9978-adc1-3a22-9a21-1bed3f6ef57b"),
    literal(64, 60, u"C17",            3,  "5b4c362e-de94-333f-b78d-77d5babc3080"),
    literal(65, 60, u"GNU_C90",        10, "96fdf0ce-b16b-3994-9e79-d4ae6696a9f9"),
    literal(66, 60, u"GNU_C99",        11, "647f012b-1bcd-389b-8997-e1fd3c411d84"),
    literal(67, 60, u"GNU_C11",        12, "4537d945-fbaf-3c79-a53a-0297b50b324a"),
    literal(68, 60, u"GNU_C17",        13, "749d5126-7048-356f-93c1-aba93f240cff"),
    literal(69, 60, u"CXX03",          20, "03974f8d-6616-3ef3-aac1-21b0f09775bd"),
    literal(70, 60, u"CXX11",          21, "59ba33b6-6a37-3279-a0ba-1fef73029664"),
    literal(71, 60, u"CXX14",          22, "f52b7a91-de09-387d-bda2-c1626902cf2c"),
    literal(72, 60, u"CXX17",          23, "04765ed3-d618-3f20-b63d-baad74036aee"),
    literal(73, 60, u"GNU_CXX03",      30, "b3a0676a-9799-319e-b287-9b0e2ed4eb19"),
    literal(74, 60, u"GNU_CXX11",      31, "2a07507d-0112-37a5-9ab4-9aa44e8d79b0"),
    literal(75, 60, u"GNU_CXX14",      32, "de1eb14a-9f34-33d5-8df5-cfb4803969be"),
    literal(76, 60, u"GNU_CXX17",      33, "1b086d66-4172-3ba9-84f3-df5bfc1e454b"),
    literal(77, 60, u"CUDA_CXX03",     40, "db64de83-279f-3c66-87ce-5bd0556615bb"),
    literal(78, 60, u"CUDA_CXX11",     41, "7545502c-e4e4-3dc2-beb6-d2340ff74795"),
    literal(79, 60, u"CUDA_CXX14",     42, "560f2a8c-3443-3dfb-9a7e-f257ca80bdd0"),
    literal(80, 60, u"CUDA_CXX17",     43, "473a9e57-a727-330f-a5e2-0fd87d34ba08"),
    literal(81, 60, u"CUDA_GNU_CXX03", 50, "742099f5-110b-3be8-8974-64c3f226fee4"),
    literal(82, 60, u"CUDA_GNU_CXX11", 51, "50686de5-5728-3c01-a924-158e8f1081b8"),
    literal(83, 60, u"CUDA_GNU_CXX14", 52, "106d20ec-9998-3c11-8fe5-1a94355aa00e"),
    literal(84, 60, u"CUDA_GNU_CXX17", 53, "c67c1c74-02d8-3752-af3e-6558c4793c45"),
    literal(85, 60, u"CUDA_CUDA",      60, "5a16c030-1181-33ef-9422-f0f337c1c343"),

    enumeration(86, u"TraceLinkSupport", &PackageFactories::TraceLinkSupport, &registrations::registerTraceLinkSupportSerializers, "2f8a244a-4afe-37c5-a210-c5a34f632b15"),
    literal(87, 86, u"INCLUDE_TRACE_LINKS", 0, "bcc715b0-4b4c-319f-8054-ca147c65fb80"),
    literal(88, 86, u"EXCLUDE_TRACE_LINKS", 1, "eb0e8d01-dc7a-31a7-adbc-bb6002786370"),
}};
// clang-format on

constexpr bool isType(Kind kind) {
    return kind == Kind::Class || kind == Kind::DataType || kind == Kind::StandardType ||
           kind == Kind::OpaqueType || kind == Kind::Enum;
}

/// Row i is position i; owners come first, each operation, property and literal follows its
/// own type (an argument its operation) with nothing of another type in between; every type
/// and key refers to a row of the right kind.
constexpr bool rowsAreConsistent() {
    std::size_t lastType = NONE;
    std::size_t lastOperation = NONE;
    auto kindAt = [](std::size_t position) { return MEMBERS[position].kind; };
    for (std::size_t i = 0; i < MEMBERS.size(); ++i) {
        Member const& m = MEMBERS[i];
        if (m.position != i)
            return false;
        if (isType(m.kind))
            lastType = i;
        if (m.kind == Kind::Operation)
            lastOperation = i;
        if ((m.kind == Kind::Operation || m.kind == Kind::Property ||
             m.kind == Kind::EnumLiteral) &&
            m.owner != lastType)
            return false;
        if (m.kind == Kind::Argument && (m.owner != lastOperation || lastOperation < lastType))
            return false;
        if (m.kind == Kind::Package && i > 0 && (m.owner >= i || kindAt(m.owner) != Kind::Package))
            return false;
        if (m.type.member != NONE && !isType(kindAt(m.type.member)))
            return false;
        if (m.key != NONE && kindAt(m.key) != Kind::Property)
            return false;
        if (m.superclass != NONE && kindAt(m.superclass) != Kind::Class)
            return false;
    }
    return true;
}
static_assert(rowsAreConsistent(), "the member table is out of member order");

/// Whether a member of handle class `Handle` can hold a row of `kind`.
template <class Handle> constexpr bool holds(Kind kind) {
    namespace meta = lattix::meta;
    switch (kind) {
    case Kind::Package:
        return std::is_same_v<Handle, meta::Package>;
    case Kind::Class:
        return std::is_same_v<Handle, meta::Class>;
    case Kind::DataType:
        return std::is_same_v<Handle, meta::DataType>;
    case Kind::Property:
        return std::is_same_v<Handle, meta::Property>;
    case Kind::Operation:
        return std::is_same_v<Handle, meta::Operation>;
    case Kind::Argument:
        return std::is_same_v<Handle, meta::Argument>;
    case Kind::StandardType:
    case Kind::OpaqueType:
        return std::is_same_v<Handle, meta::PrimitiveType>;
    case Kind::Enum:
        return std::is_same_v<Handle, meta::Enum>;
    case Kind::EnumLiteral:
        return std::is_same_v<Handle, meta::EnumLiteral>;
    }
    return false;
}

#define TAVRO_CLANG_META_CHECK_ROW(position, handle, member)                                       \
    static_assert(holds<lattix::meta::handle>(MEMBERS[position].kind),                             \
                  "row " #position " is no " #handle);
TAVRO_CLANG_META_MEMBERS(TAVRO_CLANG_META_CHECK_ROW)
#undef TAVRO_CLANG_META_CHECK_ROW

/// The member at `position` as a `Handle`: its own handle class or a base of it. The rows
/// are checked above, so a mismatch is a fault of the calling step.
template <class Handle>
Handle& memberAs(MetaPackageClangbridge_lattix& package, std::size_t position) {
    switch (position) {
#define TAVRO_CLANG_META_MEMBER_AS(position, handle, member)                                       \
    case position:                                                                                 \
        if constexpr (std::is_base_of_v<Handle, lattix::meta::handle>)                             \
            return package.member;                                                                 \
        break;
        TAVRO_CLANG_META_MEMBERS(TAVRO_CLANG_META_MEMBER_AS)
#undef TAVRO_CLANG_META_MEMBER_AS
    default:
        break;
    }
    throw bedrock::core::except::detail::AnonymousInternalException<std::runtime_error>(
        std::runtime_error("meta-package member " + std::to_string(position) +
                           " read as another handle class"));
}

/// A name as 8-bit text; the names of the members are ASCII.
inline std::string narrow(char16_t const* name) {
    std::string text;
    for (; *name != u'\0'; ++name)
        text.push_back(static_cast<char>(*name));
    return text;
}

/// "tavro.internal.clang." and the name of a type of package clang.
inline std::string qualifiedTypeName(Member const& type) {
    return narrow(MEMBERS[3].qualifiedName) + "." + narrow(type.name);
}

} // namespace tavro::internal::clang::members
