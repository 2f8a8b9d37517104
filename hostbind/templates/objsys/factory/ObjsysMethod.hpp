/*
 * Answers the host's questions about a method from stored strings, a signature and a copy of the
 * attribute bits, and leaves the call itself to subclasses. Name and attributes are set at
 * construction, while the signature arrives afterwards through a mutable reference, so an object
 * is complete only once its definer has filled it.
 */
#pragma once

// Base of every method object the binding hands to the host, constructors included.

#include "tavro/internal/clang/hostbind/Allocation.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/MethodAttributes.hpp"

#include <objsys/MethodInfo.hpp>
#include <objsys/Signature.hpp>

#include <string>

namespace objsys::factory {

/// Name, empty description, signature and attributes; every attribute query reads the
/// attribute bits. Subclasses supply `invoke`.
class ObjsysMethod : public OBSMethodInfo {
public:
    TAVRO_HOST_ALLOCATED

    ObjsysMethod(std::string name, MethodAttributes attributes)
        : name_(std::move(name)), attributes_(attributes) {}
    ~ObjsysMethod() override;

    // The pointer leads into this object's own string and dies with it.
    char const* getName() const override { return name_.c_str(); }
    char const* getDescription() const override { return description_.c_str(); }
    bool isLookupScope() const override { return true; }
    char const* getDetailedDescription() const override { return nullptr; }
    // Bits 0x180 give 1, since 0x80 is tested first.
    int getMemberAccess() const override { return attributes_.getMemberAccess(); }
    OBSMethodSignature const* getMethodSignature() const override { return signature_.get(); }
    bool isStatic() const override { return attributes_.isStatic(); }
    bool isAbstract() const override { return attributes_.isAbstract(); }
    bool isSealed() const override { return attributes_.isSealed(); }
    // Visibility and locking are stored inverted: bits 0 mean visible and locked, 0x3 hidden and
    // unlocked.
    bool isVisible() const override { return attributes_.isVisible(); }
    bool isDestructible() const override { return attributes_.isDestructible(); }
    bool isLocked() const override { return attributes_.isLocked(); }
    bool isExplicit() const override { return false; }
    bool doesMethodOverrideAllSignatures() const override {
        return attributes_.doesMethodOverrideAllSignatures();
    }

    // Holds the bits after a subclass's adjustment: a stored call with a plain-function body,
    // given 0, shows 0x8 here.
    MethodAttributes const& attributes() const { return attributes_; }
    /// Filled by the definer right after construction.
    OBSMethodSignaturePtr& signature() { return signature_; }

private:
    std::string name_;
    std::string description_;
    OBSMethodSignaturePtr signature_;
    MethodAttributes attributes_;
};

} // namespace objsys::factory
