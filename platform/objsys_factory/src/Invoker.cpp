#include "Detail.hpp"

#include "objsys/ext/Hooks.hpp"
#include "objsys/factory/detail/StringTypes.hpp"
#include "objsys/factory/impl/Invoker.hpp"

#include <cstring>
#include <sstream>
#include <vector>

namespace objsys::factory {

namespace {

OBSInternedBase knownType(char const* type) {
    OBSInternedBase const name = internal::makeInterned(type);
    if (!ext::isKnownTypeName(name)) {
        fail("objsys:factory:BadSignature", std::string("unknown type \"") + type + "\"");
    }
    return name;
}

void build(char const* names, char const* result, std::vector<char const*> const& types,
           OBSMethodSignaturePtr& out) {
    OBSMethodSignaturePtr signature = OBSMethodSignature::createMethodSignature();
    for (char const* type : types) {
        if (type != nullptr) {
            signature->addInputType(knownType(type));
        }
    }
    if (result != nullptr && *result != 0 && std::strcmp(result, "void") != 0) {
        signature->addOutputType(knownType(result));
    }
    std::vector<std::string> split;
    if (names != nullptr) {
        std::istringstream words(names);
        for (std::string word; words >> word;) {
            split.push_back(std::move(word));
        }
    }
    if (!split.empty() && split.size() != signature->getInputTypes().size()) {
        fail("objsys:factory:BadSignature", std::to_string(split.size()) + " names for " +
                                                std::to_string(signature->getInputTypes().size()) +
                                                " inputs");
    }
    signature->setInputNames(std::move(split));
    out = std::move(signature);
}

} // namespace

namespace impl {

void Invoker::createSignature(char const* names, char const* result, OBSMethodSignaturePtr& out) {
    build(names, result, {}, out);
}

void Invoker::createSignature(char const* names, char const* result, char const* type1,
                              OBSMethodSignaturePtr& out) {
    build(names, result, {type1}, out);
}

void Invoker::createSignature(char const* names, char const* result, char const* type1,
                              char const* type2, OBSMethodSignaturePtr& out) {
    build(names, result, {type1, type2}, out);
}

void Invoker::createSignature(char const* names, char const* result, char const* type1,
                              char const* type2, char const* type3, OBSMethodSignaturePtr& out) {
    build(names, result, {type1, type2, type3}, out);
}

void validateSelfPointer(void const* self) {
    if (self == nullptr) {
        fail("objsys:factory:NullSelf", "the method was called without a valid object");
    }
}

void validateSelfPointer(void const* self, Invoker const&) {
    validateSelfPointer(self);
}

} // namespace impl

namespace detail {

void initStringDataTypes() {
    installHooks();
    ext::addTypeName(internal::makeInterned("ObjsysFactoryString scalar"));
    ext::addTypeName(internal::makeInterned("ObjsysFactoryString vector"));
}

} // namespace detail

} // namespace objsys::factory
