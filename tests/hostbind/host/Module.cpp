#include "tests/hostbind/host/Module.hpp"

#include <objsys/Interned.hpp>
#include <objsys/Package.hpp>

#include <dlfcn.h>

#include <stdexcept>

namespace tavro::hosttest {

namespace {

[[noreturn]] void loaderFailure(std::string const& what) {
    char const* text = dlerror();
    throw std::runtime_error(what + ": " + (text != nullptr ? text : "unknown loader error"));
}

} // namespace

Module::Module(std::string path) : path_(std::move(path)) {}

Module::~Module() {
    if (handle_ != nullptr)
        dlclose(handle_);
}

void Module::load() {
    if (handle_ != nullptr)
        throw std::logic_error("test host: the product is loaded already");
    void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        loaderFailure("dlopen " + path_);
    auto* initialize =
        reinterpret_cast<void (*)()>(dlsym(handle, "HLInitialize_clangbridge_lattix"));
    auto* terminate = reinterpret_cast<void (*)()>(dlsym(handle, "HLTerminate_clangbridge_lattix"));
    if (initialize == nullptr || terminate == nullptr) {
        std::string const what = "entry points of " + path_;
        dlclose(handle);
        loaderFailure(what);
    }
    handle_ = handle;
    initialize_ = initialize;
    terminate_ = terminate;
}

void Module::initialize() {
    if (initialize_ == nullptr)
        throw std::logic_error("test host: the product is not loaded");
    initialize_();
}

void Module::initializePackage(std::string const& name) {
    objsys::OBSPackage* package =
        objsys::OBSPackage::getPackage(objsys::internal::makeInterned(name));
    if (package == nullptr)
        throw std::logic_error("test host: no package " + name);
    package->initialize();
}

void Module::terminate() {
    if (terminate_ == nullptr)
        throw std::logic_error("test host: the product is not loaded");
    terminate_();
}

void Module::close() {
    if (handle_ == nullptr)
        return;
    // Cleared before dlclose, so a throw below cannot make the destructor close the handle again.
    void* handle = handle_;
    handle_ = nullptr;
    initialize_ = nullptr;
    terminate_ = nullptr;
    if (dlclose(handle) != 0)
        loaderFailure("dlclose " + path_);
}

bool Module::isMapped(std::string const& fileName) {
    // RTLD_NOLOAD maps nothing, but a hit adds a reference, which the dlclose below gives back.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

} // namespace tavro::hosttest
