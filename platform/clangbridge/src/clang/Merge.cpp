#include "Merge.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

namespace tavro::tooling::compiler {

std::vector<Anchor> mergeAnchors(std::vector<UnitResult const*> const& units) {
    // Entities in order of first occurrence, so nothing depends on hash order.
    std::unordered_map<std::uint64_t, std::size_t> index;
    std::vector<std::vector<Occurrence const*>> entities;
    for (UnitResult const* unit : units)
        for (Occurrence const& occurrence : unit->occurrences) {
            auto [it, fresh] = index.try_emplace(occurrence.symbol, entities.size());
            if (fresh)
                entities.emplace_back();
            entities[it->second].push_back(&occurrence);
        }
    std::vector<Anchor> anchors;
    anchors.reserve(entities.size());
    for (auto const& occurrences : entities) {
        Occurrence const* best = nullptr;
        for (Role role : {Role::Definition, Role::Declaration}) {
            auto found = std::find_if(occurrences.begin(), occurrences.end(),
                                      [role](Occurrence const* o) { return o->role == role; });
            if (found != occurrences.end()) {
                best = *found;
                break;
            }
        }
        if (!best)
            continue; // references only: a builtin macro, an implicit builtin
        Anchor anchor;
        anchor.sink = best->range;
        for (Occurrence const* o : occurrences)
            if (o->range != best->range)
                anchor.sources.push_back(o->range);
        std::sort(anchor.sources.begin(), anchor.sources.end());
        anchor.sources.erase(std::unique(anchor.sources.begin(), anchor.sources.end()),
                             anchor.sources.end());
        anchors.push_back(std::move(anchor));
    }
    std::sort(anchors.begin(), anchors.end(),
              [](Anchor const& a, Anchor const& b) { return a.sink < b.sink; });
    return anchors;
}

std::vector<TraceRegion> mergeTraceRegions(std::vector<UnitResult const*> const& units) {
    auto key = [](TraceRegion const& r) {
        return std::tie(r.source, r.script, r.instance, r.line);
    };
    std::vector<TraceRegion> regions;
    for (UnitResult const* unit : units)
        regions.insert(regions.end(), unit->traceRegions.begin(), unit->traceRegions.end());
    std::sort(regions.begin(), regions.end(),
              [&](TraceRegion const& a, TraceRegion const& b) { return key(a) < key(b); });
    regions.erase(
        std::unique(regions.begin(), regions.end(),
                    [&](TraceRegion const& a, TraceRegion const& b) { return key(a) == key(b); }),
        regions.end());
    return regions;
}

std::vector<MergedDiag> mergeDiagnostics(std::vector<UnitResult const*> const& units) {
    std::vector<MergedDiag> merged;
    std::set<std::vector<std::pair<int, std::string>>> seen;
    for (std::size_t u = 0; u < units.size(); ++u) {
        if (units[u]->missing) {
            merged.push_back({u, nullptr});
            continue;
        }
        auto const& diags = units[u]->diagnostics;
        for (std::size_t i = 0; i < diags.size();) {
            std::size_t j = i + 1;
            while (j < diags.size() && diags[j].phase == kNote)
                ++j;
            bool keep = true;
            if (diags[i].phase != kNotAnalysed) {
                std::vector<std::pair<int, std::string>> group;
                for (std::size_t k = i; k < j; ++k)
                    group.emplace_back(diags[k].phase, diags[k].text);
                keep = seen.insert(std::move(group)).second;
            }
            for (std::size_t k = i; keep && k < j; ++k)
                merged.push_back({u, &diags[k]});
            i = j;
        }
    }
    return merged;
}

} // namespace tavro::tooling::compiler
