/*
 * Describes TraceOutput to the host as a concrete handle class. Where the analysis classes store a
 * created element through a setter, this one inserts it into a keyed collection, so a create-into
 * call can fail on a duplicate key.
 */
#pragma once

#include "tavro/internal/clang/LocationMap.hpp"
#include "tavro/internal/clang/TraceOutput.hpp"
#include "tavro/internal/clang/hostbind/HandleClass.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixWrapperInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.TraceOutput".
class TraceOutputWrapper final : public lattix::hostif::LattixWrapperInfo<TraceOutput>,
                                 public HandleClass<TraceOutput> {
public:
    using LattixWrapperInfo::LattixWrapperInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
    bool isAbstract() const override { return false; }

    using Construct = ConstructMethod<TraceOutput>;
    /// Keyed by the new map's File; a key taken already is refused.
    struct InsertLocationMap {
        // With a map for "a.cpp" present, a second "a.cpp" map raises instead of replacing the
        // first, while "b.cpp" goes in beside it.
        void operator()(TraceOutput::Impl& self, LocationMap const& map) const {
            self.getLocationMapByFileMutable().insert(map, lattix::COLLISION_RAISE);
        }
    };
    using CreateIntoLocationMapByFile =
        CreateIntoMethod<TraceOutput, LocationMap, InsertLocationMap>;
};

} // namespace tavro::internal::clang::hostif
