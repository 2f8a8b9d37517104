/*
 * Checks the object system from registration to destruction: interned names, packages and classes,
 * definition on first need, native objects, reference counts, signatures, type conversions and
 * argument passing. Most tests register small classes through the fixtures, trigger definition or
 * construction, and then compare results with the operation log and the counters. Log, registry
 * and live objects are shared state, so the fixture resets them before and after every test. Tests
 * that inspect the log in detail often clear it first to cut off the entries of their own
 * preparation.
 */
#include "tests/platform/objsys/Fixtures.hpp"

#include "hx/matrix/UniqueHx.hpp"
#include "hx/test/Arrays.hpp"
#include "objsys/Functions.hpp"
#include "objsys/TypeRepository.hpp"
#include "objsys/Value.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace tests::hoststub;
using namespace matrix::detail::noninlined::hx_array_api;
using matrix::unique_hx;
using objsys::OBSClass;
using objsys::OBSInterfacePtr;
using objsys::OBSPackage;

namespace {

class ObjsysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Methods and natives from earlier work are destroyed here, which still changes the
        // counters; zeroing them has to come afterwards.
        objsys::test::reset();
        counts() = Counts{};
        m_live = hx::test::liveArrayCount();
    }
    void TearDown() override {
        // Registered classes own their methods, so membersAlive can reach 0 only once the registry
        // has let go of them. Objects must already be released by the test body, or the last check
        // would see them.
        objsys::test::reset();
        EXPECT_EQ(counts().natives, 0);
        EXPECT_EQ(counts().membersAlive, 0);
        EXPECT_EQ(hx::test::liveArrayCount(), m_live);
        EXPECT_EQ(objsys::test::liveObjectCount(), 0u);
    }

    // Renders the log as strings such as "AddPackage a", so that one comparison covers both the
    // order and the names.
    static std::vector<std::string> ops() {
        std::vector<std::string> result;
        for (auto const& e : objsys::test::log()) {
            result.push_back(e.op + " " + e.name);
        }
        return result;
    }

private:
    // The number of arrays before the test, against which TearDown looks for leaks.
    std::size_t m_live = 0;
};

TEST_F(ObjsysTest, NamesAreInternedByIdentity) {
    // A default name is null, but its text is an empty string and not a null pointer. It equals
    // the name made from empty text.
    objsys::OBSInternedBase const none;
    EXPECT_TRUE(none.isNull());
    EXPECT_STREQ(none.c_str(), "");
    EXPECT_EQ(name(""), none);
    std::string const text = "tavro.internal";
    EXPECT_EQ(name("tavro.internal"), name(text));
    EXPECT_EQ(name(text).c_str(), name("tavro.internal").c_str()); // one pool entry
    // The two texts differ in the case of a single letter, which is enough to make them different
    // names.
    EXPECT_NE(name("tavro.internal"), name("tavro.Internal"));
    EXPECT_STREQ(name("a b").c_str(), "a b");
}

TEST_F(ObjsysTest, PackagesAndClassesRegisterAndResolveAtOnce) {
    OBSPackage* leaf = objsys::test::addEmptyPackage("a.b.c");
    // Missing parents are made from the top down. The first is a package, the other two are
    // subpackages, and the log carries full names, not the last part.
    EXPECT_EQ(ops(), (std::vector<std::string>{"AddPackage a", "AddSubPackage a.b",
                                               "AddSubPackage a.b.c"}));
    EXPECT_EQ(leaf->getFullName(), "a.b.c");
    EXPECT_EQ(OBSPackage::getPackage(name("a.b")), leaf->getParent());
    EXPECT_EQ(OBSPackage::getPackage(name("a.b"))->getSubPackages(),
              std::vector<OBSPackage*>{leaf});
    // Lookup needs the full dotted name; the last part alone finds nothing although a.b.c exists.
    EXPECT_EQ(OBSPackage::getPackage(name("c")), nullptr);
    EXPECT_EQ(objsys::test::addEmptyPackage("a.b"), leaf->getParent()); // existing: as it is

    // Cleared so that the log holds the class registration and nothing from the packages above.
    objsys::test::clearLog();
    OBSClass* cls = leaf->addClass(new TestClassInfo("a.b.c.K"), 2);
    ASSERT_EQ(objsys::test::log().size(), 1u);
    EXPECT_EQ(objsys::test::log()[0].op, "AddClass");
    EXPECT_EQ(objsys::test::log()[0].name, "a.b.c.K");
    EXPECT_EQ(objsys::test::log()[0].owner, "a.b.c");
    EXPECT_EQ(objsys::test::log()[0].numbers, std::vector<long long>{2});
    EXPECT_EQ(OBSClass::getClass(name("a.b.c.K"), nullptr), cls);
    EXPECT_EQ(cls->getShortName(), "K");
    EXPECT_EQ(cls->getInternedName(), name("a.b.c.K"));
    EXPECT_FALSE(cls->isDefined()); // registration does not define
    EXPECT_EQ(OBSClass::getClass(name("a.b.c.L"), nullptr), nullptr);

    // The newer registration answers later lookups.
    OBSClass* again = leaf->addClass(new TestClassInfo("a.b.c.K"), 2);
    // The first class object is not replaced in place: cls still points to it, and only the answer
    // of the lookup changes. Code that holds a class pointer does not follow a new registration.
    EXPECT_NE(again, cls);
    EXPECT_EQ(OBSClass::getClass(name("a.b.c.K"), nullptr), again);
    // The description carries only the short name "b"; the full name a.b comes from the parent
    // package.
    OBSPackage* second = OBSPackage::getPackage(name("a"))->addSubPackage(new TestPackageInfo("b"));
    EXPECT_EQ(OBSPackage::getPackage(name("a.b")), second);

    // Refusals leave ownership with the caller.
    EXPECT_EQ(errorId([&] { leaf->addClass(nullptr, 2); }), "objsys:NullArgument");
    // The empty name is refused, and since nameless still owns the description it is deleted at
    // the end of the test, with no double deletion.
    std::unique_ptr<TestClassInfo> nameless(new TestClassInfo(""));
    EXPECT_EQ(errorId([&] { leaf->addClass(nameless.get(), 2); }), "objsys:BadName");
}

// Calls bodies that the test descriptions do not override themselves. The descriptions are locals
// and are not registered, so no definition takes place.
TEST_F(ObjsysTest, HostBodiesOfTheDescriptionClasses) {
    TestPackageInfo package("p");
    EXPECT_EQ(package.attemptToLoadSubPackage("x"), nullptr);
    EXPECT_EQ(package.attemptToLoadClass("x"), nullptr);
    EXPECT_EQ(package.attemptToLoadFunction("x"), nullptr);
    EXPECT_EQ(package.attemptToLoadType("x"), nullptr);
    EXPECT_EQ(errorId([&] { package.throwErrorForDefinitionOfExistingName("x"); }),
              "objsys:ExistingName");

    TestClassInfo info("p.K");
    // The qualified call bypasses the override in TestClassInfo, which would merely return its
    // stored flag, and reaches the base body.
    EXPECT_FALSE(info.OBSClassInfo::isEnumeration());
    EXPECT_TRUE(info.isConstructedOnLoad());
    EXPECT_FALSE(info.isPropertyNameReservedByThisClass("x"));
    EXPECT_FALSE(info.canOtherClassContainThisClass(nullptr));
    EXPECT_FALSE(info.canThisClassContainOtherClass(nullptr));
    EXPECT_EQ(info.attemptToLoadProperty("x"), nullptr);
    EXPECT_EQ(info.attemptToLoadMethod("x"), nullptr);
    EXPECT_EQ(info.attemptToLoadEvent("x"), nullptr);
    EXPECT_EQ(info.getChildrenOfInstance(nullptr).size(), 0u);

    TestMethod method("m");
    // The extended form carries the same 2 that TestMethod returns from getMemberAccess.
    EXPECT_EQ(method.getExtendedAccess().access, 2);
    EXPECT_TRUE(method.isFirstArgDispatch());
}

// Follows the definition count from 0 after registration to 1 at the first request for members,
// and checks that later lookups and a new object leave it at 1.
TEST_F(ObjsysTest, AClassIsDefinedOnceOnFirstNeed) {
    OBSClass* cls = addTestClass("p.K", [](objsys::OBSClassBuilder* b) {
        // The builder gives the class name without its package, while the interned name keeps it.
        EXPECT_STREQ(b->getClassName(), "K");
        EXPECT_EQ(b->getInternedName(), name("p.K"));
        b->addMethod(new TestMethod("K"));
        b->addMethod(new TestMethod("run"));
    });
    EXPECT_EQ(counts().definitions, 0);
    objsys::OBSIteratorPtr members = cls->getMemberIterator();
    EXPECT_EQ(counts().definitions, 1);
    // Members come back in the order they were added, and a null element marks the end.
    EXPECT_STREQ(objsys::obsiToMethod(members->nextElement())->getName(), "K");
    EXPECT_STREQ(obsiToMethod(members->nextElement())->getName(), "run");
    EXPECT_EQ(members->nextElement(), nullptr);
    EXPECT_NE(cls->findMethod(name("run")), nullptr);
    unique_hx object(objsys::test::newObjectUnderConstruction(name("p.K")));
    EXPECT_EQ(counts().definitions, 1);
    // Null passes through the conversion, so the end marker of an iterator can be converted
    // without a check first.
    EXPECT_EQ(obsiToMethod(nullptr), nullptr);
}

// The definer adds one method and throws on its first run, then adds two on its second. The
// counter lives outside it because the same function object has to behave differently on the
// retry.
TEST_F(ObjsysTest, AThrowingDefinerLeavesTheClassUndefinedAndIsRetried) {
    int calls = 0;
    OBSClass* cls = addTestClass("p.K", [&](objsys::OBSClassBuilder* b) {
        b->addMethod(new TestMethod("first"));
        if (++calls == 1) {
            throw std::runtime_error("definer failed");
        }
        b->addMethod(new TestMethod("second"));
    });
    // The definer's own exception reaches whoever triggered the definition, here the request for
    // an iterator.
    EXPECT_THROW(cls->getMemberIterator(), std::runtime_error);
    EXPECT_FALSE(cls->isDefined());
    EXPECT_EQ(counts().membersAlive, 0); // the partial member is gone
    // The class is still undefined, so this lookup runs the definer again, now with calls at 2.
    EXPECT_NE(cls->findMethod(name("second")), nullptr);
    EXPECT_TRUE(cls->isDefined());
    // Two methods, not three: the "first" added by the failed run was discarded and did not pile
    // up with the one from the retry.
    EXPECT_EQ(cls->getBuilder().getMethods().size(), 2u);
}

TEST_F(ObjsysTest, NativeObjectIsFoundUnderItsClassAndEverySuperclass) {
    addTestClass("p.Root");
    addTestClass("p.Mid", derivedFrom("p.Root"));
    addTestClass("p.Leaf", [](objsys::OBSClassBuilder* b) {
        // This superclass is not registered and stands before p.Mid, so the search has to pass
        // over a name it cannot resolve and carry on with the next.
        b->addSuperclass(name("p.Unknown"), 1, 0, 1);
        b->addSuperclass(name("p.Mid"), 1, 0, 1);
    });
    addTestClass("p.Other");
    unique_hx leaf(objsys::test::newObjectUnderConstruction(name("p.Leaf")));
    objsys::OBSInterface* object = obsiGetArrayElement(leaf.get(), 0);
    EXPECT_EQ(object->getNativeObject(name("p.Leaf")), nullptr); // no native yet
    int native = 7;
    object->setNative(&native);
    // From p.Leaf the native is found in two steps through p.Mid to p.Root, under the same
    // pointer. An unrelated class, the unregistered superclass and the empty name all answer null.
    struct Case {
        char const* cls;
        bool found;
    } const cases[] = {{"p.Leaf", true},   {"p.Mid", true},      {"p.Root", true},
                       {"p.Other", false}, {"p.Unknown", false}, {"", false}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.cls);
        EXPECT_EQ(object->getNativeObject(name(c.cls)), c.found ? &native : nullptr);
    }
    EXPECT_TRUE(hxIsA(leaf.get(), "p.Root"));
    EXPECT_FALSE(hxIsA(leaf.get(), "p.Other"));
    // The native is a local int, so it is detached before the object dies; otherwise the class
    // description would call delete on stack memory.
    object->setNative(nullptr);

    // Arrays that hold no objects give a foreign interface that never answers.
    unique_hx number(matrix::detail::noninlined::hx_array_api::hxCreateDoubleScalar(1));
    // Index 0 of a scalar gives a usable interface, not null. Index 1 is past its single element,
    // and a null array has no elements at all, so both raise the same error.
    OBSInterfacePtr foreign = obGetArrayElement(number.get(), 0);
    ASSERT_NE(foreign.get(), nullptr);
    EXPECT_EQ(foreign->kind(), objsys::OBSInterface::Kind::Foreign);
    EXPECT_EQ(foreign->getNativeObject(name("p.Leaf")), nullptr);
    EXPECT_EQ(errorId([&] { obGetArrayElement(number.get(), 1); }), "objsys:IndexOutOfRange");
    EXPECT_EQ(errorId([&] { obGetArrayElement(nullptr, 0); }), "objsys:IndexOutOfRange");
}

TEST_F(ObjsysTest, ObjectsDieWithTheirLastReferenceAndDestroyTheirNative) {
    OBSClass* a = addTestClass("p.A");
    addTestClass("p.B");
    unique_hx first(objsys::test::newObjectUnderConstruction(name("p.A")));
    unique_hx second(objsys::test::newObjectUnderConstruction(name("p.B")));
    objsys::OBSInterface* objectA = obsiGetArrayElement(first.get(), 0);
    // The class description that makes the native is also the one that destroys it, so the
    // counters stay in balance.
    objectA->setNative(a->getClassInfo()->createNativeObject());
    EXPECT_EQ(objsys::test::liveObjectCount(), 2u);

    // A mixed 2x1 array reporting class p.A; a duplicate shares the objects.
    unique_hx both(objsys::test::makeObjectArray({objectA, obsiGetArrayElement(second.get(), 0)}, 2,
                                                 1, name("p.A")));
    unique_hx copy(matrix::detail::noninlined::hx_array_api::hxDuplicateArray(both.get()));
    EXPECT_TRUE(obIsOBJSYS(both.get()));
    EXPECT_STREQ(matrix::detail::noninlined::hx_array_api::hxGetClassName(both.get()), "p.A");
    EXPECT_EQ(obsiGetArrayElement(copy.get(), 1), obsiGetArrayElement(second.get(), 0));
    // The arrays first, both and copy hold one reference each. objectA is a plain pointer and does
    // not count, so it must not be used once the last holder is gone.
    EXPECT_EQ(objectA->refCount(), 3);
    // This fourth reference becomes the only one after the three resets below, which is why
    // nothing has been destroyed at that point.
    OBSInterfacePtr kept = obGetArrayElement(both.get(), 0);
    first.reset();
    both.reset();
    copy.reset();
    EXPECT_EQ(counts().destroyed, 0);
    objsys::test::clearLog();
    // Dropping the last reference destroys the native at once. The p.B object is still held by
    // second and never had a native, hence one log entry and one live object.
    kept = OBSInterfacePtr();
    EXPECT_EQ(counts().destroyed, 1);
    ASSERT_EQ(objsys::test::log().size(), 1u);
    EXPECT_EQ(objsys::test::log()[0].op, "DestroyNativeObject");
    EXPECT_EQ(objsys::test::liveObjectCount(), 1u);

    // An empty array has no elements to take a class from, yet it reports the one it was made
    // with. That class has to be registered.
    unique_hx none(obCreateOBJSYSEmpty(name("p.B")));
    EXPECT_EQ(matrix::detail::noninlined::hx_array_api::hxGetNumberOfElements(none.get()), 0u);
    EXPECT_TRUE(hxIsClass(none.get(), "p.B"));
    EXPECT_EQ(errorId([] { obCreateOBJSYSEmpty(name("p.Nope")); }), "objsys:UnknownClass");
    EXPECT_EQ(errorId([] { objsys::test::newObjectUnderConstruction(name("p.Nope")); }),
              "objsys:UnknownClass");
}

// Covers the order opposite to normal release: the registry goes while an array still holds an
// object. The native must be destroyed during the reset, since deleting it needs the class
// description.
TEST_F(ObjsysTest, ResetDestroysNativesOfObjectsStillAlive) {
    OBSClass* a = addTestClass("p.A");
    unique_hx leaked(objsys::test::newObjectUnderConstruction(name("p.A")));
    obsiGetArrayElement(leaked.get(), 0)->setNative(a->getClassInfo()->createNativeObject());
    objsys::test::reset();
    EXPECT_EQ(counts().natives, 0);
    EXPECT_EQ(OBSClass::getClass(name("p.A"), nullptr), nullptr);
    // The object itself survives until leaked releases it, and answers null for its class instead
    // of a pointer to one that is gone.
    EXPECT_EQ(obsiGetArrayElement(leaked.get(), 0)->getClass(),
              nullptr); // cut off, still safe to release
}

// With two input types the optional count may run from 0 to 2, so 3 and -1 are refused. Setting 2
// leaves 2 - 2 = 0 required inputs.
TEST_F(ObjsysTest, SignaturesCountTheirOptionalInputs) {
    objsys::OBSMethodSignaturePtr s = objsys::OBSMethodSignature::createMethodSignature();
    s->addInputType(name("any"));
    s->addInputType(name("char"));
    s->addOutputType(name("p.K"));
    EXPECT_EQ(errorId([&] { s->setNumberOfOptionalInputs(3); }), "objsys:BadSignature");
    EXPECT_EQ(errorId([&] { s->setNumberOfOptionalInputs(-1); }), "objsys:BadSignature");
    // Names must match the input types in number; one name for two types is refused.
    EXPECT_EQ(errorId([&] { s->setInputNames({"one"}); }), "objsys:BadSignature");
    s->setNumberOfOptionalInputs(2);
    s->setInputNames({"a", "b"});
    EXPECT_EQ(s->getNumberOfRequiredInputs(), 0);
    EXPECT_EQ(s->getOutputTypes(), std::vector<objsys::OBSInternedBase>{name("p.K")});
}

/// Converts by returning a copy.
struct CopyConversion : objsys::OBSTypeConversion {
    // Returns a new array and leaves the input untouched; the result is the caller's to release.
    hxArray_tag* convert(hxArray_tag const* value) const override {
        return matrix::detail::noninlined::hx_array_api::hxDuplicateArray(value);
    }
};

// The pair is ordered: a conversion from any to p.E says nothing about the way back. The test also
// follows ownership, which passes to the repository on a successful add and back to the caller on
// removal.
TEST_F(ObjsysTest, TypeRepositoryKeepsOneConversionPerPair) {
    using objsys::OBSTypeRepository;
    auto const any = name("any");
    auto const to = name("p.E");
    EXPECT_EQ(OBSTypeRepository::getConversion(any, to), nullptr);
    auto* first = new CopyConversion;
    OBSTypeRepository::addConversion(any, to, first);
    EXPECT_EQ(OBSTypeRepository::getConversion(any, to), first);
    EXPECT_EQ(OBSTypeRepository::getConversion(to, any), nullptr);
    // Held by a unique_ptr because a refused add does not take ownership; it is released only in
    // the add that succeeds, after the pair has been freed.
    std::unique_ptr<CopyConversion> second(new CopyConversion);
    EXPECT_EQ(errorId([&] { OBSTypeRepository::addConversion(any, to, second.get()); }),
              "objsys:ConversionExists");
    std::unique_ptr<objsys::OBSTypeConversion> detached(
        OBSTypeRepository::removeConversion(any, to));
    EXPECT_EQ(detached.get(), first);
    EXPECT_EQ(OBSTypeRepository::getConversion(any, to), nullptr);
    OBSTypeRepository::addConversion(any, to, second.release()); // reset deletes it
    std::vector<std::string> logged;
    for (auto const& e : objsys::test::log()) {
        logged.push_back(e.op);
    }
    // Eight calls leave seven entries: lookups are logged even when they find nothing, while the
    // refused add is not.
    EXPECT_EQ(logged, (std::vector<std::string>{"GetConversion", "AddConversion", "GetConversion",
                                                "GetConversion", "RemoveConversion",
                                                "GetConversion", "AddConversion"}));
}

// The match is on the exact type name, so plain "double" does not travel raw although it is
// numeric, and neither does the null name.
TEST_F(ObjsysTest, CellsTravelRawOnlyForTheThreeScalarTypes) {
    for (char const* type : {"uint64 scalar", "int32 scalar", "logical scalar"}) {
        EXPECT_TRUE(objsys::travelsRaw(name(type))) << type;
    }
    for (char const* type : {"any", "char", "double", "p.K", ""}) {
        EXPECT_FALSE(objsys::travelsRaw(name(type))) << type;
    }
    EXPECT_EQ(objsys::OBSValue::fromSigned(-2).asSigned(), -2);
    // In 64 bits, -2 has the pattern of 2^64 - 2, which is UINT64_MAX - 1. The cell keeps the
    // bits, so the signed reading gives -2 back.
    EXPECT_EQ(objsys::OBSValue::fromSigned(-2).asRaw(), UINT64_MAX - 1);
    EXPECT_EQ(objsys::OBSValue::fromRaw(UINT64_MAX).asRaw(), UINT64_MAX);
}

// Sends one argument of each kind through a constructor and records what arrives in the cells. The
// vector is captured by reference and has to outlive the calls.
TEST_F(ObjsysTest, ConstructionPassesArgumentsByTheirDeclaredTypes) {
    std::vector<std::uint64_t> seen;
    addTestClass("p.K", [&](objsys::OBSClassBuilder* b) {
        auto* ctor = new TestMethod(
            "K", [&](int&, objsys::OBSValue* out, int nIn, objsys::OBSValue const* in) {
                // The object already exists in out[0] when the constructor body starts.
                EXPECT_TRUE(obIsOBJSYS(out[0].asArray()));
                for (int i = 0; i < nIn; ++i) {
                    // Argument 2 is declared as any, so its cell holds an array and the number
                    // must be read out of it. The first two are declared as raw scalar types and
                    // are read straight from the cell.
                    seen.push_back(i == 2 ? static_cast<std::uint64_t>(hxGetScalar(in[i].asArray()))
                                          : in[i].asRaw());
                }
            });
        // The types are added before addMethod, and their order decides how each argument is
        // passed.
        ctor->signature().addInputType(name("uint64 scalar"));
        ctor->signature().addInputType(name("logical scalar"));
        ctor->signature().addInputType(name("any"));
        b->addMethod(ctor);
    });
    unique_hx big(hxCreateNumericScalar(hxUINT64_CLASS, hxREAL));
    // This value has no exact double form, so a detour through double on the way to the cell would
    // change it and show up in the comparison.
    hxGetUint64s(big.get())[0] = UINT64_MAX;
    unique_hx yes(hxCreateLogicalScalar(true));
    unique_hx three(hxCreateDoubleScalar(3));
    hxArray_tag* args[] = {big.get(), yes.get(), three.get()};
    unique_hx object(
        obConstructObjectWithClient(name("p.K"), 3, args, objsys::test::defaultClient()));
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{UINT64_MAX, 1, 3}));
    EXPECT_EQ(objsys::test::liveObjectCount(), 1u);

    // A throwing constructor drops the object.
    addTestClass("p.Failing", [](objsys::OBSClassBuilder* b) {
        b->addMethod(
            new TestMethod("Failing", [](int&, objsys::OBSValue*, int, objsys::OBSValue const*) {
                throw std::runtime_error("constructor failed");
            }));
    });
    EXPECT_THROW(obConstructObjectWithClient(name("p.Failing"), 0, nullptr, nullptr),
                 std::runtime_error);
    // The one object left is the p.K object above, still held by its array; the half-built
    // p.Failing object is not counted any more.
    EXPECT_EQ(objsys::test::liveObjectCount(), 1u);
}

// The switch is shared state, so reset has to turn it off or a test that sets it would affect
// those that run later.
TEST_F(ObjsysTest, UsmSwitchIsOffUntilSetAndAfterReset) {
    EXPECT_FALSE(obGetObjsysUsingUSM());
    objsys::test::setUsingUSM(true);
    EXPECT_TRUE(obGetObjsysUsingUSM());
    objsys::test::reset();
    EXPECT_FALSE(obGetObjsysUsingUSM());
}

} // namespace
