#pragma once

// The one sequential step after the pool: the results of all commands, in command
// order, become anchors with their references, trace links and diagnostics.

#include "Unit.hpp"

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
