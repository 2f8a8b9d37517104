// Storing a links analysis's result: the links document of the allowed files, the
// diagnostics and the counts, in a new output element.

#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"

#include <br/i18n/Convert.hpp>
#include <nlohmann/json.hpp>

#include <boost/uuid/nil_generator.hpp>

#include <cstdint>
#include <string>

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

/// Null for no files, else an object with an empty array per file.
Json makeFileMap(std::vector<std::u16string> const& files) {
    Json map;
    for (std::u16string const& file : files)
        map[ustring_to_utf8(tooling::Path(file).getPath())] = Json::array();
    return map;
}

Json makePathObject(tooling::SourceRange const& range) {
    return Json{{"Path", ustring_to_utf8(range.getStart().getPath())}};
}

/// The inclusive end becomes an exclusive one.
Json makeIntervalObject(tooling::SourceRange const& range) {
    std::uint64_t const start = range.getStart().getOffset();
    std::uint64_t const end = range.getEnd().getOffset() + 1;
    return Json{{"TextStart", start}, {"TextEnd", end}, {"TextLength", end - start}};
}

/// The members every entry has.
Json makeEntry(tooling::SourceRange const& range, LinkKind kind) {
    Json entry;
    entry["Owner"] = makePathObject(range);
    entry["Type"] = typeText(kind);
    entry["Interval"] = makeIntervalObject(range);
    entry["Text"] = ustring_to_utf8(range.getText());
    return entry;
}

Json makeLinkObject(tooling::SourceRange const& range, std::uint64_t linkNumber, LinkKind kind) {
    Json entry = makeEntry(range, kind);
    entry[kind == LinkKind::Anchor ? "Identifier" : "ReferentIdentifier"] =
        std::to_string(linkNumber);
    return entry;
}

Json makeTraceObject(tooling::TraceLink const& link) {
    Json entry = makeEntry(link.getSource(), LinkKind::Trace);
    entry["ScriptName"] = ustring_to_utf8(link.getScriptName());
    entry["ScriptInstance"] = link.getScriptInstance();
    entry["LineNumber"] = link.getScriptLine();
    return entry;
}

/// A key the map lacks gets an empty array first; a null map becomes an object.
void appendToFileArray(std::string const& fileKey, Json const& entry, Json& fileMap) {
    if (fileMap.is_null())
        fileMap = Json::object();
    if (!fileMap.contains(fileKey))
        fileMap[fileKey] = Json::array();
    fileMap[fileKey].push_back(entry);
}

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

    Json anchors = makeFileMap(allowedFiles);
    Json references = makeFileMap(allowedFiles);
    Json traces = makeFileMap(allowedFiles);
    tooling::PathSet allowed;
    for (std::u16string const& file : allowedFiles)
        allowed.insert(tooling::Path(file));
    auto const isAllowed = [&allowed](tooling::SourceRange const& range) {
        return allowed.count(tooling::Path(range.getStart().getPath())) != 0;
    };

    tooling::NavLinks const& nav = result.links.getNavLinks();
    std::uint64_t linkNumber = 0;
    std::uint64_t referenceCount = 0;
    for (tooling::SourceRange const& anchor : nav.getAllSinks()) {
        if (!isAllowed(anchor))
            continue;
        appendToFileArray(ustring_to_utf8(anchor.getStart().getPath()),
                          makeLinkObject(anchor, linkNumber, LinkKind::Anchor), anchors);
        for (tooling::SourceRange const& reference : nav.getSources(anchor)) {
            if (!isAllowed(reference))
                continue;
            appendToFileArray(ustring_to_utf8(reference.getStart().getPath()),
                              makeLinkObject(reference, linkNumber, LinkKind::Reference),
                              references);
            ++referenceCount;
        }
        ++linkNumber;
    }

    if (traceLinkSupport == TraceLinkSupport::INCLUDE_TRACE_LINKS) {
        for (tooling::TraceLink const& link : result.traceLinks.getLinks()) {
            if (isAllowed(link.getSource()))
                appendToFileArray(ustring_to_utf8(link.getSource().getStart().getPath()),
                                  makeTraceObject(link), traces);
        }
    }

    Json document = Json::object();
    document["Anchors"] = std::move(anchors);
    document["References"] = std::move(references);
    document["Traces"] = std::move(traces);
    std::u16string const links = br::i18n::utf8_to_ustring(document.dump());

    unsigned long numDiags = 0;
    for (tooling::Diagnostic const& diagnostic : result.diagnostics.getDiagnostics()) {
        if (diagnostic.getPhase() != 2)
            ++numDiags;
    }

    LinksOutput::Builder builder;
    builder.setLinks(links)
        .setDiags(result.diagnostics.getDiagnosticsAsString())
        .setNumLinks(referenceCount)
        .setNumDiags(numDiags);
    createIntoOutput(LinksOutput::BuilderWrapper(builder), boost::uuids::nil_uuid());
}

} // namespace tavro::internal::clang
