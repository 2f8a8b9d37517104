/*
 * Combines the results of many units into lists that do not depend on the order in which units
 * finished. Occurrences are folded by symbol into entities, and every choice between two of them
 * compares places made of unit index and position, so units may be added in any order. Only the
 * finishing step picks anchors, sorts them and numbers those that share a range. Trace regions and
 * diagnostics are merged in one pass over the complete list, in which one result may appear more
 * than once.
 */
#include "Merge.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace tavro::tooling::compiler {

std::vector<Anchor> mergeAnchors(std::vector<UnitResult const*> const& units) {
    AnchorFold fold;
    for (std::size_t i = 0; i < units.size(); ++i)
        fold.add(i, units[i]->occurrences);
    return fold.finish();
}

// Numbers follow arrival order, so they serve only as indices into `m_paths`; `finish` turns them
// into ranks before anything is sorted.
std::uint32_t AnchorFold::pathNumber(PathRef path) {
    auto [it, fresh] = m_pathNumbers.try_emplace(path, static_cast<std::uint32_t>(m_paths.size()));
    if (fresh)
        m_paths.push_back(path);
    return it->second;
}

// Finds the symbol's entity or creates it. The reference holds only until the next call, which may
// grow `m_entities`.
AnchorFold::Entity& AnchorFold::entity(std::uint64_t symbol) {
    // At most half the slots are ever used, so each probe below ends at a free one. With 1024
    // slots, the call made when 512 entities exist doubles the table, as 2 * 513 exceeds 1024.
    if (2 * (m_entities.size() + 1) > m_slots.size()) {
        std::vector<std::pair<std::uint64_t, std::size_t>> slots(
            std::max<std::size_t>(1024, 2 * m_slots.size()));
        for (auto const& slot : m_slots)
            if (slot.second) {
                // The mask works as a modulo because the size is always a power of two; it has
                // changed, so every symbol is placed anew.
                std::size_t at = slot.first & (slots.size() - 1);
                while (slots[at].second)
                    at = (at + 1) & (slots.size() - 1);
                slots[at] = slot;
            }
        m_slots.swap(slots);
    }
    std::size_t at = symbol & (m_slots.size() - 1);
    for (; m_slots[at].second; at = (at + 1) & (m_slots.size() - 1))
        if (m_slots[at].first == symbol)
            return m_entities[m_slots[at].second - 1];
    m_entities.emplace_back();
    // Stored after the entity is appended, so the size is its index plus one and never the 0 of a
    // free slot.
    m_slots[at] = {symbol, m_entities.size()};
    return m_entities.back();
}

void AnchorFold::add(std::size_t index, std::vector<Occurrence> const& occurrences) {
    for (std::size_t k = 0; k < occurrences.size(); ++k) {
        Occurrence const& occurrence = occurrences[k];
        // Occurrence 5 of unit 2 gets 2 * 2^32 + 5, which is above every place in units 0 and 1.
        Place const place = (Place(index) << 32) | k;
        Entity& entity = this->entity(occurrence.symbol);
        entity.first = std::min(entity.first, place);
        Candidate* candidate = occurrence.role == Role::Definition    ? &entity.definition
                               : occurrence.role == Role::Declaration ? &entity.declaration
                                                                      : nullptr;
        // Comparing places instead of keeping the first arrival lets a lower unit added late still
        // win.
        if (candidate && place < candidate->place)
            *candidate = {place, pathNumber(occurrence.range.path), occurrence.range};
        entity.ranges.push_back(occurrence.range);
    }
}

std::vector<Anchor> AnchorFold::finish() {
    // Each path by its rank in text order, so sinks sort as numbers.
    std::vector<std::uint32_t> byText(m_paths.size());
    for (std::uint32_t i = 0; i < byText.size(); ++i)
        byText[i] = i;
    // Paths met as `b`, `a` give `byText` {1, 0}; inverted, number 0 has rank 1 and number 1 has
    // rank 0.
    std::sort(byText.begin(), byText.end(),
              [&](std::uint32_t a, std::uint32_t b) { return *m_paths[a] < *m_paths[b]; });
    std::vector<std::uint32_t> rank(m_paths.size());
    for (std::uint32_t i = 0; i < byText.size(); ++i)
        rank[byText[i]] = i;

    /// A sink as numbers that order as `Range::operator<` does, then by first occurrence.
    struct SinkKey {
        std::uint32_t path, start, end;
        TextRef text;
        Place first;
        bool sameRange(SinkKey const& o) const {
            return std::tie(path, start, end, text) == std::tie(o.path, o.start, o.end, o.text);
        }
        // The first occurrence settles ties. No two entities share one, so the order is total and
        // the unstable sort has a single possible result.
        bool operator<(SinkKey const& o) const {
            if (std::tie(path, start, end) != std::tie(o.path, o.start, o.end))
                return std::tie(path, start, end) < std::tie(o.path, o.start, o.end);
            if (text != o.text)
                return *text < *o.text;
            return first < o.first;
        }
    };
    std::vector<Anchor> anchors;
    std::vector<SinkKey> sinks;
    anchors.reserve(m_entities.size());
    sinks.reserve(m_entities.size());
    for (Entity& entity : m_entities) {
        // A definition wins even over a declaration from an earlier unit.
        Candidate const& best =
            entity.definition.place != kNowhere ? entity.definition : entity.declaration;
        if (best.place == kNowhere)
            continue; // references only: a builtin macro, an implicit builtin
        std::vector<Range>& sources = entity.ranges;
        std::sort(sources.begin(), sources.end());
        sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
        // Duplicates are already gone, so erasing one element removes the sink entirely.
        auto const sink = std::lower_bound(sources.begin(), sources.end(), best.range);
        if (sink != sources.end() && *sink == best.range)
            sources.erase(sink);
        Anchor anchor;
        anchor.sink = best.range;
        anchor.sources = std::move(sources);
        anchors.push_back(std::move(anchor));
        sinks.push_back(
            {rank[best.path], best.range.start, best.range.end, best.range.text, entity.first});
    }
    // By sink, the entities of one range in order of first occurrence, numbered by
    // discriminator.
    std::vector<std::size_t> order(anchors.size());
    // Indices are sorted in place of the anchors, so `anchors` and `sinks` stay parallel and each
    // anchor is moved just once.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return sinks[a] < sinks[b]; });
    std::vector<Anchor> sorted;
    sorted.reserve(anchors.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        sorted.push_back(std::move(anchors[order[k]]));
        // Sorting made equal ranges neighbours, so three entities at one range get 0, 1 and 2.
        if (k > 0 && sinks[order[k]].sameRange(sinks[order[k - 1]]))
            sorted[k].discriminator = sorted[k - 1].discriminator + 1;
    }
    *this = AnchorFold();
    // The entities' ranges have been moved out, so a later `add` must start from empty tables.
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
    // `unique` drops only neighbours, hence the sort by the same key before it.
    regions.erase(
        std::unique(regions.begin(), regions.end(),
                    [&](TraceRegion const& a, TraceRegion const& b) { return key(a) == key(b); }),
        regions.end());
    return regions;
}

// The result points into the units' own diagnostics, so the units must outlive it and stay
// unchanged.
std::vector<MergedDiag> mergeDiagnostics(std::vector<UnitResult const*> const& units) {
    std::vector<MergedDiag> merged;
    std::set<std::vector<std::pair<int, std::string>>> seen;
    // A unit met again adds its phase-0 diagnostics only: its other groups are seen.
    std::unordered_set<UnitResult const*> met;
    for (std::size_t u = 0; u < units.size(); ++u) {
        // Handled before `met`, so a missing unit is reported at every position where it is
        // listed.
        if (units[u]->missing) {
            merged.push_back({u, nullptr});
            continue;
        }
        bool const again = !met.insert(units[u]).second;
        auto const& diags = units[u]->diagnostics;
        for (std::size_t i = 0; i < diags.size();) {
            // A group runs up to the next diagnostic that is not a note. Starting at i + 1
            // guarantees progress even if the list opens with a note.
            std::size_t j = i + 1;
            while (j < diags.size() && diags[j].phase == kNote)
                ++j;
            bool keep = !again;
            if (diags[i].phase == kNotAnalysed) {
                keep = true;
            } else if (keep) {
                // The notes are part of the key: the same error with a different note is a new
                // group and is kept. A group repeated within one unit is dropped too.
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
