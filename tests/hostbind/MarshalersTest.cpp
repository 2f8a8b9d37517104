// The value marshalers as the host-interface runtime finds them after load: single
// values, empty values, sequences and sets of enumerations and datatypes, text given for
// enumerations, and the refusals. Every path leaves the live-array count where it was.

#include "tests/hostbind/EnumerationFixture.hpp"
#include "tests/hostbind/PackageNames.hpp"

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/values/PrimitiveSequence.hpp"
#include "tavro/internal/clang/values/PrimitiveSet.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <lattix/hostif/TypeMarshalerRegistrar.hpp>
#include <lattix/hostif/test/Hooks.hpp>
#include <lattix/meta/Impl.hpp>
#include <objsys/TypeRepository.hpp>

#include <algorithm>
#include <set>

namespace tavro::hosttest {
namespace {

using namespace enumtest;
namespace values = tavro::internal::clang::values;
using tavro::internal::clang::CodeLocation;
using tavro::internal::clang::CodeLocationPair;
using tavro::internal::clang::LanguageStandard;
using tavro::internal::clang::MetaPackageClangbridge_lattix;
using tavro::internal::clang::TraceLinkSupport;
using tavro::internal::clang::UnalignedCodeLocation;

// Hands out a reference to the metamodel's single instance, which the tests use for the type
// handles their marshalers are registered under.
MetaPackageClangbridge_lattix const& meta() {
    return *MetaPackageClangbridge_lattix::getInstance();
}

// Looks the marshaler up in the registrar. A missing registration ends the test with an exception,
// so callers may use the reference without a null check.
lattix::hostif::ValueMarshaler& marshalerOf(lattix::meta::Type const& type) {
    lattix::hostif::ValueMarshaler* found = lattix::hostif::TypeMarshalerRegistrar::find(type);
    if (found == nullptr)
        throw std::logic_error("no marshaler registered");
    return *found;
}

// The accessors go through the registrar on each call and build no marshaler of their own. The
// tests therefore exercise the objects registered for the process, and fail if something has
// unregistered them.
class MarshalerTest : public EnumerationHostTest {
protected:
    lattix::meta::Type languageType() const { return meta().tavro_internal_clang_LanguageStandard; }
    lattix::meta::Type locationType() const { return meta().tavro_internal_clang_CodeLocation; }
    lattix::hostif::ValueMarshaler& language() { return marshalerOf(languageType()); }
    lattix::hostif::ValueMarshaler& location() { return marshalerOf(locationType()); }

    // The cast takes a number as it is, so 23 becomes the literal whose value is 23. No check is
    // made that a literal with that number exists.
    lattix::Value languageValue(std::int32_t v) {
        return values::makeEnumSingle(languageType(), static_cast<LanguageStandard>(v));
    }
    /// The single value a host array converts to through `fromHxArray`; -1 for kind none.
    std::int32_t languageFrom(hxArray_tag* array) {
        // The kind has to be looked at before the cell is read, because a value of kind none
        // carries no enumeration. The -1 stands apart from the results the tests expect, which
        // start at 0.
        lattix::Value v = language().fromHxArray(array);
        if (v.kind == lattix::ValueMeta::KIND_NONE)
            return -1;
        return static_cast<std::int32_t>(values::readEnumCell<LanguageStandard>(v));
    }
};

TEST_F(MarshalerTest, EveryValueTypeHasItsMarshalerSinceLoad) {
    struct Case {
        lattix::meta::Type type;
        std::string hostClass;
    };
    // Each type is paired with the host class expected for it. The marshaler must report both, so
    // a marshaler registered under the wrong type shows up here.
    Case const cases[] = {
        {meta().tavro_internal_clang_LanguageStandard, LanguageClass},
        {meta().tavro_internal_clang_TraceLinkSupport, TraceClass},
        {meta().tavro_internal_clang_CodeLocation, "tavro.internal.clang.CodeLocation"},
        {meta().tavro_internal_clang_CodeLocationPair, "tavro.internal.clang.CodeLocationPair"},
        {meta().tavro_internal_clang_UnalignedCodeLocation,
         "tavro.internal.clang.UnalignedCodeLocation"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.hostClass);
        lattix::hostif::ValueMarshaler& m = marshalerOf(c.type);
        EXPECT_EQ(m.getHostClassName(), c.hostClass);
        // Compares the implementation pointers, so the marshaler must refer to the very type it
        // was looked up by, not to one that only has the same name.
        EXPECT_EQ(m.getType().getImpl(), c.type.getImpl());

        // The empty value of an optional property: the class's empty object array, and back.
        Arr empty(m.toHxArray(values::makeEmpty(c.type)));
        EXPECT_EQ(api::hxGetClassName(empty.get()), c.hostClass);
        EXPECT_TRUE(api::hxIsEmpty(empty.get()));
        EXPECT_EQ(m.fromHxArray(empty.get()).kind, lattix::ValueMeta::KIND_NONE);
        // An empty array that is not of the value class must be read as no value too, not refused
        // for its class.
        Arr none = host.empty();
        EXPECT_EQ(m.fromHxArray(none.get()).kind, lattix::ValueMeta::KIND_NONE);
    }

    // Only the head of the log is compared, so registrations logged after the load do not disturb
    // the check. Taking the smaller size keeps resize from padding a short log with empty strings;
    // a short log then simply differs from the five names.
    std::vector<std::string> atLoad = registrarCalls("register");
    atLoad.resize(std::min(atLoad.size(), MarshaledTypes.size()));
    EXPECT_EQ(atLoad, MarshaledTypes);
}

TEST_F(MarshalerTest, EnumerationSingleValuesBothWays) {
    // Starts a round trip for one value: 23 goes out as a one-element array of the enumeration
    // class and must come back as 23.
    Arr array(language().toHxArray(languageValue(23)));
    EXPECT_EQ(api::hxGetClassName(array.get()), LanguageClass);
    EXPECT_EQ(api::hxGetM(array.get()) * api::hxGetN(array.get()), 1u);
    EXPECT_EQ(valuesOf(array.get()), std::vector<std::int32_t>{23});
    EXPECT_EQ(languageFrom(array.get()), 23);

    // The case table below holds raw pointers, so these owning variables have to live until its
    // loop is done.
    Arr cxx11 = text(u"CXX11");
    Arr oneInCell = texts({u"GNU_C11"});
    Arr number = host.number(5);
    Arr other = enumerations(TraceClass, {1});
    Arr empty = host.empty();
    Arr emptyCell = texts({});
    struct Case {
        char const* what;
        hxArray_tag* given;
        std::int32_t expected;
    };
    // Text is looked up by literal name, directly or inside a one-element cell: CXX11 gives 21 and
    // GNU_C11 gives 12. A number and an object of another enumeration are not refused here; both
    // give 0, whatever they hold (5 and 1). Both empty forms give kind none, shown as -1.
    Case const cases[] = {
        {"literal text", cxx11.get(), 21}, {"a cell of one literal", oneInCell.get(), 12},
        {"a number", number.get(), 0},     {"another enumeration's object", other.get(), 0},
        {"empty array", empty.get(), -1},  {"empty cell", emptyCell.get(), -1},
    };
    for (Case const& c : cases)
        EXPECT_EQ(languageFrom(c.given), c.expected) << c.what;
}

TEST_F(MarshalerTest, EnumerationRefusesMoreThanOneValueAndUnknownText) {
    Arr twoTexts = texts({u"C90", u"C99"});
    Arr twoObjects = enumerations(LanguageClass, {1, 2});
    Arr unknown = text(u"CXX99");
    struct Case {
        char const* what;
        hxArray_tag* given;
        std::string id;
    };
    // Two ways to fail: more than one value cannot be cast to a single one, whether given as texts
    // or as objects, while a single text that names no literal has an identifier of its own.
    Case const cases[] = {
        {"two texts", twoTexts.get(), "lattix:messages:CannotCastIncompatibleTypes"},
        {"two objects", twoObjects.get(), "lattix:messages:CannotCastIncompatibleTypes"},
        {"unknown literal", unknown.get(), "lattix:hostif:NoSuchLiteral"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken after the inputs exist and before the call, so a difference afterwards can only be
        // an array the refused call made and left behind.
        std::size_t const before = host.liveArrays();
        Caught caughtError = caught([&] { language().fromHxArray(c.given); });
        EXPECT_EQ(caughtError.id, c.id);
        // The arguments are compared only for errors caught as a message; for the other kinds the
        // identifier alone is checked.
        if (caughtError.kind == Caught::Message) {
            // Going from host to value, the error names the class that was wanted. In the other
            // direction, at the end of this test, it names the type that was given.
            EXPECT_EQ(caughtError.args, std::vector<std::string>{LanguageClass});
        }
        EXPECT_EQ(host.liveArrays(), before) << "the converted array is destroyed";
    }

    // A Value of another type is refused with that type's qualified name.
    lattix::Value trace = values::makeEnumSingle(meta().tavro_internal_clang_TraceLinkSupport,
                                                 TraceLinkSupport::EXCLUDE_TRACE_LINKS);
    Caught wrong = caught([&] { language().toHxArray(trace); });
    EXPECT_EQ(wrong.id, "lattix:messages:CannotCastIncompatibleTypes");
    EXPECT_EQ(wrong.args, std::vector<std::string>{TraceClass});
}

TEST_F(MarshalerTest, EnumerationSequencesAndSets) {
    // The input is out of order and has a duplicate so that the two containers differ: the
    // sequence keeps C17, C99, C17 (3, 1, 3), while the set holds C99, C17 (1, 3).
    Arr array = enumerations(LanguageClass, {3, 1, 3});
    lattix::Value sequence = language().toUnmanagedSequenceValue(array.get());
    EXPECT_EQ(sequence.kind, lattix::ValueMeta::KIND_SEQUENCE);
    EXPECT_FALSE(sequence.managed);
    // The payload is untyped and static_cast checks nothing at run time. The cast must therefore
    // name exactly the container that goes with the kind: a vector for a sequence, and a set, as
    // below, for a set.
    EXPECT_EQ(*static_cast<std::vector<LanguageStandard> const*>(sequence.payload),
              (std::vector<LanguageStandard>{LanguageStandard::C17, LanguageStandard::C99,
                                             LanguageStandard::C17}));
    lattix::Value set = language().toUnmanagedSetValue(array.get());
    EXPECT_EQ(set.kind, lattix::ValueMeta::KIND_SET);
    EXPECT_EQ(*static_cast<std::set<LanguageStandard> const*>(set.payload),
              (std::set<LanguageStandard>{LanguageStandard::C99, LanguageStandard::C17}));

    // Back to the host: one enumeration array, in the container's order.
    Arr fromSequence(language().toHxArray(sequence));
    // The same marshaler call serves both containers. The sequence comes back as 3, 1, 3 with its
    // duplicate, the set as 1, 3.
    EXPECT_EQ(valuesOf(fromSequence.get()), (std::vector<std::int32_t>{3, 1, 3}));
    Arr fromSet(language().toHxArray(set));
    EXPECT_EQ(valuesOf(fromSet.get()), (std::vector<std::int32_t>{1, 3}));
    // No values at all still give an array of the enumeration class with no elements, so the host
    // can tell which type is missing its values.
    Arr none(language().fromValueVector({}));
    EXPECT_EQ(api::hxGetClassName(none.get()), LanguageClass);
    EXPECT_TRUE(api::hxIsEmpty(none.get()));

    // Text is converted before it is read as values.
    Arr names = texts({u"CXX17", u"C90", u"CXX17"});
    // Gives one Value for each element, in order and with duplicates kept: CXX17, C90, CXX17
    // becomes 23, 0, 23.
    std::vector<lattix::Value> read = language().toValueVector(names.get());
    std::vector<std::int32_t> got;
    for (lattix::Value const& v : read)
        got.push_back(static_cast<std::int32_t>(values::readEnumCell<LanguageStandard>(v)));
    EXPECT_EQ(got, (std::vector<std::int32_t>{23, 0, 23}));
}

TEST_F(MarshalerTest, EnumerationCollectionsBecomeOneArray) {
    // The collections are constructed directly with the tag their constructors take and null for
    // the other arguments, so the test needs no model around them.
    lattix::ModelElement::CollectionPrivateTag tag;
    lattix::PrimitiveSet<LanguageStandard> set{tag, nullptr, nullptr};
    lattix::PrimitiveSequence<LanguageStandard> sequence{tag, nullptr, nullptr};
    // Converted before anything is added, which covers the empty collection: an empty array of the
    // enumeration class, not null.
    Arr none(language().fromCollection(set));
    EXPECT_EQ(api::hxGetClassName(none.get()), LanguageClass);
    EXPECT_TRUE(api::hxIsEmpty(none.get()));
    // Both collections are given 3, 1, 3. The set drops the second 3 and yields 1, 3 by value; the
    // sequence yields the order of adding.
    for (std::int32_t v : {3, 1, 3}) {
        set.genericAdd(languageValue(v));
        sequence.genericAdd(languageValue(v));
    }
    Arr fromSet(language().fromCollection(set));
    EXPECT_EQ(valuesOf(fromSet.get()), (std::vector<std::int32_t>{1, 3})) << "a set by value";
    Arr fromSequence(language().fromCollection(sequence));
    EXPECT_EQ(valuesOf(fromSequence.get()), (std::vector<std::int32_t>{3, 1, 3}))
        << "a sequence in order";
    EXPECT_EQ(api::hxGetClassName(fromSequence.get()), LanguageClass);
}

// The vector reading is stricter than the single one: fromHxArray turns a number or another
// enumeration's object into 0, whereas toValueVector refuses both.
TEST_F(MarshalerTest, EnumerationVectorsRefuseWhatIsNoEnumeration) {
    Arr number = host.number(3);
    Arr other = enumerations(TraceClass, {0});
    Arr name = text(u"CXX17");
    struct Case {
        char const* what;
        hxArray_tag* given;
        bool withoutConversion;
    };
    // The flag marks the case that takes the text conversion away first. CXX17 is a valid literal,
    // so the refusal there comes from the missing conversion and not from the text.
    Case const cases[] = {
        {"a number", number.get(), false},
        {"another enumeration", other.get(), false},
        {"null", nullptr, false},
        {"text without a conversion", name.get(), true},
    };
    // The source name under which the conversion to the enumeration class is kept in the type
    // repository; removing it and putting it back must use the same pair of names.
    objsys::OBSInternedBase const any = intern("any");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<objsys::OBSTypeConversion> removed;
        // The removed conversion is owned here while the case runs, and the other cases leave the
        // pointer empty.
        if (c.withoutConversion)
            removed.reset(objsys::OBSTypeRepository::removeConversion(any, intern(LanguageClass)));
        // Counted after the conversion is removed, so only the refused call itself lies between
        // the two counts.
        std::size_t const before = host.liveArrays();
        Caught error = caught([&] { language().toValueVector(c.given); });
        EXPECT_EQ(error.id, "lattix:messages:CannotCastIncompatibleTypes");
        EXPECT_EQ(error.args, std::vector<std::string>{LanguageClass});
        EXPECT_EQ(host.liveArrays(), before);
        // The repository is shared by the whole process, so the conversion goes back before the
        // next test needs text read as literals. release() gives up ownership, as the repository
        // holds the pointer from here on.
        if (removed)
            objsys::OBSTypeRepository::addConversion(any, intern(LanguageClass), removed.release());
    }
}

TEST_F(MarshalerTest, DatatypeValuesAreCopies) {
    // Only two fields are set, with different values (7 and 9), so that a mix-up of the two
    // properties on the way to the host would be seen.
    CodeLocation original;
    original.setStartOffset(7);
    original.setEndColumn(9);
    lattix::Value value = values::makeSingle(locationType(), original);
    Arr object(location().toHxArray(value));
    EXPECT_EQ(host.classOf(object), "tavro.internal.clang.CodeLocation");
    EXPECT_EQ(host.get(object, "StartOffset").u64(0), 7u);
    EXPECT_EQ(host.get(object, "EndColumn").u64(0), 9u);

    // Read back before the host object is changed. If the Value referred to the host object, the
    // 100 set next would show up in it instead of the 7.
    lattix::Value back = location().fromHxArray(object.get());
    host.set(object, "StartOffset", std::uint64_t{100});
    EXPECT_EQ(back.getValue<CodeLocation>().getStartOffset(), 7u) << "the Value holds its own copy";
    EXPECT_EQ(back.getValue<CodeLocation>(), original);

    // Sequences and sets of host value objects.
    CodeLocation later = original;
    // Differs from the original in the start offset alone (8 against 7), so equality and the set's
    // ordering both have to take that field into account.
    later.setStartOffset(8);
    lattix::Value early = values::makeSingle(locationType(), original);
    lattix::Value late = values::makeSingle(locationType(), later);
    // The later location stands first and last: the sequence must keep all three in this order,
    // the set only the two distinct ones.
    Arr list(location().fromValueVector({late, early, late}));
    lattix::Value sequence = location().toUnmanagedSequenceValue(list.get());
    EXPECT_EQ(*static_cast<std::vector<CodeLocation> const*>(sequence.payload),
              (std::vector<CodeLocation>{later, original, later}));
    lattix::Value set = location().toUnmanagedSetValue(list.get());
    EXPECT_EQ(*static_cast<std::set<CodeLocation> const*>(set.payload),
              (std::set<CodeLocation>{original, later}));
}

TEST_F(MarshalerTest, DatatypeRefusesForeignValues) {
    Arr number = host.number(1);
    Arr pair = host.construct("tavro.internal.clang.CodeLocationPair", {});
    // One input is no object at all, the other an object of a different value class of the same
    // package. The datatype marshaler refuses the number, where the enumeration marshaler reads a
    // number as 0.
    for (Arr const* given : {&number, &pair}) {
        std::size_t const before = host.liveArrays();
        Caught error = caught([&] { location().fromHxArray(given->get()); });
        EXPECT_EQ(error.id, "lattix:messages:CannotCastIncompatibleTypes");
        EXPECT_EQ(error.args, std::vector<std::string>{"tavro.internal.clang.CodeLocation"});
        EXPECT_EQ(host.liveArrays(), before);
    }

    lattix::Value unaligned = values::makeSingle(meta().tavro_internal_clang_UnalignedCodeLocation,
                                                 UnalignedCodeLocation());
    // The class name in this error is that of the value passed in, while the loop above gets the
    // name of the class the marshaler stands for.
    Caught wrong = caught([&] { location().toHxArray(unaligned); });
    EXPECT_EQ(wrong.id, "lattix:messages:CannotCastIncompatibleTypes");
    EXPECT_EQ(wrong.args, std::vector<std::string>{"tavro.internal.clang.UnalignedCodeLocation"});
}

} // namespace
} // namespace tavro::hosttest
