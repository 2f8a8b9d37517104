#pragma once

// Shared fixtures of the value tests: the package's registered types, boxed values built
// by hand, a small element class, and the check that a call raises one exact
// "CannotCastIncompatibleTypes".

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lattix/meta/Impl.hpp"
#include "lattix/meta/MetaRegistry.hpp"
#include "lattix/test/Hooks.hpp"
#include "tavro/internal/clang/CodeLocationPair.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"
#include "tests/messages/ExpectMessage.hpp"
#include "tests/values/ValuePrinters.hpp"

namespace values_test {

using tavro::internal::clang::MetaPackageClangbridge_lattix;
using tavro_test::expectMessage;
using tavro_test::LATTIX_MESSAGES;

inline MetaPackageClangbridge_lattix& meta() {
    return *MetaPackageClangbridge_lattix::getInstance();
}

/// A standard type of the registry by name ("String", "UInteger64", ...).
inline lattix::meta::Type standardType(char16_t const* name) {
    return lattix::meta::MetaRegistry::getInstance().getType(name);
}

inline std::string narrow(std::u16string const& s) {
    return std::string(s.begin(), s.end());
}

/// A Value of kind `kind` and `type` whose payload is a copy of x, with T's payload
/// functions; no check is made, so tests can build Values that fail their checks.
template <class T>
lattix::Value rawValue(lattix::meta::Type const& type, std::int32_t kind, T const& x) {
    lattix::Value v;
    v.type = type;
    v.kind = kind;
    tavro::internal::clang::values::setPayloadFunctions<T>(v);
    v.payload = new T(x);
    return v;
}

/// A Value of kind `kind` and `type` without payload or functions.
inline lattix::Value bareValue(lattix::meta::Type const& type, std::int32_t kind) {
    lattix::Value v;
    v.type = type;
    v.kind = kind;
    return v;
}

/// A small element class of its own, outside the package.
class TestElement : public lattix::ModelElement {
public:
    TestElement() = default;
    explicit TestElement(lattix::ModelElement::Impl* impl) : lattix::ModelElement(impl) {}
    static lattix::meta::Class const& metaClass() {
        static lattix::meta::Class const cls = lattix::test::makeClass("test.values.Element");
        return cls;
    }
    static TestElement create(lattix::Model const& model) {
        lattix::ModelElement e = lattix::test::makeElement(model, metaClass());
        return TestElement(e.getImpl());
    }
};

/// An unrelated element class.
inline lattix::meta::Class const& otherClass() {
    static lattix::meta::Class const cls = lattix::test::makeClass("test.values.Other");
    return cls;
}

inline void expectIncompatible(std::function<void()> const& f, std::u16string const& typeName) {
    expectMessage(f, LATTIX_MESSAGES, "CannotCastIncompatibleTypes", {typeName});
}

} // namespace values_test
