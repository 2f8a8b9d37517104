// The value host classes driven like a script: construction, fields, copies, the
// comparison methods and their refusals.

#include "tests/hostbind/Fixture.hpp"

#include <array>

namespace tavro::hosttest {
namespace {

// This order serves only to loop over the fields. The comparison tests list them differently, with
// both offsets first: StartOffset, EndOffset, StartLine, StartColumn, EndLine, EndColumn.
std::array<char const*, 6> const CodeLocationFields = {"StartOffset", "StartLine", "StartColumn",
                                                       "EndOffset",   "EndLine",   "EndColumn"};

// The parts of a new pair are checked too: each reads as an object of its own class with zero
// fields, not as an empty array.
TEST_F(ValueHostTest, NewValuesAreZero) {
    Arr location = make(CodeLocationClass);
    for (char const* field : CodeLocationFields)
        EXPECT_EQ(host.get(location, field).u64(0), 0u) << field;

    Arr unaligned = make(UnalignedClass);
    EXPECT_EQ(host.get(unaligned, "Line").u64(0), 0u);
    EXPECT_EQ(host.get(unaligned, "Column").u64(0), 0u);

    Arr pair = make(PairClass);
    Arr first = host.get(pair, "UnalignedLocation").array(0).copy();
    Arr second = host.get(pair, "AlignedLocation").array(0).copy();
    EXPECT_EQ(host.classOf(first), UnalignedClass);
    EXPECT_EQ(host.classOf(second), CodeLocationClass);
    EXPECT_EQ(host.get(first, "Line").u64(0), 0u);
    EXPECT_EQ(host.get(first, "Column").u64(0), 0u);
    for (char const* field : CodeLocationFields)
        EXPECT_EQ(host.get(second, field).u64(0), 0u) << field;
}

// Constructing works on the object the host supplies and not on a fresh one, so a second
// construction must reset the fields and keep the native address.
TEST_F(ValueHostTest, ConstructorStartsFromZeroOnTheObjectUnderConstruction) {
    Arr location = make(CodeLocationClass, {{"StartOffset", 5}, {"EndColumn", 6}});
    void* native = host.native(location, CodeLocationClass);
    ASSERT_NE(native, nullptr);
    EXPECT_FALSE(host.isBound(native)) << "value objects are bound without storing";

    // Constructed again on the same object: the same value, zeroed.
    ClassView const& view = host.describe(CodeLocationClass);
    // The constructor is called directly with the existing object as the one under construction.
    // StartOffset 5 and EndColumn 6 have to be 0 afterwards, and one output is reported although
    // none was asked for.
    Result r = host.invokeRaw(*view.constructor, 0, {}, false, &location);
    EXPECT_EQ(r.nOut, 1);
    EXPECT_EQ(host.native(location, CodeLocationClass), native);
    EXPECT_EQ(host.get(location, "StartOffset").u64(0), 0u);
    EXPECT_EQ(host.get(location, "EndColumn").u64(0), 0u);

    // Here there are neither output cells nor an object, so the constructor has nothing to
    // initialize and must raise an error.
    Caught c = caught([&] { host.invokeRaw(*view.constructor, 0, {}, true); });
    EXPECT_EQ(c.id, "lattix:messages:InvalidValue") << "no object under construction";
}

TEST_F(ValueHostTest, EveryFieldKeepsTheLargestValue) {
    struct Case {
        // A reference, so it must name one of the class name constants that outlive the list, not
        // a temporary.
        std::string const& cls;
        char const* field;
    };
    std::vector<Case> cases = {{UnalignedClass, "Line"}, {UnalignedClass, "Column"}};
    for (char const* field : CodeLocationFields)
        cases.push_back({CodeLocationClass, field});
    for (auto const& c : cases) {
        SCOPED_TRACE(c.cls + "." + c.field);
        Arr object = make(c.cls);
        // Neighbouring large values cannot both be held exactly by a double, and 2 to the power 63
        // does not fit a signed 64-bit integer, so a conversion through either type would show.
        // The zero comes last to prove that a large value can be overwritten.
        for (std::uint64_t value :
             {Largest, Largest - 1, std::uint64_t{1} << 63, std::uint64_t{0}}) {
            host.set(object, c.field, value);
            EXPECT_EQ(host.get(object, c.field).u64(0), value);
        }
    }
}

// The fields get 10 to 15, and reading starts only after the last write, so a write that also
// touched another field would be seen.
TEST_F(ValueHostTest, FieldsAreIndependent) {
    Arr location = make(CodeLocationClass);
    for (std::size_t i = 0; i < CodeLocationFields.size(); ++i)
        host.set(location, CodeLocationFields[i], 10 + i);
    for (std::size_t i = 0; i < CodeLocationFields.size(); ++i)
        EXPECT_EQ(host.get(location, CodeLocationFields[i]).u64(0), 10 + i)
            << CodeLocationFields[i];
}

// The fields to set on the two operands of a comparison; fields that are not named keep the 0 they
// are constructed with.
struct Values {
    std::vector<std::pair<char const*, std::uint64_t>> first, second;
};

/// A pair whose fields are (line, column) and six aligned fields in declared order.
struct PairFields {
    std::uint64_t line, column;
    // In the order StartOffset, EndOffset, StartLine, StartColumn, EndLine, EndColumn, which is
    // not that of CodeLocationFields. For {1, 2, 3, 4, 5, 6} the EndOffset is 2 and the EndColumn
    // is 6.
    std::array<std::uint64_t, 6> aligned;
};

class Comparisons : public ValueHostTest {
protected:
    // Builds the two parts as separate objects and writes them into a new pair, so the pair's own
    // property writes are used as well.
    Arr makePair(PairFields const& f) {
        Arr unaligned = make(UnalignedClass, {{"Line", f.line}, {"Column", f.column}});
        Arr aligned = make(CodeLocationClass, {{"StartOffset", f.aligned[0]},
                                               {"EndOffset", f.aligned[1]},
                                               {"StartLine", f.aligned[2]},
                                               {"StartColumn", f.aligned[3]},
                                               {"EndLine", f.aligned[4]},
                                               {"EndColumn", f.aligned[5]}});
        Arr pair = make(PairClass);
        host.set(pair, "UnalignedLocation", unaligned);
        host.set(pair, "AlignedLocation", aligned);
        return pair;
    }
    // The three results are stated separately instead of deriving ne from eq, since each is a host
    // method of its own. The checks do not abort, so one run shows which of the three is wrong.
    void expectComparisons(std::string const& cls, Arr const& a, Arr const& b, bool eq, bool ne,
                           bool lt) {
        EXPECT_EQ(host.call(cls, "eq", {&a, &b}).logical(0), eq) << "eq";
        EXPECT_EQ(host.call(cls, "ne", {&a, &b}).logical(0), ne) << "ne";
        EXPECT_EQ(host.call(cls, "lt", {&a, &b}).logical(0), lt) << "lt";
    }
};

TEST_F(Comparisons, CodeLocationsCompareFieldByFieldInDeclaredOrder) {
    struct Case {
        char const* what;
        Values values;
        bool eq, ne, lt;
    };
    // The first field that differs decides. With StartOffset 1 against 2 the first value is less,
    // although its EndOffset 9 is above 0; swapping the roles gives the greater case. The last
    // case fails under a signed comparison, in which a value with the top bit set counts as less
    // than 1.
    Case const cases[] = {
        {"equal",
         {{{"StartOffset", 4}, {"EndColumn", 7}}, {{"StartOffset", 4}, {"EndColumn", 7}}},
         true,
         false,
         false},
        {"all zero", {{}, {}}, true, false, false},
        {"only EndColumn differs", {{{"EndColumn", 1}}, {{"EndColumn", 2}}}, false, true, true},
        {"StartOffset decides before EndOffset",
         {{{"StartOffset", 1}, {"EndOffset", 9}}, {{"StartOffset", 2}, {"EndOffset", 0}}},
         false,
         true,
         true},
        {"greater",
         {{{"StartOffset", 2}}, {{"StartOffset", 1}, {"EndOffset", 9}}},
         false,
         true,
         false},
        {"unsigned order", {{{"EndLine", 1}}, {{"EndLine", Largest}}}, false, true, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Arr a = make(CodeLocationClass, c.values.first);
        Arr b = make(CodeLocationClass, c.values.second);
        expectComparisons(CodeLocationClass, a, b, c.eq, c.ne, c.lt);
    }
}

TEST_F(Comparisons, UnalignedLocationsCompareLineThenColumn) {
    struct Case {
        std::uint64_t l1, c1, l2, c2;
        bool eq, ne, lt;
    };
    Case const cases[] = {
        {3, 4, 3, 4, true, false, false},
        {3, 9, 4, 0, false, true, true},
        {3, 4, 3, 5, false, true, true},
        {4, 0, 3, 9, false, true, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l1 << ":" << c.c1 << " vs " << c.l2 << ":" << c.c2);
        Arr a = make(UnalignedClass, {{"Line", c.l1}, {"Column", c.c1}});
        Arr b = make(UnalignedClass, {{"Line", c.l2}, {"Column", c.c2}});
        expectComparisons(UnalignedClass, a, b, c.eq, c.ne, c.lt);
    }
}

TEST_F(Comparisons, PairsCompareUnalignedFirstThenAligned) {
    struct Case {
        char const* what;
        PairFields a, b;
        bool eq, ne, lt;
    };
    Case const cases[] = {
        {"equal", {1, 2, {1, 2, 3, 4, 5, 6}}, {1, 2, {1, 2, 3, 4, 5, 6}}, true, false, false},
        {"same position: aligned decides",
         {1, 2, {1, 2, 3, 4, 5, 6}},
         {1, 2, {1, 2, 3, 4, 5, 7}},
         false,
         true,
         true},
        {"line decides whatever the ranges",
         {1, 9, {9, 9, 9, 9, 9, 9}},
         {2, 0, {0, 0, 0, 0, 0, 0}},
         false,
         true,
         true},
        {"column decides whatever the ranges",
         {2, 1, {9, 0, 0, 0, 0, 0}},
         {2, 0, {0, 0, 0, 0, 0, 0}},
         false,
         true,
         false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Arr a = makePair(c.a);
        Arr b = makePair(c.b);
        expectComparisons(PairClass, a, b, c.eq, c.ne, c.lt);
    }
}

// The first elements are equal, 5 and 5, while the second ones are 1 and 9. If the second elements
// took part, the arrays would no longer be equal.
TEST_F(Comparisons, OnlyTheFirstValueOfEachArgumentTakesPart) {
    Arr a1 = make(CodeLocationClass, {{"StartOffset", 5}});
    Arr a2 = make(CodeLocationClass, {{"StartOffset", 1}});
    Arr b1 = make(CodeLocationClass, {{"StartOffset", 5}});
    Arr b2 = make(CodeLocationClass, {{"StartOffset", 9}});
    Arr as = host.objects({&a1, &a2});
    Arr bs = host.objects({&b1, &b2});
    expectComparisons(CodeLocationClass, as, bs, true, false, false);
}

// The call asks for zero outputs, yet the result must still be there to read.
TEST_F(Comparisons, ResultIsOneOutputEvenWhenNoneWasAsked) {
    Arr a = make(CodeLocationClass);
    Arr b = make(CodeLocationClass);
    Result r = host.call(CodeLocationClass, "eq", {&a, &b}, 0);
    EXPECT_EQ(r.nOut, 1);
    EXPECT_TRUE(r.logical(0));
}

// Two reads of the same property must give different host objects over different native values, so
// changing one has no effect on the other.
TEST_F(ValueHostTest, PairReadsAreDistinctCopies) {
    Arr pair = make(PairClass);
    host.set(pair, "UnalignedLocation", make(UnalignedClass, {{"Line", 3}, {"Column", 4}}));
    Arr first = host.get(pair, "UnalignedLocation").array(0).copy();
    Arr second = host.get(pair, "UnalignedLocation").array(0).copy();
    EXPECT_FALSE(host.same(first, second));
    EXPECT_NE(host.native(first, UnalignedClass), host.native(second, UnalignedClass));

    host.set(first, "Line", 99);
    EXPECT_EQ(host.get(second, "Line").u64(0), 3u);
    Arr again = host.get(pair, "UnalignedLocation").array(0).copy();
    EXPECT_EQ(host.get(again, "Line").u64(0), 3u) << "a read object is not linked to the pair";
    EXPECT_EQ(host.get(again, "Column").u64(0), 4u);
}

// The source object is set to 100 through 105, written to the pair and then zeroed; the pair must
// still hold the old numbers, as it would not if it shared the object.
TEST_F(ValueHostTest, PairWritesCopyTheGivenValue) {
    Arr pair = make(PairClass);
    Arr aligned = make(CodeLocationClass);
    for (std::size_t i = 0; i < CodeLocationFields.size(); ++i)
        host.set(aligned, CodeLocationFields[i], 100 + i);
    host.set(pair, "AlignedLocation", aligned);
    for (char const* field : CodeLocationFields)
        host.set(aligned, field, 0);

    Arr read = host.get(pair, "AlignedLocation").array(0).copy();
    for (std::size_t i = 0; i < CodeLocationFields.size(); ++i)
        EXPECT_EQ(host.get(read, CodeLocationFields[i]).u64(0), 100 + i) << CodeLocationFields[i];
}

// The error has to be raised as a message with the expected host class as its only argument; the
// class of the value that was passed is not reported.
void expectIncompatible(Caught const& c, std::string const& hostClass) {
    EXPECT_EQ(c.kind, Caught::Message);
    EXPECT_EQ(c.id, "lattix:messages:CannotCastIncompatibleTypes");
    EXPECT_EQ(c.args, std::vector<std::string>{hostClass});
}

// A wrong operand must be an error for all three methods; eq does not answer false for an object
// of another class.
TEST_F(Comparisons, SecondOperandMustBeAValueOfTheClass) {
    Arr self = make(CodeLocationClass);
    Arr empty = host.empty();
    Arr number = host.number(3);
    Arr other = make(UnalignedClass);
    struct Case {
        char const* what;
        Arr const* operand;
    };
    Case const cases[] = {{"empty array", &empty}, {"number", &number}, {"other class", &other}};
    for (char const* method : {"eq", "ne", "lt"}) {
        for (auto const& c : cases) {
            SCOPED_TRACE(std::string(method) + " with " + c.what);
            expectIncompatible(caught([&] {
                                   host.call(CodeLocationClass, method, {&self, c.operand});
                               }),
                               CodeLocationClass);
        }
        SCOPED_TRACE(std::string(method) + " without a second cell");
        objsys::OBSMethodInfo* m = nullptr;
        // The raw call needs the method's description, so it is looked up by name and does not
        // depend on the order of registration.
        for (auto const& entry : host.describe(CodeLocationClass).methods)
            if (entry.name == method)
                m = entry.info;
        ASSERT_NE(m, nullptr);
        // Only the object itself is passed, so the method has to notice that its second argument
        // is absent and report it in the same way as a wrong one.
        expectIncompatible(
            caught([&] { host.invokeRaw(*m, 1, {objsys::OBSValue::fromArray(self.get())}); }),
            CodeLocationClass);
    }
}

TEST_F(ValueHostTest, PairWritesRefuseWhatIsNotAValueOfTheField) {
    Arr pair = make(PairClass);
    host.set(pair, "UnalignedLocation", make(UnalignedClass, {{"Line", 7}}));
    Arr empty = host.empty();
    Arr number = host.number(1);
    Arr wrong = make(CodeLocationClass, {{"StartOffset", 5}});
    for (Arr const* value : {&empty, &number, &wrong})
        expectIncompatible(caught([&] { host.set(pair, "UnalignedLocation", *value); }),
                           UnalignedClass);
    // The class named in the error follows the property being written: for AlignedLocation it is
    // the code location class.
    Arr unaligned = make(UnalignedClass);
    expectIncompatible(caught([&] { host.set(pair, "AlignedLocation", unaligned); }),
                       CodeLocationClass);

    Arr kept = host.get(pair, "UnalignedLocation").array(0).copy();
    EXPECT_EQ(host.get(kept, "Line").u64(0), 7u) << "a refused write changes nothing";
}

// A bad first argument is refused by the host's own check with its own error kind, unlike a bad
// second operand, which is reported as an incompatible cast. Property reads and writes give the
// same error identifier.
TEST_F(ValueHostTest, SelfThatIsNoValueOfTheClassIsRefused) {
    Arr empty = host.empty();
    Arr other = make(UnalignedClass);
    Arr location = make(CodeLocationClass);
    for (Arr const* self : {&empty, &other}) {
        for (char const* method : {"eq", "ne", "lt"}) {
            Caught c = caught([&] { host.call(CodeLocationClass, method, {self, &location}); });
            EXPECT_EQ(c.kind, Caught::Host) << method;
            EXPECT_EQ(c.id, "objsys:factory:NullSelf") << method;
        }
        // The class is named explicitly because the object is not a value of it, so the property
        // cannot be looked up through the object's own class.
        Caught read = caught([&] { host.getAs(CodeLocationClass, *self, "StartOffset"); });
        EXPECT_EQ(read.id, "objsys:factory:NullSelf");
        Caught write = caught([&] { host.setAs(PairClass, *self, "AlignedLocation", location); });
        EXPECT_EQ(write.id, "objsys:factory:NullSelf");
    }
}

} // namespace
} // namespace tavro::hosttest
