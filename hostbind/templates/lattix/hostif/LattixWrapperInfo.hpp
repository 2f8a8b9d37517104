#pragma once

// Class description of a model element class: its host objects stand for elements.

#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysFactoryClassInfo.hpp"

#include <lattix/ModelElement.hpp>

namespace lattix::hostif {

/// No native of its own; when a host object goes, its binding is dropped and the
/// element reference the binding held is released.
template <class X> class LattixWrapperInfo : public objsys::factory::HandleClassInfo<X, false> {
public:
    using objsys::factory::HandleClassInfo<X, false>::HandleClassInfo;

    void* createNativeObject() override { return nullptr; }
    void destroyNativeObject(objsys::OBSInterface*, void* native) override {
        if (objsys::factory::basic::BindingRegistry::remove(native) && native != nullptr)
            static_cast<ModelElement::Impl*>(native)->removeRef();
    }
    bool isHandle() const override { return true; }
};

} // namespace lattix::hostif
