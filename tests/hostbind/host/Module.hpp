#pragma once

// The dlopen mode of the test host: loads the product's shared library as the scripting
// host does (its static initializer runs, the stand-ins already mapped are reused), finds
// the two entry points, and drives the package through them. Programs using it never
// link the product or its objects.

#include <string>

namespace objsys {
class OBSPackage;
}

namespace tavro::hosttest {

class Module {
public:
    /// The product this test program was built with.
    explicit Module(std::string path = TAVRO_HOSTTEST_PRODUCT);
    ~Module();
    Module(Module const&) = delete;
    Module& operator=(Module const&) = delete;

    /// dlopen with RTLD_NOW | RTLD_LOCAL and both entry points looked up; a failure
    /// throws std::runtime_error with the loader's text.
    void load();
    /// HLInitialize_clangbridge_lattix.
    void initialize();
    /// The host initializes a registered package (its class-registration hook runs).
    void initializePackage(std::string const& name = "tavro.internal.clang");
    /// HLTerminate_clangbridge_lattix.
    void terminate();
    /// dlclose.
    void close();

    bool loaded() const { return handle_ != nullptr; }
    /// Whether the library of this file name is mapped in the process.
    static bool isMapped(std::string const& fileName);

private:
    std::string path_;
    void* handle_ = nullptr;
    void (*initialize_)() = nullptr;
    void (*terminate_)() = nullptr;
};

} // namespace tavro::hosttest
