/*
 * Checks the array functions of hx against real arrays: class and shape, element access, text,
 * cells, structures, string arrays, copies and object arrays with a payload. Each test runs
 * between two readings of the live array count, so a leaked array fails it even when its own
 * expectations hold. Arrays are held by `unique_hx`, except those handed to a cell or structure,
 * which the container then owns. Refused calls go through `idOf`, which turns the raised error
 * into its identifier for comparison.
 */
#include "hx/test/Arrays.hpp"
#include "hx/HostError.hpp"
#include "hx/ext/Payload.hpp"
#include "hx/matrix/UniqueHx.hpp"
#include "hx/matrix/detail/noninlined/HxArrayApi.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace matrix::detail::noninlined::hx_array_api;
using matrix::unique_hx;

namespace {

/// Every array a test makes is gone at its end.
class HxArraysTest : public ::testing::Test {
protected:
    // The count is a baseline, not assumed to be zero: arrays that were alive before the test do
    // not make it fail.
    void SetUp() override { m_live = hx::test::liveArrayCount(); }
    void TearDown() override { EXPECT_EQ(hx::test::liveArrayCount(), m_live); }

    // Runs `f` and gives the identifier of the `HostError` it raises. Other exceptions pass
    // through and fail the test. An array that `f` returns is dropped without being destroyed, so
    // a call that wrongly succeeds also upsets the count in `TearDown`.
    static std::string idOf(std::function<void()> const& f) {
        try {
            f();
        } catch (hx::HostError const& e) {
            return e.id();
        }
        return "nothing raised";
    }

private:
    std::size_t m_live = 0;
};

struct KindCase {
    char const* what;
    // A factory rather than an array: each array is made inside the loop and owned at once, so one
    // case's array is gone before the next is made.
    std::function<hxArray_tag*()> make;
    int classId;
    char const* className;
    std::size_t rows, cols;
};

TEST_F(HxArraysTest, EachKindReportsItsClassShapeAndEmptiness) {
    KindCase const cases[] = {
        {"int32 matrix", [] { return hxCreateNumericMatrix(2, 3, hxINT32_CLASS, hxREAL); }, 12,
         "int32", 2, 3},
        {"double scalar", [] { return hxCreateDoubleScalar(2.5); }, 6, "double", 1, 1},
        {"uint64 scalar", [] { return hxCreateNumericScalar(hxUINT64_CLASS, hxREAL); }, 14,
         "uint64", 1, 1},
        {"logical", [] { return hxCreateLogicalScalar(true); }, 3, "logical", 1, 1},
        {"text", [] { return hxCreateString_UTF16(u"abc"); }, 4, "char", 1, 3},
        {"empty text", [] { return hxCreateString_UTF16(u""); }, 4, "char", 1, 0},
        {"cell", [] { return hxCreateCellMatrix(1, 2); }, 1, "cell", 1, 2},
        {"structure", [] { return hxCreateStructMatrix(1, 1, {"A"}); }, 2, "struct", 1, 1},
        {"strings", [] { return hxCreateStringMatrix(3, 1); }, 65, "string", 3, 1},
        {"empty double", [] { return hxCreateNumericMatrix(0, 0, hxDOUBLE_CLASS, hxREAL); }, 6,
         "double", 0, 0},
        {"flagged structure", [] { return hx::test::makeFlaggedStruct(); }, 18, "struct", 1, 1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        unique_hx a(c.make());
        EXPECT_EQ(hxGetClassID(a.get()), c.classId);
        EXPECT_STREQ(hxGetClassName(a.get()), c.className);
        EXPECT_TRUE(hxIsClass(a.get(), c.className));
        EXPECT_TRUE(hxIsA(a.get(), c.className));
        EXPECT_FALSE(hxIsClass(a.get(), "other"));
        EXPECT_EQ(hxGetM(a.get()), c.rows);
        EXPECT_EQ(hxGetN(a.get()), c.cols);
        EXPECT_EQ(hxGetNumberOfElements(a.get()), c.rows * c.cols);
        // Emptiness follows from the element count: the 1x0 text and the 0x0 double are empty,
        // while the 1x2 cell is not, although none of its values has been set.
        EXPECT_EQ(hxIsEmpty(a.get()), c.rows * c.cols == 0);
    }
    // Null is accepted here: it has class 0, counts as empty, and destroying it does nothing.
    // `hxGetScalar`, in the next test, raises on null instead.
    EXPECT_EQ(hxGetClassID(nullptr), 0);
    EXPECT_TRUE(hxIsEmpty(nullptr));
    hxDestroyArray(nullptr);
}

TEST_F(HxArraysTest, NumericArraysStartAtZeroAndRefuseOtherClassesAndComplexity) {
    unique_hx ints(hxCreateNumericMatrix(2, 2, hxINT32_CLASS, hxREAL));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(hxGetInt32s(ints.get())[i], 0);
    }
    hxGetInt32s(ints.get())[3] = -7;
    EXPECT_EQ(hxGetInt32s(ints.get())[3], -7);
    EXPECT_EQ(idOf([] { hxCreateNumericMatrix(1, 1, hxCHAR_CLASS, hxREAL); }), "hx:BadClass");
    EXPECT_EQ(idOf([] { hxCreateNumericScalar(hxDOUBLE_CLASS, hxCOMPLEX); }), "hx:Complex");
    EXPECT_EQ(idOf([&] { hxGetDoubles(ints.get()); }), "hx:BadAccess");
    EXPECT_EQ(idOf([] { hxGetScalar(nullptr); }), "hx:BadAccess");
    unique_hx big(hxCreateNumericScalar(hxUINT64_CLASS, hxREAL));
    hxGetUint64s(big.get())[0] = UINT64_MAX;
    EXPECT_EQ(hxGetUint64s(big.get())[0], UINT64_MAX);
    unique_hx d(hxCreateDoubleScalar(-1.5));
    EXPECT_EQ(hxGetScalar(d.get()), -1.5);
    unique_hx yes(hxCreateLogicalScalar(true));
    EXPECT_TRUE(hxIsLogicalScalarTrue(yes.get()));
    EXPECT_EQ(hxGetScalar(yes.get()), 1.0);
}

TEST_F(HxArraysTest, TextKeepsEveryCodeUnitAndCopiesOutWithATerminator) {
    // The third text needs its explicit length 3: built from the pointer alone it would end at the
    // embedded zero and hold just "a".
    std::u16string const texts[] = {u"", u"a\u00e9\u4e2d", std::u16string(u"a\0b", 3)};
    for (auto const& text : texts) {
        unique_hx a(hx::test::makeCharArray(text));
        EXPECT_EQ(std::u16string(hxGetChars(a.get()), hxGetNumberOfElements(a.get())), text);
        char16_t* copy = hxArrayToString_UTF16(a.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::u16string(copy, text.size()), text);
        EXPECT_EQ(copy[text.size()], 0);
        // The copy is a buffer of its own, not an array, so `unique_hx` does not cover it.
        hxFreeEx(copy);
    }
    unique_hx number(hxCreateDoubleScalar(1));
    EXPECT_EQ(hxArrayToString_UTF16(number.get()), nullptr);
    EXPECT_EQ(hxArrayToString_UTF16(nullptr), nullptr);
}

TEST_F(HxArraysTest, CellsOwnTheirValuesAndReplaceOnSet) {
    unique_hx cell(hxCreateCellMatrix(1, 2));
    EXPECT_EQ(hxGetCell(cell.get(), 0), nullptr);
    hxArray_tag* first = hxCreateDoubleScalar(1);
    // The cell takes ownership: `first` is not destroyed here, and the live count balances because
    // the cell destroys its values.
    hxSetCell(cell.get(), 0, first);
    EXPECT_EQ(hxGetCell(cell.get(), 0), first);
    hxSetCell(cell.get(), 0, first); // the same value again: kept
    EXPECT_EQ(hxGetCell(cell.get(), 0), first);
    hxSetCell(cell.get(), 0, hxCreateString_UTF16(u"x")); // the first one is destroyed
    EXPECT_TRUE(hxIsChar(hxGetCell(cell.get(), 0)));
    // Index 2 is one past the end of a 1x2 cell. As the call raises, `stray` remains with its
    // `unique_hx`; had the cell taken it as well, it would be destroyed twice.
    unique_hx stray(hxCreateDoubleScalar(2));
    EXPECT_EQ(idOf([&] { hxSetCell(cell.get(), 2, stray.get()); }),
              "hx:BadAccess"); // caller keeps it
    EXPECT_EQ(idOf([&] { hxGetCell(stray.get(), 0); }), "hx:BadAccess");
}

TEST_F(HxArraysTest, StructuresKeepOrderedFieldsPerElement) {
    unique_hx s(hxCreateStructMatrix(1, 2, {"A", "B"}));
    EXPECT_EQ(hxGetNumberOfFields(s.get()), 2u);
    EXPECT_STREQ(hxGetFieldNameByNumber(s.get(), 1), "B");
    hxSetField(s.get(), 1, "B", hxCreateDoubleScalar(3));
    // Setting an unknown name appends a field for all elements: "C" gets number 2 after "A" and
    // "B", and reads as null in element 1, where nothing was set.
    hxSetField(s.get(), 0, "C", hxCreateString_UTF16(u"c")); // a new field
    EXPECT_EQ(hxGetNumberOfFields(s.get()), 3u);
    EXPECT_EQ(hxGetFieldNumber(s.get(), "C"), 2);
    EXPECT_EQ(hxGetFieldNumber(s.get(), "D"), -1);
    EXPECT_EQ(hxGetField(s.get(), 0, "B"), nullptr);
    EXPECT_EQ(hxGetScalar(hxGetField(s.get(), 1, "B")), 3.0);
    EXPECT_EQ(hxGetField(s.get(), 1, "C"), nullptr);
    // An unknown field name gives null, but an element index out of range raises.
    EXPECT_EQ(hxGetField(s.get(), 0, "nope"), nullptr);
    EXPECT_EQ(idOf([&] { hxGetField(s.get(), 2, "A"); }), "hx:BadAccess");
    EXPECT_EQ(idOf([] {
                  hxDestroyArray(hxCreateStructMatrix(1, 1, {"A", "A"}));
              }),
              "hx:DuplicateField");
}

TEST_F(HxArraysTest, DuplicatesAreDeepAndStringArraysHoldTexts) {
    unique_hx strings(hxCreateStringMatrix(1, 2));
    hxSetStringElement(strings.get(), 1, u"two");
    unique_hx cell(hxCreateCellMatrix(1, 1));
    hxSetCell(cell.get(), 0, hxDuplicateArray(strings.get()));
    unique_hx copy(hxDuplicateArray(cell.get()));
    // Changes the original's nested array after the copy was taken; a copy that shared it would
    // now read "changed" instead of "two".
    hxSetStringElement(hxGetCell(cell.get(), 0), 1, u"changed");
    EXPECT_EQ(hxGetStringElement(hxGetCell(copy.get(), 0), 1), u"two");
    EXPECT_EQ(hxGetStringElement(hxGetCell(copy.get(), 0), 0), u"");
    unique_hx flagged(hx::test::makeFlaggedStruct());
    unique_hx flaggedCopy(hxDuplicateArray(flagged.get()));
    EXPECT_EQ(hxGetClassID(flaggedCopy.get()), 18);
    EXPECT_EQ(hxDuplicateArray(nullptr), nullptr);
}

/// A payload that counts its copies and its destruction.
struct CountingPayload : hx::ext::Payload {
    // Clones get the same counter through this constructor, so `*alive` is the number of payloads
    // in existence. The counter must outlive them all.
    explicit CountingPayload(int* alive) : alive(alive) { ++*alive; }
    ~CountingPayload() override { --*alive; }
    std::unique_ptr<Payload> clone() const override {
        return std::make_unique<CountingPayload>(alive);
    }
    int* alive;
};

TEST_F(HxArraysTest, ObjectArraysCarryTheirPayloadAndAskTheHookForSuperclasses) {
    int alive = 0;
    std::size_t const made = hx::test::createdArrayCount();
    {
        // The inner scope destroys both arrays before `alive` is compared with 0.
        unique_hx objects(
            hx::ext::createObjectArray("pkg.B", 1, 2, std::make_unique<CountingPayload>(&alive)));
        unique_hx copy(hxDuplicateArray(objects.get()));
        // One payload per array, not per element: the original has two elements but one payload,
        // and duplicating it adds one clone.
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(hxGetClassID(objects.get()), hxOBJECT_CLASS);
        EXPECT_NE(hx::ext::payload(objects.get()), nullptr);
        EXPECT_NE(hx::ext::payload(copy.get()), hx::ext::payload(objects.get()));
        EXPECT_FALSE(hxIsA(objects.get(), "pkg.A"));
        // The hook is not tied to an array, so it is reset below before other code can meet it. It
        // affects `hxIsA` alone; `hxIsClass` still compares the exact class name.
        hx::ext::setIsAHook([](char const* cls, char const* base) {
            return std::strcmp(cls, "pkg.B") == 0 && std::strcmp(base, "pkg.A") == 0;
        });
        EXPECT_TRUE(hxIsA(objects.get(), "pkg.A"));
        EXPECT_FALSE(hxIsClass(objects.get(), "pkg.A"));
        hx::ext::setIsAHook(nullptr);
    }
    EXPECT_EQ(alive, 0);
    // Destruction does not lower this count: the original and its copy are both gone, yet it
    // stands 2 above `made`.
    EXPECT_EQ(hx::test::createdArrayCount(), made + 2);
    EXPECT_EQ(idOf([] { hx::ext::createObjectArray("x", 1, 1, nullptr); }), "hx:BadAccess");
}

} // namespace
