// runAnalyses with whatever a scripted tooling service answers: each links document is
// byte for byte the dump of the same document built as a tree, and, parsed back, agrees
// with the stored counts and with the script (anchors, references and trace links of the
// allowed files only, every reference naming an anchor); each trace
// output holds one location map per file with every delivered position. A wrong
// alternative fails at its analysis; analyses past the outputs keep what they had.

#include "fuzz/FuzzSupport.hpp"
#include "tests/model/bridge/LinksTree.hpp"

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <br/i18n/Convert.hpp>
#include <lattix/Model.hpp>
#include <tavro/tooling/test/ScriptedService.hpp>
#include <tavro/tooling/test/ServiceHooks.hpp>

#include <boost/uuid/nil_generator.hpp>
#include <nlohmann/json.hpp>

#include <exception>
#include <set>
#include <variant>
#include <vector>

namespace {

using namespace tavro::internal::clang;
namespace tooling = tavro::tooling;
using br::i18n::ustring_to_utf8;
using Json = nlohmann::json;

/// File names: a few plain ones, sometimes arbitrary UTF-16.
std::u16string fileName(fuzz::Reader& in) {
    // 240 of the 256 byte values give one of four plain names, so 7 gives /src/f3.c since 7 % 4 is
    // 3. With so few names, sinks, sources and allowed files often meet in the same file, which is
    // what makes the allowed-files filter keep some entries and drop others.
    std::uint8_t const b = in.byte();
    if (b < 240)
        return u"/src/f" + std::u16string(1, static_cast<char16_t>(u'0' + b % 4)) + u".c";
    return in.text16(6);
}

tooling::SourceRange range(fuzz::Reader& in) {
    std::u16string const file = fileName(in);
    // Both ends lie in the same file and are 0 to 3 apart. The text is drawn on its own, so its
    // length need not match that distance. A start near the top of the 64-bit range can wrap: the
    // largest value plus 3 gives an end of 2.
    std::uint64_t const start = in.smallOrAny();
    return tooling::SourceRange({file, start}, {file, start + in.byte() % 4}, in.text16(4));
}

tooling::DiagnosticResults diagnostics(fuzz::Reader& in) {
    tooling::DiagnosticResults d;
    for (std::size_t n = in.byte() % 4; n > 0; --n)
        d.add(tooling::Diagnostic(in.byte() % 4, in.text16(6)));
    return d;
}

// Builds the alternative at index 0 of the variant, the one a links analysis expects.
tooling::VariantAnalysisOutput linksOutput(fuzz::Reader& in) {
    tooling::LinksAnalysis::Output out;
    for (std::size_t n = in.byte() % 5; n > 0; --n) {
        tooling::SourceRange const sink = range(in);
        // Adding the sink by itself first means that a sink with no sources, when the next byte
        // gives k = 0, is still listed and must appear as an anchor without references.
        out.links.getNavLinks().addSink(sink);
        for (std::size_t k = in.byte() % 4; k > 0; --k)
            out.links.getNavLinks().add(range(in), sink);
    }
    for (std::size_t n = in.byte() % 3; n > 0; --n)
        out.traceLinks.add(
            tooling::TraceLink(range(in), in.text16(4), in.smallOrAny(), in.smallOrAny()));
    out.diagnostics = diagnostics(in);
    return tooling::VariantAnalysisOutput(std::in_place_index<0>, std::move(out));
}

tooling::VariantAnalysisOutput traceOutput(fuzz::Reader& in) {
    tooling::TraceAnalysis::Output out;
    for (std::size_t n = in.byte() % 4; n > 0; --n) {
        // A file name drawn twice lands in the same inner map, and a file that then gets no
        // positions still has its entry. The expected number of location maps is therefore the
        // number of distinct names, not of rounds.
        auto& positions = out.locations[fileName(in)];
        // A repeated key overwrites the earlier value, so the size of the inner map counts
        // distinct positions. The right side of the assignment is evaluated first: the six numbers
        // of the value are read from the input before the two of the key.
        for (std::size_t k = in.byte() % 5; k > 0; --k)
            positions[tooling::UnalignedCodeLocation{in.smallOrAny(), in.smallOrAny()}] =
                tooling::CodeLocation{in.smallOrAny(), in.smallOrAny(), in.smallOrAny(),
                                      in.smallOrAny(), in.smallOrAny(), in.smallOrAny()};
    }
    out.diagnostics = diagnostics(in);
    return tooling::VariantAnalysisOutput(std::in_place_index<1>, std::move(out));
}

// Counts the entries over all files of one part of the document and checks the shape of each.
// Identifiers are added to the caller's set, which drops repeats while the returned count keeps
// them. With a null set idKey is not read, so it may be null too. A missing key makes at() throw,
// which nothing here catches.
std::size_t entries(Json const& fileMap, std::set<std::string>* identifiers, char const* idKey) {
    // Null when no file is allowed and nothing was listed.
    fuzz::check(fileMap.is_object() || fileMap.is_null(),
                "each part of the document is an object of files");
    std::size_t n = 0;
    if (fileMap.is_null())
        return 0;
    for (auto const& [file, list] : fileMap.items()) {
        fuzz::check(list.is_array(), "each file holds an array");
        for (Json const& entry : list) {
            fuzz::check(entry.at("Owner").at("Path").get<std::string>() == file,
                        "an entry is listed under its file");
            Json const& interval = entry.at("Interval");
            // The subtraction is unsigned and wraps, so the comparison also holds for an interval
            // whose end passed the 64-bit limit: 2 minus the largest value is 3.
            fuzz::check(interval.at("TextLength").get<std::uint64_t>() ==
                            interval.at("TextEnd").get<std::uint64_t>() -
                                interval.at("TextStart").get<std::uint64_t>(),
                        "interval length");
            if (identifiers)
                identifiers->insert(entry.at(idKey).get<std::string>());
            ++n;
        }
    }
    return n;
}

void checkLinks(LinksAnalysis const& analysis, tooling::LinksAnalysis::Output const& script,
                bool traces) {
    LinksOutput const out = analysis->getOutput();
    fuzz::check(bool(out), "a links analysis stores an output");
    LinksInput const input = analysis->getInput();
    std::set<std::u16string> allowed(input->getAllowedFiles().begin(),
                                     input->getAllowedFiles().end());
    // Looking at the start alone is enough, because range() gives both ends the same file.
    auto const isAllowed = [&](tooling::SourceRange const& r) {
        return allowed.count(r.getStart().getPath()) != 0;
    };

    std::size_t anchors = 0, references = 0, traceLinks = 0, numDiags = 0;
    tooling::NavLinks const& nav = script.links.getNavLinks();
    // A reference counts only if its sink and its source are both allowed. With only f0 allowed, a
    // sink in f0 with one source in f0 and one in f1 gives one anchor and one reference; a sink in
    // f1 gives nothing, even for its sources in f0.
    for (tooling::SourceRange const& sink : nav.getAllSinks()) {
        if (!isAllowed(sink))
            continue;
        ++anchors;
        for (tooling::SourceRange const& source : nav.getSources(sink))
            references += isAllowed(source) ? 1 : 0;
    }
    // Without trace support the count stays 0, so the check on the Traces part then demands that
    // it lists nothing.
    if (traces)
        for (tooling::TraceLink const& link : script.traceLinks.getLinks())
            traceLinks += isAllowed(link.getSource()) ? 1 : 0;
    // Diagnostics of phase 2 are left out of the number.
    for (tooling::Diagnostic const& d : script.diagnostics.getDiagnostics())
        numDiags += d.getPhase() != 2 ? 1 : 0;

    // Unlike the set above, this copy keeps the order and the repeats of the input's list for the
    // dump.
    std::vector<std::u16string> const allowedFiles(input->getAllowedFiles().begin(),
                                                   input->getAllowedFiles().end());
    std::string const text = ustring_to_utf8(out->getLinks());
    fuzz::check(text == linkstree::dump(script, allowedFiles, traces), "the tree's dump");
    Json const document = Json::parse(text);
    std::set<std::string> anchorIds, referents;
    fuzz::check(entries(document.at("Anchors"), &anchorIds, "Identifier") == anchors,
                "anchors in the document");
    // The count includes repeats and the set does not, so the two agree only if no identifier
    // occurs twice.
    fuzz::check(anchorIds.size() == anchors, "anchor identifiers are distinct");
    std::size_t const listed = entries(document.at("References"), &referents, "ReferentIdentifier");
    fuzz::check(listed == references && out->getNumLinks() == listed,
                "references counted as stored");
    for (std::string const& id : referents)
        fuzz::check(anchorIds.count(id) != 0, "every reference names an anchor");
    fuzz::check(entries(document.at("Traces"), nullptr, nullptr) == traceLinks,
                "trace links in the document");
    fuzz::check(out->getNumDiags() == numDiags, "diagnostics counted as stored");
    fuzz::check(out->getDiags() == script.diagnostics.getDiagnosticsAsString(), "diagnostics text");
}

void checkTrace(TraceAnalysis const& analysis, tooling::TraceAnalysis::Output const& script) {
    TraceOutput const out = analysis->getOutput();
    fuzz::check(bool(out), "a trace analysis stores an output");
    fuzz::check(out->getDiags() == script.diagnostics.getDiagnosticsAsString(),
                "trace diagnostics");
    auto const& maps = out->getLocationMapByFile();
    fuzz::check(maps.size() == script.locations.size(), "one location map per file");
    for (auto const& [file, positions] : script.locations) {
        bool found = false;
        // The search runs through all the maps without stopping at a match, so each entry under
        // this name is checked.
        for (auto const& entry : maps) {
            if (entry.first != file)
                continue;
            found = true;
            fuzz::check(entry.second->getFile() == file, "a map names its file");
            fuzz::check(entry.second->getLocationMap().values().size() == positions.size(),
                        "every position stored");
        }
        fuzz::check(found, "each file has its map");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    MetaPackageClangbridge_lattix::getInstance();
    // A new service per input: the call log starts empty each time.
    tooling::test::resetService();
    std::shared_ptr<tooling::test::ScriptedService> const service =
        tooling::test::useScriptedService();
    fuzz::Reader in(data, size);
    lattix::Model const model = lattix::Model::create(u"fuzz");
    boost::uuids::uuid const nil = boost::uuids::nil_uuid();

    std::vector<CompileCommand> commands;
    for (std::size_t n = in.byte() % 3; n > 0; --n) {
        commands.push_back(CompileCommand::create(model, nil));
        commands.back()->setSrcFile(fileName(in));
    }
    // The three vectors run in parallel: index i describes the same analysis in each, and outputs
    // are matched to analyses by that index too.
    std::vector<Analysis> analyses;
    std::vector<bool> isLinks, traces;
    for (std::size_t n = 1 + in.byte() % 3; n > 0; --n) {
        std::uint8_t const b = in.byte();
        // A multiple of 4 is also even, so trace links are asked for only on links analyses: 4
        // gives links with traces, 6 links without, 5 a trace analysis.
        isLinks.push_back(b % 2 == 0);
        traces.push_back(b % 4 == 0);
        if (isLinks.back()) {
            LinksAnalysis const a = LinksAnalysis::create(model, nil);
            LinksInput const input = LinksInput::create(model, nil);
            input->setTraceLinkSupport(traces.back() ? TraceLinkSupport::INCLUDE_TRACE_LINKS
                                                     : TraceLinkSupport::EXCLUDE_TRACE_LINKS);
            // The list may be empty, in which case every expected count in checkLinks is 0, or may
            // name a file twice.
            for (std::size_t k = in.byte() % 4; k > 0; --k)
                input->getAllowedFilesMutable().push_back(fileName(in));
            a->setInput(input);
            analyses.push_back(a);
        } else {
            analyses.push_back(TraceAnalysis::create(model, nil));
        }
    }
    // Mostly one output of the right alternative per analysis; sometimes fewer, more or wrong.
    std::vector<tooling::VariantAnalysisOutput> outputs;
    // The second case gives 0 to 4 outputs against 1 to 3 analyses, so it can fall short, match or
    // exceed.
    std::size_t const count = in.byte() < 220 ? analyses.size() : in.byte() % 5;
    for (std::size_t i = 0; i < count; ++i) {
        // An output past the last analysis has no kind to match, so a byte picks one.
        bool links = i < analyses.size() ? isLinks[i] : in.byte() % 2 == 0;
        if (in.byte() >= 250)
            links = !links;
        outputs.push_back(links ? linksOutput(in) : traceOutput(in));
    }
    service->setOutputs(outputs);

    // The number of analyses stands for "none wrong". Surplus outputs are not looked at, since no
    // analysis takes them.
    std::size_t firstWrong = analyses.size();
    for (std::size_t i = 0; i < std::min(outputs.size(), analyses.size()); ++i)
        if ((outputs[i].index() == 0) != isLinks[i]) {
            firstWrong = i;
            break;
        }
    bool threw = false;
    try {
        // Only the exception for a wrong alternative is caught; anything else leaves the function
        // and ends the run.
        Analysis::runAnalyses(commands, analyses);
    } catch (std::bad_variant_access const&) {
        threw = true;
    }
    // Outputs before the failure stay stored. With three analyses, two outputs and the second one
    // wrong, firstWrong is 1, a throw is expected and one output is stored. With both right,
    // firstWrong is 3, nothing may throw and two are stored.
    std::size_t const stored = std::min({outputs.size(), analyses.size(), firstWrong});
    fuzz::check(threw == (firstWrong < std::min(outputs.size(), analyses.size())),
                "only a wrong alternative fails");
    for (std::size_t i = 0; i < analyses.size(); ++i) {
        if (i >= stored) {
            // No output was set before the run, so what such an analysis had is none.
            bool const has = isLinks[i] ? bool(LinksAnalysis(analyses[i])->getOutput())
                                        : bool(TraceAnalysis(analyses[i])->getOutput());
            fuzz::check(!has, "an analysis past the outputs or the failure keeps what it had");
        } else if (isLinks[i]) {
            // Below stored the alternative is known to match isLinks, so std::get cannot throw
            // here.
            checkLinks(LinksAnalysis(analyses[i]), std::get<0>(outputs[i]), traces[i]);
        } else {
            checkTrace(TraceAnalysis(analyses[i]), std::get<1>(outputs[i]));
        }
    }
    return 0;
}
