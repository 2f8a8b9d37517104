#pragma once

// Description of one host package that holds no classes, and the base of the
// package's own description. Registering it creates every missing parent package
// as another empty package first.

#include "tavro/internal/clang/hostbind/Allocation.hpp"

#include <lattix/hostif/TypeMarshalerRegistrar.hpp>
#include <objsys/Package.hpp>

#include <string>

namespace lattix::hostif {

class EmptyParentPackage : public objsys::OBSPackageInfo {
public:
    TAVRO_HOST_ALLOCATED

    /// The runtime's marshaler registry, reached through the package base class.
    using Registrar = ::lattix::hostif::TypeMarshalerRegistrar;

    /// Splits the dotted name at its last dot: "a.b.c" gives name "c" and parent
    /// "a.b"; a name without a dot is a top-level package.
    explicit EmptyParentPackage(std::string const& qualifiedName);
    ~EmptyParentPackage() override;

    /// Registers this package under its parent, creating missing parents first. The
    /// host owns this object once the call returns; when it throws, the caller does.
    void registerPackage();

    char const* getName() const override { return name_.c_str(); }
    char const* getDescription() const override { return nullptr; }
    char const* getDetailedDescription() const override { return nullptr; }
    char const* getMethodSelector() const override { return nullptr; }
    /// An empty parent package registers no classes.
    void initializePackage(objsys::OBSPackage* package) override;
    bool isDestructible() const override { return true; }
    bool isLocked() const override { return true; }
    char const* getH1Line() const override { return nullptr; }
    char const* getHelpText() const override { return nullptr; }

    std::string const& name() const { return name_; }
    std::string const& parentName() const { return parentName_; }

private:
    std::string name_;
    std::string parentName_;
};

} // namespace lattix::hostif
