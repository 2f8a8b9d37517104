// The module entry: package names, the package tree the entry point registers, the
// package answers, the class-registration hook, and the load-time marshaler
// registration with its failure.

#include "tests/hostbind/EnumerationFixture.hpp"
#include "tests/hostbind/PackageNames.hpp"

#include "tavro/internal/clang/hostbind/HostPackage.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <hx/HostError.hpp>
#include <lattix/hostif/TypeMarshalerRegistrar.hpp>
#include <lattix/hostif/test/Hooks.hpp>
#include <objsys/Package.hpp>

#include <memory>
#include <new>

namespace tavro::hosttest {
namespace {

using namespace enumtest;
namespace h = tavro::internal::clang::hostif;
using lattix::hostif::EmptyParentPackage;

/// The package calls of the log: op and name (with its parent for sub-packages).
std::vector<std::string> packageCalls(objsys::test::Log const& log) {
    // Entries of other kinds are skipped and the order of the log is kept, so a test can compare
    // the result with the exact list of calls, such as "AddSubPackage tavro.internal to tavro".
    std::vector<std::string> calls;
    for (objsys::test::LogEntry const& e : log)
        if (e.op == "AddPackage")
            calls.push_back("AddPackage " + e.name);
        else if (e.op == "AddSubPackage")
            calls.push_back("AddSubPackage " + e.name + " to " + e.owner);
    return calls;
}

std::vector<std::string> addedClasses(objsys::test::Log const& log) {
    std::vector<std::string> classes;
    for (objsys::test::LogEntry const& e : log)
        if (e.op == "AddClass") {
            // A check inside the helper: each caller also verifies that the logged AddClass
            // entries carry the single number 2, with the class name in the failure text.
            EXPECT_EQ(e.numbers, std::vector<long long>{2}) << e.name;
            classes.push_back(e.name);
        }
    return classes;
}

objsys::OBSPackage* package(std::string const& name) {
    return objsys::OBSPackage::getPackage(intern(name));
}

TEST(ModuleNames, DottedNamesSplitAtTheLastDot) {
    struct Case {
        std::string qualified, name, parent;
    };
    // Without a dot the whole text is the name and the parent is empty. A leading dot also gives
    // an empty parent, but is itself dropped: ".top" becomes "top". With several dots only the
    // last one counts, so "a.b.c.d" has the parent "a.b.c".
    Case const cases[] = {
        {"tavro.internal.clang", "clang", "tavro.internal"},
        {"tavro.internal", "internal", "tavro"},
        {"tavro", "tavro", ""},
        {"", "", ""},
        {"a.b.c.d", "d", "a.b.c"},
        {".top", "top", ""},
    };
    for (Case const& c : cases) {
        std::unique_ptr<EmptyParentPackage> p(new EmptyParentPackage(c.qualified));
        EXPECT_EQ(p->name(), c.name) << c.qualified;
        EXPECT_EQ(p->parentName(), c.parent) << c.qualified;
        EXPECT_STREQ(p->getName(), c.name.c_str());
    }
}

TEST(ModuleNames, PackagesAnswerAlike) {
    std::unique_ptr<EmptyParentPackage> parent(new EmptyParentPackage("tavro.internal"));
    // Held through the base type so that one loop can put the same questions to a plain parent
    // package and to the module's own package.
    std::unique_ptr<EmptyParentPackage> own(new h::tavro_internal_clangPackage());
    for (EmptyParentPackage* p : {parent.get(), own.get()}) {
        SCOPED_TRACE(p->getName());
        EXPECT_EQ(p->getDescription(), nullptr);
        EXPECT_EQ(p->getDetailedDescription(), nullptr);
        EXPECT_EQ(p->getMethodSelector(), nullptr);
        EXPECT_EQ(p->getH1Line(), nullptr);
        EXPECT_EQ(p->getHelpText(), nullptr);
        EXPECT_TRUE(p->isDestructible());
        EXPECT_TRUE(p->isLocked());
        EXPECT_EQ(p->attemptToLoadClass("X"), nullptr);
    }
    EXPECT_STREQ(own->getName(), "clang");
    EXPECT_EQ(own->parentName(), "tavro.internal");
}

class ModuleTest : public ::testing::Test {
protected:
    // Runs while the host member still exists, so an object a test leaves alive is counted before
    // the host goes away.
    void TearDown() override { EXPECT_EQ(host.liveObjects(), 0u); }
    Host host;
};

TEST_F(ModuleTest, EntryPointRegistersThePackageTree) {
    struct Case {
        char const* what;
        std::vector<std::string> present;
        std::vector<std::string> calls;
    };
    // The entry point adds only the parents that are not there yet, from the outside in, and then
    // the innermost package: three calls on an empty host, two when tavro exists, one when
    // tavro.internal does.
    Case const cases[] = {
        {"empty host",
         {},
         {"AddPackage tavro", "AddSubPackage tavro.internal to tavro",
          "AddSubPackage tavro.internal.clang to tavro.internal"}},
        {"tavro there",
         {"tavro"},
         {"AddSubPackage tavro.internal to tavro",
          "AddSubPackage tavro.internal.clang to tavro.internal"}},
        {"tavro.internal there",
         {"tavro.internal"},
         {"AddSubPackage tavro.internal.clang to tavro.internal"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The entry call of the case before has left the full tree behind; without the reset the
        // next case would find both parents present.
        objsys::test::reset();
        for (std::string const& name : c.present)
            objsys::test::addEmptyPackage(name);
        // Comes after the seeding, so that packages added by the test itself are not counted as
        // calls of the entry point.
        objsys::test::clearLog();
        HLInitialize_clangbridge_lattix();
        EXPECT_EQ(packageCalls(host.log()), c.calls);
        // Fatal, because the next line dereferences the package.
        ASSERT_NE(package("tavro.internal.clang"), nullptr);
        EXPECT_EQ(package("tavro.internal.clang")->getParent(), package("tavro.internal"));
        EXPECT_EQ(package("tavro.internal")->getParent(), package("tavro"));
    }
}

TEST_F(ModuleTest, EveryEntryCallRegistersAgainOnBothRoads) {
    // The host setting selects between two ways through the entry point, and the result must be
    // the same on both: a second call is not swallowed by the once flag.
    for (bool usm : {false, true}) {
        SCOPED_TRACE(usm ? "direct" : "once flag");
        objsys::test::reset();
        objsys::test::setUsingUSM(usm);
        HLInitialize_clangbridge_lattix();
        // Kept for its address alone, which is compared after the second call and never
        // dereferenced.
        objsys::OBSPackageInfo* first = package("tavro.internal.clang")->getInfo();
        objsys::test::clearLog();
        HLInitialize_clangbridge_lattix();
        // The parents exist by now, so the second call adds just the innermost package again.
        EXPECT_EQ(packageCalls(host.log()),
                  std::vector<std::string>{"AddSubPackage tavro.internal.clang to tavro.internal"});
        EXPECT_NE(package("tavro.internal.clang")->getInfo(), first) << "a new package object";
    }
}

TEST_F(ModuleTest, PackageHookRegistersTheClassesInOrder) {
    HLInitialize_clangbridge_lattix();
    // Leaves out the entry point's own entries; what follows is logged by the initialize() calls.
    objsys::test::clearLog();
    package("tavro")->initialize();
    package("tavro.internal")->initialize();
    // Checked before the innermost package is initialized, since its classes would otherwise be in
    // the same log.
    EXPECT_TRUE(addedClasses(host.log()).empty()) << "parent packages hold no classes";

    package("tavro.internal.clang")->initialize();
    EXPECT_EQ(addedClasses(host.log()), PackageClasses);
    // The log shows what was asked for, and the package's own class list what it ended up holding;
    // both must have the same order.
    std::vector<std::string> registered;
    for (objsys::OBSClass* cls : package("tavro.internal.clang")->getClasses())
        registered.push_back(cls->getInternedName().str());
    EXPECT_EQ(registered, PackageClasses);
}

TEST_F(ModuleTest, TerminateChangesNothing) {
    HLInitialize_clangbridge_lattix();
    package("tavro.internal.clang")->initialize();
    // The counts are taken after the classes are registered, so that nothing but the terminate
    // call lies between them and the comparison.
    std::size_t const logged = host.log().size();
    std::size_t const registrarCalls = lattix::hostif::test::registrarLog().size();
    std::size_t const marshalers = lattix::hostif::test::registeredCount();
    HLTerminate_clangbridge_lattix();
    EXPECT_EQ(host.log().size(), logged);
    EXPECT_EQ(lattix::hostif::test::registrarLog().size(), registrarCalls);
    EXPECT_EQ(lattix::hostif::test::registeredCount(), marshalers);
    EXPECT_NE(package("tavro.internal.clang"), nullptr);
}

/// The five value types, in registration order.
std::vector<lattix::meta::Type> valueTypes() {
    // The order is relied on below: the failing positions count along it, and the kept marshalers
    // are matched to their types by index.
    auto const& meta = *tavro::internal::clang::MetaPackageClangbridge_lattix::getInstance();
    return {meta.tavro_internal_clang_LanguageStandard, meta.tavro_internal_clang_TraceLinkSupport,
            meta.tavro_internal_clang_CodeLocation, meta.tavro_internal_clang_CodeLocationPair,
            meta.tavro_internal_clang_UnalignedCodeLocation};
}

std::size_t registeredValueTypes() {
    std::size_t count = 0;
    // The comparison adds 1 for each type that has a marshaler, so the result runs from 0 to 5.
    for (lattix::meta::Type const& type : valueTypes())
        count += lattix::hostif::TypeMarshalerRegistrar::find(type) != nullptr;
    return count;
}

TEST_F(ModuleTest, RegistrationThatFailsLeavesNothingRegistered) {
    // Fatal, because the test goes on to take the registrations of the whole process down and
    // needs all five as its starting point.
    ASSERT_EQ(registeredValueTypes(), 5u) << "registered at load";
    // Taken down as at unload, then registered again with a failing call.
    for (lattix::meta::Type const& type : valueTypes())
        lattix::hostif::TypeMarshalerRegistrar::unregisterTypeMarshaler(type);
    EXPECT_EQ(registeredValueTypes(), 0u);

    // First, middle and last of the five calls, counted from 0. With 2, two types are already
    // registered when the third call fails, and those two must be withdrawn again for the count to
    // be 0.
    for (int failAt : {0, 2, 4}) {
        SCOPED_TRACE(failAt);
        lattix::hostif::test::failRegisterAt(failAt);
        // The constructor throws, so the destructor of the registration object never runs.
        // Withdrawing the types already registered has to happen while the constructor is being
        // left.
        Caught c = caught([] { h::TypeMarshalerRegistration registration; });
        EXPECT_EQ(c.id, "lattix:hostif:RegisterFailed");
        EXPECT_EQ(registeredValueTypes(), 0u);
    }
    // Turns the failure off; the registration below would otherwise not be sure to succeed.
    lattix::hostif::test::failRegisterAt(-1);

    // Registered again for the rest of the process, and a second registrar finds them
    // taken: its marshalers are deleted, the first ones stay.
    alignas(h::TypeMarshalerRegistration) static unsigned char
        storage[sizeof(h::TypeMarshalerRegistration)];
    // Built in static storage and never destroyed, so the marshalers stay registered after this
    // test. A local object would be destroyed at the end of the scope, and later tests need the
    // registrations.
    new (storage) h::TypeMarshalerRegistration();
    std::vector<lattix::hostif::ValueMarshaler*> kept;
    for (lattix::meta::Type const& type : valueTypes())
        kept.push_back(lattix::hostif::TypeMarshalerRegistrar::find(type));
    {
        // Cleared so that the refusals counted below belong to the second registration alone.
        lattix::hostif::test::clearRegistrarLog();
        alignas(h::TypeMarshalerRegistration) unsigned char
            second[sizeof(h::TypeMarshalerRegistration)];
        // Not destroyed either: its storage is plain bytes, so no destructor gets a chance to
        // touch the types that the first registration holds.
        new (second) h::TypeMarshalerRegistration();
        std::size_t refused = 0;
        for (auto const& entry : lattix::hostif::test::registrarLog())
            refused += entry.op == "refuse";
        EXPECT_EQ(refused, 5u);
    }
    // Comparing addresses shows that the lookups still lead to the first marshalers and not to
    // equal ones put in their place.
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(lattix::hostif::TypeMarshalerRegistrar::find(valueTypes()[i]), kept[i]);
}

} // namespace
} // namespace tavro::hosttest
