/*
 * Carries property reads and writes between the host's cells and native accessor functions. Both
 * directions turn the host object into a holder, validate and check it, and only then call the
 * adapter with the holder's pointer. The getter converts the adapter's result into a cell, the
 * setter converts the cell into the adapter's argument.
 */
#pragma once

// Getter and setter objects of a property: the accessor adapter of the wrapper class,
// the self conversion and the cell conversion of the value's kind.

#include "tavro/internal/clang/hostbind/CellKinds.hpp"

#include <objsys/factory/impl/Invoker.hpp>
#include <objsys/factory/impl/Property.hpp>

namespace objsys::factory::impl {

// `Result` picks the cell conversion; `T` only shapes the default adapter type.
template <class T, class X, class Adapter = T (*)(X*), class Result = T>
class AdaptedClassGetter : public Getter {
public:
    using ReleaseHook = void (*)(OBSInterface* self, OBSValue value);
    using Kind = tavro::internal::clang::hostif::CellKind<Result>;
    using Self = tavro::internal::clang::hostif::SelfAccess<X>;

    explicit AdaptedClassGetter(Adapter adapter) : adapter_(adapter) {}

    OBSValue get(OBSInterface* self) override {
        // Kept as a local through the adapter call, because the adapter's pointer is taken from
        // it.
        auto holder = Self::from(self);
        validateSelfPointer(Self::pointer(holder));
        Self::check(holder);
        return Kind::toCell(adapter_(Self::pointer(holder)));
    }
    std::string getTypeString() const override { return Kind::typeString(); }
    void releaseValue(OBSInterface* self, OBSValue value) override {
        if (release_ != nullptr)
            release_(self, value);
        Kind::release(value);
    }
    // Makes the same checks and adapter call as `get`, so an exception there surfaces here too,
    // but drops the result and returns an empty enumeration.
    Enumeration<OBSInterface*> getValueInterfaces(OBSInterface* self) override {
        auto holder = Self::from(self);
        validateSelfPointer(Self::pointer(holder));
        Self::check(holder);
        (void)adapter_(Self::pointer(holder));
        return {};
    }
    bool hasValueInterfaces() const override { return false; }

private:
    Adapter adapter_;
    ReleaseHook release_ = nullptr;
};

template <class T, class X, class Adapter = void (*)(X*, T)>
class AdaptedClassSetter : public Setter {
public:
    using Kind = tavro::internal::clang::hostif::CellKind<T>;
    using Self = tavro::internal::clang::hostif::SelfAccess<X>;

    explicit AdaptedClassSetter(Adapter adapter) : adapter_(adapter) {}

    void set(OBSInterface* self, OBSValue value) override {
        // The self checks come first: if one throws, the cell is not converted and the adapter not
        // called.
        auto holder = Self::from(self);
        validateSelfPointer(Self::pointer(holder));
        Self::check(holder);
        adapter_(Self::pointer(holder), Kind::fromCell(value));
    }
    std::string getTypeString() const override { return Kind::typeString(); }

private:
    Adapter adapter_;
};

} // namespace objsys::factory::impl
