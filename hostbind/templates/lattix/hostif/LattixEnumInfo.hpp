#pragma once

// Class description, constructor and literal objects of an enumeration host class:
// a subclass of the host's "int32" whose objects hold the literal's value as their
// int32 content.

#include "tavro/internal/clang/hostbind/Allocation.hpp"
#include "tavro/internal/clang/hostbind/EnumHostClass.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysFactoryClassInfo.hpp"

#include <hx/matrix/UniqueHx.hpp>
#include <objsys/Class.hpp>
#include <objsys/EnumInfo.hpp>
#include <objsys/MethodInfo.hpp>
#include <objsys/Signature.hpp>

#include <cstdint>
#include <string>

namespace lattix::hostif {

namespace detail {

/// The superclass name a host type string stands for: "int32 scalar" gives "int32".
std::string underlyingClassOf(std::string const& typeString);

/// Everything of an enumeration constructor: named as the class being defined (through
/// the class builder, which outlives it), one "any" input, the class as result; its call
/// runs the underlying class's constructor on the object under construction.
class EnumConstructor : public objsys::OBSMethodInfo {
public:
    TAVRO_HOST_ALLOCATED

    EnumConstructor(objsys::OBSClassBuilder* builder, char const* underlyingClassName)
        : classBuilder_(builder), underlyingClassName_(underlyingClassName) {}
    ~EnumConstructor() override;

    char const* getName() const override { return classBuilder_->getClassName(); }
    char const* getDescription() const override { return nullptr; }
    bool isLookupScope() const override { return true; }
    char const* getDetailedDescription() const override { return nullptr; }
    int getMemberAccess() const override { return 0; }
    objsys::OBSMethodSignature const* getMethodSignature() const override {
        return signature_.get();
    }
    /// One input and the object under construction in out[0] are required ("InvalidValue"
    /// else); a missing "int32" class or constructor is an internal error.
    void invoke(objsys::OBSClient const* client, int& nOut, objsys::OBSValue* out, int nIn,
                objsys::OBSValue const* in) override;
    bool isFirstArgDispatch() const override { return false; }
    bool isStatic() const override { return false; }
    bool isAbstract() const override { return false; }
    bool isSealed() const override { return false; }
    bool isVisible() const override { return true; }
    bool isDestructible() const override { return true; }
    bool isLocked() const override { return true; }
    bool isExplicit() const override { return false; }
    bool doesMethodOverrideAllSignatures() const override { return false; }

    objsys::OBSMethodSignaturePtr& signature() { return signature_; }

private:
    objsys::OBSMethodSignaturePtr signature_;
    objsys::OBSClassBuilder* classBuilder_;
    char const* underlyingClassName_;
};

/// Steps of every enumeration definer before its literals: the underlying class name
/// (filled once), the superclass and the constructor made by `makeConstructor`.
void defineEnumerationBase(objsys::OBSClassBuilder* builder, std::string& underlyingClassName,
                           EnumConstructor* (*makeConstructor)(objsys::OBSClassBuilder*,
                                                               char const*));

/// A new object of the class named `className` constructed from an int32 scalar of `value`.
hxArray_tag* constructEnumerationObject(objsys::OBSInternedBase const& className,
                                        std::int32_t value, objsys::OBSClient const* client);

} // namespace detail

/// Constructor object of enumeration `E`.
template <class E> class Ctor : public detail::EnumConstructor {
public:
    using EnumConstructor::EnumConstructor;
};

/// One literal of an enumeration class. Its value object is made on the first request
/// and kept for the literal's life.
template <class E> class LattixEnumValueInfo : public objsys::OBSEnumInfo {
public:
    LattixEnumValueInfo(std::string name, objsys::OBSClient const* client, std::int32_t value)
        : name_(std::move(name)), client_(client), value_(value) {}
    ~LattixEnumValueInfo() override = default;

    char const* getName() const override { return name_.c_str(); }
    char const* getDescription() const override { return nullptr; }
    char const* getDetailedDescription() const override { return nullptr; }
    hxArray_tag* getValueObject() override {
        if (!valueObject_)
            valueObject_.reset(detail::constructEnumerationObject(
                tavro::internal::clang::hostif::enumClassName<E>(), value_, client_));
        return valueObject_.get();
    }
    bool isDestructible() const override { return true; }
    bool isHidden() const override { return false; }

    std::int32_t value() const { return value_; }

private:
    std::string name_;
    objsys::OBSClient const* client_;
    matrix::unique_hx valueObject_;
    std::int32_t value_;
};

/// Class description of an enumeration: no native object, defined lazily, its definer
/// declaring the "int32" superclass and the constructor. The class's wrapper adds the
/// literals and methods.
template <class E> class LattixEnumInfo : public objsys::factory::NonHandleClassInfo<E, E> {
    using Base = objsys::factory::NonHandleClassInfo<E, E>;

public:
    using Base::Base;

    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) override {
        defineSuperclassAndConstructor(builder);
    }
    /// What this definer declares; the wrappers' definers start with it.
    void defineSuperclassAndConstructor(objsys::OBSClassBuilder* builder) {
        detail::defineEnumerationBase(builder, underlyingClassName_, &makeConstructor);
    }
    void* createNativeObject() override { return nullptr; }
    void destroyNativeObject(objsys::OBSInterface*, void*) override {}
    bool isHandle() const override { return false; }
    bool isEnumeration() const override { return true; }
    bool isConstructedOnLoad() const override { return false; }

    /// Empty until the first definition, then "int32".
    std::string const& underlyingClassName() const { return underlyingClassName_; }

private:
    static detail::EnumConstructor* makeConstructor(objsys::OBSClassBuilder* builder,
                                                    char const* underlyingClassName) {
        return new Ctor<E>(builder, underlyingClassName);
    }

    std::string underlyingClassName_;
};

} // namespace lattix::hostif
