// Storing a links analysis's result: the links document of the allowed files, the
// diagnostics and the counts, in a new output element.
//
// The document is the compact dump of a tree of objects whose members are sorted by key.
// It is written directly, in UTF-16: the entries are collected per map, ordered by file
// key, then written in the dump's order, so every text (and the first invalid one) comes
// where dump() has it.

#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"
#include "tavro/internal/clang/model/bridge/JsonText.hpp"

#include <br/i18n/Convert.hpp>

#include <boost/uuid/nil_generator.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavro::internal::clang {

namespace {

using br::i18n::ustring_to_utf8;
using namespace std::string_view_literals;

/// The kind of an entry, which is also the index of its map in the document.
enum LinkKind { ANCHOR, REFERENCE, TRACE, KIND_COUNT };

std::u16string_view typeText(LinkKind kind) {
    switch (kind) {
    case ANCHOR:
        return u"ANCHOR";
    case REFERENCE:
        return u"REFERENCE";
    case TRACE:
        return u"TRACE";
    case KIND_COUNT:
        break;
    }
    return u"";
}

/// What an entry is made from: its file, its range, and its link number or its trace link.
struct Entry {
    tooling::SourceRange const* range;
    std::uint64_t linkNumber;
    tooling::TraceLink const* trace;
    /// The rank of its file key.
    std::uint32_t file;
};

/// The file keys of the document: the UTF-8 paths of the allowed files, each once, in
/// the dump's (byte) order. Every map has every key.
class FileKeys {
public:
    explicit FileKeys(std::vector<std::u16string> const& names) {
        std::vector<std::pair<std::string, std::u16string const*>> keyed;
        keyed.reserve(names.size());
        for (std::u16string const& name : names)
            keyed.emplace_back(ustring_to_utf8(name), &name);
        std::sort(keyed.begin(), keyed.end(),
                  [](auto const& a, auto const& b) { return a.first < b.first; });
        // Two names may share a key (unpaired surrogates both become U+FFFD).
        for (auto& [key, name] : keyed) {
            if (m_keys.empty() || m_keys.back() != key)
                m_keys.push_back(std::move(key));
            m_rankOf.emplace(*name, static_cast<std::uint32_t>(m_keys.size() - 1));
        }
        m_quoted.resize(m_keys.size());
    }

    std::size_t size() const { return m_keys.size(); }

    /// The rank of an allowed file's path, or NONE.
    std::uint32_t rankOf(std::u16string const& path) const {
        auto const found = m_rankOf.find(path);
        return found == m_rankOf.end() ? NONE : found->second;
    }

    /// The key as a JSON string, made when it is first written.
    std::u16string const& quoted(std::uint32_t rank) {
        std::u16string& quoted = m_quoted[rank];
        if (quoted.empty()) {
            std::string text;
            json::appendString(text, m_keys[rank]);
            quoted = br::i18n::utf8_to_ustring(text);
        }
        return quoted;
    }

    /// The length of the UTF-8 key, about that of its JSON string.
    std::size_t keySize(std::uint32_t rank) const { return m_keys[rank].size(); }

    static constexpr std::uint32_t NONE = ~std::uint32_t(0);

private:
    std::vector<std::string> m_keys;
    std::vector<std::u16string> m_quoted;
    std::unordered_map<std::u16string, std::uint32_t> m_rankOf;
};

/// The file key of a range's start path: looked up once per path text (the locations of
/// one file share it), and the last one remembered for the next entry of the same file.
class AllowedFiles {
public:
    explicit AllowedFiles(FileKeys const& keys) : m_keys(keys) {}

    /// The rank of the start path's key when the path is allowed; FileKeys::NONE otherwise.
    std::uint32_t fileOf(tooling::SourceRange const& range) {
        std::u16string const& path = range.getStart().getPath();
        if (&path != m_lastSeen) {
            auto [known, added] = m_byAddress.try_emplace(&path, FileKeys::NONE);
            if (added)
                known->second = m_keys.rankOf(path);
            m_lastSeen = &path;
            m_lastFile = known->second;
        }
        return m_lastFile;
    }

private:
    FileKeys const& m_keys;
    /// Keyed by the address of the path text.
    std::unordered_map<std::u16string const*, std::uint32_t> m_byAddress;
    std::u16string const* m_lastSeen = nullptr;
    std::uint32_t m_lastFile = FileKeys::NONE;
};

/// The entries of one map, by file: those of file f are entries[starts[f], starts[f + 1]),
/// in the order they were met.
struct FileMap {
    std::vector<Entry> entries;
    std::vector<std::size_t> starts;

    /// Orders the entries by file, stably (a counting sort).
    void orderByFile(std::size_t fileCount) {
        starts.assign(fileCount + 1, 0);
        for (Entry const& entry : entries)
            ++starts[entry.file + 1];
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
        std::vector<Entry> ordered(entries.size());
        for (Entry const& entry : entries)
            ordered[next[entry.file]++] = entry;
        entries = std::move(ordered);
    }
};

/// The entries of the allowed files, numbered, and the number of references among them.
struct Collected {
    std::array<FileMap, KIND_COUNT> maps;
    std::uint64_t referenceCount = 0;
};

void collect(tooling::LinksAnalysis::Output const& result, FileKeys const& keys, bool withTraces,
             Collected& out) {
    AllowedFiles allowed(keys);
    std::vector<Entry>& anchors = out.maps[ANCHOR].entries;
    std::vector<Entry>& references = out.maps[REFERENCE].entries;

    tooling::NavLinks const& nav = result.links.getNavLinks();
    anchors.reserve(nav.getAllSinks().size());
    std::uint64_t linkNumber = 0;
    nav.forEachAnchor(
        [&](tooling::SourceRange const& anchor, tooling::SourceRangeSet const& sources) {
            std::uint32_t const anchorFile = allowed.fileOf(anchor);
            if (anchorFile == FileKeys::NONE)
                return;
            anchors.push_back({&anchor, linkNumber, nullptr, anchorFile});
            for (tooling::SourceRange const& reference : sources) {
                std::uint32_t const file = allowed.fileOf(reference);
                if (file != FileKeys::NONE)
                    references.push_back({&reference, linkNumber, nullptr, file});
            }
            ++linkNumber;
        });
    out.referenceCount = references.size();

    if (withTraces) {
        for (tooling::TraceLink const& link : result.traceLinks.getLinks()) {
            std::uint32_t const file = allowed.fileOf(link.getSource());
            if (file != FileKeys::NONE)
                out.maps[TRACE].entries.push_back({&link.getSource(), 0, &link, file});
        }
    }

    for (FileMap& map : out.maps)
        map.orderByFile(keys.size());
}

/// ASCII pieces and numbers gathered on the stack and appended at once.
class AsciiRun {
public:
    AsciiRun& operator<<(std::u16string_view piece) {
        assert(m_size + piece.size() <= CAPACITY);
        std::copy(piece.begin(), piece.end(), m_units + m_size);
        m_size += piece.size();
        return *this;
    }
    AsciiRun& operator<<(char16_t unit) { return *this << std::u16string_view(&unit, 1); }
    AsciiRun& operator<<(std::uint64_t value) {
        char digits[20];
        char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        assert(m_size + static_cast<std::size_t>(end - digits) <= CAPACITY);
        m_size = static_cast<std::size_t>(std::copy(digits, end, m_units + m_size) - m_units);
        return *this;
    }

    /// Appends the run to `out` and starts a new one.
    void flushTo(std::u16string& out) {
        out.append(m_units, m_size);
        m_size = 0;
    }

private:
    /// Enough for the members of an entry that hold no text.
    static constexpr std::size_t CAPACITY = 256;
    char16_t m_units[CAPACITY];
    std::size_t m_size = 0;
};

/// One entry, its members in key order. The inclusive end becomes an exclusive one.
void writeEntry(std::u16string& out, LinkKind kind, Entry const& entry,
                std::u16string const& quotedKey) {
    std::uint64_t const start = entry.range->getStart().getOffset();
    std::uint64_t const end = entry.range->getEnd().getOffset() + 1;
    AsciiRun run;
    run << u'{';
    if (kind == ANCHOR)
        run << u"\"Identifier\":\""sv << entry.linkNumber << u"\","sv;
    run << u"\"Interval\":{\"TextEnd\":"sv << end << u",\"TextLength\":"sv << end - start
        << u",\"TextStart\":"sv << start << u"},"sv;
    if (kind == TRACE)
        run << u"\"LineNumber\":"sv << entry.trace->getScriptLine() << u',';
    run << u"\"Owner\":{\"Path\":"sv;
    run.flushTo(out);
    out += quotedKey;
    run << u"},"sv;
    if (kind == REFERENCE)
        run << u"\"ReferentIdentifier\":\""sv << entry.linkNumber << u"\","sv;
    if (kind == TRACE) {
        run << u"\"ScriptInstance\":"sv << entry.trace->getScriptInstance()
            << u",\"ScriptName\":"sv;
        run.flushTo(out);
        json::appendString(out, entry.trace->getScriptName());
        run << u',';
    }
    run << u"\"Text\":"sv;
    run.flushTo(out);
    json::appendString(out, entry.range->getText());
    run << u",\"Type\":\""sv << typeText(kind) << u"\"}"sv;
    run.flushTo(out);
}

constexpr std::size_t PREFETCH_AHEAD = 8;

/// Null when there is no key.
void writeFileMap(std::u16string& out, FileKeys& keys, FileMap const& map, LinkKind kind) {
    if (keys.size() == 0) {
        out += u"null"sv;
        return;
    }
    for (std::uint32_t file = 0; file < keys.size(); ++file) {
        out.push_back(file == 0 ? '{' : ',');
        std::u16string const& quotedKey = keys.quoted(file);
        out += quotedKey;
        out += u":["sv;
        for (std::size_t i = map.starts[file]; i < map.starts[file + 1]; ++i) {
            if (i != map.starts[file])
                out.push_back(',');
            // The ranges lie scattered in memory: each is fetched a few entries ahead.
            if (i + PREFETCH_AHEAD < map.entries.size())
                __builtin_prefetch(map.entries[i + PREFETCH_AHEAD].range);
            writeEntry(out, kind, map.entries[i], quotedKey);
        }
        out.push_back(']');
    }
    out.push_back('}');
}

/// Room for the document: each entry's members and its key, with room for numbers of
/// seven digits and short texts. Room left unwritten costs no memory; a longer or escaped
/// text makes the string grow.
std::size_t sizeEstimate(FileKeys const& keys, Collected const& collected) {
    constexpr std::size_t ENTRY_UNITS = 192;
    std::size_t size = 64;
    for (FileMap const& map : collected.maps) {
        for (std::uint32_t file = 0; file < keys.size(); ++file) {
            std::size_t const count = map.starts[file + 1] - map.starts[file];
            size += (count + 1) * (keys.keySize(file) + 4) + count * ENTRY_UNITS;
        }
    }
    return size;
}

/// The document of the allowed files' anchors, references and (when asked for) trace
/// links, in UTF-16; `referenceCount` is the number of reference entries in it.
std::u16string linksDocument(tooling::LinksAnalysis::Output const& result,
                             std::vector<std::u16string> const& allowedFiles, bool withTraces,
                             std::uint64_t& referenceCount) {
    FileKeys keys(allowedFiles);
    Collected collected;
    collect(result, keys, withTraces, collected);
    referenceCount = collected.referenceCount;

    std::u16string text;
    text.reserve(sizeEstimate(keys, collected));
    text += u"{\"Anchors\":"sv;
    writeFileMap(text, keys, collected.maps[ANCHOR], ANCHOR);
    text += u",\"References\":"sv;
    writeFileMap(text, keys, collected.maps[REFERENCE], REFERENCE);
    text += u",\"Traces\":"sv;
    writeFileMap(text, keys, collected.maps[TRACE], TRACE);
    text.push_back('}');
    return text;
}

/// The diagnostics whose phase is not 2.
unsigned long countReportedDiagnostics(tooling::DiagnosticResults const& diagnostics) {
    unsigned long count = 0;
    for (tooling::Diagnostic const& diagnostic : diagnostics.getDiagnostics()) {
        if (diagnostic.getPhase() != 2)
            ++count;
    }
    return count;
}

} // namespace

void LinksAnalysis::Impl::fromVariantOutput(tooling::VariantAnalysisOutput const& output) {
    model::requireAlternative(output, 0);
    tooling::LinksAnalysis::Output const& result = std::get<0>(output);

    LinksInput const input = getInput();
    if (!input)
        lattix::reportException(lattix::messages::InvalidValue());
    bool const withTraces = input->getTraceLinkSupport() == TraceLinkSupport::INCLUDE_TRACE_LINKS;
    auto const& allowedSequence = input->getAllowedFiles();
    std::vector<std::u16string> const allowedFiles(allowedSequence.begin(), allowedSequence.end());

    std::uint64_t referenceCount = 0;
    std::u16string links = linksDocument(result, allowedFiles, withTraces, referenceCount);

    LinksOutput::Builder builder;
    // The builder makes this one element: the document is moved into it, not copied.
    builder.setLinks(std::move(links))
        .handOverLinks()
        .setDiags(result.diagnostics.getDiagnosticsAsString())
        .setNumLinks(referenceCount)
        .setNumDiags(countReportedDiagnostics(result.diagnostics));
    createIntoOutput(LinksOutput::BuilderWrapper(builder), boost::uuids::nil_uuid());
}

} // namespace tavro::internal::clang
