// The product loaded as the scripting host loads it (dlopen mode): the load-time
// registrations, the entry points and the package's classes.

#include "tests/hostbind/PackageNames.hpp"
#include "tests/hostbind/host/Module.hpp"

#include <lattix/hostif/test/Hooks.hpp>
#include <lattix/meta/Handles.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <objsys/Class.hpp>
#include <objsys/Package.hpp>
#include <objsys/test/Hooks.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro::hosttest {
namespace {

// Gives null when no package is registered under the full dotted name, which is what the checks
// after initialize() test for.
objsys::OBSPackage* package(std::string const& name) {
    return objsys::OBSPackage::getPackage(objsys::internal::makeInterned(name));
}

TEST(LoadTest, LoadRegistersMarshalersAndTheEntryPointsThePackage) {
    objsys::test::reset();
    // A fatal check made ahead of load(): were the library already mapped in this process, finding
    // it mapped afterwards would say nothing about the load.
    ASSERT_FALSE(Module::isMapped("liblangcompat.so.0"));
    EXPECT_TRUE(registrarCalls("register").empty());

    Module product;
    product.load();
    // Read before initialize(), so the five registrations can only come from loading, not from the
    // entry point.
    EXPECT_EQ(registrarCalls("register"), MarshaledTypes);
    EXPECT_TRUE(Module::isMapped("liblangcompat.so.0")) << "a load-time dependency";
    EXPECT_TRUE(
        lattix::meta::MetaRegistry::getInstance().getType(u"tavro.internal.clang.CodeLocation"))
        << "the metamodel is built while loading";

    product.initialize();
    for (char const* name : {"tavro", "tavro.internal", "tavro.internal.clang"})
        EXPECT_NE(package(name), nullptr) << name;
    // Drops what the entry point logged, so the AddClass entries read below come from
    // initializePackage() alone.
    objsys::test::clearLog();
    product.initializePackage();
    std::vector<std::string> added;
    for (objsys::test::LogEntry const& e : objsys::test::log())
        if (e.op == "AddClass") {
            EXPECT_EQ(e.numbers, std::vector<long long>{2});
            added.push_back(e.name);
        }
    EXPECT_EQ(added, PackageClasses);
    for (std::string const& cls : PackageClasses)
        EXPECT_NE(objsys::OBSClass::getClass(objsys::internal::makeInterned(cls), nullptr), nullptr)
            << cls;

    product.terminate();
    // The list is compared whole: a second round of registrations during terminate() would make
    // ten entries, not five.
    EXPECT_EQ(registrarCalls("register"), MarshaledTypes);
    EXPECT_TRUE(registrarCalls("unregister").empty());
    product.close();
    EXPECT_TRUE(Module::isMapped("libclangbridge_lattix.so.0")) << "the product stays mapped";
    objsys::test::reset();
}

} // namespace
} // namespace tavro::hosttest
