#pragma once

// Shared fixtures of the value tests: the package's registered types, boxed values built
// by hand, a small element class, and the check that a call raises one exact message.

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
#include "tests/values/ValuePrinters.hpp"

namespace values_test {

using tavro::internal::clang::MetaPackageClangbridge_lattix;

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

/// What a raised message carries.
struct Raised {
    bool raised = false;
    std::string component;
    std::string key;
    std::vector<std::u16string> arguments;
};

/// Runs f and reads the library message it raises, if any.
Raised catchMessage(std::function<void()> const& f);

/// Expects f to raise exactly the message "lattix:messages"/key with these UTF-16 arguments.
inline void expectMessage(std::function<void()> const& f, std::string const& key,
                          std::vector<std::u16string> const& arguments) {
    Raised r = catchMessage(f);
    ASSERT_TRUE(r.raised) << "expected " << key;
    EXPECT_EQ(r.component, "lattix:messages");
    EXPECT_EQ(r.key, key);
    std::vector<std::string> got, want;
    for (auto const& a : r.arguments)
        got.push_back(narrow(a));
    for (auto const& a : arguments)
        want.push_back(narrow(a));
    EXPECT_EQ(got, want);
}

inline void expectIncompatible(std::function<void()> const& f, std::u16string const& typeName) {
    expectMessage(f, "CannotCastIncompatibleTypes", {typeName});
}

} // namespace values_test
