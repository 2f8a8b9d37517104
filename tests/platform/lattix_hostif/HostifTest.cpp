#include "tests/platform/objsys/Fixtures.hpp"

#include "br/i18n/Convert.hpp"
#include "hx/matrix/UniqueHx.hpp"
#include "hx/test/Arrays.hpp"
#include "lattix/hostif/Framework.hpp"
#include "lattix/hostif/FromAnyAsStringTypeConverter.hpp"
#include "lattix/hostif/TypeMarshalerRegistrar.hpp"
#include "lattix/hostif/detail/Builders.hpp"
#include "lattix/hostif/test/Hooks.hpp"
#include "lattix/lattix.hpp"
#include "lattix/test/Hooks.hpp"
#include "objsys/Functions.hpp"
#include "objsys/ext/Hooks.hpp"
#include "objsys/factory/basic/BindingRegistry.hpp"

#include <boost/uuid/uuid_io.hpp>
#include <gtest/gtest.h>

using namespace tests::hoststub;
using namespace matrix::detail::noninlined::hx_array_api;
using lattix::Value;
using lattix::ValueMeta;
using lattix::hostif::TypeMarshalerRegistrar;
using lattix::hostif::ValueMarshaler;
using matrix::unique_hx;

namespace {

/// A marshaler of `int` values carried by host objects of "p.V" (natives are `int`s).
class IntMarshaler : public ValueMarshaler {
public:
    explicit IntMarshaler(lattix::meta::Type type) : m_type(std::move(type)) {}
    hxArray_tag* singleValueToHxArray(Value const& value) const override {
        // A value of kind none has no payload to read. It becomes an empty array of the class, so
        // the caller still gets an array of the right type.
        if (value.kind == ValueMeta::KIND_NONE) {
            return obCreateOBJSYSEmpty(name("p.V"));
        }
        objsys::OBSInterface* object = nullptr;
        hxArray_tag* array = objsys::ext::createObject(name("p.V"), object);
        // The host object receives its own copy of the int, so the array does not depend on the
        // value's lifetime.
        object->setNative(new int(*static_cast<int const*>(value.payload)));
        // Counted by hand for each native created. Tear-down expects zero, so the release of the
        // host object has to balance this.
        ++counts().natives;
        return array;
    }
    void destroyHxArray(hxArray_tag* array) const override { hxDestroyArray(array); }
    Value hxArrayToSingleValue(hxArray_tag* array) const override {
        ValueMeta meta;
        meta.type = m_type;
        // The result keeps its type but stays at kind none, the counterpart of the empty array
        // made by singleValueToHxArray.
        if (hxIsEmpty(array)) {
            return Value(meta);
        }
        meta.kind = ValueMeta::KIND_SINGLE;
        Value v(meta);
        // Element 0 is the one read, so a larger array yields its first value. An object without a
        // native gives -1, which differs from the -99 that payloadInt reports for a value without
        // a payload.
        auto* native = static_cast<int*>(obGetArrayElement(array, 0)->getNativeObject(name("p.V")));
        v.payload = new int(native == nullptr ? -1 : *native);
        // The payload is an untyped pointer, so the value has to carry the functions that delete
        // and copy it as an int. They must match the allocation above.
        v.deleter = [](void* p) { delete static_cast<int*>(p); };
        v.cloner = [](void const* p) -> void* { return new int(*static_cast<int const*>(p)); };
        return v;
    }
    // The tests do not need unmanaged collections, so these two return an empty value.
    Value toUnmanagedSequenceValue(hxArray_tag*) const override { return Value(); }
    Value toUnmanagedSetValue(hxArray_tag*) const override { return Value(); }
    char const* getHostClassName() const override { return "p.V"; }
    lattix::meta::Type getType() const override { return m_type; }

private:
    lattix::meta::Type m_type;
};

int payloadInt(Value const& v) {
    return v.payload == nullptr ? -99 : *static_cast<int const*>(v.payload);
}

// Builds the same kind of value as hxArrayToSingleValue, with an owned int and matching delete and
// copy functions, but without a host array.
Value intValue(lattix::meta::Type const& type, int n) {
    ValueMeta meta;
    meta.type = type;
    meta.kind = ValueMeta::KIND_SINGLE;
    Value v(meta);
    v.payload = new int(n);
    v.deleter = [](void* p) { delete static_cast<int*>(p); };
    v.cloner = [](void const* p) -> void* { return new int(*static_cast<int const*>(p)); };
    return v;
}

/// A collection that is only an owner.
class OwnedCollection : public lattix::AbstractOwnedCollection {
public:
    explicit OwnedCollection(lattix::ModelElement::Impl* owner)
        : AbstractOwnedCollection(owner, nullptr) {}
    lattix::meta::Type getCollectionType() const override { return lattix::meta::Type(); }
    bool empty() const override { return true; }
    void copyContents(lattix::AbstractOwnedCollection const&) override {}
};

// A test's local arrays are already destroyed when TearDown runs, so whatever is still alive then
// is a leak or is held by something longer-lived.
class HostifTest : public ::testing::Test {
protected:
    void SetUp() override {
        objsys::test::reset();
        counts() = Counts{};
        lattix::hostif::registerFrameworkPackage();
        addTestClass("p.V");
        addTestClass("p.E", derivedFrom("int32"), true);
        // The baseline is taken last, so arrays that the set-up itself leaves alive are not blamed
        // on the test.
        m_live = hx::test::liveArrayCount();
    }
    void TearDown() override {
        // Live arrays are compared before the reset, which could otherwise hide a leak. Natives
        // are checked after it, so that anything the reset releases is counted too.
        EXPECT_EQ(hx::test::liveArrayCount(), m_live);
        objsys::test::reset();
        EXPECT_EQ(counts().natives, 0);
    }

    lattix::meta::MetaRegistry& registry = lattix::meta::MetaRegistry::getInstance();
    lattix::meta::AbstractMetaPackage package;

private:
    std::size_t m_live = 0;
};

TEST_F(HostifTest, RegistrarKeepsOneMarshalerPerTypeAndLogsEveryCall) {
    namespace test = lattix::hostif::test;
    lattix::meta::Class type = lattix::test::makeClass("test.hostif.Registered");
    test::clearRegistrarLog();
    std::size_t const before = test::registeredCount();

    // Held as the base type: a derived pointer would convert into a temporary.
    std::unique_ptr<ValueMarshaler> first = std::make_unique<IntMarshaler>(type);
    ValueMarshaler* taken = first.get();
    TypeMarshalerRegistrar::registerTypeMarshaler(type, std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(TypeMarshalerRegistrar::find(type), taken);

    std::unique_ptr<ValueMarshaler> second = std::make_unique<IntMarshaler>(type);
    TypeMarshalerRegistrar::registerTypeMarshaler(type, std::move(second));
    EXPECT_TRUE(second); // refused: still the caller's
    EXPECT_EQ(TypeMarshalerRegistrar::find(type), taken);

    test::failRegisterAt(0);
    EXPECT_EQ(
        errorId([&] { TypeMarshalerRegistrar::registerTypeMarshaler(type, std::move(second)); }),
        "lattix:hostif:RegisterFailed");
    EXPECT_TRUE(second);
    test::failUnregister(true);
    EXPECT_EQ(errorId([&] { TypeMarshalerRegistrar::unregisterTypeMarshaler(type); }),
              "lattix:hostif:UnregisterFailed");
    test::failUnregister(false);
    EXPECT_EQ(TypeMarshalerRegistrar::find(type), taken);
    TypeMarshalerRegistrar::unregisterTypeMarshaler(type);
    TypeMarshalerRegistrar::unregisterTypeMarshaler(type);
    EXPECT_EQ(TypeMarshalerRegistrar::find(type), nullptr);
    EXPECT_EQ(test::registeredCount(), before);

    struct Expected {
        char const* op;
        char const* host;
    } const expected[] = {
        {"register", "p.V"}, {"refuse", "p.V"}, {"unregister", "p.V"}, {"unregisterUnknown", ""}};
    auto const log = test::registrarLog();
    ASSERT_EQ(log.size(), 4u);
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].op, expected[i].op);
        EXPECT_EQ(log[i].qualifiedName, "test.hostif.Registered");
        EXPECT_EQ(log[i].hostClassName, expected[i].host);
    }
    EXPECT_EQ(log[0].marshaler, taken);

    // A failure armed after n calls lets n through.
    test::failRegisterAt(1);
    TypeMarshalerRegistrar::registerTypeMarshaler(type, std::make_unique<IntMarshaler>(type));
    EXPECT_EQ(
        errorId([&] { TypeMarshalerRegistrar::registerTypeMarshaler(type, std::move(second)); }),
        "lattix:hostif:RegisterFailed");
    TypeMarshalerRegistrar::unregisterTypeMarshaler(type);
}

TEST_F(HostifTest, RuntimeBodiesJoinAndSplitThroughTheSingleValueSlots) {
    lattix::meta::Class type = lattix::test::makeClass("test.hostif.Ints");
    IntMarshaler m(type);

    // No values at all still give an array of the marshaler's class, not a null pointer.
    unique_hx none(m.fromValueVector({}));
    EXPECT_TRUE(hxIsEmpty(none.get()));
    EXPECT_TRUE(hxIsClass(none.get(), "p.V"));

    std::vector<Value> values;
    values.push_back(intValue(type, 3));
    values.push_back(intValue(type, 1));
    values.push_back(Value(ValueMeta())); // kind none: an empty part
    values.push_back(intValue(type, 3));
    // Four values go in and three columns come out: 3, 1, nothing, 3. The empty part adds no
    // column, while order and duplicates are kept.
    unique_hx joined(m.fromValueVector(values));
    EXPECT_EQ(hxGetM(joined.get()), 1u);
    EXPECT_EQ(hxGetN(joined.get()), 3u);
    EXPECT_TRUE(m.isCorrectType(joined.get()));
    std::vector<Value> back = m.toValueVector(joined.get());
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(payloadInt(back[0]), 3);
    EXPECT_EQ(payloadInt(back[1]), 1);
    EXPECT_EQ(payloadInt(back[2]), 3);
    // Reading a 1x3 array as a single value gives its first element.
    EXPECT_EQ(payloadInt(m.fromHxArray(joined.get())), 3);

    unique_hx single(m.toHxArray(intValue(type, 7)));
    EXPECT_EQ(payloadInt(m.hxArrayToSingleValue(single.get())), 7);
    // Unlike the untyped empty part above, this value has a type and lacks only its kind.
    ValueMeta noneMeta;
    noneMeta.type = type;
    unique_hx empty(m.toHxArray(Value(noneMeta)));
    EXPECT_TRUE(hxIsEmpty(empty.get()));

    unique_hx number(hxCreateDoubleScalar(1));
    EXPECT_FALSE(m.isCorrectType(number.get()));
    EXPECT_FALSE(m.isCorrectType(nullptr));
    // Even an empty array is judged by its class, so one of p.E is rejected just like a number or
    // a null pointer.
    unique_hx other(obCreateOBJSYSEmpty(name("p.E")));
    EXPECT_FALSE(m.isCorrectType(other.get()));
}

TEST_F(HostifTest, FrameworkClassesReleaseWhatTheirBindingHeld) {
    using objsys::factory::basic::BindingRegistry;
    lattix::hostif::registerFrameworkPackage(); // again: nothing changes
    for (char const* cls :
         {"lattix.ModelElement", "lattix.meta.Class", "lattix.Model", "lattix.Set",
          "lattix.Sequence", "lattix.Map", "lattix.Multimap", "lattix.PrimitiveSet",
          "lattix.PrimitiveSequence", "lattix.PrimitiveAssociativeCollection"}) {
        ASSERT_NE(objsys::OBSClass::getClass(name(cls), nullptr), nullptr) << cls;
    }
    EXPECT_TRUE(objsys::OBSClass::getClass(name("lattix.meta.Class"), nullptr)
                    ->isA(name("lattix.ModelElement")));
    EXPECT_EQ(objsys::OBSPackage::getPackage(name("lattix"))->getClasses().size(), 9u);

    lattix::Model model = lattix::Model::create(u"m");
    lattix::meta::Class cls = lattix::test::makeClass("test.hostif.Element");
    lattix::ModelElement element = lattix::test::makeElement(model, cls);
    std::int32_t const refs = lattix::test::refCount(element);
    {
        bool isNew = false;
        unique_hx bound(BindingRegistry::announce(static_cast<void*>(element.getImpl()),
                                                  name("lattix.meta.Class"), isNew));
        ASSERT_TRUE(isNew);
        element.addRef(); // what the library does for a new binding
        EXPECT_EQ(obsiGetArrayElement(bound.get(), 0)->getNativeObject(name("lattix.ModelElement")),
                  element.getImpl());
    }
    EXPECT_EQ(lattix::test::refCount(element), refs);
    EXPECT_FALSE(BindingRegistry::isBound(element.getImpl()));

    // A collection's host object holds its owner; one without owner holds nothing.
    OwnedCollection owned(element.getImpl());
    OwnedCollection loose(nullptr);
    for (OwnedCollection const* collection : {&owned, &loose}) {
        bool isNew = false;
        unique_hx bound(BindingRegistry::announce(static_cast<void const*>(collection),
                                                  name("lattix.Sequence"), isNew));
        ASSERT_TRUE(isNew);
        if (collection->getOwner() != nullptr) {
            collection->getOwner()->addRef(); // what the library does for a new binding
            EXPECT_EQ(lattix::test::refCount(element), refs + 1);
        }
    }
    EXPECT_EQ(lattix::test::refCount(element), refs);

    {
        unique_hx first(lattix::hostif::announceModel(model));
        unique_hx second(lattix::hostif::announceModel(model));
        EXPECT_EQ(obsiGetArrayElement(first.get(), 0), obsiGetArrayElement(second.get(), 0));
        EXPECT_TRUE(BindingRegistry::isBound(model.getImpl()));
    }
    EXPECT_FALSE(BindingRegistry::isBound(model.getImpl()));
    unique_hx noModel(lattix::hostif::announceModel(lattix::Model()));
    EXPECT_TRUE(hxIsEmpty(noModel.get()));
    EXPECT_TRUE(hxIsClass(noModel.get(), "lattix.Model"));
}

/// Records what a structure gives a builder.
class RecordingBuilder : public lattix::ModelElement::Builder {
public:
    RecordingBuilder(lattix::Model const& model, lattix::meta::Class cls)
        : Builder(model, 8), m_class(std::move(cls)) {}
    lattix::meta::Class const& getMetaClass() const override { return m_class; }
    void setOrAdd(lattix::meta::Property const& property, Value const& value) override {
        std::string const field = br::i18n::ustring_to_utf8(property->getName());
        std::string text;
        if (value.type == registry().getType(u"String")) {
            text = br::i18n::ustring_to_utf8(*static_cast<std::u16string const*>(value.payload));
        } else if (value.type == registry().getType(u"UInteger64")) {
            text = std::to_string(*static_cast<unsigned long const*>(value.payload));
        } else {
            text = "int " + std::to_string(payloadInt(value));
        }
        calls().push_back(field + "=" + text);
    }
    lattix::ModelElement doCreate(bool, boost::uuids::uuid const&) override {
        return lattix::ModelElement();
    }

    static std::vector<std::string>& calls() {
        static std::vector<std::string> c;
        return c;
    }
    static lattix::meta::MetaRegistry& registry() {
        return lattix::meta::MetaRegistry::getInstance();
    }

private:
    lattix::meta::Class m_class;
};

TEST_F(HostifTest, StructuresFillBuildersFieldByField) {
    using lattix::hostif::detail::createBuilderFromStruct;
    using lattix::hostif::detail::createBuilderFromStructFirst;
    static lattix::meta::Class cls = lattix::test::makeClass("test.hostif.Built");
    static lattix::meta::Class intType = lattix::test::makeClass("test.hostif.IntType");
    static bool made = [&] {
        lattix::test::PropertyOptions single;
        single.upper = 1;
        lattix::test::makeProperty(cls, u"Name", registry.getType(u"String"), single);
        lattix::test::makeProperty(cls, u"Count", registry.getType(u"UInteger64"), single);
        lattix::test::makeProperty(cls, u"Dirs", registry.getType(u"String"));
        lattix::test::makeProperty(cls, u"Code", intType, single);
        lattix::test::makeProperty(cls, u"Codes", intType);
        lattix::test::makeProperty(cls, u"Other", cls, single);
        registry.registerType(
            cls, nullptr,
            [](lattix::Model const& m) -> std::unique_ptr<lattix::ModelElement::Builder> {
                return std::make_unique<RecordingBuilder>(m, cls);
            });
        return true;
    }();
    (void)made;
    TypeMarshalerRegistrar::registerTypeMarshaler(intType, std::make_unique<IntMarshaler>(intType));
    lattix::Model model = lattix::Model::create(u"m");

    auto v = [](int n) {
        objsys::OBSInterface* object = nullptr;
        hxArray_tag* a = objsys::ext::createObject(name("p.V"), object);
        object->setNative(new int(n));
        ++counts().natives;
        return a;
    };
    auto strings = [](std::vector<std::u16string> const& texts) {
        hxArray_tag* a = hxCreateStringMatrix(1, texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            hxSetStringElement(a, i, texts[i]);
        }
        return a;
    };
    auto cellOf = [](std::vector<hxArray_tag*> values) {
        hxArray_tag* a = hxCreateCellMatrix(1, values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            hxSetCell(a, i, values[i]);
        }
        return a;
    };
    auto uint64 = [](std::uint64_t n) {
        hxArray_tag* a = hxCreateNumericScalar(hxUINT64_CLASS, hxREAL);
        hxGetUint64s(a)[0] = n;
        return a;
    };
    struct Case {
        char const* what;
        std::vector<std::pair<char const*, std::function<hxArray_tag*()>>> fields;
        std::vector<std::string> calls; ///< or the error id as the only entry
    };
    std::vector<Case> const cases = {
        {"text and number in field order",
         {{"Count", [] { return hxCreateDoubleScalar(5); }},
          {"Name", [] { return hxCreateString_UTF16(u"a.c"); }}},
         {"Count=5", "Name=a.c"}},
        {"string scalar and largest uint64",
         {{"Name", [&] { return strings({u"s"}); }}, {"Count", [&] { return uint64(UINT64_MAX); }}},
         {"Name=s", "Count=18446744073709551615"}},
        {"many texts from a cell",
         {{"Dirs",
           [&] {
               return cellOf({hxCreateString_UTF16(u"x"), hxCreateString_UTF16(u"y")});
           }}},
         {"Dirs=x", "Dirs=y"}},
        {"many texts from strings",
         {{"Dirs",
           [&] {
               return strings({u"p", u"q"});
           }}},
         {"Dirs=p", "Dirs=q"}},
        {"marshaled single and many",
         {{"Code", [&] { return v(4); }}, {"Codes", [&] { return v(6); }}},
         {"Code=int 4", "Codes=int 6"}},
        {"empty fields skipped",
         {{"Name", [] { return hxCreateString_UTF16(u""); }}, {"Count", [] { return nullptr; }}},
         {}},
        {"unknown field",
         {{"Nope", [] { return hxCreateDoubleScalar(1); }}},
         {"lattix:hostif:NoSuchField"}},
        {"text for a number",
         {{"Count", [] { return hxCreateString_UTF16(u"5"); }}},
         {"lattix:hostif:BadFieldValue"}},
        {"fraction",
         {{"Count", [] { return hxCreateDoubleScalar(1.5); }}},
         {"lattix:hostif:BadFieldValue"}},
        {"negative",
         {{"Count", [] { return hxCreateDoubleScalar(-1); }}},
         {"lattix:hostif:BadFieldValue"}},
        {"number for text",
         {{"Name", [] { return hxCreateDoubleScalar(1); }}},
         {"lattix:hostif:BadFieldValue"}},
        {"number in the texts",
         {{"Dirs", [&] { return cellOf({hxCreateDoubleScalar(1)}); }}},
         {"lattix:hostif:BadFieldValue"}},
        {"element-typed field",
         {{"Other", [] { return hxCreateDoubleScalar(1); }}},
         {"lattix:hostif:UnsupportedField"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingBuilder::calls().clear();
        unique_hx s(hxCreateStructMatrix(1, 1, {}));
        for (auto const& f : c.fields) {
            if (hxArray_tag* value = f.second()) {
                hxSetField(s.get(), 0, f.first, value);
            } else {
                hxSetField(s.get(), 0, f.first, nullptr);
            }
        }
        if (c.calls.size() == 1 && c.calls[0].rfind("lattix:", 0) == 0) {
            EXPECT_EQ(errorId([&] { createBuilderFromStruct(s.get(), 0, model, cls); }),
                      c.calls[0]);
            continue;
        }
        std::unique_ptr<lattix::ModelElement::Builder> builder =
            createBuilderFromStruct(s.get(), 0, model, cls);
        ASSERT_TRUE(builder);
        EXPECT_EQ(builder->getModel(), model);
        EXPECT_EQ(RecordingBuilder::calls(), c.calls);
    }

    unique_hx two(hxCreateStructMatrix(1, 2, {"Name"}));
    hxSetField(two.get(), 1, "Name", hxCreateString_UTF16(u"second"));
    RecordingBuilder::calls().clear();
    EXPECT_TRUE(createBuilderFromStructFirst(two.get(), 1, model, cls));
    EXPECT_EQ(RecordingBuilder::calls(), std::vector<std::string>{"Name=second"});
    EXPECT_FALSE(createBuilderFromStructFirst(two.get(), 2, model, cls));
    EXPECT_EQ(errorId([&] { createBuilderFromStruct(two.get(), 2, model, cls); }),
              "lattix:hostif:NoSuchElement");
    unique_hx number(hxCreateDoubleScalar(1));
    EXPECT_EQ(errorId([&] { createBuilderFromStructFirst(number.get(), 0, model, cls); }),
              "lattix:hostif:NotAStructure");
    TypeMarshalerRegistrar::unregisterTypeMarshaler(intType);
}

TEST_F(HostifTest, UuidsAreTakenOnlyInTheirCanonicalForm) {
    using lattix::hostif::detail::extractUuid;
    // Upper-case digits are accepted and come back in lower case. Several rejected texts are 36
    // characters long like a good one, such as the one with a leading space and a digit too few,
    // so checking the length alone would not be enough.
    struct Case {
        char16_t const* text;
        char const* uuid; ///< null: none
    } const cases[] = {
        {u"6a1c2f9e-0000-4000-8000-00000000002a", "6a1c2f9e-0000-4000-8000-00000000002a"},
        {u"6A1C2F9E-0000-4000-8000-00000000002A", "6a1c2f9e-0000-4000-8000-00000000002a"},
        {u"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        {u"{6a1c2f9e-0000-4000-8000-00000000002a}", nullptr},
        {u"6a1c2f9e000040008000-00000000002a", nullptr},
        {u"6a1c2f9e-0000-4000-8000-00000000002g", nullptr},
        {u"6a1c2f9e-0000-4000-8000_00000000002a", nullptr},
        {u" 6a1c2f9e-0000-4000-8000-00000000002", nullptr},
        {u"", nullptr},
    };
    for (auto const& c : cases) {
        unique_hx text(hxCreateString_UTF16(c.text));
        auto const id = extractUuid(text.get());
        if (c.uuid == nullptr) {
            EXPECT_FALSE(id) << br::i18n::ustring_to_utf8(c.text);
        } else {
            // Asserted because the next line dereferences the result.
            ASSERT_TRUE(id) << br::i18n::ustring_to_utf8(c.text);
            EXPECT_EQ(boost::uuids::to_string(*id), c.uuid);
        }
    }
    // A string array with one element is accepted as well as plain character text.
    unique_hx strings(hxCreateStringMatrix(1, 1));
    hxSetStringElement(strings.get(), 0, u"6a1c2f9e-0000-4000-8000-00000000002a");
    EXPECT_TRUE(extractUuid(strings.get()));
    unique_hx number(hxCreateDoubleScalar(1));
    // Input that is not text gives no uuid and does not throw, and neither does a null pointer.
    EXPECT_FALSE(extractUuid(number.get()));
    EXPECT_FALSE(extractUuid(nullptr));
}

TEST_F(HostifTest, TextBecomesTheNamedLiteralsValues) {
    lattix::meta::Enum e;
    {
        lattix::Model::Thawer thaw = registry.getFreezer().thaw();
        e = package.createEnum(u"E", "6a1c2f9e-0000-4000-8000-0000000000e0");
        package.createEnumLiteral(u"A", 0, "6a1c2f9e-0000-4000-8000-0000000000e1")
            ->setParentEnum(e);
        package.createEnumLiteral(u"B", 21, "6a1c2f9e-0000-4000-8000-0000000000e2")
            ->setParentEnum(e);
    }
    lattix::hostif::FromAnyAsStringTypeConverter convert(
        objsys::OBSClass::getClass(name("p.E"), nullptr), e);
    auto cellOf = [](std::vector<hxArray_tag*> values) {
        hxArray_tag* a = hxCreateCellMatrix(1, values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            hxSetCell(a, i, values[i]);
        }
        return a;
    };
    struct Case {
        char const* what;
        std::function<hxArray_tag*()> make;
        std::vector<std::int32_t> values;
        char const* error;
    } const cases[] = {
        {"one text", [] { return hxCreateString_UTF16(u"B"); }, {21}, nullptr},
        {"strings",
         [] {
             hxArray_tag* a = hxCreateStringMatrix(1, 2);
             hxSetStringElement(a, 0, u"B");
             hxSetStringElement(a, 1, u"A");
             return a;
         },
         {21, 0},
         nullptr},
        {"cell of texts",
         [&] {
             return cellOf({hxCreateString_UTF16(u"A"), hxCreateString_UTF16(u"B")});
         },
         {0, 21},
         nullptr},
        {"empty cell", [&] { return cellOf({}); }, {}, nullptr},
        {"unknown name",
         [] { return hxCreateString_UTF16(u"C"); },
         {},
         "lattix:hostif:NoSuchLiteral"},
        {"other case",
         [] { return hxCreateString_UTF16(u"b"); },
         {},
         "lattix:hostif:NoSuchLiteral"},
        {"number", [] { return hxCreateDoubleScalar(21); }, {}, "lattix:hostif:NotText"},
        {"number in a cell",
         [&] { return cellOf({hxCreateDoubleScalar(21)}); },
         {},
         "lattix:hostif:NotText"},
        {"nothing", [] { return nullptr; }, {}, "lattix:hostif:NotText"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        unique_hx input(c.make());
        if (c.error != nullptr) {
            EXPECT_EQ(errorId([&] { hxDestroyArray(convert.convert(input.get())); }), c.error);
            continue;
        }
        unique_hx out(convert.convert(input.get()));
        EXPECT_TRUE(hxIsClass(out.get(), "p.E"));
        EXPECT_EQ(obGetNumberOfElementsInUnderlyingArray(out.get()), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(hxGetInt32s(obGetUnderlyingArray(out.get()))[i], c.values[i]);
        }
    }
    EXPECT_EQ(errorId([&] { lattix::hostif::FromAnyAsStringTypeConverter(nullptr, e); }),
              "lattix:hostif:NoClass");
}

} // namespace
