#pragma once

// The merge of the results of all commands, in command order: anchors with their
// references, trace links and diagnostics. The anchors may be folded as units arrive.

#include "Unit.hpp"

#include <unordered_map>
#include <vector>

namespace tavro::tooling::compiler {

/// An entity's anchor and every other occurrence of it.
struct Anchor {
    Range sink;
    /// 0, or the place of this entity among those anchored at the same range (in order of
    /// first occurrence): the entities one macro expansion declares.
    std::uint32_t discriminator = 0;
    /// Sorted, no duplicates, never the sink itself.
    std::vector<Range> sources;
};

/// Per entity: the anchor is its first definition (in command order, then in the
/// order clang met it), else its first declaration; every other occurrence is a
/// source. Entities with references only have no anchor. Sorted by sink, then by
/// discriminator.
std::vector<Anchor> mergeAnchors(std::vector<UnitResult const*> const& units);

/// `mergeAnchors` one unit at a time, as the units arrive: unit i is the i-th of
/// `mergeAnchors`' list, and the anchors do not depend on the order of the calls.
/// Not thread-safe: one thread adds, then finishes.
class AnchorFold {
public:
    /// Takes the occurrences of unit `index`, which is added once.
    void add(std::size_t index, std::vector<Occurrence> const& occurrences);
    /// The anchors of the units added; the fold is left empty.
    std::vector<Anchor> finish();

private:
    /// Unit index in the upper 32 bits, place in the unit in the lower ones.
    using Place = std::uint64_t;
    static constexpr Place kNowhere = ~Place(0);
    /// An entity's first definition or declaration; the path by its number in m_paths.
    struct Candidate {
        Place place = kNowhere;
        std::uint32_t path = 0;
        Range range;
    };
    struct Entity {
        Place first = kNowhere;
        Candidate definition, declaration;
        /// Every occurrence's range, duplicates included.
        std::vector<Range> ranges;
    };
    std::uint32_t pathNumber(PathRef path);
    Entity& entity(std::uint64_t symbol);

    /// Open addressing by the symbol's low bits (symbols are hashes already): per slot
    /// the symbol and 1 + its entity's index, 0 for a free slot.
    std::vector<std::pair<std::uint64_t, std::size_t>> m_slots;
    std::vector<Entity> m_entities;
    std::unordered_map<PathRef, std::uint32_t> m_pathNumbers;
    std::vector<PathRef> m_paths;
};

/// The trace regions of all units, sorted, equal ones once.
std::vector<TraceRegion> mergeTraceRegions(std::vector<UnitResult const*> const& units);

/// One merged diagnostic: the index of its unit, and the diagnostic, or null for the
/// one "file not found" of a missing unit (the caller words it).
struct MergedDiag {
    std::size_t unit = 0;
    Diag const* diag = nullptr;
};

/// The diagnostics of all units in order. A group (a diagnostic and the notes after
/// it) that an earlier unit already reported identically is left out; phase-0
/// diagnostics are kept for every unit.
std::vector<MergedDiag> mergeDiagnostics(std::vector<UnitResult const*> const& units);

} // namespace tavro::tooling::compiler
