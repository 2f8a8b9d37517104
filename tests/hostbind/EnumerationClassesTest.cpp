// The enumeration host classes driven like a script: their description, literal tables,
// the three hidden methods, literal value objects, construction, the text conversions
// and the enumeration kind of properties.

#include "tests/hostbind/EnumerationFixture.hpp"

#include "tavro/internal/clang/hostbind/CellKinds.hpp"
#include "tavro/internal/clang/hostbind/Conversions.hpp"
#include "tavro/internal/clang/hostbind/EnumHostClass.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixEnumInfo.hpp"

#include <br/i18n/Convert.hpp>
#include <lattix/Model.hpp>
#include <lattix/meta/Impl.hpp>
#include <objsys/ClassInfo.hpp>
#include <objsys/EnumInfo.hpp>
#include <objsys/MethodInfo.hpp>
#include <objsys/TypeRepository.hpp>

#include <algorithm>
#include <utility>

namespace tavro::hosttest {
namespace {

using namespace enumtest;
namespace h = tavro::internal::clang::hostif;
using tavro::internal::clang::LanguageStandard;
using tavro::internal::clang::TraceLinkSupport;

using Literals = std::vector<std::pair<std::string, std::int32_t>>;

// Expected names and numbers in declaration order; the tests compare whole vectors, so order
// matters as much as content. The numbers have gaps, and the hidden-method test uses one of them:
// 7 lies between C17 (3) and GNU_C90 (10) and has no name.
Literals const LanguageLiterals = {{"C90", 0},
                                   {"C99", 1},
                                   {"C11", 2},
                                   {"C17", 3},
                                   {"GNU_C90", 10},
                                   {"GNU_C99", 11},
                                   {"GNU_C11", 12},
                                   {"GNU_C17", 13},
                                   {"CXX03", 20},
                                   {"CXX11", 21},
                                   {"CXX14", 22},
                                   {"CXX17", 23},
                                   {"GNU_CXX03", 30},
                                   {"GNU_CXX11", 31},
                                   {"GNU_CXX14", 32},
                                   {"GNU_CXX17", 33},
                                   {"CUDA_CXX03", 40},
                                   {"CUDA_CXX11", 41},
                                   {"CUDA_CXX14", 42},
                                   {"CUDA_CXX17", 43},
                                   {"CUDA_GNU_CXX03", 50},
                                   {"CUDA_GNU_CXX11", 51},
                                   {"CUDA_GNU_CXX14", 52},
                                   {"CUDA_GNU_CXX17", 53},
                                   {"CUDA_CUDA", 60}};
Literals const TraceLiterals = {{"INCLUDE_TRACE_LINKS", 0}, {"EXCLUDE_TRACE_LINKS", 1}};

// One enumeration with what the tests expect of it. The class name and the literal table are
// references to namespace-scope constants, so copying a case into the vector leaves them valid.
struct EnumCase {
    std::string const& cls;
    std::string shortName;
    Literals const& literals;
    lattix::meta::Enum const& metaEnum;
};

std::vector<EnumCase> enumCases() {
    return {{LanguageClass, "LanguageStandard", LanguageLiterals,
             h::EnumHostMeta<LanguageStandard>::metaEnum()},
            {TraceClass, "TraceLinkSupport", TraceLiterals,
             h::EnumHostMeta<TraceLinkSupport>::metaEnum()}};
}

// Reads the class description the way the host sees it: flags, the single superclass, the
// constructor, and then the method list entry by entry.
TEST_F(EnumerationHostTest, ClassesAreEnumerationsDerivedFromInt32) {
    for (EnumCase const& e : enumCases()) {
        SCOPED_TRACE(e.cls);
        ClassView const& view = host.describe(e.cls);
        objsys::OBSClassInfo& info = *view.info;
        EXPECT_TRUE(info.isEnumeration());
        EXPECT_FALSE(info.isHandle());
        EXPECT_FALSE(info.isConstructedOnLoad());
        EXPECT_FALSE(info.isAbstract());
        EXPECT_EQ(info.createNativeObject(), nullptr);
        EXPECT_EQ(std::string(info.getName()), e.shortName);
        EXPECT_EQ(std::string(info.getDisplayName()), e.cls);

        // ASSERT rather than EXPECT, since the next checks index the first superclass.
        ASSERT_EQ(view.superclasses.size(), 1u);
        EXPECT_EQ(view.superclasses[0].name, "int32");
        EXPECT_EQ(
            std::make_tuple(view.superclasses[0].a, view.superclasses[0].b, view.superclasses[0].c),
            std::make_tuple(0, 0, 1));
        EXPECT_TRUE(view.properties.empty());

        ASSERT_NE(view.constructor, nullptr);
        EXPECT_EQ(std::string(view.constructor->getName()), e.shortName);
        EXPECT_FALSE(view.constructor->isFirstArgDispatch());
        EXPECT_TRUE(view.constructor->isVisible());
        EXPECT_FALSE(view.constructor->isStatic());

        struct Expected {
            std::string name;
            std::vector<std::string> inputs, outputs;
        };
        // The order is part of the expectation. The constructor comes first in the method list
        // under the short class name, taking "any" and returning the class, and the three value
        // methods follow it.
        std::vector<Expected> const expected = {
            {e.shortName, {"any"}, {e.cls}},
            {"getValue", {e.cls}, {"int32 scalar"}},
            {"getLiteral", {e.cls}, {"ObjsysFactoryString scalar"}},
            {"getPublicIdentifier", {e.cls}, {"ObjsysFactoryString scalar"}}};
        ASSERT_EQ(view.methods.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ClassView::Method const& m = view.methods[i];
            SCOPED_TRACE(m.name);
            EXPECT_EQ(m.name, expected[i].name);
            EXPECT_EQ(m.inputs, expected[i].inputs);
            EXPECT_EQ(m.outputs, expected[i].outputs);
            EXPECT_EQ(m.optionalInputs, 0);
            // Entry 0 is the constructor, which was checked above to be visible; the flags below
            // hold only for the methods after it.
            if (i > 0) {
                EXPECT_FALSE(m.info->isVisible()) << "hidden";
                EXPECT_FALSE(m.info->isStatic()) << "instance method";
                EXPECT_TRUE(m.info->isLocked());
                EXPECT_EQ(m.info->getMemberAccess(), 0);
            }
        }
    }
}

// Compares two sources with the same table, the literals declared to the host and the ordered
// literals of the metamodel, so that passing both also proves that they agree with each other.
TEST_F(EnumerationHostTest, LiteralTablesFollowTheMetamodel) {
    for (EnumCase const& e : enumCases()) {
        SCOPED_TRACE(e.cls);
        host.describe(e.cls);
        auto const& declared =
            objsys::OBSClass::getClass(intern(e.cls), nullptr)->getBuilder().getEnumerationValues();
        Literals got;
        for (objsys::OBSEnumInfo* literal : declared) {
            EXPECT_FALSE(literal->isHidden());
            EXPECT_EQ(literal->getDescription(), nullptr);
            // The host hands out literals by their base type, which has no value() used here. The
            // static_cast is unchecked, so the template argument has to match the class the
            // literal was declared for.
            std::int32_t const value =
                e.cls == LanguageClass
                    ? static_cast<lattix::hostif::LattixEnumValueInfo<LanguageStandard>*>(literal)
                          ->value()
                    : static_cast<lattix::hostif::LattixEnumValueInfo<TraceLinkSupport>*>(literal)
                          ->value();
            got.emplace_back(literal->getName(), value);
        }
        EXPECT_EQ(got, e.literals);

        Literals meta;
        for (lattix::meta::EnumLiteral const& literal : e.metaEnum.getImpl()->getOrderedLiterals())
            meta.emplace_back(br::i18n::ustring_to_utf8(literal.getImpl()->getName()),
                              literal.getImpl()->getValue());
        EXPECT_EQ(meta, e.literals);
    }
}

// Calls each value method with objects holding a named value, objects holding a number without a
// literal, and a self of a foreign type.
TEST_F(EnumerationHostTest, HiddenMethodsAnswerForTheObjectsValue) {
    struct Case {
        std::string const& cls;
        std::int32_t value; // -1: a self that is no object of the class
        std::int64_t expectedValue;
        std::u16string literal;
    };
    // A number without a literal keeps its value but gets an empty name: 7 answers 7 and "". A
    // self that is no object of the class is read as 0, which gives the literal with that value,
    // C90 or INCLUDE_TRACE_LINKS.
    Case const cases[] = {
        {LanguageClass, 23, 23, u"CXX17"},
        {LanguageClass, 0, 0, u"C90"},
        {LanguageClass, 60, 60, u"CUDA_CUDA"},
        {LanguageClass, 7, 7, u""},
        {LanguageClass, -1, 0, u"C90"},
        {TraceClass, 1, 1, u"EXCLUDE_TRACE_LINKS"},
        {TraceClass, 5, 5, u""},
        {TraceClass, -1, 0, u"INCLUDE_TRACE_LINKS"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.cls + " " + std::to_string(c.value));
        // The foreign self is the plain number 3. For the language class 3 is also the value of
        // C17, so the expected answer of 0 and C90 shows that the number itself is not taken as
        // the value.
        Arr self = c.value >= 0 ? constructed(c.cls, int32s({c.value})) : host.number(3);
        for (int nOut : {0, 1}) {
            Result value = host.call(c.cls, "getValue", {&self}, nOut);
            EXPECT_EQ(value.nOut, 1) << "one output even when none was asked for";
            EXPECT_EQ(value.i64(0), c.expectedValue);
            EXPECT_EQ(textOf(host.call(c.cls, "getLiteral", {&self}, nOut).array(0).get()),
                      c.literal);
            // No literal of the package has a public identifier: its name stands in.
            EXPECT_EQ(textOf(host.call(c.cls, "getPublicIdentifier", {&self}, nOut).array(0).get()),
                      c.literal);
        }
    }
}

TEST_F(EnumerationHostTest, HiddenMethodsWithoutOutputCellsOrSelf) {
    Arr self = constructed(LanguageClass, int32s({23}));
    ClassView const& view = host.describe(LanguageClass);
    // Starts at 1 to skip the constructor, which has its own test for missing cells.
    for (std::size_t i = 1; i < view.methods.size(); ++i) {
        SCOPED_TRACE(view.methods[i].name);
        std::size_t const before = host.liveArrays();
        // The final `true` withholds the output cells. The method must still report one output,
        // yet create no array, because nobody could receive and release it.
        Result r = host.invokeRaw(*view.methods[i].info, 0,
                                  {objsys::OBSValue::fromArray(self.get())}, true);
        EXPECT_EQ(r.nOut, 1);
        EXPECT_EQ(host.liveArrays(), before) << "nothing made without an output cell";

        // Here the output cell is present but the input list is empty. That is an error, unlike a
        // self of the wrong type, which is answered with the value 0.
        Caught c = caught([&] { host.invokeRaw(*view.methods[i].info, 1, {}); });
        EXPECT_EQ(c.id, "lattix:messages:InvalidValue");
    }
}

TEST_F(EnumerationHostTest, LiteralValueObjectIsMadeOnceAndKept) {
    objsys::OBSEnumInfo* cxx17 = literal(LanguageClass, "CXX17");
    // Counts over the whole log, which is not cleared in this test, so only the difference between
    // two calls means anything.
    auto constructions = [&] {
        return std::count_if(
            host.log().begin(), host.log().end(),
            [](objsys::test::LogEntry const& e) { return e.op == "ConstructObject"; });
    };
    auto const before = constructions();
    std::size_t const arraysBefore = host.liveArrays();
    hxArray_tag* first = cxx17->getValueObject();
    // The literal holds on to its value object beyond the test, so TearDown has to be told how
    // many arrays to expect on top of its starting count. Taking the number before the second
    // getValueObject() call also lets the next check prove that this call creates nothing.
    keptArrays = host.liveArrays() - arraysBefore; // the object and the values under it
    hxArray_tag* second = cxx17->getValueObject();
    EXPECT_EQ(host.liveArrays() - arraysBefore, keptArrays);
    EXPECT_EQ(first, second);
    EXPECT_EQ(constructions(), before + 1);
    EXPECT_EQ(api::hxGetClassName(first), LanguageClass);
    EXPECT_EQ(valuesOf(first), std::vector<std::int32_t>{23});

    // The literal keeps `first` for itself, so the calls below work on a duplicate that Arr can
    // own.
    Arr self(api::hxDuplicateArray(first));
    EXPECT_EQ(host.call(LanguageClass, "getValue", {&self}).i64(0), 23);
    EXPECT_EQ(textOf(host.call(LanguageClass, "getLiteral", {&self}).array(0).get()), u"CXX17");
}

// The constructor converts its argument to int32 before it stores it, so several array types are
// accepted as long as the value fits.
TEST_F(EnumerationHostTest, ConstructionTakesAnInt32Value) {
    Arr twentyOne = host.number(21);
    Arr trueValue = host.logical(true);
    Arr sixty = int32s({60});
    // An object of the other enumeration is a valid argument too: only its number 1 is carried
    // over, and the result is a language object of value 1, which is C99.
    Arr object = constructed(TraceClass, int32s({1}));
    struct Case {
        char const* what;
        Arr const& argument;
        std::int32_t expected;
    };
    // The cases hold references to the arrays above, which have to stay alive until the loop is
    // done.
    Case const cases[] = {{"double", twentyOne, 21},
                          {"logical", trueValue, 1},
                          {"int32", sixty, 60},
                          {"enumeration", object, 1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Arr made = constructed(LanguageClass, c.argument);
        EXPECT_EQ(api::hxGetClassName(made.get()), LanguageClass);
        EXPECT_EQ(valuesOf(made.get()), std::vector<std::int32_t>{c.expected});
    }

    // 2.5 has no int32 equivalent and is refused with an error instead of being rounded to a
    // neighbouring literal.
    Arr half = host.number(2.5);
    EXPECT_EQ(caught([&] { constructed(LanguageClass, half); }).id, "objsys:InvalidInt32");
}

TEST_F(EnumerationHostTest, ConstructorRefusesMissingCells) {
    ClassView const& view = host.describe(LanguageClass);
    // Starts at 0, a value that can be told apart from the 3 offered below.
    Arr underConstruction = constructed(LanguageClass, int32s({0}));
    Arr value = host.number(3);
    EXPECT_EQ(
        caught([&] { host.invokeRaw(*view.constructor, 1, {}, false, &underConstruction); }).id,
        "lattix:messages:InvalidValue")
        << "no input";
    // The input is given this time, but the output cells are withheld. A constructor finds the
    // object it has to fill there, so it must refuse to run.
    EXPECT_EQ(caught([&] {
                  host.invokeRaw(*view.constructor, 1, {objsys::OBSValue::fromArray(value.get())},
                                 true);
              }).id,
              "lattix:messages:InvalidValue")
        << "no object under construction";
    EXPECT_EQ(valuesOf(underConstruction.get()), std::vector<std::int32_t>{0});
}

/// Counts how many of its kind were destroyed.
struct CountingConversion : objsys::OBSTypeConversion {
    // Keeps a reference to the caller's counter, so the counter has to outlive the conversion. The
    // destructor runs when the repository's entry is replaced.
    explicit CountingConversion(int& destroyed) : destroyed(destroyed) {}
    ~CountingConversion() override { ++destroyed; }
    hxArray_tag* convert(hxArray_tag const*) const override { return nullptr; }
    int& destroyed;
};

// Swaps a counting conversion in under one of the three target names, registers the class again,
// and then checks the logged calls, the destruction and the behaviour of the new conversions.
TEST_F(EnumerationHostTest, RegistrationReplacesTheThreeTextConversions) {
    objsys::OBSInternedBase const any = intern("any");
    for (EnumCase const& e : enumCases()) {
        SCOPED_TRACE(e.cls);
        std::vector<std::string> const targets = {e.cls, e.cls + " property", e.cls + " scalar"};
        for (std::string const& to : targets)
            EXPECT_NE(objsys::OBSTypeRepository::getConversion(any, intern(to)), nullptr) << to;

        // A conversion installed before under one of the names goes, and so do the
        // binding's own when the class registers again.
        int destroyed = 0;
        // removeConversion() hands the removed conversion to its caller, who has to delete it. The
        // slot is emptied first so that the counting conversion does not meet the one installed by
        // SetUp.
        delete objsys::OBSTypeRepository::removeConversion(any, intern(targets[1]));
        // The repository takes the raw pointer; from here on it is up to the new registration to
        // remove and destroy it.
        objsys::OBSTypeRepository::addConversion(any, intern(targets[1]),
                                                 new CountingConversion(destroyed));
        // Kept for its address only. Registering again replaces this conversion, so the pointer
        // must not be dereferenced after that.
        objsys::OBSTypeConversion* previous =
            objsys::OBSTypeRepository::getConversion(any, intern(targets[0]));
        // Drops the entries made by the get, remove and add calls just above, leaving those of the
        // registration.
        objsys::test::clearLog();
        host.registerClass(e.cls == LanguageClass ? &h::registerLanguageStandardWrapper
                                                  : &h::registerTraceLinkSupportWrapper);
        std::vector<std::pair<std::string, std::string>> calls;
        for (objsys::test::LogEntry const& entry : host.log())
            if (entry.op.find("Conversion") != std::string::npos) {
                EXPECT_EQ(entry.owner, "any");
                calls.emplace_back(entry.op, entry.name);
            }
        std::vector<std::pair<std::string, std::string>> expected;
        // Nine entries in all: for each of the three targets a lookup, a removal and an addition,
        // in that order, before the next target is touched.
        for (std::string const& to : targets)
            for (char const* op : {"GetConversion", "RemoveConversion", "AddConversion"})
                expected.emplace_back(op, to);
        EXPECT_EQ(calls, expected);
        // Exactly one destruction: 0 would mean that the replaced conversion leaked.
        EXPECT_EQ(destroyed, 1);
        EXPECT_NE(objsys::OBSTypeRepository::getConversion(any, intern(targets[0])), previous);

        // The conversion reads text as a literal name.
        Arr name = text(e.cls == LanguageClass ? u"CXX11" : u"EXCLUDE_TRACE_LINKS");
        // The result of convert() belongs to the caller, hence the Arr around it. CXX11 must come
        // back as 21.
        Arr converted(
            objsys::OBSTypeRepository::getConversion(any, intern(targets[2]))->convert(name.get()));
        EXPECT_EQ(api::hxGetClassName(converted.get()), e.cls);
        EXPECT_EQ(valuesOf(converted.get()),
                  std::vector<std::int32_t>{e.cls == LanguageClass ? 21 : 1});
    }
}

// Works on the cell functions directly, without a property or a host object in between. Reading
// never raises an error here: whatever is not an object of the class becomes the literal with
// value 0, C90.
TEST_F(EnumerationHostTest, PropertyKindReadsObjectsOfItsClassOnly) {
    using Cell = h::CellKind<LanguageStandard>;
    EXPECT_EQ(std::string(Cell::typeString()), LanguageClass);

    // toCell() creates an array that the caller owns. Without the release() below, TearDown would
    // report it as left behind.
    objsys::OBSValue read = Cell::toCell(LanguageStandard::CXX17);
    EXPECT_EQ(api::hxGetClassName(read.asArray()), LanguageClass);
    EXPECT_EQ(valuesOf(read.asArray()), std::vector<std::int32_t>{23});
    Cell::release(read);

    // A script's text reaches the setter converted by the host to "<class> property".
    Arr cxx11 = text(u"CXX11");
    Arr converted(
        objsys::OBSTypeRepository::getConversion(intern("any"), intern(LanguageClass + " property"))
            ->convert(cxx11.get()));
    Arr object = constructed(LanguageClass, int32s({33}));
    Arr other = constructed(TraceClass, int32s({1}));
    Arr empty = host.empty();
    // 12 is the value of GNU_C11, so expecting C90 for it shows that a bare number is not read as
    // a literal. In the same way `other` holds 1, which would be C99 if its class were ignored.
    Arr number = host.number(12);
    struct Case {
        char const* what;
        hxArray_tag const* written;
        LanguageStandard expected;
    };
    Case const cases[] = {
        {"object", object.get(), LanguageStandard::GNU_CXX17},
        {"converted text", converted.get(), LanguageStandard::CXX11},
        {"empty array", empty.get(), LanguageStandard::C90},
        {"number", number.get(), LanguageStandard::C90},
        {"unconverted text", cxx11.get(), LanguageStandard::C90},
        {"other enumeration", other.get(), LanguageStandard::C90},
        {"null", nullptr, LanguageStandard::C90},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Cell::fromCell(objsys::OBSValue::fromArray(c.written)), c.expected) << c.what;
}

// Takes the same rules through real properties: a write passes the host's conversion and the
// setter, and a read builds a new enumeration object.
TEST_F(EnumerationHostTest, EnumerationPropertiesRoundTrip) {
    host.registerClass(&h::registerCompileCommandWrapper);
    host.registerClass(&h::registerLinksInputWrapper);
    lattix::Model model = lattix::Model::create(u"script");
    Arr m = host.model(model);
    // Taken after the model's array exists, since that one outlives the block below. Everything
    // created inside the block has to be gone when the count is compared again.
    std::size_t const before = host.liveArrays();
    {
        Arr command = host.construct("tavro.internal.clang.CompileCommand", {&m});
        Arr input = host.construct("tavro.internal.clang.LinksInput", {&m});
        // Fetches the property anew on each call, so every check sees the stored value and not an
        // array left from an earlier read.
        auto language = [&] { return valuesOf(host.get(command, "Language").array(0).get()); };
        EXPECT_EQ(host.classOf(host.get(command, "Language").array(0)), LanguageClass);
        EXPECT_EQ(language(), std::vector<std::int32_t>{0}) << "a new command's default";

        Arr object = constructed(LanguageClass, int32s({33}));
        Arr other = constructed(TraceClass, int32s({1}));
        Arr empty = host.empty();
        // 21 is CXX11 and the constructor accepts it as a double, but a property write does not go
        // through the constructor: the number is no enumeration object and is stored as 0.
        Arr number = host.number(21);
        struct Case {
            char const* what;
            Arr const& written;
            std::int32_t expected;
        };
        Arr cxx11 = text(u"CXX11");
        // The order matters, because each write starts from the previous result. Writing the
        // object again brings the value back to 33, so the 0 after the number is a visible change
        // and not a leftover of the empty array.
        Case const cases[] = {
            {"object", object, 33},    {"literal text", cxx11, 21},
            {"empty array", empty, 0}, {"object again", object, 33},
            {"number", number, 0},     {"other enumeration", other, 0},
        };
        for (Case const& c : cases) {
            host.set(command, "Language", c.written);
            EXPECT_EQ(language(), std::vector<std::int32_t>{c.expected}) << c.what;
        }

        host.set(input, "TraceLinkSupport", text(u"EXCLUDE_TRACE_LINKS"));
        EXPECT_EQ(valuesOf(host.get(input, "TraceLinkSupport").array(0).get()),
                  std::vector<std::int32_t>{1});
        // Literal names have to match in full; the prefix "EXCLUDE" is refused. The error comes
        // before the setter stores anything, so the earlier value 1 is still there afterwards.
        EXPECT_EQ(caught([&] { host.set(input, "TraceLinkSupport", text(u"EXCLUDE")); }).id,
                  "lattix:hostif:NoSuchLiteral");
        EXPECT_EQ(valuesOf(host.get(input, "TraceLinkSupport").array(0).get()),
                  std::vector<std::int32_t>{1});
    }
    EXPECT_EQ(host.liveArrays(), before);
}

// Uses a bare Host instead of the fixture, whose SetUp would register the very class that has to
// be unknown here.
TEST(EnumerationHostLookup, UnknownClassIsAnInternalError) {
    Host host; // no class registered
    std::size_t const before = host.liveArrays();
    Caught c = caught([] { h::enumerationToHxArray(LanguageClass.c_str(), 23); });
    // The failure carries the class name in its text, and no array may remain from the attempt.
    EXPECT_EQ(c.kind, Caught::Other);
    EXPECT_NE(c.text.find(LanguageClass), std::string::npos) << c.text;
    EXPECT_EQ(host.liveArrays(), before);
}

} // namespace
} // namespace tavro::hosttest
