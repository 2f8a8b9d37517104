// Storing a links analysis's result: the links document of the allowed files, the
// diagnostics and the counts, in a new output element.

#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"

#include <br/i18n/Convert.hpp>
#include <nlohmann/json.hpp>

#include <boost/optional.hpp>
#include <boost/uuid/nil_generator.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavro::internal::clang {

namespace {

using Json = nlohmann::json;
using br::i18n::ustring_to_utf8;

enum class LinkKind { Anchor, Reference, Trace };

char const* typeText(LinkKind kind) {
    switch (kind) {
    case LinkKind::Anchor:
        return "ANCHOR";
    case LinkKind::Reference:
        return "REFERENCE";
    case LinkKind::Trace:
        return "TRACE";
    }
    return "";
}

/// Null for no keys, else an object with an empty array per key.
Json makeFileMap(std::vector<std::string> const& keys) {
    Json map;
    for (std::string const& key : keys)
        map[key] = Json::array();
    return map;
}

Json makePathObject(std::string const& path) {
    Json object = Json::object();
    object.get_ref<Json::object_t&>().emplace("Path", path);
    return object;
}

/// The inclusive end becomes an exclusive one.
Json makeIntervalObject(tooling::SourceRange const& range) {
    std::uint64_t const start = range.getStart().getOffset();
    std::uint64_t const end = range.getEnd().getOffset() + 1;
    return Json{{"TextStart", start}, {"TextEnd", end}, {"TextLength", end - start}};
}

/// The members every entry has; `path` is the UTF-8 text of the range's start path.
Json makeEntry(tooling::SourceRange const& range, std::string const& path, LinkKind kind) {
    Json entry = Json::object();
    Json::object_t& members = entry.get_ref<Json::object_t&>();
    members.emplace("Owner", makePathObject(path));
    members.emplace("Type", typeText(kind));
    members.emplace("Interval", makeIntervalObject(range));
    members.emplace("Text", ustring_to_utf8(range.getText()));
    return entry;
}

Json makeLinkObject(tooling::SourceRange const& range, std::string const& path,
                    std::uint64_t linkNumber, LinkKind kind) {
    Json entry = makeEntry(range, path, kind);
    entry.get_ref<Json::object_t&>().emplace(
        kind == LinkKind::Anchor ? "Identifier" : "ReferentIdentifier", std::to_string(linkNumber));
    return entry;
}

Json makeTraceObject(tooling::TraceLink const& link, std::string const& path) {
    Json entry = makeEntry(link.getSource(), path, LinkKind::Trace);
    Json::object_t& members = entry.get_ref<Json::object_t&>();
    members.emplace("ScriptName", ustring_to_utf8(link.getScriptName()));
    members.emplace("ScriptInstance", link.getScriptInstance());
    members.emplace("LineNumber", link.getScriptLine());
    return entry;
}

/// A key the map lacks gets an empty array first; a null map becomes an object. The
/// entry is moved into place.
void appendToFileArray(std::string const& fileKey, Json&& entry, Json& fileMap) {
    if (fileMap.is_null())
        fileMap = Json::object();
    Json::object_t& files = fileMap.get_ref<Json::object_t&>();
    auto at = files.find(fileKey);
    if (at == files.end())
        at = files.emplace(fileKey, Json::array()).first;
    at->second.push_back(std::move(entry));
}

/// Whether a start path lies in an allowed file, and its UTF-8 text: both worked out
/// once per distinct path text.
class AllowedFiles {
public:
    explicit AllowedFiles(std::vector<std::u16string> const& names) {
        for (std::u16string const& name : names)
            m_allowed.insert(tooling::Path(name));
    }

    /// The UTF-8 path of an allowed file; null for any other.
    std::string const* keyOf(tooling::SourceRange const& range) {
        std::u16string const& path = range.getStart().getPath();
        auto known = m_known.find(path);
        if (known == m_known.end()) {
            boost::optional<std::string> key;
            if (m_allowed.count(tooling::Path(path)) != 0)
                key = ustring_to_utf8(path);
            known = m_known.emplace(path, std::move(key)).first;
        }
        return known->second.get_ptr();
    }

private:
    tooling::PathSet m_allowed;
    std::unordered_map<std::u16string, boost::optional<std::string>> m_known;
};

} // namespace

void LinksAnalysis::Impl::fromVariantOutput(tooling::VariantAnalysisOutput const& output) {
    model::requireAlternative(output, 0);
    tooling::LinksAnalysis::Output const& result = std::get<0>(output);

    LinksInput const input = getInput();
    if (!input)
        lattix::reportException(lattix::messages::InvalidValue());
    TraceLinkSupport const traceLinkSupport = input->getTraceLinkSupport();
    auto const& allowedSequence = input->getAllowedFiles();
    std::vector<std::u16string> const allowedFiles(allowedSequence.begin(), allowedSequence.end());

    std::vector<std::string> keys;
    keys.reserve(allowedFiles.size());
    for (std::u16string const& file : allowedFiles)
        keys.push_back(ustring_to_utf8(tooling::Path(file).getPath()));
    Json anchors = makeFileMap(keys);
    Json references = anchors;
    Json traces = anchors;
    AllowedFiles allowed(allowedFiles);

    tooling::NavLinks const& nav = result.links.getNavLinks();
    std::uint64_t linkNumber = 0;
    std::uint64_t referenceCount = 0;
    for (tooling::SourceRange const& anchor : nav.getAllSinks()) {
        std::string const* anchorKey = allowed.keyOf(anchor);
        if (!anchorKey)
            continue;
        appendToFileArray(
            *anchorKey, makeLinkObject(anchor, *anchorKey, linkNumber, LinkKind::Anchor), anchors);
        for (tooling::SourceRange const& reference : nav.getSources(anchor)) {
            std::string const* key = allowed.keyOf(reference);
            if (!key)
                continue;
            appendToFileArray(
                *key, makeLinkObject(reference, *key, linkNumber, LinkKind::Reference), references);
            ++referenceCount;
        }
        ++linkNumber;
    }

    if (traceLinkSupport == TraceLinkSupport::INCLUDE_TRACE_LINKS) {
        for (tooling::TraceLink const& link : result.traceLinks.getLinks()) {
            if (std::string const* key = allowed.keyOf(link.getSource()))
                appendToFileArray(*key, makeTraceObject(link, *key), traces);
        }
    }

    Json document = Json::object();
    document["Anchors"] = std::move(anchors);
    document["References"] = std::move(references);
    document["Traces"] = std::move(traces);
    std::u16string links = br::i18n::utf8_to_ustring(document.dump());

    unsigned long numDiags = 0;
    for (tooling::Diagnostic const& diagnostic : result.diagnostics.getDiagnostics()) {
        if (diagnostic.getPhase() != 2)
            ++numDiags;
    }

    LinksOutput::Builder builder;
    builder.setLinks(std::move(links))
        .setDiags(result.diagnostics.getDiagnosticsAsString())
        .setNumLinks(referenceCount)
        .setNumDiags(numDiags);
    createIntoOutput(LinksOutput::BuilderWrapper(builder), boost::uuids::nil_uuid());
}

} // namespace tavro::internal::clang
