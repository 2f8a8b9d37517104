// The handle classes of compile commands and links inputs and outputs driven like a
// script: construction, properties by kind, createIntoDefines, collections,
// "StaticMetaClass" and what the definers declare.

#include "tests/hostbind/Fixture.hpp"

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/LinksOutput.hpp"
#include "tavro/internal/clang/TraceOutput.hpp"
#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

#include <boost/uuid/string_generator.hpp>
#include <gtest/gtest.h>
#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <lattix/Model.hpp>
#include <lattix/ProxyId.hpp>
#include <lattix/test/Hooks.hpp>
#include <objsys/ClassInfo.hpp>
#include <objsys/MethodInfo.hpp>

#include <limits>

namespace tavro::hosttest {
namespace {

namespace h = tavro::internal::clang::hostif;
namespace tic = tavro::internal::clang;

std::string const CompileCommandClass = "tavro.internal.clang.CompileCommand";
std::string const DefineClass = "tavro.internal.clang.Define";
std::string const LinksOutputClass = "tavro.internal.clang.LinksOutput";
boost::uuids::uuid const Id =
    boost::uuids::string_generator()("6f1c2e4a-9b3d-4c5e-8f70-112233445566");

class HandleHostTest : public HostFixture {
protected:
    void SetUp() override {
        registerClasses({&h::registerCompileCommandWrapper, &h::registerDefineWrapper,
                         &h::registerLinksInputWrapper, &h::registerLinksOutputWrapper,
                         &h::registerLocationMapWrapper, &h::registerLinksAnalysisWrapper,
                         &h::registerTraceAnalysisWrapper, &h::registerTraceOutputWrapper});
    }

    lattix::Model model = lattix::Model::create(u"script");
};

TEST_F(HandleHostTest, ConstructWithModelInitialValuesAndIdentityInEitherOrder) {
    Arr m = host.model(model);
    Arr init = host.structure({{"SrcFile", host.text(u"a.c")}});
    Arr id = host.uuid(Id);
    for (auto const& args :
         {std::vector<Arr const*>{&m, &init, &id}, std::vector<Arr const*>{&m, &id, &init}}) {
        Arr cc = host.construct(CompileCommandClass, args);
        tic::CompileCommand element(host.element(cc));
        ASSERT_TRUE(element);
        EXPECT_EQ(element->getUuid(), Id);
        EXPECT_EQ(element->getSrcFile(), u"a.c");
        EXPECT_EQ(host.classOf(cc), CompileCommandClass);
        element->destroy();
    }
    Arr plain = host.construct(CompileCommandClass, {&m});
    tic::CompileCommand element(host.element(plain));
    EXPECT_EQ(element->getSrcFile(), u"");
    EXPECT_EQ(element->getLanguage(), tic::LanguageStandard::C90);
    tic::CompileCommand const unbound = tic::CompileCommand::create(model, boost::uuids::uuid());
    EXPECT_EQ(lattix::test::refCount(element), lattix::test::refCount(unbound) + 1)
        << "one for the binding";
}

TEST_F(HandleHostTest, ConstructRefusals) {
    Arr m = host.model(model);
    Arr init = host.structure({{"SrcFile", host.text(u"a.c")}});
    Arr twoElements = host.structure({{"SrcFile", host.text(u"a.c")}}, 2);
    Arr id = host.uuid(Id);
    Arr empty = host.empty();
    Arr number = host.number(1);
    lattix::Model dead = lattix::Model::create(u"dead");
    Arr deadModel = host.model(dead);
    lattix::test::killModel(dead);
    struct Case {
        char const* what;
        std::vector<Arr const*> args;
        char const* id;
    };
    Case const cases[] = {
        {"empty model", {&empty, &init}, "lattix:messages:CannotCreateWithoutModel"},
        {"a number for the model", {&number}, "lattix:messages:CannotCreateWithoutModel"},
        {"dead model", {&deadModel}, "lattix:messages:CannotCreateWithoutModel"},
        {"two structures", {&m, &init, &init}, "lattix:messages:InvalidValue"},
        {"two identities", {&m, &id, &id}, "lattix:messages:InvalidValue"},
        {"no identity", {&m, &number}, "lattix:messages:InvalidValue"},
        {"two-element structure", {&m, &twoElements}, "lattix:messages:InvalidValue"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(caught([&] { host.construct(CompileCommandClass, c.args); }).id, c.id);
        EXPECT_EQ(host.liveObjects(), 2u) << "only the two models' objects";
    }
}

TEST_F(HandleHostTest, PropertyKinds) {
    Arr m = host.model(model);
    Arr out = host.construct(LinksOutputClass, {&m});
    host.set(out, "Diags", host.text(u"d"));
    EXPECT_EQ(host.get(out, "Diags").array(0).get() != nullptr, true);
    tic::LinksOutput element(host.element(out));
    EXPECT_EQ(element->getDiags(), u"d");
    std::uint64_t const largest = std::numeric_limits<std::uint64_t>::max();
    host.set(out, "NumLinks", largest);
    EXPECT_EQ(host.get(out, "NumLinks").u64(0), largest);

    Arr define = host.construct(DefineClass, {&m});
    tic::Define d(host.element(define));
    EXPECT_FALSE(d->getValue());
    host.set(define, "Value", host.text(u""));
    ASSERT_TRUE(d->getValue()) << "the empty text sets the value";
    EXPECT_EQ(*d->getValue(), u"");

    Arr cc = host.construct(CompileCommandClass, {&m});
    tic::CompileCommand(host.element(cc))->setLanguage(tic::LanguageStandard::GNU_C90);
    host.set(cc, "Language", host.empty());
    EXPECT_EQ(tic::CompileCommand(host.element(cc))->getLanguage(), tic::LanguageStandard::C90);

    Caught wrongText = caught([&] { host.set(out, "Links", host.number(3)); });
    EXPECT_EQ(wrongText.id, "objsys:factory:MustBeText");
}

TEST_F(HandleHostTest, DeadSelfIsAnInvalidHandle) {
    Arr m = host.model(model);
    Arr out = host.construct(LinksOutputClass, {&m});
    lattix::test::kill(host.element(out));
    Caught c = caught([&] { host.get(out, "Diags"); });
    EXPECT_EQ(c.id, "Hostlang:class:InvalidHandle");
    EXPECT_EQ(c.hxCalls, 1u);
}

TEST_F(HandleHostTest, CreateIntoDefinesByInputs) {
    Arr m = host.model(model);
    Arr cc = host.construct(CompileCommandClass, {&m});
    Arr init = host.structure({{"Key", host.text(u"NDEBUG")}});
    Arr id = host.uuid(Id);
    Arr d1 = host.call(CompileCommandClass, "createIntoDefines", {&cc}).array(0).copy();
    Arr d2 = host.call(CompileCommandClass, "createIntoDefines", {&cc, &init}).array(0).copy();
    Arr d3 = host.call(CompileCommandClass, "createIntoDefines", {&cc, &init, &id}).array(0).copy();
    tic::CompileCommand element(host.element(cc));
    ASSERT_EQ(element->getDefines().size(), 3u);
    EXPECT_EQ(tic::Define(host.element(d2))->getKey(), u"NDEBUG");
    EXPECT_EQ(host.element(d3)->getUuid(), Id);
    EXPECT_EQ(host.classOf(d1), DefineClass);

    Arr empty = host.empty();
    Arr number = host.number(1);
    Caught wrongSelf =
        caught([&] { host.call(CompileCommandClass, "createIntoDefines", {&empty}); });
    EXPECT_EQ(wrongSelf.id, "Hostlang:class:InvalidHandle");
    EXPECT_EQ(wrongSelf.hxCalls, 1u);
    EXPECT_EQ(caught([&] {
                  host.call(CompileCommandClass, "createIntoDefines", {&cc, &id, &init});
              }).id,
              "lattix:messages:InvalidValue");
    EXPECT_EQ(caught([&] {
                  host.call(CompileCommandClass, "createIntoDefines", {&cc, &number});
              }).id,
              "lattix:messages:InvalidValue");
    EXPECT_EQ(element->getDefines().size(), 3u) << "nothing created on errors";
}

TEST_F(HandleHostTest, CreateIntoRefusesAProxySelfBeforeCreating) {
    Arr m = host.model(model);
    Arr cc = host.construct(CompileCommandClass, {&m});
    Arr la = host.construct("tavro.internal.clang.LinksAnalysis", {&m});
    std::size_t const objects = host.liveObjects();
    lattix::test::makeProxy(host.element(cc), lattix::ProxyId{{u"m", u"cc"}, boost::none});
    lattix::test::makeProxy(host.element(la), lattix::ProxyId{{u"m", u"la"}, boost::none});
    EXPECT_EQ(caught([&] { host.call(CompileCommandClass, "createIntoDefines", {&cc}); }).id,
              "lattix:messages:CannotModifyProxy");
    EXPECT_EQ(caught([&] {
                  host.call("tavro.internal.clang.LinksAnalysis", "createIntoOutput", {&la});
              }).id,
              "lattix:messages:CannotModifyProxy");
    EXPECT_EQ(host.liveObjects(), objects) << "nothing was created";
    lattix::test::clearProxy(host.element(cc));
    lattix::test::clearProxy(host.element(la));
}

TEST_F(HandleHostTest, CollectionsAreOneHostObjectHoldingTheOwnerOnce) {
    Arr m = host.model(model);
    Arr cc = host.construct(CompileCommandClass, {&m});
    lattix::ModelElement const element = host.element(cc);
    std::int32_t const before = lattix::test::refCount(element);
    Arr first = host.get(cc, "Defines").array(0).copy();
    Arr second = host.get(cc, "Defines").array(0).copy();
    EXPECT_TRUE(host.same(first, second));
    EXPECT_EQ(host.classOf(first), "lattix.Sequence");
    EXPECT_EQ(lattix::test::refCount(element), before + 1);
    EXPECT_EQ(host.classOf(host.get(cc, "IncludeDirs").array(0)), "lattix.PrimitiveSequence");
    Arr map = host.construct("tavro.internal.clang.LocationMap", {&m});
    EXPECT_EQ(host.classOf(host.get(map, "LocationMap").array(0)),
              "lattix.PrimitiveAssociativeCollection");
    Arr to = host.construct("tavro.internal.clang.TraceOutput", {&m});
    EXPECT_EQ(host.classOf(host.get(to, "LocationMapByFile").array(0)), "lattix.Map");

    first = Arr();
    second = Arr();
    EXPECT_EQ(lattix::test::refCount(element), before)
        << "the owner's reference goes with the host object";
}

TEST_F(HandleHostTest, StaticMetaClassIsOneObjectAndOneOutput) {
    Result a = host.call(CompileCommandClass, "StaticMetaClass", {}, 0);
    Result b = host.call(CompileCommandClass, "StaticMetaClass", {});
    EXPECT_EQ(a.nOut, 1);
    EXPECT_TRUE(host.same(a.array(0), b.array(0)));
    EXPECT_EQ(host.classOf(a.array(0)), "lattix.meta.Class");
}

TEST_F(HandleHostTest, DefinersDeclareTheClassTables) {
    struct Property {
        char const* name;
        char const* type;
        bool setter;
    };
    struct Expected {
        std::string cls;
        std::vector<Property> properties;
        std::vector<std::string> methods;
    };
    char const* const text = "ObjsysFactoryString scalar";
    Expected const classes[] = {
        {CompileCommandClass,
         {{"SrcFile", text, true},
          {"WorkingDir", text, true},
          {"Language", "tavro.internal.clang.LanguageStandard", true},
          {"IncludeDirs", "lattix.PrimitiveSet", false},
          {"Defines", "lattix.Set", false}},
         {"CompileCommand", "createIntoDefines", "StaticMetaClass"}},
        {DefineClass, {{"Key", text, true}, {"Value", text, true}}, {"Define", "StaticMetaClass"}},
        {"tavro.internal.clang.LinksInput",
         {{"TraceLinkSupport", "tavro.internal.clang.TraceLinkSupport", true},
          {"AllowedFiles", "lattix.PrimitiveSet", false}},
         {"LinksInput", "StaticMetaClass"}},
        {LinksOutputClass,
         {{"Links", text, true},
          {"Diags", text, true},
          {"NumLinks", "uint64 scalar", true},
          {"NumDiags", "uint64 scalar", true}},
         {"LinksOutput", "StaticMetaClass"}},
        {"tavro.internal.clang.LocationMap",
         {{"File", text, true}, {"LocationMap", "lattix.PrimitiveSet", false}},
         {"LocationMap", "StaticMetaClass"}},
    };
    for (auto const& c : classes) {
        SCOPED_TRACE(c.cls);
        ClassView const& view = host.describe(c.cls);
        ASSERT_EQ(view.superclasses.size(), 1u);
        EXPECT_EQ(view.superclasses[0].name, "lattix.ModelElement");
        EXPECT_EQ(std::vector<int>(
                      {view.superclasses[0].a, view.superclasses[0].b, view.superclasses[0].c}),
                  std::vector<int>({1, 0, 1}));
        EXPECT_TRUE(view.info->isHandle());
        EXPECT_FALSE(view.info->isAbstract());
        ASSERT_EQ(view.properties.size(), c.properties.size());
        for (std::size_t i = 0; i < c.properties.size(); ++i) {
            EXPECT_EQ(view.properties[i].name, c.properties[i].name);
            EXPECT_EQ(view.properties[i].typeString, c.properties[i].type);
            EXPECT_EQ(view.properties[i].hasSetter, c.properties[i].setter);
            EXPECT_EQ(view.properties[i].attributes, 0u);
        }
        std::vector<std::string> methods;
        for (auto const& m : view.methods)
            methods.push_back(m.name);
        EXPECT_EQ(methods, c.methods) << "no \"destroy\"";
        auto const& ctor = view.methods.front();
        EXPECT_EQ(ctor.inputs, (std::vector<std::string>{"lattix.Model", "any", "any"}));
        EXPECT_EQ(ctor.outputs, std::vector<std::string>{c.cls});
        EXPECT_EQ(ctor.optionalInputs, 2);
        auto const& meta = view.methods.back();
        EXPECT_TRUE(meta.info->isStatic());
        EXPECT_TRUE(meta.info->doesMethodOverrideAllSignatures());
        EXPECT_EQ(meta.outputs, std::vector<std::string>{"lattix.meta.Class"});
    }
    auto const& createInto = host.describe(CompileCommandClass).methods[1];
    EXPECT_EQ(createInto.inputs, (std::vector<std::string>{CompileCommandClass, "any", "char"}));
    EXPECT_EQ(createInto.outputs, std::vector<std::string>{DefineClass});
    EXPECT_EQ(createInto.optionalInputs, 2);
}

TEST_F(HandleHostTest, SingleContainment) {
    std::string const LinksAnalysisClass = "tavro.internal.clang.LinksAnalysis";
    std::string const LinksInputClass = "tavro.internal.clang.LinksInput";
    Arr m = host.model(model);
    Arr la = host.construct(LinksAnalysisClass, {&m});
    {
        Arr unset = host.get(la, "Input").array(0).copy();
        EXPECT_EQ(host.classOf(unset), LinksInputClass) << "an empty object of the child class";
        EXPECT_TRUE(matrix::detail::noninlined::hx_array_api::hxIsEmpty(unset.get()));
    }
    Arr input = host.construct(LinksInputClass, {&m});
    host.set(la, "Input", input);
    Arr read = host.get(la, "Input").array(0).copy();
    EXPECT_TRUE(host.same(read, input)) << "the same child is the same host object";

    Arr output = host.construct(LinksOutputClass, {&m});
    Caught wrong = caught([&] { host.set(la, "Input", output); });
    EXPECT_EQ(wrong.id, "lattix:messages:CannotCastIncompatibleTypes");
    EXPECT_EQ(wrong.args, std::vector<std::string>{LinksInputClass});
    EXPECT_TRUE(host.same(host.get(la, "Input").array(0), input))
        << "a refused write changes nothing";

    host.set(la, "Input", host.empty());
    EXPECT_FALSE(tic::LinksAnalysis(host.element(la))->getInput()) << "an empty array clears";

    Arr first = host.call(LinksAnalysisClass, "createIntoInput", {&la}).array(0).copy();
    Arr second = host.call(LinksAnalysisClass, "createIntoInput", {&la}).array(0).copy();
    EXPECT_FALSE(host.same(first, second));
    EXPECT_TRUE(host.same(host.get(la, "Input").array(0), second));
}

TEST_F(HandleHostTest, CreateIntoLocationMapByFileRefusesATakenKey) {
    std::string const TraceOutputClass = "tavro.internal.clang.TraceOutput";
    Arr m = host.model(model);
    Arr to = host.construct(TraceOutputClass, {&m});
    Arr empty = host.call(TraceOutputClass, "createIntoLocationMapByFile", {&to}).array(0).copy();
    EXPECT_EQ(host.classOf(empty), "tavro.internal.clang.LocationMap");
    Caught taken =
        caught([&] { host.call(TraceOutputClass, "createIntoLocationMapByFile", {&to}); });
    EXPECT_EQ(taken.id, "lattix:messages:UniquenessConstraint");
    EXPECT_EQ(host.liveObjects(), 3u) << "the refused map got no host object";

    Arr file = host.structure({{"File", host.text(u"a.c")}});
    Arr named =
        host.call(TraceOutputClass, "createIntoLocationMapByFile", {&to, &file}).array(0).copy();
    tic::TraceOutput element(host.element(to));
    EXPECT_EQ(element->getLocationMapByFile().size(), 2u) << "the refused map was destroyed";
    EXPECT_EQ(tic::LocationMap(host.element(named))->getFile(), u"a.c");
}

TEST_F(HandleHostTest, AnalysesAndTraceOutputDeclareTheirSuperclassAndMembers) {
    struct Expected {
        std::string cls;
        std::string superclass;
        std::vector<std::string> properties;
        std::vector<std::string> methods;
    };
    Expected const classes[] = {
        {"tavro.internal.clang.LinksAnalysis",
         "tavro.internal.clang.Analysis",
         {"Input", "Output"},
         {"LinksAnalysis", "createIntoInput", "createIntoOutput", "StaticMetaClass"}},
        {"tavro.internal.clang.TraceAnalysis",
         "tavro.internal.clang.Analysis",
         {"Output"},
         {"TraceAnalysis", "createIntoOutput", "StaticMetaClass"}},
        {"tavro.internal.clang.TraceOutput",
         "lattix.ModelElement",
         {"Diags", "LocationMapByFile"},
         {"TraceOutput", "createIntoLocationMapByFile", "StaticMetaClass"}},
    };
    for (auto const& c : classes) {
        SCOPED_TRACE(c.cls);
        ClassView const& view = host.describe(c.cls);
        ASSERT_EQ(view.superclasses.size(), 1u);
        EXPECT_EQ(view.superclasses[0].name, c.superclass);
        std::vector<std::string> properties, methods;
        for (auto const& p : view.properties)
            properties.push_back(p.name);
        for (auto const& m : view.methods)
            methods.push_back(m.name);
        EXPECT_EQ(properties, c.properties);
        EXPECT_EQ(methods, c.methods);
    }
}

} // namespace
} // namespace tavro::hosttest
