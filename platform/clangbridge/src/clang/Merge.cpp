#include "Merge.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace tavro::tooling::compiler {

namespace {

/// A range as numbers that order as `Range::operator<` does: each interned path and text
/// by its rank in text order.
struct RangeKey {
    std::uint32_t path, start, end, text;
    Range const* range;
    bool operator<(RangeKey const& o) const {
        return std::tie(path, start, end, text) < std::tie(o.path, o.start, o.end, o.text);
    }
    bool operator==(RangeKey const& o) const {
        return std::tie(path, start, end, text) == std::tie(o.path, o.start, o.end, o.text);
    }
};

/// The ranks of every path and text of the occurrences of `units`.
class Ranks {
public:
    explicit Ranks(std::vector<UnitResult const*> const& units) {
        for (UnitResult const* unit : units)
            for (Occurrence const& o : unit->occurrences) {
                m_rank.try_emplace(o.range.path, 0);
                m_rank.try_emplace(o.range.text, 0);
            }
        std::vector<std::string const*> texts;
        texts.reserve(m_rank.size());
        for (auto const& entry : m_rank)
            texts.push_back(entry.first);
        std::sort(texts.begin(), texts.end(),
                  [](std::string const* a, std::string const* b) { return *a < *b; });
        for (std::size_t i = 0; i < texts.size(); ++i)
            m_rank[texts[i]] = static_cast<std::uint32_t>(i);
    }
    RangeKey key(Range const& r) const {
        return {m_rank.at(r.path), r.start, r.end, m_rank.at(r.text), &r};
    }

private:
    std::unordered_map<std::string const*, std::uint32_t> m_rank;
};

} // namespace

std::vector<Anchor> mergeAnchors(std::vector<UnitResult const*> const& units) {
    Ranks const ranks(units);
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
    std::vector<RangeKey> sinks;
    anchors.reserve(entities.size());
    std::vector<RangeKey> sources;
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
        sources.clear();
        for (Occurrence const* o : occurrences)
            if (o->range != best->range)
                sources.push_back(ranks.key(o->range));
        std::sort(sources.begin(), sources.end());
        sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
        Anchor anchor;
        anchor.sink = best->range;
        anchor.sources.reserve(sources.size());
        for (RangeKey const& source : sources)
            anchor.sources.push_back(*source.range);
        sinks.push_back(ranks.key(best->range));
        anchors.push_back(std::move(anchor));
    }
    // By sink: the ranges are sorted by their keys, each keeping its anchor's index; the
    // entities of one range in order of first occurrence, numbered by discriminator.
    std::vector<std::size_t> order(anchors.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(sinks[a], a) < std::tie(sinks[b], b);
    });
    std::vector<Anchor> sorted;
    sorted.reserve(anchors.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        sorted.push_back(std::move(anchors[order[k]]));
        if (k > 0 && sinks[order[k]] == sinks[order[k - 1]])
            sorted[k].discriminator = sorted[k - 1].discriminator + 1;
    }
    return sorted;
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
    // A unit met again adds its phase-0 diagnostics only: its other groups are seen.
    std::unordered_set<UnitResult const*> met;
    for (std::size_t u = 0; u < units.size(); ++u) {
        if (units[u]->missing) {
            merged.push_back({u, nullptr});
            continue;
        }
        bool const again = !met.insert(units[u]).second;
        auto const& diags = units[u]->diagnostics;
        for (std::size_t i = 0; i < diags.size();) {
            std::size_t j = i + 1;
            while (j < diags.size() && diags[j].phase == kNote)
                ++j;
            bool keep = !again;
            if (diags[i].phase == kNotAnalysed) {
                keep = true;
            } else if (keep) {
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
