// The framework's host package "lattix" and its host classes.

#include "Detail.hpp"

#include "lattix/AbstractOwnedCollection.hpp"
#include "lattix/Model.hpp"
#include "lattix/ModelElement.hpp"
#include "lattix/hostif/Framework.hpp"
#include "objsys/Class.hpp"
#include "objsys/ClassInfo.hpp"
#include "objsys/Package.hpp"
#include "objsys/ext/PlainClassInfo.hpp"
#include "objsys/factory/basic/BindingRegistry.hpp"

#include <memory>

namespace lattix::hostif {

namespace {

using objsys::factory::basic::BindingRegistry;

/// What a host object of the class stands for.
enum class Native { Element, Model, Collection };

class FrameworkClassInfo final : public objsys::ext::PlainClassInfo {
public:
    FrameworkClassInfo(std::string fullName, Native native, char const* superclass)
        : PlainClassInfo({/*factoryClass*/ true, /*handle*/ true, /*childrenSaved*/ true,
                          /*idConsistent*/ false}),
          m_full(std::move(fullName)), m_short(m_full.substr(m_full.rfind('.') + 1)),
          m_native(native), m_superclass(superclass) {}

    char const* getName() const override { return m_short.c_str(); }
    char const* getFullName() const override { return m_full.c_str(); }
    char const* getDisplayName() const override { return m_full.c_str(); }
    int getAccess() const override { return 0; }
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const*) override {
        if (m_superclass != nullptr) {
            builder->addSuperclass(objsys::internal::makeInterned(m_superclass), 1, 0, 1);
        }
    }
    void* createNativeObject() override { return nullptr; }
    void destroyNativeObject(objsys::OBSInterface*, void* native) override {
        if (native == nullptr || !BindingRegistry::remove(native)) {
            return;
        }
        switch (m_native) {
        case Native::Element:
            static_cast<ModelElement::Impl*>(native)->removeRef();
            break;
        case Native::Model:
            static_cast<Model::Impl*>(native)->removeRef();
            break;
        case Native::Collection:
            if (ModelElement::Impl* owner =
                    static_cast<AbstractOwnedCollection const*>(native)->getOwner()) {
                owner->removeRef();
            }
            break;
        }
    }

private:
    // Must stay declared before m_short, whose initializer reads it; members are initialized in
    // declaration order.
    std::string m_full;
    std::string m_short;
    Native m_native;
    char const* m_superclass;
};

// Describes a package by name alone. The name is kept as a bare pointer, so it must outlive the
// description, as a string literal does.
class FrameworkPackageInfo final : public objsys::OBSPackageInfo {
public:
    explicit FrameworkPackageInfo(char const* name) : m_name(name) {}
    char const* getName() const override { return m_name; }
    char const* getDescription() const override { return nullptr; }
    char const* getDetailedDescription() const override { return nullptr; }
    char const* getMethodSelector() const override { return nullptr; }
    void initializePackage(objsys::OBSPackage*) override {} // the classes are added at registration
    bool isDestructible() const override { return true; }
    bool isLocked() const override { return true; }
    char const* getH1Line() const override { return nullptr; }
    char const* getHelpText() const override { return nullptr; }

private:
    char const* m_name;
};

template <class Info, class Add> void hand(std::unique_ptr<Info> info, Add add) {
    add(info.get());
    info.release();
}

} // namespace

// Builds the package tree from the top down: the root, its "meta" subpackage, then the classes,
// since each step needs the package pointer the earlier one produced.
void registerFrameworkPackage() {
    // Makes a repeated call harmless: once "lattix" is known, nothing is added again.
    if (objsys::OBSPackage::getPackage(objsys::internal::makeInterned("lattix")) != nullptr) {
        return;
    }
    objsys::OBSPackage* root = nullptr;
    hand(std::make_unique<FrameworkPackageInfo>("lattix"),
         [&](objsys::OBSPackageInfo* info) { root = objsys::OBSPackage::addPackage(info); });
    objsys::OBSPackage* meta = nullptr;
    hand(std::make_unique<FrameworkPackageInfo>("meta"),
         [&](objsys::OBSPackageInfo* info) { meta = root->addSubPackage(info); });
    struct Entry {
        objsys::OBSPackage* package;
        char const* name;
        Native native;
        char const* superclass;
    } const classes[] = {
        {root, "lattix.ModelElement", Native::Element, nullptr},
        {meta, "lattix.meta.Class", Native::Element, "lattix.ModelElement"},
        {root, "lattix.Model", Native::Model, nullptr},
        {root, "lattix.Set", Native::Collection, nullptr},
        {root, "lattix.Sequence", Native::Collection, nullptr},
        {root, "lattix.Map", Native::Collection, nullptr},
        {root, "lattix.Multimap", Native::Collection, nullptr},
        {root, "lattix.PrimitiveSet", Native::Collection, nullptr},
        {root, "lattix.PrimitiveSequence", Native::Collection, nullptr},
        {root, "lattix.PrimitiveAssociativeCollection", Native::Collection, nullptr},
    };
    for (Entry const& e : classes) {
        hand(std::make_unique<FrameworkClassInfo>(e.name, e.native, e.superclass),
             [&](objsys::OBSClassInfo* info) { e.package->addClass(info, 2); });
    }
}

hxArray_tag* announceModel(Model const& model) {
    bool isNew = false;
    hxArray_tag* array = BindingRegistry::announce(
        static_cast<void*>(model.getImpl()), objsys::internal::makeInterned("lattix.Model"), isNew);
    if (isNew) {
        model->addRef();
    }
    return array;
}

} // namespace lattix::hostif
