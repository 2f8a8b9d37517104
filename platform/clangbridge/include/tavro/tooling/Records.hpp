#pragma once

// Request and result records of the clang tooling service. Plain copyable values;
// texts are UTF-16 unless noted; sets and maps are hashed and enumerate in no
// promised order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <boost/optional.hpp>

namespace tavro::tooling {

namespace detail {

/// The one hash mixing step of the records' hashers.
inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace detail

/// Language standards, by ordinal (0 = C90 ... 24 = CUDA).
// clang-format off
enum class LanguageStandard : int {
    C90, C99, C11, C17,
    GNU_C90, GNU_C99, GNU_C11, GNU_C17,
    CXX03, CXX11, CXX14, CXX17,
    GNU_CXX03, GNU_CXX11, GNU_CXX14, GNU_CXX17,
    CUDA_CXX03, CUDA_CXX11, CUDA_CXX14, CUDA_CXX17,
    CUDA_GNU_CXX03, CUDA_GNU_CXX11, CUDA_GNU_CXX14, CUDA_GNU_CXX17,
    CUDA_CUDA,
};
// clang-format on
static_assert(static_cast<int>(LanguageStandard::CUDA_CUDA) == 24);

/// A preprocessor definition: a key with an optional value (`-DKEY` or `-DKEY=VALUE`).
class Define {
public:
    explicit Define(std::u16string key) : m_key(std::move(key)) {}
    Define(std::u16string key, std::u16string value)
        : m_key(std::move(key)), m_value(std::move(value)) {}
    std::u16string const& getKey() const { return m_key; }
    /// Unset for the one-argument form; set, possibly empty, for the two-argument form.
    boost::optional<std::u16string> const& getValue() const { return m_value; }
    bool operator==(Define const& o) const { return m_key == o.m_key && m_value == o.m_value; }
    bool operator!=(Define const& o) const { return !(*this == o); }

private:
    std::u16string m_key;
    boost::optional<std::u16string> m_value;
};

/// How one source file is compiled.
class CompileCommand {
public:
    CompileCommand(std::u16string srcFile, std::u16string workingDir, LanguageStandard language,
                   std::vector<std::u16string> includeDirs, std::vector<Define> defines)
        : m_srcFile(std::move(srcFile)), m_workingDir(std::move(workingDir)), m_language(language),
          m_includeDirs(std::move(includeDirs)), m_defines(std::move(defines)) {}
    std::u16string const& getSrcFile() const { return m_srcFile; }
    /// The directory relative source and include paths start from.
    std::u16string const& getWorkingDir() const { return m_workingDir; }
    LanguageStandard getLanguageStandard() const { return m_language; }
    /// In search order; duplicates kept.
    std::vector<std::u16string> const& getIncludeDirs() const { return m_includeDirs; }
    /// In command-line order; duplicates kept.
    std::vector<Define> const& getDefines() const { return m_defines; }
    bool operator==(CompileCommand const& o) const {
        return m_srcFile == o.m_srcFile && m_workingDir == o.m_workingDir &&
               m_language == o.m_language && m_includeDirs == o.m_includeDirs &&
               m_defines == o.m_defines;
    }
    bool operator!=(CompileCommand const& o) const { return !(*this == o); }

private:
    std::u16string m_srcFile;
    std::u16string m_workingDir;
    LanguageStandard m_language;
    std::vector<std::u16string> m_includeDirs;
    std::vector<Define> m_defines;
};

/// A file name. Compared as exact text: "a.c" and "./a.c" are two paths.
class Path {
public:
    Path() = default;
    explicit Path(std::u16string path) : m_path(std::move(path)) {}
    std::u16string const& getPath() const { return m_path; }
    bool operator==(Path const& o) const { return m_path == o.m_path; }
    bool operator!=(Path const& o) const { return !(*this == o); }
    /// Consistent with `==`: hashes the text.
    struct Hasher {
        std::size_t operator()(Path const& p) const {
            return std::hash<std::u16string>()(p.m_path);
        }
    };

private:
    std::u16string m_path;
};

using PathSet = std::unordered_set<Path, Path::Hasher>;

/// A position in a file: the file and a byte offset. Copies share the path's text, so
/// the many locations of one file hold it once.
class SourceLocation {
public:
    using SharedPath = std::shared_ptr<std::u16string const>;

    SourceLocation() = default;
    SourceLocation(std::u16string path, std::uint64_t offset)
        : m_path(std::make_shared<std::u16string const>(std::move(path))), m_offset(offset) {}
    /// Shares `path` (null: the empty path) with the other locations made from it.
    SourceLocation(SharedPath path, std::uint64_t offset)
        : m_path(std::move(path)), m_offset(offset) {}
    std::u16string const& getPath() const { return m_path ? *m_path : noPath(); }
    std::uint64_t getOffset() const { return m_offset; }
    bool operator==(SourceLocation const& o) const {
        return m_offset == o.m_offset && (m_path == o.m_path || getPath() == o.getPath());
    }
    bool operator!=(SourceLocation const& o) const { return !(*this == o); }
    struct Hasher {
        std::size_t operator()(SourceLocation const& l) const {
            return detail::hashCombine(std::hash<std::u16string>()(l.getPath()),
                                       std::hash<std::uint64_t>()(l.m_offset));
        }
    };

private:
    static std::u16string const& noPath() {
        static std::u16string const empty;
        return empty;
    }

    SharedPath m_path;
    std::uint64_t m_offset = 0;
};

/// A range of source text; both ends inclusive, so a one-character range starts and
/// ends at the same offset.
class SourceRange {
public:
    using SharedText = std::shared_ptr<std::u16string const>;

    SourceRange() = default;
    SourceRange(SourceLocation start, SourceLocation end, std::u16string text,
                std::uint32_t discriminator = 0)
        : m_start(std::move(start)), m_end(std::move(end)),
          m_text(text.empty() ? nullptr : std::make_shared<std::u16string const>(std::move(text))),
          m_discriminator(discriminator) {}
    /// Shares `text` (null: the empty text) with the other ranges made from it.
    SourceRange(SourceLocation start, SourceLocation end, SharedText text,
                std::uint32_t discriminator = 0)
        : m_start(std::move(start)), m_end(std::move(end)), m_text(std::move(text)),
          m_discriminator(discriminator) {}
    SourceLocation const& getStart() const { return m_start; }
    SourceLocation const& getEnd() const { return m_end; }
    /// The source text the range covers.
    std::u16string const& getText() const { return m_text ? *m_text : noText(); }
    /// Tells apart anchors of several entities at one range (the members that one macro
    /// expansion declares): 0 for the first, 1, 2, ... for the others; 0 for every other
    /// range.
    std::uint32_t getDiscriminator() const { return m_discriminator; }
    bool operator==(SourceRange const& o) const {
        return m_start == o.m_start && m_end == o.m_end && m_discriminator == o.m_discriminator &&
               (m_text == o.m_text || getText() == o.getText());
    }
    bool operator!=(SourceRange const& o) const { return !(*this == o); }
    struct Hasher {
        std::size_t operator()(SourceRange const& r) const {
            SourceLocation::Hasher location;
            std::size_t seed = location(r.m_start);
            seed = detail::hashCombine(seed, location(r.m_end));
            seed = detail::hashCombine(seed, std::hash<std::u16string>()(r.getText()));
            // A range without a discriminator hashes as the three fields alone.
            return r.m_discriminator == 0 ? seed : detail::hashCombine(seed, r.m_discriminator);
        }
    };

private:
    static std::u16string const& noText() {
        static std::u16string const empty;
        return empty;
    }

    SourceLocation m_start;
    SourceLocation m_end;
    SharedText m_text;
    std::uint32_t m_discriminator = 0;
};

using SourceRangeSet = std::unordered_set<SourceRange, SourceRange::Hasher>;

/// Navigation links: anchors (sinks) and the ranges that refer to each (its sources).
class NavLinks {
public:
    NavLinks() = default;
    NavLinks(NavLinks const& o) : m_sinks(o.m_sinks) {
        for (auto const& [sink, sources] : o.m_sources)
            m_sources.emplace(&*m_sinks.find(*sink), sources);
    }
    // Moving keeps the nodes of the sinks, so the keys of the sources stay valid.
    NavLinks(NavLinks&&) = default;
    NavLinks& operator=(NavLinks const& o) { return *this = NavLinks(o); }
    NavLinks& operator=(NavLinks&&) = default;

    /// Records that `source` refers to `sink`; the sink becomes an anchor.
    void add(SourceRange const& source, SourceRange const& sink) { sourcesOf(sink).insert(source); }
    /// The sources of `sink`, which becomes an anchor.
    SourceRangeSet& sourcesOf(SourceRange const& sink) {
        return m_sources[&*m_sinks.insert(sink).first];
    }
    /// An anchor nothing refers to (yet).
    void addSink(SourceRange const& sink) { m_sinks.insert(sink); }
    SourceRangeSet const& getAllSinks() const { return m_sinks; }
    /// Empty for a range that is no anchor, or one nothing refers to.
    SourceRangeSet const& getSources(SourceRange const& sink) const {
        auto const anchor = m_sinks.find(sink);
        return anchor == m_sinks.end() ? noSources() : sourcesOfNode(*anchor);
    }
    /// Calls `f(sink, sources)` for every anchor, in the order of getAllSinks().
    template <class F> void forEachAnchor(F&& f) const {
        for (SourceRange const& sink : m_sinks)
            f(sink, sourcesOfNode(sink));
    }

private:
    static SourceRangeSet const& noSources() {
        static SourceRangeSet const none;
        return none;
    }
    /// The sources of a node of m_sinks: found by the node's address, the range unhashed.
    SourceRangeSet const& sourcesOfNode(SourceRange const& node) const {
        auto const sources = m_sources.find(&node);
        return sources == m_sources.end() ? noSources() : sources->second;
    }

    SourceRangeSet m_sinks;
    /// Keyed by the node of the sink in m_sinks.
    std::unordered_map<SourceRange const*, SourceRangeSet> m_sources;
};

/// The navigation links of a links analysis.
class Links {
public:
    Links() = default;
    explicit Links(NavLinks nav) : m_nav(std::move(nav)) {}
    NavLinks const& getNavLinks() const { return m_nav; }
    NavLinks& getNavLinks() { return m_nav; }

private:
    NavLinks m_nav;
};

/// A link from a source range to a line of a script.
class TraceLink {
public:
    TraceLink(SourceRange source, std::u16string scriptName, std::uint64_t scriptInstance,
              std::uint64_t scriptLine)
        : m_source(std::move(source)), m_scriptName(std::move(scriptName)),
          m_scriptInstance(scriptInstance), m_scriptLine(scriptLine) {}
    SourceRange const& getSource() const { return m_source; }
    std::u16string const& getScriptName() const { return m_scriptName; }
    std::uint64_t getScriptInstance() const { return m_scriptInstance; }
    std::uint64_t getScriptLine() const { return m_scriptLine; }
    bool operator==(TraceLink const& o) const {
        return m_source == o.m_source && m_scriptName == o.m_scriptName &&
               m_scriptInstance == o.m_scriptInstance && m_scriptLine == o.m_scriptLine;
    }
    bool operator!=(TraceLink const& o) const { return !(*this == o); }
    struct Hasher {
        std::size_t operator()(TraceLink const& l) const {
            std::size_t seed = SourceRange::Hasher()(l.m_source);
            seed = detail::hashCombine(seed, std::hash<std::u16string>()(l.m_scriptName));
            seed = detail::hashCombine(seed, std::hash<std::uint64_t>()(l.m_scriptInstance));
            return detail::hashCombine(seed, std::hash<std::uint64_t>()(l.m_scriptLine));
        }
    };

private:
    SourceRange m_source;
    std::u16string m_scriptName;
    std::uint64_t m_scriptInstance;
    std::uint64_t m_scriptLine;
};

class TraceLinkSet {
public:
    using Set = std::unordered_set<TraceLink, TraceLink::Hasher>;
    /// An equal link already present is kept once.
    void add(TraceLink link) { m_links.insert(std::move(link)); }
    Set const& getLinks() const { return m_links; }

private:
    Set m_links;
};

/// One diagnostic. `getPhase()` is the stage that reported it; the README lists the
/// phases the built-in service uses.
class Diagnostic {
public:
    Diagnostic(int phase, std::u16string text) : m_phase(phase), m_text(std::move(text)) {}
    int getPhase() const { return m_phase; }
    std::u16string const& getText() const { return m_text; }
    bool operator==(Diagnostic const& o) const {
        return m_phase == o.m_phase && m_text == o.m_text;
    }
    bool operator!=(Diagnostic const& o) const { return !(*this == o); }

private:
    int m_phase;
    std::u16string m_text;
};

class DiagnosticResults {
public:
    void add(Diagnostic d) { m_diagnostics.push_back(std::move(d)); }
    /// In the order they were reported.
    std::vector<Diagnostic> const& getDiagnostics() const { return m_diagnostics; }
    /// Every diagnostic's text followed by a line break, in order; empty when there are
    /// none.
    std::u16string getDiagnosticsAsString() const {
        std::u16string text;
        for (auto const& d : m_diagnostics) {
            text += d.getText();
            text += u'\n';
        }
        return text;
    }

private:
    std::vector<Diagnostic> m_diagnostics;
};

/// A (line, column) position as the tool reports it.
struct UnalignedCodeLocation {
    std::uint64_t Line = 0;
    std::uint64_t Column = 0;
    bool operator==(UnalignedCodeLocation const& o) const {
        return Line == o.Line && Column == o.Column;
    }
    bool operator!=(UnalignedCodeLocation const& o) const { return !(*this == o); }
    struct Hasher {
        std::size_t operator()(UnalignedCodeLocation const& l) const {
            return detail::hashCombine(std::hash<std::uint64_t>()(l.Line),
                                       std::hash<std::uint64_t>()(l.Column));
        }
    };
};

/// An aligned code range: offsets and (line, column) of both ends.
struct CodeLocation {
    std::uint64_t StartOffset = 0;
    std::uint64_t EndOffset = 0;
    std::uint64_t StartLine = 0;
    std::uint64_t StartColumn = 0;
    std::uint64_t EndLine = 0;
    std::uint64_t EndColumn = 0;
    bool operator==(CodeLocation const& o) const {
        return StartOffset == o.StartOffset && EndOffset == o.EndOffset &&
               StartLine == o.StartLine && StartColumn == o.StartColumn && EndLine == o.EndLine &&
               EndColumn == o.EndColumn;
    }
    bool operator!=(CodeLocation const& o) const { return !(*this == o); }
};

struct LinksAnalysis {
    /// Nothing to say: the caller filters the result itself.
    struct Input {};
    struct Output {
        /// Anchors and the references to each.
        Links links;
        TraceLinkSet traceLinks;
        DiagnosticResults diagnostics;
    };
};

/// Positions to aligned ranges: pairs in a vector sorted by (Line, Column), each key once.
/// Appending past the last key is O(1); an insert elsewhere shifts the pairs after it.
/// A key is not changed through an iterator.
class PositionMap {
public:
    using key_type = UnalignedCodeLocation;
    using mapped_type = CodeLocation;
    using value_type = std::pair<UnalignedCodeLocation, CodeLocation>;
    using size_type = std::size_t;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    PositionMap() = default;
    /// Takes `pairs` in any order; of equal keys the first stays.
    explicit PositionMap(std::vector<value_type> pairs) : m_pairs(std::move(pairs)) {
        auto const byKey = [](value_type const& a, value_type const& b) {
            return less(a.first, b.first);
        };
        if (!std::is_sorted(m_pairs.begin(), m_pairs.end(), byKey))
            std::stable_sort(m_pairs.begin(), m_pairs.end(), byKey);
        m_pairs.erase(std::unique(m_pairs.begin(), m_pairs.end(),
                                  [](value_type const& a, value_type const& b) {
                                      return a.first == b.first;
                                  }),
                      m_pairs.end());
    }

    iterator begin() noexcept { return m_pairs.begin(); }
    iterator end() noexcept { return m_pairs.end(); }
    const_iterator begin() const noexcept { return m_pairs.begin(); }
    const_iterator end() const noexcept { return m_pairs.end(); }
    const_iterator cbegin() const noexcept { return m_pairs.begin(); }
    const_iterator cend() const noexcept { return m_pairs.end(); }

    size_type size() const noexcept { return m_pairs.size(); }
    bool empty() const noexcept { return m_pairs.empty(); }
    void reserve(size_type n) { m_pairs.reserve(n); }
    void clear() noexcept { m_pairs.clear(); }

    iterator find(key_type const& key) {
        iterator const it = lowerBound(key);
        return it != end() && it->first == key ? it : end();
    }
    const_iterator find(key_type const& key) const {
        return const_cast<PositionMap&>(*this).find(key);
    }
    size_type count(key_type const& key) const { return find(key) != end() ? 1 : 0; }
    mapped_type& at(key_type const& key) {
        iterator const it = find(key);
        if (it == end())
            throw std::out_of_range("PositionMap::at: no such position");
        return it->second;
    }
    mapped_type const& at(key_type const& key) const {
        return const_cast<PositionMap&>(*this).at(key);
    }
    mapped_type& operator[](key_type const& key) { return try_emplace(key).first->second; }

    /// Adds (key, mapped_type(args...)) unless the key is there.
    template <class... Args>
    std::pair<iterator, bool> try_emplace(key_type const& key, Args&&... args) {
        iterator const it = lowerBound(key);
        if (it != end() && it->first == key)
            return {it, false};
        return {m_pairs.emplace(it, std::piecewise_construct, std::forward_as_tuple(key),
                                std::forward_as_tuple(std::forward<Args>(args)...)),
                true};
    }
    std::pair<iterator, bool> emplace(key_type const& key, mapped_type const& value) {
        return try_emplace(key, value);
    }
    std::pair<iterator, bool> insert(value_type const& pair) {
        return try_emplace(pair.first, pair.second);
    }

    bool operator==(PositionMap const& o) const { return m_pairs == o.m_pairs; }
    bool operator!=(PositionMap const& o) const { return !(*this == o); }

private:
    static bool less(key_type const& a, key_type const& b) {
        return a.Line < b.Line || (a.Line == b.Line && a.Column < b.Column);
    }
    iterator lowerBound(key_type const& key) {
        if (m_pairs.empty() || less(m_pairs.back().first, key))
            return end();
        return std::lower_bound(begin(), end(), key, [](value_type const& p, key_type const& k) {
            return less(p.first, k);
        });
    }

    std::vector<value_type> m_pairs;
};

struct TraceAnalysis {
    struct Input {};
    struct Output {
        using LocationMap = PositionMap;
        /// Per file name, as the compile command gave it: position to aligned range.
        std::unordered_map<std::u16string, LocationMap> locations;
        DiagnosticResults diagnostics;
    };
};

/// Alternative 0: links, 1: trace; an output holds the alternative of its input.
using VariantAnalysisInput = std::variant<LinksAnalysis::Input, TraceAnalysis::Input>;
using VariantAnalysisOutput = std::variant<LinksAnalysis::Output, TraceAnalysis::Output>;

} // namespace tavro::tooling
