/*
 * Describes LocationMap to the host as a concrete handle class. Instances can also be made from a
 * TraceOutput, whose create-into method inserts the new map into its by-file collection.
 */
#pragma once

#include "tavro/internal/clang/LocationMap.hpp"
#include "tavro/internal/clang/hostbind/HandleClass.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixWrapperInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.LocationMap".
class LocationMapWrapper final : public lattix::hostif::LattixWrapperInfo<LocationMap>,
                                 public HandleClass<LocationMap> {
public:
    using LattixWrapperInfo::LattixWrapperInfo;
    // The definer takes what it needs from builder and leaves client unused.
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
    bool isAbstract() const override { return false; }

    using Construct = ConstructMethod<LocationMap>;
};

} // namespace tavro::internal::clang::hostif
