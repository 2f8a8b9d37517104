#pragma once

// The links document built the plain way, as a tree of nlohmann::json values that is then
// dumped: the oracle the stored document is compared with, byte for byte.

#include "tavro/internal/clang/model/bridge/JsonText.hpp"

#include <br/i18n/Convert.hpp>
#include <nlohmann/json.hpp>
#include <tavro/tooling/Records.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace linkstree {

using Json = nlohmann::json;
namespace tooling = tavro::tooling;
using br::i18n::ustring_to_utf8;

inline Json entry(tooling::SourceRange const& range, char const* type) {
    std::uint64_t const start = range.getStart().getOffset();
    std::uint64_t const end = range.getEnd().getOffset() + 1;
    return Json{{"Owner", {{"Path", ustring_to_utf8(range.getStart().getPath())}}},
                {"Type", type},
                {"Interval", {{"TextStart", start}, {"TextEnd", end}, {"TextLength", end - start}}},
                {"Text", ustring_to_utf8(range.getText())}};
}

/// The dump of the document; the tree's own error when a text is not valid UTF-8.
inline std::string dump(tooling::LinksAnalysis::Output const& result,
                        std::vector<std::u16string> const& allowedFiles, bool withTraces) {
    Json maps;
    tooling::PathSet allowed;
    for (std::u16string const& name : allowedFiles) {
        maps[ustring_to_utf8(tooling::Path(name).getPath())] = Json::array();
        allowed.insert(tooling::Path(name));
    }
    Json anchors = maps, references = maps, traces = maps;
    auto const append = [&](Json& map, tooling::SourceRange const& range, Json e) {
        if (allowed.count(tooling::Path(range.getStart().getPath())) == 0)
            return false;
        map[ustring_to_utf8(range.getStart().getPath())].push_back(std::move(e));
        return true;
    };
    tooling::NavLinks const& nav = result.links.getNavLinks();
    std::uint64_t number = 0;
    for (tooling::SourceRange const& anchor : nav.getAllSinks()) {
        Json a = entry(anchor, "ANCHOR");
        a["Identifier"] = std::to_string(number);
        if (!append(anchors, anchor, std::move(a)))
            continue;
        for (tooling::SourceRange const& source : nav.getSources(anchor)) {
            Json r = entry(source, "REFERENCE");
            r["ReferentIdentifier"] = std::to_string(number);
            append(references, source, std::move(r));
        }
        ++number;
    }
    if (withTraces) {
        for (tooling::TraceLink const& link : result.traceLinks.getLinks()) {
            Json t = entry(link.getSource(), "TRACE");
            t["ScriptName"] = ustring_to_utf8(link.getScriptName());
            t["ScriptInstance"] = link.getScriptInstance();
            t["LineNumber"] = link.getScriptLine();
            append(traces, link.getSource(), std::move(t));
        }
    }
    return Json{{"Anchors", anchors}, {"References", references}, {"Traces", traces}}.dump();
}

/// What dump() writes for `text` as a string, and what the direct writer writes: each the
/// text, or "error <id>: <message>" for the type error raised.
inline std::pair<std::string, std::string> stringBothWays(std::string const& text) {
    auto const attempt = [](auto const& write) {
        try {
            return write();
        } catch (Json::type_error const& e) {
            return "error " + std::to_string(e.id) + ": " + e.what();
        }
    };
    return {attempt([&] { return Json(text).dump(); }), attempt([&] {
                std::string written;
                tavro::internal::clang::json::appendString(written, text);
                return written;
            })};
}

/// What the document holds for UTF-16 `text`: dump() of its UTF-8 form, in UTF-16; and
/// what the direct UTF-16 writer writes.
inline std::pair<std::u16string, std::u16string> utf16BothWays(std::u16string const& text) {
    std::u16string written;
    tavro::internal::clang::json::appendString(written, text);
    return {br::i18n::utf8_to_ustring(Json(ustring_to_utf8(text)).dump()), written};
}

} // namespace linkstree
