#pragma once

// Plain records of the clang service: one compile command in UTF-8, and what the
// analysis of one command yields. No clang header is needed to use them; the service
// converts to the tooling records (UTF-16) only after the merge.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace tavro::tooling::compiler {

/// One compile command, converted from `CompileCommand`.
struct Command {
    struct Define {
        std::string key;
        bool hasValue = false;
        std::string value;
    };
    /// As given (diagnostics and trace keys use this text).
    std::string srcFile;
    std::string workingDir;
    /// `LanguageStandard` ordinal; outside 0..24 it is treated as 0.
    int language = 0;
    std::vector<std::string> includeDirs;
    std::vector<Define> defines;
};

/// An interned absolute, lexically normal path: equal paths are one object, so ranges
/// carry a pointer and compare paths by address.
using PathRef = std::string const*;
/// An interned source text of a range.
using TextRef = std::string const*;

/// The paths and range texts of one analysis, each text stored once. Thread-safe.
class PathTable {
public:
    PathRef intern(std::string const& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return &*m_texts.insert(text).first; // nodes never move
    }
    /// Interns all of `texts` under one lock.
    std::vector<PathRef> internAll(std::vector<std::string>&& texts) {
        std::vector<PathRef> refs;
        refs.reserve(texts.size());
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& text : texts)
            refs.push_back(&*m_texts.insert(std::move(text)).first);
        return refs;
    }
    /// Frees every text: the references to them are no longer used.
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::unordered_set<std::string>().swap(m_texts);
    }

private:
    std::mutex m_mutex;
    std::unordered_set<std::string> m_texts;
};

/// Bytes of one file: offsets, both ends inclusive, and the text they cover (UTF-8).
/// Path and text come from one `PathTable`.
struct Range {
    PathRef path = nullptr;
    std::uint32_t start = 0;
    /// Inclusive: a one-byte token has `start == end`.
    std::uint32_t end = 0;
    TextRef text = nullptr;

    bool operator==(Range const& o) const {
        return path == o.path && start == o.start && end == o.end && text == o.text;
    }
    bool operator!=(Range const& o) const { return !(*this == o); }
    /// By the texts, so the order does not depend on where they were interned.
    bool operator<(Range const& o) const {
        if (path != o.path)
            return *path < *o.path;
        if (start != o.start || end != o.end)
            return std::tie(start, end) < std::tie(o.start, o.end);
        return text != o.text && *text < *o.text;
    }
};

enum class Role : std::uint8_t { Definition, Declaration, Reference };

/// One occurrence of an entity (declaration, macro, label or included file).
struct Occurrence {
    /// 64-bit hash of the entity's identity (clang's USR, or a label or file key).
    std::uint64_t symbol = 0;
    Role role = Role::Reference;
    Range range;
};

/// A closed trace-marker region.
struct TraceRegion {
    Range source;
    std::string script;
    std::uint64_t instance = 0;
    std::uint64_t line = 0;
};

/// An aligned range: offsets inclusive, 1-based lines and byte columns of both ends.
/// 32 bits, as the offsets of a `Range`: a map has an entry per token.
struct Extent {
    std::uint32_t startOffset = 0, endOffset = 0;
    std::uint32_t startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
};

/// One key of the aligned-range map: a token start of the main file and its extent.
struct MapEntry {
    std::uint32_t line = 0, column = 0;
    Extent aligned;
};
static_assert(sizeof(MapEntry) == 32, "a map entry is eight 32-bit numbers");

/// Phases of the service's diagnostics.
enum Phase : int {
    /// The command could not be analysed.
    kNotAnalysed = 0,
    /// clang's errors and warnings, the service's own warnings.
    kReported = 1,
    /// Notes and the extra lines of a diagnostic.
    kNote = 2,
    /// Formatting failures.
    kFormat = 3,
};

struct Diag {
    int phase = kReported;
    std::string text;
};

/// Everything the analysis of one command yields.
struct UnitResult {
    std::vector<Occurrence> occurrences;
    std::vector<TraceRegion> traceRegions;
    /// The main file's map; empty unless the trace map was asked for.
    std::vector<MapEntry> map;
    std::vector<Diag> diagnostics;
    /// The source file is missing or not a regular file: nothing was parsed.
    bool missing = false;
};

} // namespace tavro::tooling::compiler
