// The built metamodel read back: every member's kind, name and identity, every
// property's flags, default, index, type and key, and the wiring of the weave.

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <lattix/meta/StandardTypes.hpp>
#include <lattix/test/Journal.hpp>

#include <tavro/tooling/Records.hpp>

#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using tavro::internal::clang::MetaPackageClangbridge_lattix;
namespace meta = lattix::meta;

// Every test reads the metamodel through this accessor, so whichever test runs first triggers the
// build and the rest see the same object. A build that throws does so inside the calling test, not
// during static initialization, because the tables at file scope hold only positions and names and
// never call this.
MetaPackageClangbridge_lattix const& pkg() {
    return *MetaPackageClangbridge_lattix::getInstance();
}
meta::MetaRegistry& registry() {
    return meta::MetaRegistry::getInstance();
}

// The cast yields null both for an empty element and for one that is not a metamodel element, so
// callers assert the result before they use it.
meta::MetaElementImpl* implAt(std::size_t position) {
    return dynamic_cast<meta::MetaElementImpl*>(pkg().element(position).getImpl());
}
// Turns a position into a typed handle. The cast goes to the handle's own Impl, so a member of
// another kind gives an empty handle instead of a mistyped one: asking for a meta::Property at 14,
// where a datatype sits, comes back empty. This is why the tests assert the handle before
// following it.
template <class Handle> Handle handleAt(std::size_t position) {
    return Handle(dynamic_cast<typename Handle::Impl*>(pkg().element(position).getImpl()));
}

// Cuts each UTF-16 unit down to one char, which keeps the text intact only for ASCII. All names
// and URIs in the tables are ASCII; a name outside that range would come out garbled in messages
// and in the string comparisons of the type name test.
std::string narrow(std::u16string const& text) {
    return std::string(text.begin(), text.end());
}

// The table's own tag for a member's kind, kept apart from the framework's metaclasses so that the
// table can be filled in before any metaclass is asked for. Primitive covers the standard type at
// 57 as well as the opaque types at 58 and 59.
enum class Kind {
    Package,
    Class,
    DataType,
    Property,
    Operation,
    Argument,
    Primitive,
    Enum,
    Literal
};

meta::Class const& metaClassOf(Kind kind) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added.
    switch (kind) {
    case Kind::Package:
        return meta::Package::metaClass();
    case Kind::Class:
        return meta::Class::metaClass();
    case Kind::DataType:
        return meta::DataType::metaClass();
    case Kind::Property:
        return meta::Property::metaClass();
    case Kind::Operation:
        return meta::Operation::metaClass();
    case Kind::Argument:
        return meta::Argument::metaClass();
    case Kind::Primitive:
        return meta::PrimitiveType::metaClass();
    case Kind::Enum:
        return meta::Enum::metaClass();
    case Kind::Literal:
        return meta::EnumLiteral::metaClass();
    }
    // Reached only by a value that is not one of the enumerators; it gives the function a return
    // on every path.
    return meta::Class::metaClass();
}

/// A property's type: a member of the package, or a standard type looked up by name.
struct TypeRef {
    // Position of the member that is the type, or -1 when the type is not a member of the package.
    int position;
    // Null for a member. When it is set, typeOf goes by this name and ignores the position.
    char16_t const* standard;
};
TypeRef member(int position) {
    return {position, nullptr};
}
// Standard types are kept by name and resolved when a test runs, so building the table needs no
// registry.
TypeRef const STRING{-1, u"String"};
TypeRef const UINT64{-1, u"UInteger64"};

// NotSet and None both read back as an absent default, so the table test takes one branch for the
// two. Only Literal has a value to compare, the literal's name.
enum class Default { NotSet, None, Literal };

// One expected member. The initializers below let a row that is not a property leave out the
// property columns, which the table test does not read for such a row.
struct Row {
    // Must equal the row's own index in the table; the table test stops at the first row where it
    // does not.
    std::size_t position;
    Kind kind;
    char16_t const* name;
    /// Null where the framework assigns the identity (packages 1 to 3, the standard type).
    char const* identity;
    // Properties only.
    int index = -1;
    // The raw bits, compared whole and then tested against VF_REQUIRED and VF_MANY to work out the
    // expected bounds.
    std::uint32_t flags = 0;
    bool contained = false;
    bool ordered = false;
    bool unique = false;
    Default defaultKind = Default::NotSet;
    char16_t const* defaultLiteral = nullptr;
    TypeRef type{-1, nullptr};
    // Position of the property whose value keys the entries, or -1 for a property without a key.
    // It names a property of the value type, not of the owner: the row at 50 holds elements of the
    // class at 44 and is keyed by 45, which is that class's File.
    int key = -1;
};

// Fills the first four fields and leaves the rest at their initializers.
Row element(std::size_t position, Kind kind, char16_t const* name, char const* identity) {
    return Row{position, kind, name, identity};
}

// Takes the columns in the order the table prints them, which differs from the field order of Row,
// so the fields are assigned by name. The literal comes last because only the two
// enumeration-typed properties, at 27 and 37, pass one.
Row property(std::size_t position, char16_t const* name, int index, TypeRef type,
             std::uint32_t flags, bool contained, bool ordered, bool unique, Default def, int key,
             char const* identity, char16_t const* literal = nullptr) {
    Row row{position, Kind::Property, name, identity};
    row.index = index;
    row.type = type;
    row.flags = flags;
    row.contained = contained;
    row.ordered = ordered;
    row.unique = unique;
    row.defaultKind = def;
    row.defaultLiteral = literal;
    row.key = key;
    return row;
}

// Stands for "no index" and for "no key". In the table the properties of the datatypes at 14, 21
// and 52 have no index, while those of classes count from 1 within their class.
constexpr int NONE = -1;
// One-letter names keep the flag columns of the tables aligned. Neighbouring flags are all bool,
// so a swapped pair still compiles and shows up only as a failed expectation.
constexpr bool Y = true;
constexpr bool N = false;
constexpr Default NOT_SET = Default::NotSet;
constexpr Default NO_VALUE = Default::None;
constexpr Default LITERAL = Default::Literal;

// clang-format off
std::vector<Row> const MEMBERS = {
  element(0, Kind::Package, u"", "0ff85c9f-42ee-3e9b-b575-09903f75cc79"),
  element(1, Kind::Package, u"tavro", nullptr),
  element(2, Kind::Package, u"internal", nullptr),
  element(3, Kind::Package, u"clang", nullptr),
  element(4, Kind::Class, u"Analysis", "55ee9327-9a51-3396-9d87-00188728f8b8"),
  element(5, Kind::Operation, u"toVariantInput", "2fe7d577-c83b-32f4-ae97-ecf5f97f2aa0"),
  element(6, Kind::Operation, u"fromVariantOutput", "4409136d-6878-3505-9d35-e17bb8da1388"),
  element(7, Kind::Argument, u"aOutput", "2d9fb336-7f9c-3cac-8422-958cbb007682"),
  element(8, Kind::Operation, u"runAnalyses", "b35bf997-508c-3b36-b0eb-23cb0a36ddac"),
  element(9, Kind::Argument, u"aCommands", "4f4f9eb3-7454-3aaa-8004-4476648fddc3"),
  element(10, Kind::Argument, u"aAnalyses", "72aeff74-eb21-3b88-bc1e-175a6d02dc67"),
  element(11, Kind::Class, u"CodeFormat", "02a55cde-188d-341c-abe9-fb8de350f987"),
  element(12, Kind::Operation, u"runFormat", "9549423a-9658-3cbd-9bbf-f752eb6d5778"),
  element(13, Kind::Argument, u"aFileSet", "93b89abb-95c3-3aa7-b791-8f5dcaea30e6"),
  element(14, Kind::DataType, u"CodeLocation", "70f2f3cf-314e-3fc8-b105-aeb057354918"),
  //       pos  name                   index type    flags cont ord uniq default  key   identity
  property(15, u"StartOffset",         NONE, UINT64,     1, N,  Y,  Y,  NO_VALUE, NONE, "3dd28132-69be-33da-a5e5-d06be7601e01"),
  property(16, u"EndOffset",           NONE, UINT64,     1, N,  Y,  Y,  NO_VALUE, NONE, "2878a488-9b84-3761-9be2-1d7bfceaf6f8"),
  property(17, u"StartLine",           NONE, UINT64,     1, N,  Y,  Y,  NO_VALUE, NONE, "9504715c-5143-3ed7-9205-2e93ca955733"),
  property(18, u"StartColumn",         NONE, UINT64,     1, N,  Y,  Y,  NO_VALUE, NONE, "2f74a699-230f-351e-abc6-c9ff2ec8a297"),
  property(19, u"EndLine",             NONE, UINT64,     1, N,  Y,  Y,  NO_VALUE, NONE, "b718bab4-2192-3772-8151-e3552ee9eb74"),
  property(20, u"EndColumn",           NONE, UINT64,     1, N,  Y,  Y,  NO_VALUE, NONE, "450c1515-7735-3247-929b-73a58595d178"),
  element(21, Kind::DataType, u"CodeLocationPair", "55af127a-d12c-3a40-b0ef-12caca708f93"),
  property(22, u"UnalignedLocation",   NONE, member(52), 1, N,  Y,  Y,  NOT_SET,  NONE, "a15fa802-f80a-39d4-835a-bf984c1893b0"),
  property(23, u"AlignedLocation",     NONE, member(14), 1, N,  Y,  Y,  NOT_SET,  NONE, "a7a8dbc3-6926-3d13-90cb-3e6cee555013"),
  element(24, Kind::Class, u"CompileCommand", "4fd8e2cb-a531-388a-8d3f-c71c77f97ef0"),
  property(25, u"SrcFile",             1,    STRING,     1, N,  Y,  Y,  NO_VALUE, NONE, "7e75d10d-fbf1-3f90-86cb-761befc28088"),
  property(26, u"WorkingDir",          2,    STRING,     1, N,  Y,  Y,  NO_VALUE, NONE, "c9630626-6ff2-354c-8181-6c84a166f6bd"),
  property(27, u"Language",            3,    member(60), 1, N,  Y,  Y,  LITERAL,  NONE, "3901c0a8-1447-3eb4-aef9-a09ff389039a", u"C90"),
  property(28, u"IncludeDirs",         4,    STRING,     2, N,  Y,  N,  NOT_SET,  NONE, "13870afc-3c8b-33bd-8a81-fae83e1ec6f5"),
  property(29, u"Defines",             5,    member(30), 2, Y,  Y,  N,  NOT_SET,  NONE, "3c5f2ca6-a57a-3068-b9ff-3685b947fab4"),
  element(30, Kind::Class, u"Define", "519388fe-4188-31b2-99d2-8da71251c4ca"),
  property(31, u"Key",                 1,    STRING,     1, N,  Y,  Y,  NO_VALUE, NONE, "192a733a-e750-38ba-81c1-696b668e45fb"),
  property(32, u"Value",               2,    STRING,     0, N,  Y,  Y,  NO_VALUE, NONE, "b4d53ff8-7cfa-3628-92d9-3cf895a9fcc8"),
  element(33, Kind::Class, u"LinksAnalysis", "0886cfe6-23d0-36da-9238-066b14859bc0"),
  property(34, u"Input",               1,    member(36), 1, Y,  Y,  Y,  NOT_SET,  NONE, "6aa19adc-a02f-35b4-a215-63e98827a075"),
  property(35, u"Output",              2,    member(39), 1, Y,  Y,  Y,  NOT_SET,  NONE, "2787342b-65d9-3eef-a457-0a4e751f20be"),
  element(36, Kind::Class, u"LinksInput", "0c317ba2-18f0-304c-8f4f-f6976053d165"),
  property(37, u"TraceLinkSupport",    1,    member(86), 1, N,  Y,  Y,  LITERAL,  NONE, "b46a9d81-5324-30a8-9764-2d75f392f6c4", u"INCLUDE_TRACE_LINKS"),
  property(38, u"AllowedFiles",        2,    STRING,     2, N,  Y,  N,  NOT_SET,  NONE, "ba4f6555-b90e-3038-b3a1-6fbd23262a20"),
  element(39, Kind::Class, u"LinksOutput", "eeb1111e-c546-3fa1-8602-3e8b6634d558"),
  property(40, u"Links",               1,    STRING,     1, N,  Y,  Y,  NO_VALUE, NONE, "f540da0b-0885-33b0-98ef-4f9f128a8ba8"),
  property(41, u"Diags",               2,    STRING,     1, N,  Y,  Y,  NO_VALUE, NONE, "b40e16c7-0d09-3004-b563-b6fb50692b11"),
  property(42, u"NumLinks",            3,    UINT64,     1, N,  Y,  Y,  NO_VALUE, NONE, "175580ad-7291-3186-a413-4b368b30f650"),
  property(43, u"NumDiags",            4,    UINT64,     1, N,  Y,  Y,  NO_VALUE, NONE, "bffd8696-9093-3c75-b45c-da53b9d525a1"),
  element(44, Kind::Class, u"LocationMap", "f076b049-3684-350a-a538-167ab416118a"),
  property(45, u"File",                1,    STRING,     1, N,  Y,  Y,  NO_VALUE, NONE, "7b71b658-e1a6-35d0-ad48-fe294cb4646c"),
  property(46, u"LocationMap",         2,    member(21), 6, N,  N,  N,  NOT_SET,  22,   "3c18bec2-9acc-391d-89e9-dd71346f6a1b"),
  element(47, Kind::Class, u"TraceAnalysis", "251693b6-4d07-3220-80df-464b20b6401c"),
  property(48, u"Output",              1,    member(49), 1, Y,  Y,  Y,  NOT_SET,  NONE, "7cbff7e9-4039-3b2f-acaa-1299319580c9"),
  element(49, Kind::Class, u"TraceOutput", "f28fab4e-7a27-34f3-9814-96e9d7ee7595"),
  property(50, u"LocationMapByFile",   1,    member(44), 6, Y,  N,  N,  NOT_SET,  45,   "137ba72f-815d-3cb8-a19b-38e76f45a760"),
  property(51, u"Diags",               2,    STRING,     1, N,  Y,  Y,  NO_VALUE, NONE, "a0776dcc-7757-3038-ab43-7b24dc452bd8"),
  element(52, Kind::DataType, u"UnalignedCodeLocation", "bbb9fbaa-c3cb-3f49-a0d1-4ac3f1a71cfb"),
  property(53, u"Line",                NONE, UINT64,     1, N,  Y,  Y,  NO_VALUE, NONE, "be457413-2597-3d96-b9ae-564309db482a"),
  property(54, u"Column",              NONE, UINT64,     1, N,  Y,  Y,  NO_VALUE, NONE, "0768a91a-f364-3320-9f26-78560154397b"),
  element(55, Kind::Class, u"Utils", "e039345f-1422-3c7f-9e4c-4dfaa6ae2a61"),
  element(56, Kind::Operation, u"isClangToolingAvailable", "c33ce4fc-672f-3a86-b9e2-c0074cc0c3a6"),
  element(57, Kind::Primitive, u"UInteger64", nullptr),
  element(58, Kind::Primitive, u"VariantAnalysisInput", "7f56104d-38d4-3a7e-846a-72408cbcef2b"),
  element(59, Kind::Primitive, u"VariantAnalysisOutput", "7e582515-5774-3339-a738-bf6e25faa231"),
  element(60, Kind::Enum, u"LanguageStandard", "c8f60016-da8a-3621-b352-371693aeab4f"),
  element(61, Kind::Literal, u"C90", "d28b1863-7caf-3231-8630-8190a8c5d413"),
  element(62, Kind::Literal, u"C99", "0bad670d-7b00-392c-8367-d963ca209aff"),
  element(63, Kind::Literal, u"C11", "655f9978-adc1-3a22-9a21-1bed3f6ef57b"),
  element(64, Kind::Literal, u"C17", "5b4c362e-de94-333f-b78d-77d5babc3080"),
  element(65, Kind::Literal, u"GNU_C90", "96fdf0ce-b16b-3994-9e79-d4ae6696a9f9"),
  element(66, Kind::Literal, u"GNU_C99", "647f012b-1bcd-389b-8997-e1fd3c411d84"),
  element(67, Kind::Literal, u"GNU_C11", "4537d945-fbaf-3c79-a53a-0297b50b324a"),
  element(68, Kind::Literal, u"GNU_C17", "749d5126-7048-356f-93c1-aba93f240cff"),
  element(69, Kind::Literal, u"CXX03", "03974f8d-6616-3ef3-aac1-21b0f09775bd"),
  element(70, Kind::Literal, u"CXX11", "59ba33b6-6a37-3279-a0ba-1fef73029664"),
  element(71, Kind::Literal, u"CXX14", "f52b7a91-de09-387d-bda2-c1626902cf2c"),
  element(72, Kind::Literal, u"CXX17", "04765ed3-d618-3f20-b63d-baad74036aee"),
  element(73, Kind::Literal, u"GNU_CXX03", "b3a0676a-9799-319e-b287-9b0e2ed4eb19"),
  element(74, Kind::Literal, u"GNU_CXX11", "2a07507d-0112-37a5-9ab4-9aa44e8d79b0"),
  element(75, Kind::Literal, u"GNU_CXX14", "de1eb14a-9f34-33d5-8df5-cfb4803969be"),
  element(76, Kind::Literal, u"GNU_CXX17", "1b086d66-4172-3ba9-84f3-df5bfc1e454b"),
  element(77, Kind::Literal, u"CUDA_CXX03", "db64de83-279f-3c66-87ce-5bd0556615bb"),
  element(78, Kind::Literal, u"CUDA_CXX11", "7545502c-e4e4-3dc2-beb6-d2340ff74795"),
  element(79, Kind::Literal, u"CUDA_CXX14", "560f2a8c-3443-3dfb-9a7e-f257ca80bdd0"),
  element(80, Kind::Literal, u"CUDA_CXX17", "473a9e57-a727-330f-a5e2-0fd87d34ba08"),
  element(81, Kind::Literal, u"CUDA_GNU_CXX03", "742099f5-110b-3be8-8974-64c3f226fee4"),
  element(82, Kind::Literal, u"CUDA_GNU_CXX11", "50686de5-5728-3c01-a924-158e8f1081b8"),
  element(83, Kind::Literal, u"CUDA_GNU_CXX14", "106d20ec-9998-3c11-8fe5-1a94355aa00e"),
  element(84, Kind::Literal, u"CUDA_GNU_CXX17", "c67c1c74-02d8-3752-af3e-6558c4793c45"),
  element(85, Kind::Literal, u"CUDA_CUDA", "5a16c030-1181-33ef-9422-f0f337c1c343"),
  element(86, Kind::Enum, u"TraceLinkSupport", "2f8a244a-4afe-37c5-a210-c5a34f632b15"),
  element(87, Kind::Literal, u"INCLUDE_TRACE_LINKS", "bcc715b0-4b4c-319f-8054-ca147c65fb80"),
  element(88, Kind::Literal, u"EXCLUDE_TRACE_LINKS", "eb0e8d01-dc7a-31a7-adbc-bb6002786370"),
};
// clang-format on

meta::Type typeOf(TypeRef const& ref) {
    // The name is tested first because a standard type carries position -1, which is not a usable
    // position. A reference with neither name nor position must not get here: the table test skips
    // rows that are not properties, and the operation test handles "no result" before it calls
    // this.
    if (ref.standard != nullptr)
        return registry().getType(ref.standard);
    // meta::Type is the common handle here, so classes, datatypes, enumerations and primitives can
    // all be fetched the same way.
    return handleAt<meta::Type>(ref.position);
}

// Walks the table and the package in step. The checks shared by all kinds come first, then the
// ones that apply to properties alone.
TEST(MetaPackageSchema, EveryMemberMatchesTheTable) {
    // Asserted before the loop, so a member added to the package without a row here fails at once
    // instead of going untested.
    ASSERT_EQ(MEMBERS.size(), MetaPackageClangbridge_lattix::MEMBER_COUNT);
    // Collects each identity seen so far, including those the framework assigns, to catch two
    // members that share one.
    std::set<boost::uuids::uuid> identities;
    for (std::size_t i = 0; i < MEMBERS.size(); ++i) {
        Row const& row = MEMBERS[i];
        SCOPED_TRACE("position " + std::to_string(row.position) + " " + narrow(row.name));
        // Fatal, because a missing or swapped row would shift all later rows and bury the cause
        // under unrelated mismatches. The other tests name members by these same positions.
        ASSERT_EQ(row.position, i);
        lattix::ModelElement const element = pkg().element(row.position);
        ASSERT_TRUE(element);
        // Compares the exact metaclass. The casts used elsewhere would also accept a handle to a
        // base type.
        EXPECT_TRUE(element->getMetaClass() == metaClassOf(row.kind));
        meta::MetaElementImpl* impl = implAt(row.position);
        ASSERT_NE(impl, nullptr);
        EXPECT_EQ(impl->getName(), row.name);
        // Without a fixed identity the row can only demand that one was assigned, so the check is
        // for a non-nil value.
        if (row.identity != nullptr)
            EXPECT_EQ(impl->getUuid(), boost::uuids::string_generator()(row.identity));
        else
            EXPECT_FALSE(impl->getUuid().is_nil());
        // The insertion reports false when the value is already in the set.
        EXPECT_TRUE(identities.insert(impl->getUuid()).second) << "identity used twice";
        // A member living in another model would have the right name and identity and still be out
        // of reach for lookups in the registry's model.
        EXPECT_EQ(impl->getModel(), registry().getModel());

        // The columns from here on hold only their initial values in other rows.
        if (row.kind != Kind::Property)
            continue;
        meta::Property const prop = handleAt<meta::Property>(row.position);
        ASSERT_TRUE(prop);
        EXPECT_EQ(prop->getPropertyIndex(), row.index);
        EXPECT_EQ(prop->getValueFlags().bits, row.flags);
        EXPECT_EQ(prop->isComposite(), row.contained);
        EXPECT_EQ(prop->isOrdered(), row.ordered);
        EXPECT_EQ(prop->isUnique(), row.unique);
        // The default is kept as text, the literal's name, not as a number or a literal handle. A
        // missing default fails too, since an empty optional never equals one that holds a value.
        // For the row at 27 the text must be C90.
        if (row.defaultKind == Default::Literal)
            EXPECT_TRUE(prop->getDefaultValue() ==
                        boost::optional<std::u16string>(row.defaultLiteral));
        else
            EXPECT_FALSE(prop->getDefaultValue());
        meta::Type const expectedType = typeOf(row.type);
        // Without this assertion a failed lookup and an untyped property could compare equal as
        // two empty handles.
        ASSERT_TRUE(expectedType);
        EXPECT_TRUE(prop->getType() == expectedType)
            << "type " << narrow(prop->getType() ? prop->getType()->getQualifiedName() : u"<none>");
        // The key is compared by element, not by name. The row at 46 has values of the datatype at
        // 21 and must be keyed by 22, that datatype's UnalignedLocation.
        if (row.key == NONE)
            EXPECT_FALSE(prop->getQualifiedBy());
        else
            EXPECT_TRUE(prop->getQualifiedBy() == pkg().element(row.key));
        // Expected of each property, whether it has a key or not.
        EXPECT_TRUE(prop->isQualificationUnique());
        // Bounds follow the flags: required gives lower 1, many an unbounded upper.
        EXPECT_EQ(prop->getLower(), (row.flags & lattix::VF_REQUIRED) ? 1u : 0u);
        EXPECT_EQ(prop->getUpper(), (row.flags & lattix::VF_MANY) ? 4294967295u : 1u);
    }
    // One past the last position must give an element without an implementation. The table ends at
    // 88, so this asks for 89.
    EXPECT_FALSE(pkg().element(MetaPackageClangbridge_lattix::MEMBER_COUNT).getImpl());
}

// Checks ownership from both ends: each property names its type, and the type lists exactly those
// properties in that order.
TEST(MetaPackageSchema, PropertiesBelongToTheirTypeInMemberOrder) {
    struct Owner {
        std::size_t type;
        std::vector<std::size_t> properties;
    };
    // Holds all classes and datatypes of the table. Types without properties are listed with an
    // empty set, so a property attached to one of them by mistake fails as well.
    std::vector<Owner> const owners = {
        {4, {}},
        {11, {}},
        {14, {15, 16, 17, 18, 19, 20}},
        {21, {22, 23}},
        {24, {25, 26, 27, 28, 29}},
        {30, {31, 32}},
        {33, {34, 35}},
        {36, {37, 38}},
        {39, {40, 41, 42, 43}},
        {44, {45, 46}},
        {47, {48}},
        {49, {50, 51}},
        {52, {53, 54}},
        {55, {}},
    };
    for (Owner const& owner : owners) {
        SCOPED_TRACE("type at " + std::to_string(owner.type));
        // StructuredType is the handle that fits both classes and datatypes, which lets one loop
        // serve the two.
        auto const type = handleAt<meta::StructuredType>(owner.type);
        ASSERT_TRUE(type);
        EXPECT_TRUE(type->getOwningPackage() == pkg().tavro_internal_clang);
        std::vector<lattix::ModelElement> expected;
        for (std::size_t position : owner.properties) {
            expected.push_back(pkg().element(position));
            EXPECT_TRUE(handleAt<meta::Property>(position)->getOwningType() == type);
        }
        // Only the type's own properties are expected here. The classes at 33 and 47 have a
        // superclass, yet their lists hold just what they declare themselves.
        std::vector<meta::Property> const& owned = type->getOwnedProperties();
        // Copied into general element handles so the two vectors can be compared. Vector equality
        // covers count and order together: for the class at 24 the list must read 25, 26, 27, 28,
        // 29, and a missing, extra or swapped entry fails.
        EXPECT_EQ(std::vector<lattix::ModelElement>(owned.begin(), owned.end()), expected);
    }
    // Same names, different properties.
    EXPECT_FALSE(pkg().tavro_internal_clang_LinksAnalysis_Output ==
                 pkg().tavro_internal_clang_TraceAnalysis_Output);
    EXPECT_FALSE(pkg().tavro_internal_clang_LinksOutput_Diags ==
                 pkg().tavro_internal_clang_TraceOutput_Diags);
}

// Follows the four packages from the root inwards and checks each one's URI and its link to its
// parent.
TEST(MetaPackageSchema, PackagesFormTheNamespaceTree) {
    std::u16string const root = MetaPackageClangbridge_lattix::ROOT_URI;
    EXPECT_EQ(root, u"http://www.tavro.example/lattix/clangbridge_lattix/r01");
    struct Expected {
        // Points at the handles inside the package object, which stay valid because getInstance
        // keeps returning the same object.
        meta::Package const* package;
        std::u16string uri;
        meta::Package const* parent;
    };
    // Each URI is the root URI followed by the full dotted name, not the parent's URI with one
    // more segment. The innermost package therefore ends in /tavro.internal.clang and not in
    // /tavro/internal/clang.
    for (Expected const& e : std::vector<Expected>{
             {&pkg().rootPackage, root, nullptr},
             {&pkg().tavro, root + u"/tavro", &pkg().rootPackage},
             {&pkg().tavro_internal, root + u"/tavro.internal", &pkg().tavro},
             {&pkg().tavro_internal_clang, root + u"/tavro.internal.clang", &pkg().tavro_internal},
         }) {
        SCOPED_TRACE(narrow(e.uri));
        EXPECT_EQ((*e.package)->getUri(), e.uri);
        // A null parent marks the root, whose parent handle must be empty.
        if (e.parent == nullptr)
            EXPECT_FALSE((*e.package)->getParentPackage().getImpl());
        else
            EXPECT_TRUE((*e.package)->getParentPackage() == *e.parent);
    }
    // Registered under its URI.
    EXPECT_EQ(pkg().rootPackage->getRootKey(), root);
    // Taken into one local vector so that both iterators of the search come from the same
    // container.
    std::vector<meta::Package> const roots = registry().getRootPackages();
    // Looks for membership only, so other root packages in the registry do not disturb the test.
    EXPECT_NE(std::find(roots.begin(), roots.end(), pkg().rootPackage), roots.end());
}

TEST(MetaPackageSchema, ClassesHaveTheirSuperclassAndAbstractFlag) {
    struct Expected {
        std::size_t position;
        bool isAbstract;
        meta::Class const* superclass;
    };
    // Classes without a modelled superclass are expected to derive directly from the framework's
    // ModelElement.
    meta::Class const* root = &lattix::ModelElement::metaClass();
    meta::Class const* analysis = &pkg().tavro_internal_clang_Analysis;
    // Only Analysis at 4 is abstract, and only the classes at 33 and 47 derive from it. Datatypes
    // are left out because these checks read a class handle.
    for (Expected const& e : std::vector<Expected>{{4, true, root},
                                                   {11, false, root},
                                                   {24, false, root},
                                                   {30, false, root},
                                                   {33, false, analysis},
                                                   {36, false, root},
                                                   {39, false, root},
                                                   {44, false, root},
                                                   {47, false, analysis},
                                                   {49, false, root},
                                                   {55, false, root}}) {
        SCOPED_TRACE("class at " + std::to_string(e.position));
        auto const cls = handleAt<meta::Class>(e.position);
        ASSERT_TRUE(cls);
        EXPECT_EQ(cls->isAbstract(), e.isAbstract);
        EXPECT_TRUE(cls->getSuperclass() == *e.superclass);
        // Holds across more than one step: the class at 33 reaches the root through Analysis.
        EXPECT_TRUE(cls->conformsTo(*root));
    }
    EXPECT_TRUE(pkg().tavro_internal_clang_TraceAnalysis->conformsTo(*analysis));
    // The counterpart to the check above it; a conformsTo that accepted everything would pass all
    // the others.
    EXPECT_FALSE(pkg().tavro_internal_clang_CompileCommand->conformsTo(*analysis));
}

// Reads each operation's owner, flags, result and argument list, then each argument on its own.
TEST(MetaPackageSchema, OperationsAndArguments) {
    struct Op {
        std::size_t position;
        std::size_t owner;
        // Four flags in a row, given in this order in the table below. The two operations at 5 and
        // 6 are abstract instance operations; the others are static and public.
        bool isAbstract, isStatic, isPublic, isEvent;
        TypeRef result; // position -1 and no name: no result
        std::vector<std::size_t> arguments;
    };
    TypeRef const NO_RESULT{-1, nullptr};
    // Read the row for 8 as: owned by the class at 4, not abstract, static, public, no event, no
    // result, taking the arguments at 9 and then 10.
    for (Op const& op : std::vector<Op>{
             {5, 4, Y, N, N, N, member(58), {}},
             {6, 4, Y, N, N, N, NO_RESULT, {7}},
             {8, 4, N, Y, Y, N, NO_RESULT, {9, 10}},
             {12, 11, N, Y, Y, N, NO_RESULT, {13}},
             {56, 55, N, Y, Y, N, TypeRef{-1, u"Boolean"}, {}},
         }) {
        SCOPED_TRACE("operation at " + std::to_string(op.position));
        auto const operation = handleAt<meta::Operation>(op.position);
        ASSERT_TRUE(operation);
        // Compares handles of different static types, so equality rests on the element they refer
        // to.
        EXPECT_TRUE(operation->getOwningType() == pkg().element(op.owner));
        EXPECT_EQ(operation->isAbstract(), op.isAbstract);
        EXPECT_EQ(operation->isStatic(), op.isStatic);
        EXPECT_EQ(operation->isPublic(), op.isPublic);
        EXPECT_EQ(operation->isEvent(), op.isEvent);
        // Has to come before typeOf, which would otherwise take -1 as a member position.
        if (op.result.position < 0 && op.result.standard == nullptr) {
            EXPECT_FALSE(operation->getType().getImpl());
        } else {
            EXPECT_TRUE(operation->getType() == typeOf(op.result));
            // An operation with a result returns exactly one value.
            EXPECT_EQ(operation->getLower(), 1u);
            EXPECT_EQ(operation->getUpper(), 1u);
        }
        std::vector<lattix::ModelElement> expected;
        for (std::size_t position : op.arguments)
            expected.push_back(pkg().element(position));
        // The order matters, since it is the order in which a caller passes the values: for the
        // operation at 8, commands come before analyses.
        std::vector<meta::Argument> const& arguments = operation->getArguments();
        EXPECT_EQ(std::vector<lattix::ModelElement>(arguments.begin(), arguments.end()), expected);
    }

    struct Arg {
        std::size_t position;
        std::size_t operation;
        TypeRef type;
        // The largest 32-bit unsigned value, 4294967295, is the upper bound of an argument without
        // a limit.
        std::uint32_t lower, upper;
        bool ordered;
    };
    // The single-valued argument at 7 has bounds 1 and 1 and is unordered. The other three accept
    // any number of values, none included, and keep their order: the one at 9 takes a list of the
    // class at 24.
    for (Arg const& a : std::vector<Arg>{
             {7, 6, member(59), 1, 1, N},
             {9, 8, member(24), 0, 4294967295u, Y},
             {10, 8, member(4), 0, 4294967295u, Y},
             {13, 12, STRING, 0, 4294967295u, Y},
         }) {
        SCOPED_TRACE("argument at " + std::to_string(a.position));
        auto const argument = handleAt<meta::Argument>(a.position);
        ASSERT_TRUE(argument);
        // The link back from the argument, which the operation's own list does not prove.
        EXPECT_TRUE(argument->getOperation() == pkg().element(a.operation));
        EXPECT_TRUE(argument->getType() == typeOf(a.type));
        EXPECT_EQ(argument->getLower(), a.lower);
        EXPECT_EQ(argument->getUpper(), a.upper);
        EXPECT_EQ(argument->isOrdered(), a.ordered);
        EXPECT_TRUE(argument->isInput());
    }
}

// Checks each enumeration's underlying type, then its literals by value, by name and by order.
TEST(MetaPackageSchema, EnumerationsHoldTheirLiteralsInDeclarationOrder) {
    struct Expected {
        std::size_t enumeration;
        // Position of the literal, then its numeric value.
        std::vector<std::pair<std::size_t, std::int32_t>> literals;
    };
    // Values are spelled out because they cannot be worked out from the positions: they jump
    // between groups, as from 3 at position 64 to 10 at position 65. Code that stores or casts
    // these numbers depends on them, so a new literal must not shift the existing ones.
    for (Expected const& e : std::vector<Expected>{
             {60, {{61, 0},  {62, 1},  {63, 2},  {64, 3},  {65, 10}, {66, 11}, {67, 12},
                   {68, 13}, {69, 20}, {70, 21}, {71, 22}, {72, 23}, {73, 30}, {74, 31},
                   {75, 32}, {76, 33}, {77, 40}, {78, 41}, {79, 42}, {80, 43}, {81, 50},
                   {82, 51}, {83, 52}, {84, 53}, {85, 60}}},
             {86, {{87, 0}, {88, 1}}},
         }) {
        SCOPED_TRACE("enumeration at " + std::to_string(e.enumeration));
        auto const enumeration = handleAt<meta::Enum>(e.enumeration);
        ASSERT_TRUE(enumeration);
        EXPECT_TRUE(enumeration->getOwningPackage() == pkg().tavro_internal_clang);
        EXPECT_TRUE(enumeration->getUnderlyingType() == registry().getType(u"Integer"));
        // Together with the check before it, this ties the static handle to the registry's own
        // type. It holds only in a process where nothing has set the handle to another type
        // beforehand, because a preset handle is used as it stands.
        EXPECT_TRUE(enumeration->getUnderlyingType() == meta::StandardTypes::integerMeta);
        std::vector<lattix::ModelElement> expected;
        for (auto const& [position, value] : e.literals) {
            auto const literal = handleAt<meta::EnumLiteral>(position);
            expected.push_back(literal);
            EXPECT_EQ(literal->getValue(), value);
            EXPECT_TRUE(literal->getParentEnum() == enumeration);
            // The lookup by name must lead to the same literal that sits at the position, not
            // merely to one with an equal name.
            EXPECT_TRUE(enumeration->getLiterals()[literal->getName()] == literal);
        }
        // The ordered list is checked apart from the lookup by name, which says nothing about
        // order.
        std::vector<meta::EnumLiteral> const& ordered = enumeration->getOrderedLiterals();
        EXPECT_EQ(std::vector<lattix::ModelElement>(ordered.begin(), ordered.end()), expected);
    }
    // The enumeration-typed defaults name literals of their own enumeration.
    EXPECT_TRUE(pkg().tavro_internal_clang_LanguageStandard->getLiterals()[u"C90"]);
    // These two names are the default texts in the rows at 27 and 37. The table test compares them
    // only as text, so this is where a renamed literal would show.
    EXPECT_TRUE(pkg().tavro_internal_clang_TraceLinkSupport->getLiterals()[u"INCLUDE_TRACE_LINKS"]);
}

// Compares the names the registry holds for each type with the expected spelling, then looks the
// type up again and checks its factories.
TEST(MetaPackageSchema, TypesAreRegisteredWithTheirNames) {
    struct Expected {
        std::size_t position;
        // The C++ name, the dotted name and the runtime type name. An empty string means that the
        // registry must hold none.
        std::string native, qualified, typeId;
        bool neverBuilt; // abstract, datatype, enumeration or opaque: no builder factory
        bool opaque;     // no collection factory either
    };
    // Builds the row of an ordinary type from its short name. CodeFormat gives
    // tavro::internal::clang::CodeFormat and tavro.internal.clang.CodeFormat, with no runtime type
    // name.
    auto clangType = [](std::size_t position, char const* name, bool neverBuilt) {
        return Expected{position,
                        std::string("tavro::internal::clang::") + name,
                        std::string("tavro.internal.clang.") + name,
                        "",
                        neverBuilt,
                        false};
    };
    // The two opaque types are written out by hand because they break the pattern: their C++ types
    // live in tavro::tooling, they have no registered dotted name, and they are known by their
    // runtime type name. The standard type at 57 is not listed, since it belongs to the registry
    // and is compared at the end.
    std::vector<Expected> const types = {
        clangType(4, "Analysis", true),
        clangType(11, "CodeFormat", false),
        clangType(14, "CodeLocation", true),
        clangType(21, "CodeLocationPair", true),
        clangType(24, "CompileCommand", false),
        clangType(30, "Define", false),
        clangType(33, "LinksAnalysis", false),
        clangType(36, "LinksInput", false),
        clangType(39, "LinksOutput", false),
        clangType(44, "LocationMap", false),
        clangType(47, "TraceAnalysis", false),
        clangType(49, "TraceOutput", false),
        clangType(52, "UnalignedCodeLocation", true),
        clangType(55, "Utils", false),
        {58, "tavro::tooling::VariantAnalysisInput", "",
         typeid(tavro::tooling::VariantAnalysisInput).name(), true, true},
        {59, "tavro::tooling::VariantAnalysisOutput", "",
         typeid(tavro::tooling::VariantAnalysisOutput).name(), true, true},
        clangType(60, "LanguageStandard", true),
        clangType(86, "TraceLinkSupport", true),
    };
    for (Expected const& e : types) {
        SCOPED_TRACE("type at " + std::to_string(e.position));
        auto const type = handleAt<meta::Type>(e.position);
        ASSERT_TRUE(type);
        meta::MetaRegistry::TypeNames const names = registry().getTypeNames(type);
        EXPECT_EQ(names.nativeName, e.native);
        EXPECT_EQ(names.qualifiedName, e.qualified);
        // The text of type_info::name differs between compilers, so the expected value comes from
        // the same typeid expression and not from a fixed string.
        EXPECT_EQ(names.typeIdName, e.typeId);
        EXPECT_TRUE(type->getOwningPackage() == pkg().tavro_internal_clang);
        // Put together from the package and the member's name, so it holds for the opaque types
        // too. The one at 58 still answers to tavro.internal.clang.VariantAnalysisInput although
        // its registered dotted name is empty.
        EXPECT_EQ(narrow(type->getQualifiedName()),
                  "tavro.internal.clang." + narrow(implAt(e.position)->getName()));
        // Closes the circle: the name read from the type must find that same type in the registry.
        EXPECT_TRUE(registry().getType(type->getQualifiedName()) == type);
        // Checked in one direction only. A row marked false says nothing about whether a factory
        // is present.
        if (e.neverBuilt) {
            EXPECT_EQ(registry().getBuilderFactory(type), nullptr);
        }
        if (e.opaque) {
            EXPECT_EQ(registry().getCollectionFactory(type), nullptr);
        }
    }
    // A matching pair and a crossed pair, so that neither a check that accepts everything nor one
    // that rejects everything can pass.
    EXPECT_TRUE(
        registry().isCorrectTypeForTypeId(pkg().tavro_internal_clang_VariantAnalysisOutput,
                                          typeid(tavro::tooling::VariantAnalysisOutput).name()));
    EXPECT_FALSE(
        registry().isCorrectTypeForTypeId(pkg().tavro_internal_clang_VariantAnalysisInput,
                                          typeid(tavro::tooling::VariantAnalysisOutput).name()));
    // The standard type is the registry's own, not a copy.
    EXPECT_TRUE(pkg().tavro_internal_clang_UInteger64 ==
                registry().getPrimitiveType(u"UInteger64"));
}

} // namespace
