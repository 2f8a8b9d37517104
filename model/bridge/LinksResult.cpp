// Storing a links analysis's result: the links document of the allowed files, the
// diagnostics and the counts, in a new output element.
//
// The document is the compact dump of a tree of objects whose members are sorted by key.
// It is written directly, in UTF-16: the entries are collected per file and map, then
// written in the dump's order, so every text (and the first invalid one) comes where
// dump() has it.

#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"
#include "tavro/internal/clang/model/bridge/JsonText.hpp"

#include <br/i18n/Convert.hpp>

#include <boost/uuid/nil_generator.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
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

/// What an entry is made from: its range, and its link number or its trace link.
struct Entry {
    tooling::SourceRange const* range;
    std::uint64_t linkNumber;
    tooling::TraceLink const* trace;
};

/// One file key of the document: its array in each map that has the key.
struct FileArrays {
    std::array<bool, KIND_COUNT> present{};
    std::array<std::vector<Entry>, KIND_COUNT> entries;
    /// The key as a JSON string, written when the key is first met in the document.
    std::u16string quotedKey;
};

/// The three file maps, keyed by UTF-8 path in the dump's (byte) order.
using FileMaps = std::map<std::string, FileArrays>;

/// A file key in all three maps, for each name of the allowed files.
void makeFileMap(std::vector<std::u16string> const& names, FileMaps& maps) {
    for (std::u16string const& name : names)
        maps[ustring_to_utf8(tooling::Path(name).getPath())].present.fill(true);
}

/// A map lacking the key gets it, with an empty array, first.
void appendToFileArray(FileArrays& file, LinkKind kind, Entry const& entry) {
    file.present[kind] = true;
    file.entries[kind].push_back(entry);
}

/// Whether a start path lies in an allowed file, and its file key: worked out once per
/// distinct path text, and the last one remembered for the next entry of the same file.
class AllowedFiles {
public:
    AllowedFiles(std::vector<std::u16string> const& names, FileMaps& maps) : m_maps(maps) {
        for (std::u16string const& name : names)
            m_allowed.insert(tooling::Path(name));
    }

    /// The arrays of the range's start path when it is allowed; null for any other path.
    FileArrays* fileOf(tooling::SourceRange const& range) {
        std::u16string const& path = range.getStart().getPath();
        // The locations of one file mostly share its path's text.
        if (m_lastPath && (&path == m_lastSeen || *m_lastPath == path)) {
            m_lastSeen = &path;
            return m_lastFile;
        }
        auto known = m_known.find(path);
        if (known == m_known.end()) {
            FileArrays* file = nullptr;
            if (m_allowed.count(tooling::Path(path)) != 0)
                file = &m_maps[ustring_to_utf8(path)];
            known = m_known.emplace(path, file).first;
        }
        m_lastPath = &known->first;
        m_lastSeen = &path;
        m_lastFile = known->second;
        return m_lastFile;
    }

private:
    FileMaps& m_maps;
    tooling::PathSet m_allowed;
    std::unordered_map<std::u16string, FileArrays*> m_known;
    std::u16string const* m_lastPath = nullptr;
    /// The text the last path was read from.
    std::u16string const* m_lastSeen = nullptr;
    FileArrays* m_lastFile = nullptr;
};

/// The entries of the allowed files, numbered, and the number of references among them.
struct Collected {
    FileMaps maps;
    std::uint64_t referenceCount = 0;
    std::size_t entryCount = 0;
};

void collect(tooling::LinksAnalysis::Output const& result,
             std::vector<std::u16string> const& allowedFiles, bool withTraces, Collected& out) {
    makeFileMap(allowedFiles, out.maps);
    AllowedFiles allowed(allowedFiles, out.maps);

    tooling::NavLinks const& nav = result.links.getNavLinks();
    std::uint64_t linkNumber = 0;
    for (tooling::SourceRange const& anchor : nav.getAllSinks()) {
        FileArrays* const anchorFile = allowed.fileOf(anchor);
        if (!anchorFile)
            continue;
        appendToFileArray(*anchorFile, ANCHOR, {&anchor, linkNumber, nullptr});
        ++out.entryCount;
        for (tooling::SourceRange const& reference : nav.getSources(anchor)) {
            if (FileArrays* const file = allowed.fileOf(reference)) {
                appendToFileArray(*file, REFERENCE, {&reference, linkNumber, nullptr});
                ++out.referenceCount;
                ++out.entryCount;
            }
        }
        ++linkNumber;
    }

    if (withTraces) {
        for (tooling::TraceLink const& link : result.traceLinks.getLinks()) {
            if (FileArrays* const file = allowed.fileOf(link.getSource())) {
                appendToFileArray(*file, TRACE, {&link.getSource(), 0, &link});
                ++out.entryCount;
            }
        }
    }
}

/// The inclusive end becomes an exclusive one.
void writeInterval(std::u16string& out, tooling::SourceRange const& range) {
    std::uint64_t const start = range.getStart().getOffset();
    std::uint64_t const end = range.getEnd().getOffset() + 1;
    out += u"\"Interval\":{\"TextEnd\":"sv;
    json::appendUnsigned(out, end);
    out += u",\"TextLength\":"sv;
    json::appendUnsigned(out, end - start);
    out += u",\"TextStart\":"sv;
    json::appendUnsigned(out, start);
    out += u"},"sv;
}

void writeLinkNumber(std::u16string& out, std::u16string_view member, std::uint64_t linkNumber) {
    out += member;
    out += u":\""sv;
    json::appendUnsigned(out, linkNumber);
    out += u"\","sv;
}

/// One entry, its members in key order.
void writeEntry(std::u16string& out, LinkKind kind, Entry const& entry,
                std::u16string const& quotedKey) {
    out.push_back('{');
    if (kind == ANCHOR)
        writeLinkNumber(out, u"\"Identifier\"", entry.linkNumber);
    writeInterval(out, *entry.range);
    if (kind == TRACE) {
        out += u"\"LineNumber\":"sv;
        json::appendUnsigned(out, entry.trace->getScriptLine());
        out.push_back(',');
    }
    out += u"\"Owner\":{\"Path\":"sv;
    out += quotedKey;
    out += u"},"sv;
    if (kind == REFERENCE)
        writeLinkNumber(out, u"\"ReferentIdentifier\"", entry.linkNumber);
    if (kind == TRACE) {
        out += u"\"ScriptInstance\":"sv;
        json::appendUnsigned(out, entry.trace->getScriptInstance());
        out += u",\"ScriptName\":"sv;
        json::appendString(out, entry.trace->getScriptName());
        out.push_back(',');
    }
    out += u"\"Text\":"sv;
    json::appendString(out, entry.range->getText());
    out += u",\"Type\":\""sv;
    out += typeText(kind);
    out += u"\"}"sv;
}

/// Null when the map has no key.
void writeFileMap(std::u16string& out, FileMaps& maps, LinkKind kind) {
    bool first = true;
    for (auto& [key, file] : maps) {
        if (!file.present[kind])
            continue;
        out.push_back(first ? '{' : ',');
        first = false;
        if (file.quotedKey.empty()) {
            std::string quoted;
            json::appendString(quoted, key);
            file.quotedKey = br::i18n::utf8_to_ustring(quoted);
        }
        out += file.quotedKey;
        out += u":["sv;
        std::vector<Entry> const& entries = file.entries[kind];
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i != 0)
                out.push_back(',');
            writeEntry(out, kind, entries[i], file.quotedKey);
        }
        out.push_back(']');
    }
    out += first ? u"null"sv : u"}"sv;
}

/// The document of the allowed files' anchors, references and (when asked for) trace
/// links, in UTF-16; `referenceCount` is the number of reference entries in it.
std::u16string linksDocument(tooling::LinksAnalysis::Output const& result,
                             std::vector<std::u16string> const& allowedFiles, bool withTraces,
                             std::uint64_t& referenceCount) {
    Collected collected;
    collect(result, allowedFiles, withTraces, collected);
    referenceCount = collected.referenceCount;

    // About the size of an entry with short texts.
    constexpr std::size_t ENTRY_UNITS = 160;
    std::u16string text;
    text.reserve(64 + collected.entryCount * ENTRY_UNITS);
    text += u"{\"Anchors\":"sv;
    writeFileMap(text, collected.maps, ANCHOR);
    text += u",\"References\":"sv;
    writeFileMap(text, collected.maps, REFERENCE);
    text += u",\"Traces\":"sv;
    writeFileMap(text, collected.maps, TRACE);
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
    builder.setLinks(std::move(links))
        .setDiags(result.diagnostics.getDiagnosticsAsString())
        .setNumLinks(referenceCount)
        .setNumDiags(countReportedDiagnostics(result.diagnostics));
    createIntoOutput(LinksOutput::BuilderWrapper(builder), boost::uuids::nil_uuid());
}

} // namespace tavro::internal::clang
