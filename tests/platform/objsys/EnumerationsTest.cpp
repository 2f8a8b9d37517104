/*
 * Checks arrays of an enumeration class whose elements live as int32 values in one underlying
 * array instead of as counted objects. The fixture registers an enumeration class p.E, whose
 * constructor forwards to the int32 one, and an ordinary class p.Plain for the refusals. The tests
 * make arrays from existing int32 data or by running the constructor, then read the values back
 * through the underlying array or through element views. The last test calls the builder's
 * superclass constructor step directly. Registered classes, log and counters are shared between
 * tests, so the fixture resets them around every test.
 */
#include "tests/platform/objsys/Fixtures.hpp"

#include "hx/matrix/UniqueHx.hpp"
#include "hx/test/Arrays.hpp"
#include "objsys/Functions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tests::hoststub;
using namespace matrix::detail::noninlined::hx_array_api;
using matrix::unique_hx;
using objsys::OBSClass;
using objsys::OBSValue;

namespace {

/// An enumeration class "p.E" derived from "int32" whose constructor runs the
/// "int32" constructor through the class builder, as enumeration classes do.
class EnumerationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is emptied before the counters are zeroed, because destroying methods left
        // over from an earlier test decrements membersAlive and would otherwise push the fresh
        // count below zero.
        objsys::test::reset();
        counts() = Counts{};
        m_live = hx::test::liveArrayCount();
        addTestClass(
            "p.E",
            [](objsys::OBSClassBuilder* b) {
                b->addSuperclass(name("int32"), 0, 0, 1);
                // The body captures b and uses it when an object is constructed, long after the
                // definer has returned, so the builder has to outlive the definition.
                b->addMethod(
                    new TestMethod("E", [b](int& nOut, OBSValue* out, int nIn, OBSValue const* in) {
                        OBSClass* int32 = OBSClass::getClass(name("int32"), nullptr);
                        objsys::OBSIteratorPtr ctors = int32->findMethods(name("int32"));
                        objsys::OBSInternedBase const super = name("int32");
                        // The object under construction arrives in out[0], and its element 0 is
                        // what gets initialised. The counts are fixed at one superclass, one
                        // output and one input whatever nIn says, so this constructor has to be
                        // called with an argument.
                        b->callSuperclassConstructor(obGetArrayElement(out[0].asArray(), 0), 1,
                                                     &super, obsiToMethod(ctors->nextElement()), 1,
                                                     out, 1, in, 0);
                        (void)nOut;
                        (void)nIn;
                    }));
            },
            true);
        addTestClass("p.Plain");
    }
    void TearDown() override {
        // Resetting first destroys the methods owned by the registered classes, so the counts
        // below show real leaks. Arrays held by locals of the test body are already released at
        // this point.
        objsys::test::reset();
        EXPECT_EQ(hx::test::liveArrayCount(), m_live);
        EXPECT_EQ(counts().membersAlive, 0);
    }

    // Builds a 1-by-n int32 row with the values in order. An empty vector gives a 1-by-0 array and
    // the loop does not run.
    static unique_hx int32s(std::vector<std::int32_t> const& values) {
        unique_hx a(hxCreateNumericMatrix(1, values.size(), hxINT32_CLASS, hxREAL));
        for (std::size_t i = 0; i < values.size(); ++i) {
            hxGetInt32s(a.get())[i] = values[i];
        }
        return a;
    }

private:
    // Arrays alive when the test began. Comparing with this number instead of zero keeps arrays
    // held elsewhere from counting as leaks.
    std::size_t m_live = 0;
};

// Follows one array from creation to release and ends with the refusals. The repeated 3 in the
// input shows that equal values remain separate elements: the count is 3, not 2.
TEST_F(EnumerationsTest, EnumerationArraysCopyTheirValuesAndShowThemPerElement) {
    unique_hx values = int32s({3, 1, 3});
    unique_hx e(obCreateBuiltinBasedArrayFromUnderlyingArray(name("p.E"), values.get()));
    hxGetInt32s(values.get())[0] = 99; // copied: no effect
    EXPECT_TRUE(obIsOBJSYS(e.get()));
    EXPECT_TRUE(hxIsClass(e.get(), "p.E"));
    EXPECT_TRUE(hxIsA(e.get(), "int32"));
    EXPECT_EQ(hxGetN(e.get()), 3u);
    hxArray_tag* underlying = obGetUnderlyingArray(e.get());
    ASSERT_NE(underlying, nullptr);
    EXPECT_EQ(hxGetInt32s(underlying)[0], 3);
    EXPECT_EQ(obGetNumberOfElementsInUnderlyingArray(e.get()), 3u);
    objsys::OBSInterface* second = obsiGetArrayElement(e.get(), 1);
    EXPECT_EQ(second->kind(), objsys::OBSInterface::Kind::EnumerationElement);
    EXPECT_EQ(*second->int32Slot(), 1);
    EXPECT_EQ(second, obsiGetArrayElement(e.get(), 1)); // made once
    // An element view has no native object even under its own class, and making it leaves the live
    // object count at 0.
    EXPECT_EQ(second->getNativeObject(name("p.E")), nullptr);
    EXPECT_EQ(objsys::test::liveObjectCount(), 0u);

    // A view outlives its array safely.
    objsys::OBSInterfacePtr kept = obGetArrayElement(e.get(), 2);
    // The duplicate is taken while the original exists, so after the reset both the kept view and
    // the duplicate are read with their source array gone.
    unique_hx copy(hxDuplicateArray(e.get()));
    e.reset();
    EXPECT_EQ(*kept->int32Slot(), 3);
    EXPECT_EQ(hxGetInt32s(obGetUnderlyingArray(copy.get()))[2], 3);

    // A text array has no underlying array, yet the count still answers with the array's own
    // elements, four for "abcd".
    unique_hx text(hxCreateString_UTF16(u"abcd"));
    EXPECT_EQ(obGetUnderlyingArray(text.get()), nullptr);
    EXPECT_EQ(obGetNumberOfElementsInUnderlyingArray(text.get()), 4u);
    // A wrong element type and a class that is no enumeration share one error id; a class that was
    // never registered gives a different one.
    unique_hx doubles(hxCreateNumericMatrix(1, 1, hxDOUBLE_CLASS, hxREAL));
    EXPECT_EQ(
        errorId([&] { obCreateBuiltinBasedArrayFromUnderlyingArray(name("p.E"), doubles.get()); }),
        "objsys:BadUnderlying");
    EXPECT_EQ(errorId([&] {
                  obCreateBuiltinBasedArrayFromUnderlyingArray(name("p.Plain"), values.get());
              }),
              "objsys:BadUnderlying");
    EXPECT_EQ(
        errorId([&] { obCreateBuiltinBasedArrayFromUnderlyingArray(name("p.No"), values.get()); }),
        "objsys:UnknownClass");
}

TEST_F(EnumerationsTest, ConstructionRunsTheInt32ConstructorOnTheNewObject) {
    unique_hx number(hxCreateDoubleScalar(23));
    hxArray_tag* args[] = {number.get()};
    // Drops the entries written by the registrations in SetUp, so the sequence expected below
    // starts with the definition of p.E.
    objsys::test::clearLog();
    unique_hx e(obConstructObjectWithClient(name("p.E"), 1, args, objsys::test::defaultClient()));
    EXPECT_TRUE(hxIsClass(e.get(), "p.E"));
    EXPECT_EQ(hxGetInt32s(obGetUnderlyingArray(e.get()))[0], 23);
    std::vector<std::string> logged;
    for (auto const& entry : objsys::test::log()) {
        logged.push_back(entry.op);
    }
    // Construction is the first need for p.E, so its definition comes first. The int32 class is
    // defined only when the running constructor looks up its methods, which puts its two entries
    // between ConstructObject and CallSuperclassConstructor.
    EXPECT_EQ(logged, (std::vector<std::string>{"DefineClass", "AddSuperclass", "AddMethod",
                                                "ConstructObject", "DefineClass", "AddMethod",
                                                "CallSuperclassConstructor"}));
    EXPECT_EQ(objsys::test::log().back().numbers, (std::vector<long long>{1, 1, 1, 0}));

    // Another enumeration object is read as its value.
    hxArray_tag* fromObject[] = {e.get()};
    unique_hx again(
        obConstructObjectWithClient(name("p.E"), 1, fromObject, objsys::test::defaultClient()));
    EXPECT_EQ(hxGetInt32s(obGetUnderlyingArray(again.get()))[0], 23);
    // p.Plain was registered without a definer and so has no method named after it; even a call
    // without arguments is refused.
    EXPECT_EQ(errorId([&] { obConstructObjectWithClient(name("p.Plain"), 0, nullptr, nullptr); }),
              "objsys:NoConstructor");
}

// The upper limit is probed from both sides: 2147483647 is accepted, while 2147483648.0, one more,
// is refused. Both are exact as doubles, so rounding plays no part. Refused rows carry the value
// 0, which is not compared.
TEST_F(EnumerationsTest, TheInt32ConstructorTakesOnlyIntegralRealScalarsInRange) {
    struct Case {
        char const* what;
        // Makes a new array inside the loop, where a unique_hx takes it over for one round. A null
        // result stands for a missing argument.
        std::function<hxArray_tag*()> make;
        bool accepted;
        std::int32_t value;
    } const cases[] = {
        {"double", [] { return hxCreateDoubleScalar(-5); }, true, -5},
        {"logical", [] { return hxCreateLogicalScalar(true); }, true, 1},
        {"int32", [] { return hxCreateNumericScalar(hxINT32_CLASS, hxREAL); }, true, 0},
        {"largest", [] { return hxCreateDoubleScalar(std::numeric_limits<std::int32_t>::max()); },
         true, std::numeric_limits<std::int32_t>::max()},
        {"fraction", [] { return hxCreateDoubleScalar(1.5); }, false, 0},
        {"too large", [] { return hxCreateDoubleScalar(2147483648.0); }, false, 0},
        {"not a number", [] { return hxCreateDoubleScalar(std::nan("")); }, false, 0},
        {"two values", [] { return hxCreateNumericMatrix(1, 2, hxDOUBLE_CLASS, hxREAL); }, false,
         0},
        {"empty", [] { return hxCreateNumericMatrix(0, 0, hxDOUBLE_CLASS, hxREAL); }, false, 0},
        {"text", [] { return hxCreateString_UTF16(u"1"); }, false, 0},
        {"nothing", [] { return nullptr; }, false, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        unique_hx arg(c.make());
        hxArray_tag* args[] = {arg.get()};
        if (c.accepted) {
            unique_hx e(obConstructObjectWithClient(name("p.E"), 1, args, nullptr));
            EXPECT_EQ(hxGetInt32s(obGetUnderlyingArray(e.get()))[0], c.value);
        } else {
            EXPECT_EQ(errorId([&] { obConstructObjectWithClient(name("p.E"), 1, args, nullptr); }),
                      "objsys:InvalidInt32");
        }
    }

    // Called on its own, the constructor answers a new int32 scalar.
    objsys::OBSMethodInfo* ctor =
        OBSClass::getClass(name("int32"), nullptr)->findMethod(name("int32"));
    ASSERT_NE(ctor, nullptr);
    unique_hx seven(hxCreateDoubleScalar(7));
    OBSValue in[] = {OBSValue::fromArray(seven.get())};
    // The output cell starts without an object, unlike during construction, where out[0] already
    // holds the one to fill.
    OBSValue out[] = {OBSValue()};
    int nOut = 0;
    ctor->invoke(nullptr, nOut, out, 1, in);
    // The returned array belongs to the caller; left unwrapped, it would make the count in
    // TearDown one too high.
    unique_hx result(out[0].asArray());
    EXPECT_EQ(nOut, 1);
    EXPECT_EQ(hxGetInt32s(result.get())[0], 7);
}

TEST_F(EnumerationsTest, SuperclassConstructorOtherThanInt32IsInvokedWithTheCells) {
    int called = 0;
    // This method is a local that no class takes over, so its destructor lowers membersAlive
    // before TearDown looks.
    TestMethod super("Base", [&](int& nOut, OBSValue*, int nIn, OBSValue const*) {
        ++called;
        EXPECT_EQ(nOut, 1);
        EXPECT_EQ(nIn, 2);
    });
    OBSClass* plain = OBSClass::getClass(name("p.Plain"), nullptr);
    // Looking a class up does not define it, so this is done explicitly before the builder is
    // used.
    plain->define();
    unique_hx object(objsys::test::newObjectUnderConstruction(name("p.Plain")));
    OBSValue out[] = {OBSValue::fromArray(object.get())};
    OBSValue in[2] = {};
    // No class of this name is registered; the call still goes to the method passed in with it.
    objsys::OBSInternedBase const base = name("p.Base");
    auto& builder = const_cast<objsys::OBSClassBuilder&>(plain->getBuilder());
    builder.callSuperclassConstructor(obGetArrayElement(object.get(), 0), 1, &base, &super, 1, out,
                                      2, in, 0);
    EXPECT_EQ(called, 1);
    objsys::OBSInternedBase const int32 = name("int32");
    // Under the name int32 the value must go into the object's int32 content, which a p.Plain
    // object lacks. The refusal comes without calling the method, so the null pointer does not
    // matter.
    EXPECT_EQ(errorId([&] {
                  builder.callSuperclassConstructor(obGetArrayElement(object.get(), 0), 1, &int32,
                                                    nullptr, 1, out, 1, in, 0);
              }),
              "objsys:NoInt32Content");
}

} // namespace
