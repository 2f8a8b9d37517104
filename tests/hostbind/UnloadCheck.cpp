// Unload check: the product is loaded, initialized, terminated and closed; it stays
// mapped, and its static destructor unregisters the five marshalers at exit, in the
// order they were registered. The check runs at exit after that destructor and sets the
// program's status.

#include "tests/hostbind/PackageNames.hpp"
#include "tests/hostbind/host/Module.hpp"

#include <lattix/hostif/test/Hooks.hpp>
#include <objsys/Package.hpp>
#include <objsys/test/Hooks.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(char const* what) {
    std::fprintf(stderr, "unload check: %s\n", what);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

void checkAtExit() {
    if (tavro::hosttest::registrarCalls("unregister") != tavro::hosttest::MarshaledTypes)
        fail("the five marshalers were not unregistered in load order at unload");
    if (lattix::hostif::test::registeredCount() != 0)
        fail("marshalers left registered after unload");
    std::fprintf(stderr, "unload check: passed\n");
}

} // namespace

int main() {
    // Installed before the load: it runs after the product's static destructor.
    std::atexit(&checkAtExit);
    try {
        tavro::hosttest::Module product;
        product.load();
        product.initialize();
        product.initializePackage();
        auto const registered = tavro::hosttest::registrarCalls("register");
        std::size_t const logged = lattix::hostif::test::registrarLog().size();
        product.terminate();
        if (registered != tavro::hosttest::MarshaledTypes ||
            lattix::hostif::test::registrarLog().size() != logged)
            fail("terminate changed the registrations");
        if (objsys::OBSPackage::getPackage(
                objsys::internal::makeInterned("tavro.internal.clang")) == nullptr)
            fail("the package went with terminate");
        product.close();
        if (!tavro::hosttest::Module::isMapped("libclangbridge_lattix.so.0"))
            fail("the product was unmapped by close");
        if (!tavro::hosttest::registrarCalls("unregister").empty())
            fail("marshalers unregistered before exit");
        objsys::test::reset();
    } catch (std::exception const& e) {
        std::fprintf(stderr, "unload check: %s\n", e.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
