#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/meta/Impl.hpp>
#include <lattix/meta/MetaRegistry.hpp>
#include <lattix/meta/Serializers.hpp>

#include <boost/uuid/string_generator.hpp>

#include <mutex>

namespace tavro::internal::clang {

static_assert(sizeof(MetaPackageClangbridge_lattix) ==
                  MetaPackageClangbridge_lattix::MEMBER_COUNT * sizeof(lattix::ModelElement),
              "the meta-package holds its handle members and nothing else");

MetaPackageClangbridge_lattix* MetaPackageClangbridge_lattix::getInstance() {
    // Never deleted. A throwing constructor frees the object and leaves the static unset,
    // so the next call builds again.
    static MetaPackageClangbridge_lattix* const instance = new MetaPackageClangbridge_lattix();
    return instance;
}

// The members start empty. Should initialize() throw, the members built so far are
// released in reverse member order as the constructor unwinds.
MetaPackageClangbridge_lattix::MetaPackageClangbridge_lattix() {
    initialize();
}

lattix::ModelElement MetaPackageClangbridge_lattix::element(std::size_t position) const {
    switch (position) {
#define TAVRO_CLANG_META_CASE(position, handle, member)                                            \
    case position:                                                                                 \
        return member;
        TAVRO_CLANG_META_MEMBERS(TAVRO_CLANG_META_CASE)
#undef TAVRO_CLANG_META_CASE
    default:
        return lattix::ModelElement();
    }
}

void MetaPackageClangbridge_lattix::initialize() {
    lattix::meta::MetaRegistry* registry = &lattix::meta::MetaRegistry::getInstance();
    // Held for the whole build; each instantiate step locks it again (it is recursive).
    std::unique_lock<lattix::meta::MetaRegistry::Mutex> lock(registry->getMutex());
    lattix::Model model = registry->getModel();
    lattix::Model::Thawer thawer = registry->getFreezer().thaw();
    lattix::meta::PropertySerializerRegistry* serializers =
        &lattix::meta::PropertySerializerRegistry::getInstance();

    boost::uuids::uuid const rootIdentity = boost::uuids::string_generator()(ROOT_IDENTITY);

    // A live root left by an earlier build goes first, in a transaction of its own that
    // stays committed whatever happens to the build. A dead one is left alone.
    lattix::ModelElement const found = model->findElement(rootIdentity, 1);
    if (found) {
        lattix::Transaction removal = model->beginTransaction(true);
        {
            // Only a package can have been registered as a root.
            auto* packageImpl = dynamic_cast<lattix::meta::Package::Impl*>(found.getImpl());
            if (packageImpl != nullptr) {
                lattix::meta::Package const stale(packageImpl);
                unregisterRootPackage(stale->getRootKey());
            }
        }
        found.getImpl()->destroy();
        removal.commit();
    }

    {
        lattix::Transaction build = model->beginTransaction(true);

        rootPackage = lattix::meta::Package::create(model, rootIdentity);
        rootPackage->setName(u"");
        rootPackage->setUri(ROOT_URI);

        instantiate_tavro(registry);
        instantiate_tavro_internal(registry);
        instantiate_tavro_internal_clang(registry);
        weave_tavro(registry, serializers);
        weave_tavro_internal(registry, serializers);
        weave_tavro_internal_clang(registry, serializers);

        build.commit();
        registerRootPackage(rootPackage);
    }
    // Unwinding releases the found handle, the thawer, the model handle and the lock.
}

} // namespace tavro::internal::clang
