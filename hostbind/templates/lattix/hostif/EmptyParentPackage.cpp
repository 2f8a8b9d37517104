/*
 * Places a package in the host's package tree. The constructor splits the dotted name, and
 * registration walks up through the parents until it meets an existing package or a top-level
 * name, then attaches each new package on the way back down.
 */
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/EmptyParentPackage.hpp"

#include "tavro/internal/clang/hostbind/HostSupport.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/ExceptionTypes.hpp"

#include <memory>
#include <stdexcept>

namespace lattix::hostif {

EmptyParentPackage::EmptyParentPackage(std::string const& qualifiedName) {
    // For "tavro.internal.clang" the last dot is at index 14, so the name is "clang" and the
    // parent "tavro.internal".
    auto const dot = qualifiedName.rfind('.');
    if (dot == std::string::npos) {
        name_ = qualifiedName;
    } else {
        name_ = qualifiedName.substr(dot + 1);
        parentName_ = qualifiedName.substr(0, dot);
    }
}

EmptyParentPackage::~EmptyParentPackage() = default;

void EmptyParentPackage::initializePackage(objsys::OBSPackage*) {}

void EmptyParentPackage::registerPackage() {
    // An undotted name has no parent, which ends the recursion.
    if (parentName_.empty()) {
        objsys::OBSPackage::addPackage(this);
        return;
    }
    auto const parentKey = tavro::internal::clang::hostif::internClassName(parentName_.c_str());
    objsys::OBSPackage* parent = objsys::OBSPackage::getPackage(parentKey);
    if (parent == nullptr) {
        std::unique_ptr<EmptyParentPackage> made(new EmptyParentPackage(parentName_));
        made->registerPackage();
        // Only after success: releasing earlier would leak the package on a throw, and keeping it
        // would delete an object the host now owns.
        made.release();
        // registerPackage returns nothing, so the parent is looked up again under the same key.
        parent = objsys::OBSPackage::getPackage(parentKey);
        if (parent == nullptr)
            throw bedrock::core::except::detail::AnonymousInternalException<std::runtime_error>(
                std::runtime_error("host package " + parentName_ +
                                   " not found after its registration"));
    }
    parent->addSubPackage(this);
}

} // namespace lattix::hostif
