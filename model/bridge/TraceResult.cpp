// Storing a trace analysis's result: the diagnostics, then one location map per file.

#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"
#include "tavro/internal/clang/model/bridge/Conversions.hpp"

#include <boost/uuid/nil_generator.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavro::internal::clang {

namespace {

/// Moves `from` into `to` stably ordered by field(pair), all of which are below `bound`.
template <class Field>
void countingSort(std::vector<CodeLocationPair> const& from, std::vector<CodeLocationPair>& to,
                  std::vector<std::size_t>& starts, std::size_t bound, Field field) {
    starts.assign(bound + 1, 0);
    for (CodeLocationPair const& pair : from)
        ++starts[field(pair) + 1];
    for (std::size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    to.resize(from.size());
    for (CodeLocationPair const& pair : from)
        to[starts[field(pair)]++] = pair;
}

/// Puts `pairs` in key order. A source file's lines and columns are few beside its positions:
/// then two counting passes do (column, then line), else one comparison sort.
void sortByPosition(std::vector<CodeLocationPair>& pairs, std::vector<CodeLocationPair>& spare,
                    std::vector<std::size_t>& starts) {
    std::uint64_t lastLine = 0;
    std::uint64_t lastColumn = 0;
    for (CodeLocationPair const& pair : pairs) {
        lastLine = std::max(lastLine, pair.getUnalignedLocation().getLine());
        lastColumn = std::max(lastColumn, pair.getUnalignedLocation().getColumn());
    }
    std::uint64_t const bound = 2 * pairs.size() + 4096;
    if (lastLine >= bound || lastColumn >= bound) {
        std::sort(pairs.begin(), pairs.end(),
                  [](CodeLocationPair const& a, CodeLocationPair const& b) {
                      return a.getUnalignedLocation() < b.getUnalignedLocation();
                  });
        return;
    }
    countingSort(pairs, spare, starts, static_cast<std::size_t>(lastColumn) + 1,
                 [](CodeLocationPair const& pair) {
                     return static_cast<std::size_t>(pair.getUnalignedLocation().getColumn());
                 });
    countingSort(spare, pairs, starts, static_cast<std::size_t>(lastLine) + 1,
                 [](CodeLocationPair const& pair) {
                     return static_cast<std::size_t>(pair.getUnalignedLocation().getLine());
                 });
}

/// The fewest positions of a file that are sorted before they are inserted.
constexpr std::size_t SORTED_FROM = 1024;

} // namespace

void TraceAnalysis::Impl::fromVariantOutput(tooling::VariantAnalysisOutput const& output) {
    model::requireAlternative(output, 1);
    tooling::TraceAnalysis::Output const& result = std::get<1>(output);

    TraceOutput::Builder outputBuilder;
    outputBuilder.setDiags(result.diagnostics.getDiagnosticsAsString());
    TraceOutput const stored =
        createIntoOutput(TraceOutput::BuilderWrapper(outputBuilder), boost::uuids::nil_uuid());

    // A large file's positions are inserted in key order, so that every insert lands at the
    // end of the map instead of searching a tree too large for the cache; a small map's
    // search is cheaper than the sorting.
    std::vector<CodeLocationPair> pairs;
    std::vector<CodeLocationPair> spare;
    std::vector<std::size_t> starts;
    for (auto const& [file, positions] : result.locations) {
        LocationMap::Builder mapBuilder;
        mapBuilder.setFile(file);
        LocationMap const map = stored->createIntoLocationMapByFile(
            LocationMap::BuilderWrapper(mapBuilder), boost::uuids::nil_uuid());
        LocationMap::Impl::LocationMapCollection& values = map->getLocationMapMutable();
        if (positions.size() < SORTED_FROM) {
            for (auto const& [unaligned, aligned] : positions)
                values.insert(toLattixCodeLocationPair(unaligned, aligned), lattix::COLLISION_KEEP);
            continue;
        }
        pairs.clear();
        pairs.reserve(positions.size());
        for (auto const& [unaligned, aligned] : positions)
            pairs.push_back(toLattixCodeLocationPair(unaligned, aligned));
        sortByPosition(pairs, spare, starts);
        for (CodeLocationPair const& pair : pairs)
            values.insert(pair, lattix::COLLISION_KEEP);
    }
}

} // namespace tavro::internal::clang
