// Storing a trace analysis's result: the diagnostics, then one location map per file.

#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"
#include "tavro/internal/clang/model/bridge/Conversions.hpp"

#include <boost/uuid/nil_generator.hpp>

namespace tavro::internal::clang {

void TraceAnalysis::Impl::fromVariantOutput(tooling::VariantAnalysisOutput const& output) {
    model::requireAlternative(output, 1);
    tooling::TraceAnalysis::Output const& result = std::get<1>(output);

    TraceOutput::Builder outputBuilder;
    outputBuilder.setDiags(result.diagnostics.getDiagnosticsAsString());
    TraceOutput const stored =
        createIntoOutput(TraceOutput::BuilderWrapper(outputBuilder), boost::uuids::nil_uuid());

    // Each file's positions come in key order: every insert lands past the map's last key.
    for (auto const& [file, positions] : result.locations) {
        LocationMap::Builder mapBuilder;
        mapBuilder.setFile(file);
        LocationMap const map = stored->createIntoLocationMapByFile(
            LocationMap::BuilderWrapper(mapBuilder), boost::uuids::nil_uuid());
        LocationMap::Impl::LocationMapCollection& values = map->getLocationMapMutable();
        for (auto const& [unaligned, aligned] : positions)
            values.insert(toLattixCodeLocationPair(unaligned, aligned), lattix::COLLISION_KEEP);
    }
}

} // namespace tavro::internal::clang
