#include "tests/platform/objsys/Fixtures.hpp"

#include "hx/matrix/UniqueHx.hpp"
#include "hx/test/Arrays.hpp"
#include "objsys/Functions.hpp"
#include "objsys/factory/Strings.hpp"
#include "objsys/factory/basic/BindingRegistry.hpp"
#include "objsys/factory/detail/StringTypes.hpp"
#include "objsys/factory/impl/Invoker.hpp"
#include "objsys/factory/impl/Property.hpp"
#include "objsys/factory/test/Hooks.hpp"

#include <gtest/gtest.h>

using namespace tests::hoststub;
using namespace matrix::detail::noninlined::hx_array_api;
using matrix::unique_hx;
using objsys::OBSValue;
using objsys::factory::basic::BindingRegistry;
using objsys::factory::impl::Invoker;

namespace {

// Turns leaks into test failures: the array count must return to its starting value, while
// bindings and counted natives must end at zero.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        objsys::test::reset();
        counts() = Counts{};
        // Sampled right after a reset, as the count in TearDown is, so the two can be compared.
        m_live = hx::test::liveArrayCount();
        addTestClass("p.Value");
    }
    // Runs once the test body's locals are gone, so arrays still held by a unique_hx there have
    // already been released. The reset comes before the expectations, which keeps arrays freed by
    // the reset itself from being reported.
    void TearDown() override {
        objsys::test::reset();
        EXPECT_EQ(BindingRegistry::bindingCount(), 0u);
        EXPECT_EQ(counts().natives, 0);
        EXPECT_EQ(hx::test::liveArrayCount(), m_live);
    }

private:
    std::size_t m_live = 0;
};

TEST_F(FactoryTest, SignaturesSkipNullTypesAndRefuseUnknownOnes) {
    using objsys::OBSInternedBase;
    struct Case {
        char const* what;
        char const* names;
        char const* result;
        char const* t1;
        char const* t2;
        char const* t3;
        std::vector<std::string> inputs; ///< empty with `refused`
        std::size_t outputs;
        bool refused;
    } const cases[] = {
        {"constructor",
         "model opt_init opt_uuid",
         "p.K",
         "lattix.Model",
         "any",
         "any",
         {"lattix.Model", "any", "any"},
         1,
         false},
        {"null type skipped", "", "int32 scalar", nullptr, "p.K", nullptr, {"p.K"}, 1, false},
        {"void result",
         nullptr,
         "void",
         "uint64 scalar",
         nullptr,
         nullptr,
         {"uint64 scalar"},
         0,
         false},
        {"empty result",
         "",
         "",
         "char",
         "logical scalar",
         nullptr,
         {"char", "logical scalar"},
         0,
         false},
        {"null result", "", nullptr, nullptr, nullptr, nullptr, {}, 0, false},
        {"string type",
         "",
         "ObjsysFactoryString scalar",
         "ObjsysFactoryString vector",
         nullptr,
         nullptr,
         {"ObjsysFactoryString vector"},
         1,
         false},
        {"unknown type", "", "void", "double scalar", nullptr, nullptr, {}, 0, true},
        {"unknown result", "", "Klass", nullptr, nullptr, nullptr, {}, 0, true},
        {"bad dotted name", "", "void", "p..K", nullptr, nullptr, {}, 0, true},
        {"names without inputs", "a", "void", nullptr, nullptr, nullptr, {}, 0, true},
        {"too few names", "a b", "void", "any", "any", "any", {}, 0, true},
    };
    objsys::factory::detail::initStringDataTypes();
    objsys::factory::detail::initStringDataTypes(); // idempotent
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        objsys::OBSMethodSignaturePtr out;
        if (c.refused) {
            auto previous = objsys::OBSMethodSignature::createMethodSignature();
            auto* kept = previous.get();
            out = std::move(previous);
            EXPECT_EQ(errorId([&] {
                          Invoker::createSignature(c.names, c.result, c.t1, c.t2, c.t3, out);
                      }),
                      "objsys:factory:BadSignature");
            EXPECT_EQ(out.get(), kept);
            continue;
        }
        Invoker::createSignature(c.names, c.result, c.t1, c.t2, c.t3, out);
        ASSERT_TRUE(out);
        std::vector<std::string> inputs;
        for (OBSInternedBase const& t : out->getInputTypes()) {
            inputs.push_back(t.str());
        }
        EXPECT_EQ(inputs, c.inputs);
        EXPECT_EQ(out->getOutputTypes().size(), c.outputs);
    }
    objsys::OBSMethodSignaturePtr named;
    Invoker::createSignature("model opt_init opt_uuid", "p.K", "lattix.Model", "any", "any", named);
    EXPECT_EQ(named->getInputNames(), (std::vector<std::string>{"model", "opt_init", "opt_uuid"}));
    Invoker::createSignature("", "void", named);
    EXPECT_TRUE(named->getInputTypes().empty());
    Invoker::createSignature("", "void", "any", named);
    Invoker::createSignature("", "void", "any", "char", named);
    EXPECT_EQ(named->getInputTypes().size(), 2u);

    // The string types are known only after initStringDataTypes, until reset.
    objsys::test::reset();
    EXPECT_EQ(errorId([&] { Invoker::createSignature("", "ObjsysFactoryString scalar", named); }),
              "objsys:factory:BadSignature");
}

TEST_F(FactoryTest, NullSelfIsRefused) {
    int self = 0;
    Invoker invoker;
    objsys::factory::impl::validateSelfPointer(&self);
    objsys::factory::impl::validateSelfPointer(&self, invoker);
    EXPECT_EQ(errorId([] { objsys::factory::impl::validateSelfPointer(nullptr); }),
              "objsys:factory:NullSelf");
    EXPECT_EQ(errorId([&] { objsys::factory::impl::validateSelfPointer(nullptr, invoker); }),
              "objsys:factory:NullSelf");
}

TEST_F(FactoryTest, AnnounceGivesOneObjectPerNativeWhileItLives) {
    int native = 5;
    bool isNew = false;
    unique_hx first(BindingRegistry::announce(&native, name("p.Value"), isNew));
    EXPECT_TRUE(isNew);
    EXPECT_TRUE(BindingRegistry::isBound(&native));
    objsys::OBSInterface* object = obsiGetArrayElement(first.get(), 0);
    EXPECT_EQ(object->getNativeObject(name("p.Value")), &native);
    unique_hx second(
        BindingRegistry::announce(static_cast<void const*>(&native), name("p.Value"), isNew));
    EXPECT_FALSE(isNew);
    EXPECT_EQ(obsiGetArrayElement(second.get(), 0), object);
    EXPECT_EQ(BindingRegistry::bindingCount(), 1u);

    // A null native: an empty array of the class, not new.
    isNew = true;
    unique_hx none(BindingRegistry::announce(static_cast<void*>(nullptr), name("p.Value"), isNew));
    EXPECT_FALSE(isNew);
    EXPECT_TRUE(hxIsEmpty(none.get()));
    EXPECT_TRUE(hxIsClass(none.get(), "p.Value"));

    // The binding goes with the object's last array; the class info is told.
    object->setNative(new int(1)); // what the class info will destroy
    counts().natives = 1;
    first.reset();
    EXPECT_TRUE(BindingRegistry::isBound(&native));
    second.reset();
    EXPECT_FALSE(BindingRegistry::isBound(&native));
    EXPECT_EQ(counts().destroyed, 1);
    unique_hx fresh(BindingRegistry::announce(&native, name("p.Value"), isNew));
    EXPECT_TRUE(isNew);
    EXPECT_TRUE(BindingRegistry::remove(&native));
    EXPECT_FALSE(BindingRegistry::remove(&native));
    obsiGetArrayElement(fresh.get(), 0)->setNative(nullptr);
}

TEST_F(FactoryTest, ConstructorBindingStoresOnlyWhenAsked) {
    struct Case {
        bool store;
        bool bound;
    } const cases[] = {{true, true}, {false, false}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.store);
        int native = 0;
        unique_hx object(objsys::test::newObjectUnderConstruction(name("p.Value")));
        BindingRegistry::announceForConstructor(&native, name("p.Value"),
                                                OBSValue::fromArray(object.get()), c.store);
        EXPECT_EQ(obsiGetArrayElement(object.get(), 0)->getNative(), &native);
        EXPECT_EQ(BindingRegistry::isBound(&native), c.bound);
        int other = 0;
        EXPECT_EQ(errorId([&] {
                      BindingRegistry::announceForConstructor(
                          &other, name("p.Value"), OBSValue::fromArray(object.get()), c.store);
                  }),
                  "objsys:factory:AlreadyBound");
        BindingRegistry::announceForConstructor(nullptr, name("p.Value"),
                                                OBSValue::fromArray(object.get()), true);
        BindingRegistry::remove(&native);
        obsiGetArrayElement(object.get(), 0)->setNative(nullptr);
    }
    // A native bound to another object cannot be bound again.
    int native = 0;
    bool isNew = false;
    unique_hx bound(BindingRegistry::announce(&native, name("p.Value"), isNew));
    unique_hx object(objsys::test::newObjectUnderConstruction(name("p.Value")));
    EXPECT_EQ(errorId([&] {
                  BindingRegistry::announceForConstructor(&native, name("p.Value"),
                                                          OBSValue::fromArray(object.get()), true);
              }),
              "objsys:factory:AlreadyBound");
    BindingRegistry::remove(&native);
    obsiGetArrayElement(bound.get(), 0)->setNative(nullptr);
}

TEST_F(FactoryTest, AnnounceWithoutStoringWrapsACopy) {
    int value = 41;
    unique_hx copy(
        BindingRegistry::announceWithoutStoring(&value, name("p.Value"), [](void* to, void* from) {
            *static_cast<int*>(to) = *static_cast<int*>(from) + 1;
        }));
    auto* native =
        static_cast<int*>(obsiGetArrayElement(copy.get(), 0)->getNativeObject(name("p.Value")));
    ASSERT_NE(native, nullptr);
    EXPECT_NE(native, &value);
    EXPECT_EQ(*native, 42);
    EXPECT_FALSE(BindingRegistry::isBound(native));
    EXPECT_EQ(BindingRegistry::bindingCount(), 0u);
    copy.reset();
    EXPECT_EQ(counts().natives, 0);
    // A throwing copier leaves nothing behind.
    EXPECT_THROW(
        BindingRegistry::announceWithoutStoring(
            &value, name("p.Value"), [](void*, void*) { throw std::runtime_error("copy"); }),
        std::runtime_error);
    EXPECT_EQ(counts().natives, 0);
}

TEST_F(FactoryTest, TextIsExtractedFromCharAndStringScalarsOnly) {
    unique_hx strings(hxCreateStringMatrix(1, 1));
    hxSetStringElement(strings.get(), 0, u"s");
    unique_hx two(hxCreateStringMatrix(1, 2));
    unique_hx chars(hx::test::makeCharArray(std::u16string(u"a\0b", 3)));
    unique_hx number(hxCreateDoubleScalar(1));
    unique_hx cell(hxCreateCellMatrix(1, 1));
    EXPECT_EQ(objsys::factory::extractString(chars.get()), std::u16string(u"a\0b", 3));
    EXPECT_EQ(objsys::factory::extractString(strings.get()), u"s");
    for (hxArray_tag* bad :
         {two.get(), number.get(), cell.get(), static_cast<hxArray_tag*>(nullptr)}) {
        EXPECT_EQ(errorId([&] { objsys::factory::extractString(bad); }),
                  "objsys:factory:MustBeText");
    }
}

TEST_F(FactoryTest, StringVectorsHaveAtMostOneLongDimension) {
    struct Case {
        std::size_t rows, cols;
        bool vector;
    } const cases[] = {{1, 3, true}, {3, 1, true}, {1, 0, true},
                       {0, 0, true}, {1, 1, true}, {2, 2, false}};
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
        unique_hx a(hxCreateStringMatrix(c.rows, c.cols));
        EXPECT_EQ(objsys::factory::isStringVector(a.get()), c.vector);
    }
    unique_hx chars(hxCreateString_UTF16(u"abc"));
    EXPECT_FALSE(objsys::factory::isStringVector(chars.get()));
    EXPECT_FALSE(objsys::factory::isStringVector(nullptr));
    unique_hx column(hxCreateStringMatrix(2, 1));
    hxSetStringElement(column.get(), 0, u"a.c");
    hxSetStringElement(column.get(), 1, u"");
    EXPECT_EQ(objsys::factory::extractFromStringVector(column.get()),
              (std::vector<std::u16string>{u"a.c", u""}));
    EXPECT_EQ(errorId([&] { objsys::factory::extractFromStringVector(chars.get()); }),
              "objsys:factory:MustBeText");
}

TEST_F(FactoryTest, ErrorFunctionsThrowUnlessSwitchedToReturn) {
    EXPECT_EQ(errorId([] { objsys::factory::errorMustBeCellArray(); }),
              "objsys:factory:MustBeCellArray");
    try {
        objsys::factory::errorMustBeString(3);
        FAIL() << "returned";
    } catch (objsys::factory::MustBeStringError const& e) {
        EXPECT_EQ(e.id(), "objsys:factory:MustBeString");
        EXPECT_EQ(e.index(), 3);
    }
    objsys::factory::test::errorsReturn(true);
    objsys::factory::errorMustBeCellArray();
    objsys::factory::errorMustBeString(1);
    auto const& calls = objsys::factory::test::errorCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].id, "objsys:factory:MustBeString");
    EXPECT_EQ(calls[3].index, 1);
    objsys::test::reset(); // switch and record cleared
    EXPECT_TRUE(objsys::factory::test::errorCalls().empty());
    EXPECT_EQ(errorId([] { objsys::factory::errorMustBeCellArray(); }),
              "objsys:factory:MustBeCellArray");
}

/// Getter and setter over one shared number.
struct NumberGetter : objsys::factory::impl::Getter {
    explicit NumberGetter(std::uint64_t* v) : value(v) {}
    OBSValue get(objsys::OBSInterface*) override { return OBSValue::fromRaw(*value); }
    std::string getTypeString() const override { return "uint64 scalar"; }
    void releaseValue(objsys::OBSInterface*, OBSValue) override { ++released; }
    objsys::Enumeration<objsys::OBSInterface*> getValueInterfaces(objsys::OBSInterface*) override {
        return {};
    }
    bool hasValueInterfaces() const override { return false; }
    std::uint64_t* value;
    int released = 0;
};
// Writes through the same pointer that the getter reads, so a value set on the property can be
// read back from it.
struct NumberSetter : objsys::factory::impl::Setter {
    explicit NumberSetter(std::uint64_t* v) : value(v) {}
    void set(objsys::OBSInterface*, OBSValue v) override { *value = v.asRaw(); }
    std::string getTypeString() const override { return "uint64 scalar"; }
    std::uint64_t* value;
};

TEST_F(FactoryTest, PropertiesForwardToTheirGetterAndSetter) {
    using objsys::factory::impl::PropertyImpl;
    std::uint64_t value = 0;
    PropertyImpl writable("Line", "", 64, new NumberGetter(&value), new NumberSetter(&value));
    EXPECT_STREQ(writable.getName(), "Line");
    EXPECT_STREQ(writable.getTypeString(), "");
    EXPECT_EQ(writable.getValueTypeString(), "uint64 scalar");
    EXPECT_EQ(writable.getAttributes(), 64u);
    EXPECT_FALSE(writable.isReadOnly());
    writable.setValue(nullptr, OBSValue::fromRaw(UINT64_MAX));
    OBSValue read = writable.getValue(nullptr);
    EXPECT_EQ(read.asRaw(), UINT64_MAX);
    writable.releaseValue(nullptr, read);
    EXPECT_EQ(static_cast<NumberGetter*>(writable.getGetter())->released, 1);

    PropertyImpl readOnly("Line", "", 0, new NumberGetter(&value), nullptr);
    EXPECT_TRUE(readOnly.isReadOnly());
    EXPECT_EQ(errorId([&] { readOnly.setValue(nullptr, OBSValue()); }), "objsys:ReadOnlyProperty");
    EXPECT_EQ(errorId([&] { PropertyImpl("x", "", 0, nullptr, new NumberSetter(&value)); }),
              "objsys:NullArgument");
}

} // namespace
