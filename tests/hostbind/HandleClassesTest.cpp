// The handle classes driven like a script: construction, properties by kind, the
// createInto methods, single and keyed containment, collections, "StaticMetaClass" and
// what the definers of the eleven handle classes declare.

#include "tests/hostbind/Fixture.hpp"

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/LinksOutput.hpp"
#include "tavro/internal/clang/LocationMap.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/TraceOutput.hpp"
#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysMethod.hpp"

#include <boost/optional.hpp>
#include <boost/uuid/string_generator.hpp>
#include <gtest/gtest.h>
#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <lattix/Model.hpp>
#include <lattix/ProxyId.hpp>
#include <lattix/test/Hooks.hpp>
#include <objsys/ClassInfo.hpp>
#include <objsys/Functions.hpp>
#include <objsys/MethodInfo.hpp>
#include <objsys/Signature.hpp>
#include <objsys/factory/impl/Property.hpp>

#include <functional>
#include <limits>
#include <tuple>
#include <utility>

namespace tavro::hosttest {
namespace {

namespace h = tavro::internal::clang::hostif;
namespace tic = tavro::internal::clang;

// These names serve two ends: host.construct, host.call and host.describe look a class up by them,
// and the tests compare them with what host.classOf reports. A changed spelling therefore breaks
// both the lookup and the expectation.
std::string const CompileCommandClass = "tavro.internal.clang.CompileCommand";
std::string const DefineClass = "tavro.internal.clang.Define";
std::string const LinksOutputClass = "tavro.internal.clang.LinksOutput";
std::string const LinksInputClass = "tavro.internal.clang.LinksInput";
std::string const LocationMapClass = "tavro.internal.clang.LocationMap";
std::string const LinksAnalysisClass = "tavro.internal.clang.LinksAnalysis";
std::string const TraceAnalysisClass = "tavro.internal.clang.TraceAnalysis";
std::string const TraceOutputClass = "tavro.internal.clang.TraceOutput";
// Fixed identity, so that a test can pass it in through the host and compare it with getUuid() on
// the native element. Tests that need a second identity in the same model make their own.
boost::uuids::uuid const Id =
    boost::uuids::string_generator()("6f1c2e4a-9b3d-4c5e-8f70-112233445566");

namespace api = matrix::detail::noninlined::hx_array_api;

/// The text of a char array, every code unit.
std::u16string textOf(Arr const& array) {
    // The length comes from the array, not from a terminator. The pointer and count constructor
    // copies straight through an embedded NUL, which PropertyKinds relies on when it reads its
    // five-unit text back.
    return std::u16string(api::hxGetChars(array.get()), api::hxGetNumberOfElements(array.get()));
}

// GoogleTest builds a new fixture object for each test, so host state and model start fresh and
// elements left over from one test can't reach another.
class HandleHostTest : public HostFixture {
protected:
    void SetUp() override {
        // Registers eight classes. Analysis, CodeFormat and Utils are left to the description test
        // at the end, which sets up its own Host; a test here that constructs CodeFormat or Utils
        // would have to add the registration first.
        registerClasses({&h::registerCompileCommandWrapper, &h::registerDefineWrapper,
                         &h::registerLinksInputWrapper, &h::registerLinksOutputWrapper,
                         &h::registerLocationMapWrapper, &h::registerLinksAnalysisWrapper,
                         &h::registerTraceAnalysisWrapper, &h::registerTraceOutputWrapper});
    }

    // The model that tests here create in, on both the native and the host side. ElementCounter
    // measures against it, so an element made in another model would not show in those counts.
    lattix::Model model = lattix::Model::create(u"script");
};

// The second and third inputs are told apart by what they hold, a structure or an identity, not by
// position. Both orders must end in the same element: Id as its uuid and a.c as its SrcFile.
TEST_F(HandleHostTest, ConstructWithModelInitialValuesAndIdentityInEitherOrder) {
    Arr m = host.model(model);
    Arr init = host.structure({{"SrcFile", host.text(u"a.c")}});
    Arr id = host.uuid(Id);
    // The argument lists hold pointers to the arrays above, so those arrays have to outlive each
    // construct call.
    for (auto const& args :
         {std::vector<Arr const*>{&m, &init, &id}, std::vector<Arr const*>{&m, &id, &init}}) {
        Arr cc = host.construct(CompileCommandClass, args);
        tic::CompileCommand element(host.element(cc));
        ASSERT_TRUE(element);
        EXPECT_EQ(element->getUuid(), Id);
        EXPECT_EQ(element->getSrcFile(), u"a.c");
        EXPECT_EQ(host.classOf(cc), CompileCommandClass);
        // The next round, and the extra-cell case below, create an element with the same Id in the
        // same model, so this one is removed first.
        element->destroy();
    }
    Arr number = host.number(1);
    // The fourth cell is a number, which ConstructRefusalsCreateNothing shows to be refused as
    // second or third input. Success here therefore means that the cell was never looked at.
    Arr extra = host.construct(CompileCommandClass, {&m, &id, &init, &number});
    EXPECT_EQ(tic::CompileCommand(host.element(extra))->getSrcFile(), u"a.c")
        << "cells after the third are not read";
    host.element(extra)->destroy();
    Arr plain = host.construct(CompileCommandClass, {&m});
    tic::CompileCommand element(host.element(plain));
    EXPECT_EQ(element->getSrcFile(), u"");
    EXPECT_EQ(element->getLanguage(), tic::LanguageStandard::C90);
    // Natively created for comparison: it has a local handle, as element does, but no host object.
    // Comparing the two counts gives the host object's share, exactly one, without fixing how many
    // references an element has to begin with.
    tic::CompileCommand const unbound = tic::CompileCommand::create(model, boost::uuids::uuid());
    EXPECT_EQ(lattix::test::refCount(element), lattix::test::refCount(unbound) + 1)
        << "one for the binding";
}

TEST_F(HandleHostTest, ConstructWithTheModelAloneGivesTheInitialValues) {
    Arr m = host.model(model);
    struct Case {
        std::string cls;
        // Receives the untyped element, so one table can serve classes with unrelated native
        // types. Each lambda makes its own typed handle from it before reading.
        std::function<void(lattix::ModelElement const&)> check;
    };
    Case const cases[] = {
        {CompileCommandClass,
         [](lattix::ModelElement const& e) {
             tic::CompileCommand const c(e);
             EXPECT_EQ(c->getSrcFile(), u"");
             EXPECT_EQ(c->getWorkingDir(), u"");
             EXPECT_EQ(c->getLanguage(), tic::LanguageStandard::C90);
             EXPECT_EQ(c->getIncludeDirs().size(), 0u);
             EXPECT_EQ(c->getDefines().size(), 0u);
         }},
        {DefineClass,
         [](lattix::ModelElement const& e) {
             tic::Define const d(e);
             EXPECT_EQ(d->getKey(), u"");
             // Value is optional on the native side, so unset and empty are different states. Key
             // is plain text and can only start as empty.
             EXPECT_FALSE(d->getValue());
         }},
        {LinksInputClass,
         [](lattix::ModelElement const& e) {
             tic::LinksInput const i(e);
             EXPECT_EQ(i->getTraceLinkSupport(), tic::TraceLinkSupport::INCLUDE_TRACE_LINKS);
             EXPECT_EQ(i->getAllowedFiles().size(), 0u);
         }},
        {LinksOutputClass,
         [](lattix::ModelElement const& e) {
             tic::LinksOutput const o(e);
             EXPECT_EQ(o->getLinks(), u"");
             EXPECT_EQ(o->getDiags(), u"");
             EXPECT_EQ(o->getNumLinks(), 0u);
             EXPECT_EQ(o->getNumDiags(), 0u);
         }},
        {LocationMapClass,
         [](lattix::ModelElement const& e) {
             tic::LocationMap const l(e);
             EXPECT_EQ(l->getFile(), u"");
             EXPECT_EQ(l->getLocationMap().size(), 0u);
         }},
        {LinksAnalysisClass,
         [](lattix::ModelElement const& e) {
             tic::LinksAnalysis const a(e);
             EXPECT_FALSE(a->getInput());
             EXPECT_FALSE(a->getOutput());
         }},
        {TraceAnalysisClass,
         [](lattix::ModelElement const& e) { EXPECT_FALSE(tic::TraceAnalysis(e)->getOutput()); }},
        {TraceOutputClass,
         [](lattix::ModelElement const& e) {
             tic::TraceOutput const t(e);
             EXPECT_EQ(t->getDiags(), u"");
             EXPECT_EQ(t->getLocationMapByFile().size(), 0u);
         }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.cls);
        Arr object = host.construct(c.cls, {&m});
        EXPECT_EQ(host.classOf(object), c.cls);
        // The native handle is fetched once and must be non-null before containerOf and the typed
        // checks use it; the ASSERT ends the test if it isn't.
        lattix::ModelElement const element = host.element(object);
        ASSERT_TRUE(element);
        EXPECT_FALSE(lattix::test::containerOf(element)) << "a constructed element is uncontained";
        c.check(element);
    }
}

// Each refusal must leave no trace on either side: no element in the model and no object in the
// host. Inputs are built up front, because several of them, such as define and bound, are
// themselves elements with host objects.
TEST_F(HandleHostTest, ConstructRefusalsCreateNothing) {
    Arr m = host.model(model);
    Arr init = host.structure({{"SrcFile", host.text(u"a.c")}});
    Arr twoElements = host.structure({{"SrcFile", host.text(u"a.c")}}, 2);
    Arr unknownField = host.structure({{"NoSuchProperty", host.text(u"a.c")}});
    Arr id = host.uuid(Id);
    Arr empty = host.empty();
    Arr number = host.number(1);
    Arr define = host.construct(DefineClass, {&m});
    Arr bound = host.construct(CompileCommandClass, {&m});
    lattix::Model dead = lattix::Model::create(u"dead");
    Arr deadModel = host.model(dead);
    // The model is killed only after its host object exists. The constructor thus gets a
    // well-formed model object whose model is gone, which is a different case from an empty array
    // or a number.
    lattix::test::killModel(dead);
    // Both baselines are taken after the inputs exist. Moving either line above a host.construct
    // or an array that makes a host object would mix the setup into the results.
    std::size_t const objects = host.liveObjects();
    // elements() gives the net change since this point, so a path that creates an element and
    // destroys it again on failure also reads as 0.
    ElementCounter const counter(model);

    objsys::OBSMethodInfo& ctor = *host.describe(CompileCommandClass).constructor;
    auto construct = [&](std::vector<Arr const*> args) {
        // args is copied because the parameter is gone by the time the closure runs in the loop
        // below. Only the pointers are copied, though, so the arrays must stay alive until the
        // loop ends.
        return [this, args] { host.construct(CompileCommandClass, args); };
    };
    // The constructor called as the host would not: without output cells, or with an
    // object under construction that cannot take the element.
    auto raw = [&](bool nullOut, Arr const* underConstruction) {
        // nullOut and underConstruction are parameters of the outer lambda and must be copied,
        // since the returned closure outlives that call. ctor and m belong to the test body and
        // can be held by reference.
        return [&, nullOut, underConstruction] {
            host.invokeRaw(ctor, 1, {objsys::OBSValue::fromArray(m.get())}, nullOut,
                           underConstruction);
        };
    };
    struct Case {
        char const* what;
        std::function<void()> call;
        char const* id;
    };
    char const* const noModel = "lattix:messages:CannotCreateWithoutModel";
    char const* const invalid = "lattix:messages:InvalidValue";
    // Some rows fix the order of checks. With an empty model and a number the answer is
    // CannotCreateWithoutModel, although the number alone would give InvalidValue, so the model is
    // judged first. Once an identity has been taken, the remaining cell must be a structure, and
    // the other way round; hence two of a kind are refused.
    Case const cases[] = {
        {"no input", construct({}), noModel},
        {"empty model, before the other inputs", construct({&empty, &number}), noModel},
        {"a number for the model", construct({&number}), noModel},
        {"an element for the model", construct({&define}), noModel},
        {"dead model", construct({&deadModel}), noModel},
        {"two structures", construct({&m, &init, &init}), invalid},
        {"two identities", construct({&m, &id, &id}), invalid},
        {"no identity", construct({&m, &number}), invalid},
        {"identity, then no structure", construct({&m, &id, &number}), invalid},
        {"structure, then no identity", construct({&m, &init, &number}), invalid},
        {"two-element structure", construct({&m, &twoElements}), invalid},
        {"unknown field", construct({&m, &unknownField}), "lattix:hostif:NoSuchField"},
        {"no output cells", raw(true, nullptr), invalid},
        {"object under construction bound already", raw(false, &bound),
         "objsys:factory:AlreadyBound"},
        {"no object under construction", raw(false, &number), "objsys:factory:NotAnObject"},
    };
    // The baselines are shared by the whole table, so something left behind by one case also fails
    // the cases after it. When several traces fail on the counts, the first one names the cause.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(caught(c.call).id, c.id);
        EXPECT_EQ(counter.elements(), 0) << "nothing created";
        EXPECT_EQ(host.liveObjects(), objects) << "no host object made";
    }
}

TEST_F(HandleHostTest, PropertyKinds) {
    Arr m = host.model(model);
    Arr cc = host.construct(CompileCommandClass, {&m});
    Arr define = host.construct(DefineClass, {&m});
    Arr out = host.construct(LinksOutputClass, {&m});
    Arr map = host.construct(LocationMapClass, {&m});
    Arr to = host.construct(TraceOutputClass, {&m});
    // stored reads the native element directly, past the host's getter. A setter and getter that
    // were wrong in matching ways would still be caught.
    struct Text {
        Arr const* object;
        char const* property;
        std::function<std::u16string(lattix::ModelElement const&)> stored;
    };
    // The Value row dereferences an optional, which is fine only because the loop writes the
    // property before it calls stored.
    Text const texts[] = {
        {&cc, "SrcFile", [](auto const& e) { return tic::CompileCommand(e)->getSrcFile(); }},
        {&cc, "WorkingDir", [](auto const& e) { return tic::CompileCommand(e)->getWorkingDir(); }},
        {&define, "Key", [](auto const& e) { return tic::Define(e)->getKey(); }},
        {&define, "Value", [](auto const& e) { return *tic::Define(e)->getValue(); }},
        {&out, "Links", [](auto const& e) { return tic::LinksOutput(e)->getLinks(); }},
        {&out, "Diags", [](auto const& e) { return tic::LinksOutput(e)->getDiags(); }},
        {&map, "File", [](auto const& e) { return tic::LocationMap(e)->getFile(); }},
        {&to, "Diags", [](auto const& e) { return tic::TraceOutput(e)->getDiags(); }},
    };
    // Five UTF-16 code units: a, NUL, U+00E9 and the two surrogates of U+1F600. The explicit count
    // is needed because the constructor taking just a pointer would stop at the NUL and give a
    // text of one unit.
    std::u16string const withNul(u"a\0\u00e9\U0001F600", 5);
    for (auto const& t : texts) {
        SCOPED_TRACE(t.property);
        host.set(*t.object, t.property, host.text(withNul));
        EXPECT_EQ(t.stored(host.element(*t.object)), withNul) << "every code unit kept";
        EXPECT_EQ(textOf(host.get(*t.object, t.property).array(0)), withNul);
        // Text is accepted in two forms, a char array as above and a string array with one
        // element. Writing a different text here also lets the check after the refused number tell
        // an untouched value from an earlier one.
        host.set(*t.object, t.property, host.strings({u"b.c"}));
        EXPECT_EQ(t.stored(host.element(*t.object)), u"b.c") << "a string scalar";
        EXPECT_EQ(caught([&] { host.set(*t.object, t.property, host.number(3)); }).id,
                  "objsys:factory:MustBeText");
        EXPECT_EQ(t.stored(host.element(*t.object)), u"b.c") << "a refused write changes nothing";
    }

    // Through the host an unset Value reads as empty text, so the reading can't show whether
    // writing an empty text took effect. The native optional is checked instead: it has no value
    // until the write and holds an empty text after it.
    Arr unset = host.construct(DefineClass, {&m});
    tic::Define const d(host.element(unset));
    EXPECT_EQ(textOf(host.get(unset, "Value").array(0)), u"") << "no value reads as empty";
    host.set(unset, "Value", host.text(u""));
    ASSERT_TRUE(d->getValue()) << "the empty text sets the value";
    EXPECT_EQ(*d->getValue(), u"");

    for (char const* property : {"NumLinks", "NumDiags"}) {
        SCOPED_TRACE(property);
        // Zero is not written first because it is also the initial value, and a setter that did
        // nothing would pass. 1 << 63 is 9223372036854775808, one more than the largest signed
        // 64-bit integer, so a detour through a signed type would show.
        for (std::uint64_t value : {Largest, std::uint64_t{0}, std::uint64_t{1} << 63}) {
            host.set(out, property, value);
            EXPECT_EQ(host.get(out, property).u64(0), value);
        }
    }

    // A new CompileCommand already has C90, the literal of value 0. Moving it to GNU_C90 first
    // makes the empty-array write visible as a change back.
    tic::CompileCommand(host.element(cc))->setLanguage(tic::LanguageStandard::GNU_C90);
    host.set(cc, "Language", host.empty());
    EXPECT_EQ(tic::CompileCommand(host.element(cc))->getLanguage(), tic::LanguageStandard::C90)
        << "an empty array stores the literal of value 0";
}

// Runs accessors on objects that can't supply a live element of the accessor's class. The answer
// has to be the same InvalidHandle whether the element is dead, of another class, or not there at
// all.
TEST_F(HandleHostTest, AccessorsRefuseASelfWithoutElement) {
    Arr m = host.model(model);
    Arr dead = host.construct(CompileCommandClass, {&m});
    // Only the native element dies. The host object dead remains and still has the CompileCommand
    // class, so the class alone is not enough to accept it.
    lattix::test::kill(host.element(dead));
    Arr define = host.construct(DefineClass, {&m});
    Arr number = host.number(1);
    Arr empty = host.empty();
    Arr text = host.text(u"x");
    Arr none = host.empty();
    // front() is SrcFile because properties are listed in the order they are declared, which
    // DefinersDeclareTheElevenClasses pins down. The cast gives access to the getter object
    // itself, so the last row can call getValueInterfaces without going through host.getAs.
    auto* srcFile = dynamic_cast<objsys::factory::impl::PropertyImpl*>(
        host.describe(CompileCommandClass).properties.front().info);
    ASSERT_NE(srcFile, nullptr);
    // getAs and setAs take the accessor's class separately from the object. That is what lets a
    // CompileCommand accessor run on a Define or on a plain number.
    struct Access {
        char const* what;
        std::function<void(Arr const&)> run;
    };
    Access const accesses[] = {
        {"text read", [&](Arr const& s) { host.getAs(CompileCommandClass, s, "SrcFile"); }},
        {"text write", [&](Arr const& s) { host.setAs(CompileCommandClass, s, "SrcFile", text); }},
        {"enumeration read", [&](Arr const& s) { host.getAs(CompileCommandClass, s, "Language"); }},
        {"collection read", [&](Arr const& s) { host.getAs(CompileCommandClass, s, "Defines"); }},
        {"keyed map read",
         [&](Arr const& s) { host.getAs(TraceOutputClass, s, "LocationMapByFile"); }},
        {"element read", [&](Arr const& s) { host.getAs(LinksAnalysisClass, s, "Input"); }},
        {"element write", [&](Arr const& s) { host.setAs(LinksAnalysisClass, s, "Input", none); }},
        {"uint64 read", [&](Arr const& s) { host.getAs(LinksOutputClass, s, "NumLinks"); }},
        {"value interfaces",
         [&](Arr const& s) {
             // An empty array has no element 0 to fetch, so null stands in for the missing self
             // and must lead to the same error as the others.
             srcFile->getGetter()->getValueInterfaces(
                 api::hxIsEmpty(s.get()) ? nullptr : obsiGetArrayElement(s.get(), 0));
         }},
    };
    // The Define belongs to none of the classes whose accessors are used. The dead CompileCommand
    // tests for a dead element only in the CompileCommand rows; for the other accessors it is also
    // an object of the wrong class.
    std::pair<char const*, Arr const*> const selves[] = {
        {"dead element", &dead},
        {"another class's object", &define},
        {"a number", &number},
        {"an empty array", &empty},
    };
    for (auto const& [selfWhat, selfPtr] : selves) {
        // A plain reference instead of the structured binding, because lambdas can't portably
        // capture structured bindings before C++20. The nested loops run 4 selves against 9
        // accesses, 36 combinations.
        Arr const& self = *selfPtr;
        for (auto const& a : accesses) {
            SCOPED_TRACE(std::string(selfWhat) + ", " + a.what);
            Caught const c = caught([&] { a.run(self); });
            EXPECT_EQ(c.id, "Hostlang:class:InvalidHandle");
            EXPECT_EQ(c.hxCalls, 1u) << "through the host's error path";
        }
    }
    // The text write also ran with this Define as its self. An empty Key shows that the x did not
    // land in the wrong object's text.
    EXPECT_EQ(tic::Define(host.element(define))->getKey(), u"");
}

// Drives createIntoDefines through its accepted input forms. The cases share one CompileCommand
// and build on each other, so the collection grows by one Define per case and its order can be
// checked at the end.
TEST_F(HandleHostTest, CreateIntoDefinesByInputs) {
    Arr m = host.model(model);
    Arr cc = host.construct(CompileCommandClass, {&m});
    Arr init = host.structure({{"Key", host.text(u"NDEBUG")}});
    Arr id = host.uuid(Id);
    // By the time this one is used, the identity case has already given Id to a Define that stays
    // in the model, so the combined case needs a uuid of its own.
    boost::uuids::uuid const otherId =
        boost::uuids::string_generator()("00000000-0000-4000-8000-0000000000aa");
    Arr other = host.uuid(otherId);
    struct Case {
        char const* what;
        std::vector<Arr const*> args;
        std::u16string key;
        boost::optional<boost::uuids::uuid> id;
    };
    // The key NDEBUG is used by three of the five rows. Defines does not require distinct keys, so
    // each call adds another element, unlike LocationMapByFile, where a key that is taken is
    // refused.
    Case const cases[] = {
        {"self alone", {&cc}, u"", boost::none},
        {"initial values", {&cc, &init}, u"NDEBUG", boost::none},
        {"identity", {&cc, &id}, u"", Id},
        {"initial values and identity", {&cc, &init, &other}, u"NDEBUG", otherId},
        {"a key again", {&cc, &init}, u"NDEBUG", boost::none},
    };
    tic::CompileCommand const element(host.element(cc));
    std::vector<lattix::ModelElement> made;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = host.call(CompileCommandClass, "createIntoDefines", c.args);
        EXPECT_EQ(r.nOut, 1);
        EXPECT_EQ(host.classOf(r.array(0)), DefineClass);
        tic::Define const define(host.element(r.array(0)));
        ASSERT_TRUE(define);
        EXPECT_EQ(define->getKey(), c.key);
        if (c.id) {
            EXPECT_EQ(define->getUuid(), *c.id);
        }
        // Containment comes from the call itself; nothing here adds the new Define to the
        // collection.
        EXPECT_EQ(lattix::test::containerOf(define), lattix::ModelElement(element));
        made.push_back(define);
    }
    EXPECT_EQ(element->getDefines().getAllValues(), made) << "appended in call order";

    // Cells after the third are not read.
    Arr number = host.number(1);
    boost::uuids::uuid const lastId =
        boost::uuids::string_generator()("00000000-0000-4000-8000-0000000000bb");
    Arr last = host.uuid(lastId);
    // methods[1] is createIntoDefines, because the definer lists the constructor first. Adding a
    // method between them would make this call a different one. The collection goes from 5 to 6
    // elements although the fourth cell is a number.
    Result extra = host.invokeRaw(
        *host.describe(CompileCommandClass).methods[1].info, 1,
        {objsys::OBSValue::fromArray(cc.get()), objsys::OBSValue::fromArray(init.get()),
         objsys::OBSValue::fromArray(last.get()), objsys::OBSValue::fromArray(number.get())});
    EXPECT_EQ(host.element(extra.array(0))->getUuid(), lastId);
    EXPECT_EQ(element->getDefines().size(), made.size() + 1);
}

TEST_F(HandleHostTest, CreateIntoRefusalsCreateNothing) {
    Arr m = host.model(model);
    Arr cc = host.construct(CompileCommandClass, {&m});
    Arr deadCc = host.construct(CompileCommandClass, {&m});
    // As with the accessors, the host object outlives its element, so self has the right class but
    // no live element behind it.
    lattix::test::kill(host.element(deadCc));
    Arr define = host.construct(DefineClass, {&m});
    Arr init = host.structure({{"Key", host.text(u"NDEBUG")}});
    Arr noElement = host.structure({{"Key", host.text(u"NDEBUG")}}, 0);
    Arr unknownField = host.structure({{"NoSuchProperty", host.text(u"x")}});
    Arr id = host.uuid(Id);
    Arr empty = host.empty();
    Arr number = host.number(1);
    std::size_t const objects = host.liveObjects();
    tic::CompileCommand const element(host.element(cc));
    ElementCounter const counter(model);

    // The same index as in CreateIntoDefinesByInputs: the constructor is at 0 and
    // createIntoDefines follows it.
    objsys::OBSMethodInfo& method = *host.describe(CompileCommandClass).methods[1].info;
    auto call = [&](std::vector<Arr const*> args) {
        return [this, args] { host.call(CompileCommandClass, "createIntoDefines", args); };
    };
    struct Case {
        char const* what;
        std::function<void()> call;
        char const* id;
        // Separates two ways of failing. A bad self is reported through the host's error function,
        // counted once, while refused values and unknown fields arrive as exceptions that never
        // touch it and count 0.
        std::size_t hxCalls;
    };
    char const* const handle = "Hostlang:class:InvalidHandle";
    char const* const invalid = "lattix:messages:InvalidValue";
    // The order of inputs is fixed here, unlike in the constructor. An identity may come second,
    // but then nothing may follow it, so self, identity, structure is refused even though each
    // input is acceptable by itself.
    Case const cases[] = {
        {"no self", [&] { host.invokeRaw(method, 1, {}); }, handle, 1},
        {"empty self", call({&empty}), handle, 1},
        {"a number for self", call({&number}), handle, 1},
        {"another class's object for self", call({&define}), handle, 1},
        {"dead self", call({&deadCc}), handle, 1},
        {"no identity", call({&cc, &number}), invalid, 0},
        {"identity, then structure", call({&cc, &id, &init}), invalid, 0},
        {"structure, then no identity", call({&cc, &init, &number}), invalid, 0},
        {"structure without elements", call({&cc, &noElement}), invalid, 0},
        {"unknown field", call({&cc, &unknownField}), "lattix:hostif:NoSuchField", 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Caught const got = caught(c.call);
        EXPECT_EQ(got.id, c.id);
        EXPECT_EQ(got.hxCalls, c.hxCalls) << "the host's error path";
        EXPECT_EQ(counter.elements(), 0) << "nothing created";
        EXPECT_EQ(element->getDefines().size(), 0u);
        EXPECT_EQ(host.liveObjects(), objects);
    }
}

// Covers the five createInto methods that the handle classes declare. No initial values are
// passed, so the proxy state of self is the only reason to refuse.
TEST_F(HandleHostTest, CreateIntoRefusesAProxySelfBeforeCreating) {
    Arr m = host.model(model);
    Arr cc = host.construct(CompileCommandClass, {&m});
    Arr la = host.construct(LinksAnalysisClass, {&m});
    Arr ta = host.construct(TraceAnalysisClass, {&m});
    Arr to = host.construct(TraceOutputClass, {&m});
    std::size_t const objects = host.liveObjects();
    ElementCounter const counter(model);
    struct Case {
        Arr const* self;
        std::string cls;
        char const* method;
    };
    Case const cases[] = {
        {&cc, CompileCommandClass, "createIntoDefines"},
        {&la, LinksAnalysisClass, "createIntoInput"},
        {&la, LinksAnalysisClass, "createIntoOutput"},
        {&ta, TraceAnalysisClass, "createIntoOutput"},
        {&to, TraceOutputClass, "createIntoLocationMapByFile"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.method);
        lattix::ModelElement const self = host.element(*c.self);
        lattix::test::makeProxy(self, lattix::ProxyId{{u"m", u"self"}, boost::none});
        EXPECT_EQ(caught([&] { host.call(c.cls, c.method, {c.self}); }).id,
                  "lattix:messages:CannotModifyProxy");
        // The LinksAnalysis object is used in two rows, so the proxy state is taken off before the
        // next round sets it again.
        lattix::test::clearProxy(self);
        EXPECT_EQ(counter.elements(), 0) << "nothing was created";
        EXPECT_EQ(host.liveObjects(), objects);
    }
}

// Reading a collection property twice must give one host object, not two wrappers around the same
// collection. The owner's reference count shows it: the two reads together add 1, not 2.
TEST_F(HandleHostTest, CollectionsAreOneHostObjectHoldingTheOwnerOnce) {
    Arr m = host.model(model);
    Arr cc = host.construct(CompileCommandClass, {&m});
    lattix::ModelElement const element = host.element(cc);
    // Taken after construction, so it already includes the reference held by the CompileCommand's
    // own host object. Only what the collection adds is measured.
    std::int32_t const before = lattix::test::refCount(element);
    // The Result is a temporary that dies with this statement. copy() keeps the host object alive
    // past it, so the second read has something to find.
    Arr first = host.get(cc, "Defines").array(0).copy();
    Arr second = host.get(cc, "Defines").array(0).copy();
    EXPECT_TRUE(host.same(first, second));
    EXPECT_EQ(host.classOf(first), "lattix.Sequence");
    EXPECT_EQ(lattix::test::refCount(element), before + 1);
    // This Result is not kept, so the IncludeDirs object is released at the end of the statement
    // and doesn't disturb the final count. The run-time class is also more specific than the
    // declared one: the definer says lattix.PrimitiveSet.
    EXPECT_EQ(host.classOf(host.get(cc, "IncludeDirs").array(0)), "lattix.PrimitiveSequence");
    Arr map = host.construct("tavro.internal.clang.LocationMap", {&m});
    EXPECT_EQ(host.classOf(host.get(map, "LocationMap").array(0)),
              "lattix.PrimitiveAssociativeCollection");
    Arr to = host.construct("tavro.internal.clang.TraceOutput", {&m});
    EXPECT_EQ(host.classOf(host.get(to, "LocationMapByFile").array(0)), "lattix.Map");

    // Both copies have to go, since they share one host object and either one would keep it, and
    // the owner, alive.
    first = Arr();
    second = Arr();
    EXPECT_EQ(lattix::test::refCount(element), before)
        << "the owner's reference goes with the host object";
}

TEST_F(HandleHostTest, StaticMetaClassIsOneObjectAndOneOutput) {
    // Asking for 0 outputs still returns one, and it is the same object that an ordinary call
    // gets.
    Result a = host.call(CompileCommandClass, "StaticMetaClass", {}, 0);
    Result b = host.call(CompileCommandClass, "StaticMetaClass", {});
    EXPECT_EQ(a.nOut, 1);
    EXPECT_TRUE(host.same(a.array(0), b.array(0)));
    EXPECT_EQ(host.classOf(a.array(0)), "lattix.meta.Class");
}

TEST_F(HandleHostTest, SingleContainment) {
    Arr m = host.model(model);
    Arr la = host.construct(LinksAnalysisClass, {&m});
    Arr ta = host.construct(TraceAnalysisClass, {&m});
    // Each std::tuple deduces a pointer, a char const* and a string, because the literals decay.
    // The three entries thus have one type, which the braced list needs.
    for (auto const& [object, property, child] :
         {std::tuple{&la, "Input", LinksInputClass}, std::tuple{&la, "Output", LinksOutputClass},
          std::tuple{&ta, "Output", TraceOutputClass}}) {
        SCOPED_TRACE(property);
        // A property without a child reads as an empty array that still carries the child's class,
        // so a script can tell what belongs there. It is not a plain empty value.
        Arr unset = host.get(*object, property).array(0).copy();
        EXPECT_EQ(host.classOf(unset), child) << "an empty object of the child class";
        EXPECT_TRUE(api::hxIsEmpty(unset.get()));
    }
    tic::LinksAnalysis const analysis(host.element(la));
    Arr input = host.construct(LinksInputClass, {&m});
    host.set(la, "Input", input);
    Arr read = host.get(la, "Input").array(0).copy();
    EXPECT_TRUE(host.same(read, input)) << "the same child is the same host object";
    EXPECT_EQ(lattix::test::containerOf(host.element(input)), lattix::ModelElement(analysis));

    {
        ElementCounter const counter(model);
        // input is already the current child, so this write has nothing to replace. Letting it go
        // through the ordinary replacement path would produce a modification notice without a
        // change.
        host.set(la, "Input", input);
        EXPECT_TRUE(lattix::test::Journal::events(lattix::test::Kind::NotifyModifying).empty())
            << "the current child again changes nothing";
        EXPECT_TRUE(host.same(host.get(la, "Input").array(0), input));
    }

    Arr output = host.construct(LinksOutputClass, {&m});
    Arr number = host.number(1);
    // One value is a handle of the wrong class and the other is no handle at all. Both are refused
    // in the same way, with the expected class LinksInput as the error's only argument.
    for (Arr const* wrongValue : {&output, &number}) {
        Caught wrong = caught([&] { host.set(la, "Input", *wrongValue); });
        EXPECT_EQ(wrong.id, "lattix:messages:CannotCastIncompatibleTypes");
        EXPECT_EQ(wrong.args, std::vector<std::string>{LinksInputClass});
        EXPECT_TRUE(host.same(host.get(la, "Input").array(0), input))
            << "a refused write changes nothing";
    }

    // Clearing releases the child but does not destroy it: input still leads to its element, which
    // now has no container.
    host.set(la, "Input", host.empty());
    EXPECT_FALSE(analysis->getInput()) << "an empty array clears";
    EXPECT_FALSE(lattix::test::containerOf(host.element(input)));

    // The second call replaces the child made by the first. The replaced LinksInput is only
    // released, so it stays alive in the model without a container, and repeated calls leave such
    // elements behind until they are destroyed.
    Arr first = host.call(LinksAnalysisClass, "createIntoInput", {&la}).array(0).copy();
    Arr second = host.call(LinksAnalysisClass, "createIntoInput", {&la}).array(0).copy();
    EXPECT_FALSE(host.same(first, second));
    EXPECT_TRUE(host.same(host.get(la, "Input").array(0), second));
    lattix::ModelElement const released = host.element(first);
    EXPECT_TRUE(released->isAlive()) << "the first input stays in the model";
    EXPECT_FALSE(lattix::test::containerOf(released));
}

TEST_F(HandleHostTest, ProxySelfChangesNothing) {
    Arr m = host.model(model);
    Arr la = host.construct(LinksAnalysisClass, {&m});
    Arr input = host.construct(LinksInputClass, {&m});
    Arr cc = host.construct(CompileCommandClass, {&m});
    // Done after the constructions above, so that the refusals below can come only from the writes
    // and the collection read.
    for (Arr const* self : {&la, &cc})
        lattix::test::makeProxy(host.element(*self), lattix::ProxyId{{u"m", u"self"}, boost::none});
    EXPECT_EQ(caught([&] { host.set(la, "Input", input); }).id,
              "lattix:messages:CannotModifyProxy");
    EXPECT_EQ(caught([&] { host.set(cc, "SrcFile", host.text(u"a.c")); }).id,
              "lattix:messages:CannotModifyProxy");
    // Even fetching the collection is refused on a proxy, with the error of a write, although
    // nothing is being stored.
    EXPECT_EQ(caught([&] { host.get(cc, "Defines"); }).id, "lattix:messages:CannotModifyProxy");
    for (Arr const* self : {&la, &cc})
        lattix::test::clearProxy(host.element(*self));
    EXPECT_FALSE(tic::LinksAnalysis(host.element(la))->getInput());
    EXPECT_EQ(tic::CompileCommand(host.element(cc))->getSrcFile(), u"");
}

TEST_F(HandleHostTest, CreateIntoLocationMapByFileRefusesATakenKey) {
    Arr m = host.model(model);
    Arr to = host.construct(TraceOutputClass, {&m});
    tic::TraceOutput const element(host.element(to));
    // Without initial values the new LocationMap has an empty File, and File is its key. This call
    // succeeds and so occupies the empty key for the rest of the test.
    Arr empty = host.call(TraceOutputClass, "createIntoLocationMapByFile", {&to}).array(0).copy();
    EXPECT_EQ(host.classOf(empty), LocationMapClass);
    EXPECT_EQ(tic::LocationMap(host.element(empty))->getFile(), u"");
    std::size_t const objects = host.liveObjects();
    {
        ElementCounter const counter(model);
        // The same call again asks for the empty key a second time. The conflict shows only once a
        // map exists to be inserted, so the refusal has to remove that map again, and it must come
        // before a host object is made for it.
        Caught taken =
            caught([&] { host.call(TraceOutputClass, "createIntoLocationMapByFile", {&to}); });
        EXPECT_EQ(taken.id, "lattix:messages:UniquenessConstraint");
        EXPECT_EQ(counter.elements(), 0) << "the refused map was destroyed";
        EXPECT_EQ(host.liveObjects(), objects) << "the refused map got no host object";
        EXPECT_EQ(element->getLocationMapByFile().size(), 1u);
    }

    // A different File gives a free key, so the collection grows from 1 to 2 entries.
    Arr file = host.structure({{"File", host.text(u"a.c")}});
    Arr named =
        host.call(TraceOutputClass, "createIntoLocationMapByFile", {&to, &file}).array(0).copy();
    EXPECT_EQ(element->getLocationMapByFile().size(), 2u);
    EXPECT_EQ(tic::LocationMap(host.element(named))->getFile(), u"a.c");
    EXPECT_EQ(lattix::test::containerOf(host.element(named)), lattix::ModelElement(element));

    // Uniqueness also holds for later changes, not just for insertion. Renaming a.c to the empty
    // text would collide with the first map, so the write is refused and the old File stays.
    EXPECT_EQ(caught([&] { host.set(named, "File", host.text(u"")); }).id,
              "lattix:messages:UniquenessConstraint")
        << "a File another map entry has";
    EXPECT_EQ(tic::LocationMap(host.element(named))->getFile(), u"a.c");
}

// Compares what the definers declare with one table, position by position. It needs no model or
// elements, so it uses a bare Host instead of the fixture and registers the complete set,
// including the three classes the fixture leaves out.
TEST(HandleClassDescriptions, DefinersDeclareTheElevenClasses) {
    Host host;
    for (auto registration : {&h::registerAnalysisWrapper, &h::registerCodeFormatWrapper,
                              &h::registerCompileCommandWrapper, &h::registerDefineWrapper,
                              &h::registerLinksAnalysisWrapper, &h::registerLinksInputWrapper,
                              &h::registerLinksOutputWrapper, &h::registerLocationMapWrapper,
                              &h::registerTraceAnalysisWrapper, &h::registerTraceOutputWrapper,
                              &h::registerUtilsWrapper})
        host.registerClass(registration);

    struct Property {
        char const* name;
        std::string type;
        // False for the collection properties. They can be read but not assigned, so a script
        // changes the contents through the collection object it gets.
        bool setter;
    };
    struct Method {
        std::string name;
        std::uint32_t attributes;
        std::vector<std::string> names;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        // How many of the inputs may be left out. It is 2 for constructors and createInto methods,
        // which leaves the model or self as the one required input.
        int optional;
    };
    struct Expected {
        std::string cls;
        std::string superclass;
        bool abstract;
        std::vector<Property> properties;
        std::vector<Method> methods;
    };
    std::string const AnalysisClass = "tavro.internal.clang.Analysis";
    std::string const text = "ObjsysFactoryString scalar";
    // A constructor is named after the last part of its class: tavro.internal.clang.Define gives
    // Define. Its two optional inputs are both declared as any, which fits their being accepted in
    // either order.
    auto ctor = [](std::string const& cls) {
        return Method{cls.substr(cls.rfind('.') + 1), 0,     {"model", "opt_init", "opt_uuid"},
                      {"lattix.Model", "any", "any"}, {cls}, 2};
    };
    // The second input is any because it may be a structure or an identity. The third can only be
    // an identity and has a narrower type.
    auto createInto = [](char const* name, std::string const& self, std::string const& child) {
        return Method{name, 0, {}, {self, "any", "char"}, {child}, 2};
    };
    // 520 is 512 + 8, so it includes the 8 that the methods built by statics carry alone.
    Method const meta{"StaticMetaClass", 520, {}, {}, {"lattix.meta.Class"}, 0};
    auto statics = [](char const* name, std::vector<std::string> inputs,
                      std::vector<std::string> outputs) {
        return Method{name, 8, {}, std::move(inputs), std::move(outputs), 0};
    };
    std::string const Model = "lattix.ModelElement";
    // Order matters within each entry. The constructor comes first where there is one, then the
    // createInto methods, StaticMetaClass and other statics; the tests that use methods[1] or
    // properties.front() depend on it.
    Expected const classes[] = {
        {AnalysisClass,
         Model,
         true,
         {},
         {meta, statics("runAnalyses", {CompileCommandClass, AnalysisClass}, {})}},
        {"tavro.internal.clang.CodeFormat",
         Model,
         false,
         {},
         {ctor("tavro.internal.clang.CodeFormat"), meta,
          statics("runFormat", {"ObjsysFactoryString vector"}, {})}},
        {CompileCommandClass,
         Model,
         false,
         {{"SrcFile", text, true},
          {"WorkingDir", text, true},
          {"Language", "tavro.internal.clang.LanguageStandard", true},
          {"IncludeDirs", "lattix.PrimitiveSet", false},
          {"Defines", "lattix.Set", false}},
         {ctor(CompileCommandClass),
          createInto("createIntoDefines", CompileCommandClass, DefineClass), meta}},
        {DefineClass,
         Model,
         false,
         {{"Key", text, true}, {"Value", text, true}},
         {ctor(DefineClass), meta}},
        {LinksAnalysisClass,
         AnalysisClass,
         false,
         {{"Input", LinksInputClass, true}, {"Output", LinksOutputClass, true}},
         {ctor(LinksAnalysisClass),
          createInto("createIntoInput", LinksAnalysisClass, LinksInputClass),
          createInto("createIntoOutput", LinksAnalysisClass, LinksOutputClass), meta}},
        {LinksInputClass,
         Model,
         false,
         {{"TraceLinkSupport", "tavro.internal.clang.TraceLinkSupport", true},
          {"AllowedFiles", "lattix.PrimitiveSet", false}},
         {ctor(LinksInputClass), meta}},
        {LinksOutputClass,
         Model,
         false,
         {{"Links", text, true},
          {"Diags", text, true},
          {"NumLinks", "uint64 scalar", true},
          {"NumDiags", "uint64 scalar", true}},
         {ctor(LinksOutputClass), meta}},
        {LocationMapClass,
         Model,
         false,
         {{"File", text, true}, {"LocationMap", "lattix.PrimitiveSet", false}},
         {ctor(LocationMapClass), meta}},
        {TraceAnalysisClass,
         AnalysisClass,
         false,
         {{"Output", TraceOutputClass, true}},
         {ctor(TraceAnalysisClass),
          createInto("createIntoOutput", TraceAnalysisClass, TraceOutputClass), meta}},
        {TraceOutputClass,
         Model,
         false,
         {{"Diags", text, true}, {"LocationMapByFile", "lattix.Set", false}},
         {ctor(TraceOutputClass),
          createInto("createIntoLocationMapByFile", TraceOutputClass, LocationMapClass), meta}},
        {"tavro.internal.clang.Utils",
         Model,
         false,
         {},
         {ctor("tavro.internal.clang.Utils"), meta,
          statics("isClangToolingAvailable", {}, {"logical scalar"})}},
    };
    for (auto const& c : classes) {
        SCOPED_TRACE(c.cls);
        ClassView const& view = host.describe(c.cls);
        objsys::OBSClassInfo& info = *view.info;
        EXPECT_EQ(info.getFullName(), c.cls);
        EXPECT_EQ(info.getDisplayName(), c.cls);
        EXPECT_EQ(info.getName(), c.cls.substr(c.cls.rfind('.') + 1));
        EXPECT_TRUE(info.isHandle());
        EXPECT_FALSE(info.isEnumeration());
        EXPECT_TRUE(info.isConstructedOnLoad());
        EXPECT_EQ(info.isAbstract(), c.abstract);
        EXPECT_EQ(info.createNativeObject(), nullptr);

        // The size is asserted, not just expected, because the next lines index element 0. A
        // failure ends the whole test, so the classes after it in the table go unchecked.
        ASSERT_EQ(view.superclasses.size(), 1u);
        EXPECT_EQ(view.superclasses[0].name, c.superclass);
        EXPECT_EQ(std::vector<int>(
                      {view.superclasses[0].a, view.superclasses[0].b, view.superclasses[0].c}),
                  std::vector<int>({1, 0, 1}));

        ASSERT_EQ(view.properties.size(), c.properties.size());
        for (std::size_t i = 0; i < c.properties.size(); ++i) {
            SCOPED_TRACE(c.properties[i].name);
            EXPECT_EQ(view.properties[i].name, c.properties[i].name);
            EXPECT_EQ(view.properties[i].typeString, c.properties[i].type);
            EXPECT_EQ(view.properties[i].hasSetter, c.properties[i].setter);
            EXPECT_EQ(view.properties[i].attributes, 0u);
        }

        // Equal counts together with the name check below rule out extra methods, so a method
        // added to a definer must also be added to the table.
        ASSERT_EQ(view.methods.size(), c.methods.size()) << "no \"destroy\"";
        for (std::size_t i = 0; i < c.methods.size(); ++i) {
            Method const& want = c.methods[i];
            ClassView::Method const& got = view.methods[i];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(got.name, want.name);
            // The attributes are not available through got.info as it stands, so the concrete
            // factory type is needed. If the cast fails, the ASSERT stops before the null pointer
            // is used.
            auto const* method = dynamic_cast<objsys::factory::ObjsysMethod const*>(got.info);
            ASSERT_NE(method, nullptr);
            EXPECT_EQ(method->attributes().bits(), want.attributes);
            EXPECT_EQ(got.info->getMethodSignature()->getInputNames(), want.names);
            EXPECT_EQ(got.inputs, want.inputs);
            EXPECT_EQ(got.outputs, want.outputs);
            EXPECT_EQ(got.optionalInputs, want.optional);
        }
        // A class counts as constructible when its first expected method returns the class itself.
        // For Define that output is Define's own name, so a constructor must be found. Analysis
        // starts with StaticMetaClass, which returns lattix.meta.Class, so its constructor must be
        // null.
        bool const constructs = !c.methods.empty() && c.methods[0].outputs == std::vector{c.cls};
        EXPECT_EQ(view.constructor != nullptr, constructs);
    }
}

} // namespace
} // namespace tavro::hosttest
