/*
 * Supplies class, package and method descriptions whose behaviour a test passes in as functions,
 * plus counters that reveal what was made and not destroyed. A test registers a class under its
 * dotted name; the stored definer runs later, when the class is first needed, and adds methods and
 * superclasses through the builder. Methods in turn forward their calls to a stored body.
 * Constructors and destructors keep the counters up to date, and the tests compare them after
 * resetting the registry.
 */
#pragma once

// Small class descriptions and methods for the host stand-ins' self-tests.

#include "hx/HostError.hpp"
#include "objsys/Class.hpp"
#include "objsys/ClassInfo.hpp"
#include "objsys/EnumInfo.hpp"
#include "objsys/MethodInfo.hpp"
#include "objsys/Package.hpp"
#include "objsys/Signature.hpp"
#include "objsys/ext/PlainClassInfo.hpp"
#include "objsys/ext/PlainMethodInfo.hpp"
#include "objsys/test/Hooks.hpp"

#include <functional>
#include <string>

namespace tests::hoststub {

// Equal text gives equal names, and empty text gives the null name.
inline objsys::OBSInternedBase name(std::string const& text) {
    return objsys::internal::makeInterned(text);
}

/// The id of the host error `f` raises, or "nothing raised".
inline std::string errorId(std::function<void()> const& f) {
    // Only host errors become an id. Another exception, such as a std::runtime_error thrown by a
    // body, passes through to the caller.
    try {
        f();
    } catch (hx::HostError const& e) {
        return e.id();
    }
    return "nothing raised";
}

/// Counts of what the fixtures made and destroyed.
struct Counts {
    // Counted on entry to defineClass, so a definer that throws is counted too.
    int definitions = 0;
    int natives = 0; ///< natives alive
    // Grows with each destroyed native and does not fall when new ones are made, unlike the count
    // above.
    int destroyed = 0;
    int membersAlive = 0;
};

// The static inside an inline function is one object for the whole program, so tests in different
// source files share it and have to assign a fresh Counts before they rely on it.
inline Counts& counts() {
    static Counts c;
    return c;
}

/// A method whose call is a function.
class TestMethod : public objsys::ext::PlainMethodInfo {
public:
    using Body = std::function<void(int&, objsys::OBSValue*, int, objsys::OBSValue const*)>;
    explicit TestMethod(std::string name, Body body = {})
        : m_name(std::move(name)), m_body(std::move(body)),
          m_signature(objsys::OBSMethodSignature::createMethodSignature()) {
        ++counts().membersAlive;
    }
    ~TestMethod() override { --counts().membersAlive; }
    char const* getName() const override { return m_name.c_str(); }
    char const* getDescription() const override { return nullptr; }
    bool isLookupScope() const override { return true; }
    char const* getDetailedDescription() const override { return nullptr; }
    int getMemberAccess() const override { return 2; }
    objsys::OBSMethodSignature const* getMethodSignature() const override {
        return m_signature.get();
    }
    // Lets a test add input types before it hands the method to a builder; getMethodSignature
    // shows the same object as const.
    objsys::OBSMethodSignature& signature() { return *m_signature; }
    void invoke(objsys::OBSClient const*, int& nOut, objsys::OBSValue* out, int nIn,
                objsys::OBSValue const* in) override {
        // Calling an empty std::function throws std::bad_function_call, so a method without a body
        // returns and leaves nOut and the cells as they were.
        if (m_body) {
            m_body(nOut, out, nIn, in);
        }
    }

private:
    std::string m_name;
    Body m_body;
    objsys::OBSMethodSignaturePtr m_signature;
};

/// A class description whose definer is a function; natives are `int`s.
class TestClassInfo : public objsys::ext::PlainClassInfo {
public:
    using Definer = std::function<void(objsys::OBSClassBuilder*)>;
    // The short name is cut from m_full because the parameter has been moved from by then, so
    // m_full must stay declared before m_short. In "p.E" the last dot is at 1 and substr(2) gives
    // "E". Without a dot, rfind gives npos, adding 1 wraps to 0, and the whole name is kept.
    TestClassInfo(std::string fullName, Definer definer = {}, bool enumeration = false)
        : PlainClassInfo({/*factoryClass*/ true, /*handle*/ false, /*childrenSaved*/ true,
                          /*idConsistent*/ false}),
          m_full(std::move(fullName)), m_short(m_full.substr(m_full.rfind('.') + 1)),
          m_definer(std::move(definer)), m_enumeration(enumeration) {}
    char const* getName() const override { return m_short.c_str(); }
    char const* getFullName() const override { return m_full.c_str(); }
    char const* getDisplayName() const override { return m_full.c_str(); }
    int getAccess() const override { return 0; }
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) override {
        ++counts().definitions;
        if (m_definer) {
            m_definer(builder);
        }
    }
    // Each native is its own heap int, which destroyNativeObject deletes. A pointer that did not
    // come from new must therefore be detached before its object dies.
    void* createNativeObject() override {
        ++counts().natives;
        return new int(0);
    }
    void destroyNativeObject(objsys::OBSInterface*, void* native) override {
        --counts().natives;
        ++counts().destroyed;
        delete static_cast<int*>(native);
    }
    bool isEnumeration() const override { return m_enumeration; }

private:
    std::string m_full;
    std::string m_short;
    Definer m_definer;
    bool m_enumeration;
};

/// A package description without classes.
class TestPackageInfo : public objsys::OBSPackageInfo {
public:
    explicit TestPackageInfo(std::string name) : m_name(std::move(name)) {}
    char const* getName() const override { return m_name.c_str(); }
    char const* getDescription() const override { return nullptr; }
    char const* getDetailedDescription() const override { return nullptr; }
    char const* getMethodSelector() const override { return nullptr; }
    void initializePackage(objsys::OBSPackage*) override {}
    bool isDestructible() const override { return true; }
    bool isLocked() const override { return true; }
    char const* getH1Line() const override { return nullptr; }
    char const* getHelpText() const override { return nullptr; }

private:
    std::string m_name;
};

/// Registers a test class in the package of its dotted name (made as needed).
inline objsys::OBSClass* addTestClass(std::string const& fullName,
                                      TestClassInfo::Definer definer = {},
                                      bool enumeration = false) {
    objsys::OBSPackage* package =
        objsys::test::addEmptyPackage(fullName.substr(0, fullName.rfind('.')));
    return package->addClass(new TestClassInfo(fullName, std::move(definer), enumeration), 2);
}

/// A definer that declares one superclass.
inline TestClassInfo::Definer derivedFrom(std::string const& super) {
    // The name is captured by value because the definer runs after this function's argument may be
    // gone.
    return [super](objsys::OBSClassBuilder* b) { b->addSuperclass(name(super), 1, 0, 1); };
}

} // namespace tests::hoststub
