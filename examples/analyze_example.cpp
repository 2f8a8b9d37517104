// Runs the library's main job, a links and a trace analysis, and prints what they found.
//
//   analyze_example                          the bundled C project (examples/project)
//   analyze_example compile_commands.json    every command of a compilation database
//   analyze_example --help

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <br/i18n/Convert.hpp>
#include <lattix/Model.hpp>

#include <boost/uuid/nil_generator.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace tavro::internal::clang;
using br::i18n::ustring_to_utf8;
using br::i18n::utf8_to_ustring;
using Json = nlohmann::json;

namespace {

char const USAGE[] =
    R"(usage: analyze_example [compile_commands.json [links.json]]

Runs one links and one trace analysis through Analysis::runAnalyses and prints what
the clang service found.

  (no argument)            the bundled C project: several files, an include
                           directory, defines and a generated file with script
                           trace markers; prints anchors and references per file with
                           sample links, the trace links, the mapped positions and the
                           diagnostics
  compile_commands.json    every command of that compilation database in one call
                           (-I, -isystem, -iquote, -D, -std and -x are read; other
                           flags are ignored); prints a progress line while clang
                           works and the totals at the end
  links.json               where to write the links document as well
  --help                   this text

The environment variable CLANGBRIDGE_JOBS limits the service's clang workers.
)";

/// What the caller asks for: one compile command in plain UTF-8.
struct CommandSpec {
    std::string file;
    std::string directory;
    LanguageStandard language = LanguageStandard::GNU_C17;
    std::vector<std::string> includes;
    std::vector<std::pair<std::string, std::optional<std::string>>> defines;
};

CompileCommand makeCommand(lattix::Model const& model, CommandSpec const& spec) {
    boost::uuids::uuid const nil = boost::uuids::nil_uuid();
    CompileCommand const command = CompileCommand::create(model, nil);
    command->setSrcFile(utf8_to_ustring(spec.file));
    command->setWorkingDir(utf8_to_ustring(spec.directory));
    command->setLanguage(spec.language);
    for (auto const& dir : spec.includes)
        command->getIncludeDirsMutable().push_back(utf8_to_ustring(dir));
    for (auto const& [key, value] : spec.defines) {
        Define const define = Define::create(model, nil);
        define->setKey(utf8_to_ustring(key));
        if (value)
            define->setValue(utf8_to_ustring(*value));
        command->getDefinesMutable().push_back(define);
    }
    return command;
}

struct Results {
    /// Holds the elements below.
    std::optional<lattix::Model> model;
    LinksOutput links;
    TraceOutput trace;
    Json document;
    double seconds = 0;
};

/// One call of runAnalyses with a links analysis allowing `allowed` and a trace
/// analysis. With `progress`, a line on the terminal counts the seconds clang works.
Results analyse(std::vector<CommandSpec> const& specs, std::vector<std::string> const& allowed,
                bool progress) {
    MetaPackageClangbridge_lattix::getInstance();
    lattix::Model const model = lattix::Model::create(u"example");
    boost::uuids::uuid const nil = boost::uuids::nil_uuid();
    std::vector<CompileCommand> commands;
    for (auto const& spec : specs)
        commands.push_back(makeCommand(model, spec));
    LinksAnalysis const links = LinksAnalysis::create(model, nil);
    LinksInput const input = LinksInput::create(model, nil);
    input->setTraceLinkSupport(TraceLinkSupport::INCLUDE_TRACE_LINKS);
    for (auto const& file : allowed)
        input->getAllowedFilesMutable().push_back(utf8_to_ustring(file));
    links->setInput(input);
    TraceAnalysis const trace = TraceAnalysis::create(model, nil);

    auto const started = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    // The model is used by this one call only while it runs.
    auto running = std::async(std::launch::async, [&] {
        Analysis::runAnalyses(commands, {links, trace});
    });
    bool const terminal = progress && ::isatty(STDERR_FILENO);
    if (progress && !terminal)
        std::cerr << "progress: clang is analysing " << specs.size() << " commands\n";
    while (running.wait_for(std::chrono::milliseconds(250)) != std::future_status::ready) {
        if (terminal)
            std::cerr << "\rprogress: clang is analysing " << specs.size() << " commands, "
                      << static_cast<int>(elapsed()) << " s" << std::flush;
    }
    if (terminal)
        std::cerr << "\rprogress: clang analysed " << specs.size() << " commands in "
                  << static_cast<int>(elapsed()) << " s          \n";
    running.get();

    Results r;
    r.model = model;
    r.seconds = elapsed();
    r.links = links->getOutput();
    r.trace = trace->getOutput();
    r.document = Json::parse(ustring_to_utf8(r.links->getLinks()));
    return r;
}

/// Line and column (1-based, bytes) of offsets in one file.
class LineTable {
public:
    explicit LineTable(std::string const& path) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        std::uint64_t offset = 0;
        m_starts.push_back(0);
        char c;
        while (in.get(c)) {
            ++offset;
            if (c == '\n')
                m_starts.push_back(offset);
        }
    }
    std::string at(std::uint64_t offset) const {
        auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
        std::size_t const line = static_cast<std::size_t>(it - m_starts.begin());
        return std::to_string(line) + ":" + std::to_string(offset - m_starts[line - 1] + 1);
    }

private:
    std::vector<std::uint64_t> m_starts;
};

std::string shorten(std::string text, std::size_t most = 40) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.size() > most)
        text = text.substr(0, most - 3) + "...";
    return "\"" + text + "\"";
}

/// The entries of one file in text order.
std::vector<Json> inTextOrder(Json const& list) {
    std::vector<Json> sorted(list.begin(), list.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](Json const& a, Json const& b) {
        return a["Interval"]["TextStart"].get<std::uint64_t>() <
               b["Interval"]["TextStart"].get<std::uint64_t>();
    });
    return sorted;
}

std::size_t entries(Json const& fileMap) {
    std::size_t n = 0;
    if (fileMap.is_object())
        for (auto const& [file, list] : fileMap.items())
            n += list.size();
    return n;
}

std::size_t mappedPositions(TraceOutput const& trace) {
    std::size_t n = 0;
    for (auto const& entry : trace->getLocationMapByFile())
        n += entry.second->getLocationMap().values().size();
    return n;
}

void printDiagnostics(TraceOutput const& trace, std::size_t most) {
    std::istringstream lines(ustring_to_utf8(trace->getDiags()));
    std::string line;
    std::size_t shown = 0, all = 0;
    while (std::getline(lines, line)) {
        ++all;
        if (shown < most) {
            std::cout << "diagnostic: " << line << "\n";
            ++shown;
        }
    }
    if (all > shown)
        std::cout << "diagnostics not shown: " << all - shown << "\n";
}

int runBundled() {
    fs::path const project = EXAMPLE_PROJECT_DIR;
    std::vector<std::string> const sources{"src/main.c", "src/stats.c", "src/control.c"};
    std::vector<CommandSpec> specs;
    for (auto const& source : sources) {
        CommandSpec spec;
        spec.file = source; // relative to the working directory
        spec.directory = project.string();
        spec.language = LanguageStandard::C11;
        spec.includes = {"include"};
        spec.defines = {{"STATS_MAX", std::string("32")}, {"VERBOSE", std::nullopt}};
        specs.push_back(spec);
    }
    // Allowed files are matched as exact text: absolute, normal paths.
    std::vector<std::string> files;
    for (auto const& entry : fs::recursive_directory_iterator(project))
        if (entry.is_regular_file())
            files.push_back(entry.path().lexically_normal().string());
    std::sort(files.begin(), files.end());

    std::cout << "project: " << project.string() << "\n"
              << "compile commands: " << specs.size()
              << " (C11, -I include, -D STATS_MAX=32, -D VERBOSE)\n";
    Results const r = analyse(specs, files, false);
    Json const& anchors = r.document["Anchors"];
    Json const& references = r.document["References"];
    Json const& traces = r.document["Traces"];

    // Every anchor by its number, to show where a reference leads.
    std::map<std::string, std::pair<std::string, Json>> byId;
    for (auto const& [file, list] : anchors.items())
        for (auto const& a : list)
            byId[a["Identifier"].get<std::string>()] = {file, a};
    std::map<std::string, LineTable> lines;
    auto table = [&](std::string const& file) -> LineTable const& {
        return lines.try_emplace(file, file).first->second;
    };
    auto where = [&](std::string const& file, Json const& entry) {
        return fs::path(file).lexically_relative(project).string() + ":" +
               table(file).at(entry["Interval"]["TextStart"].get<std::uint64_t>());
    };
    for (auto const& file : files) {
        std::size_t const a = anchors.contains(file) ? anchors[file].size() : 0;
        std::size_t const n = references.contains(file) ? references[file].size() : 0;
        std::cout << "file " << fs::path(file).lexically_relative(project).string() << ": " << a
                  << " anchors, " << n << " references\n";
        if (!n)
            continue;
        // A few links that leave the file: they show the merge across files.
        std::size_t shown = 0;
        for (auto const& ref : inTextOrder(references[file])) {
            auto const& [anchorFile, anchor] =
                byId.at(ref["ReferentIdentifier"].get<std::string>());
            if (anchorFile == file || shown == 3)
                continue;
            std::cout << "  sample link: " << where(file, ref) << " "
                      << shorten(ref["Text"].get<std::string>()) << " -> "
                      << where(anchorFile, anchor) << " "
                      << shorten(anchor["Text"].get<std::string>()) << "\n";
            ++shown;
        }
    }
    for (auto const& [file, list] : traces.items())
        for (auto const& t : inTextOrder(list))
            std::cout << "trace link: " << where(file, t) << " "
                      << shorten(t["Text"].get<std::string>()) << " <- script "
                      << t["ScriptName"].get<std::string>() << " instance "
                      << t["ScriptInstance"].get<std::uint64_t>() << " line "
                      << t["LineNumber"].get<std::uint64_t>() << "\n";
    for (auto const& entry : r.trace->getLocationMapByFile())
        std::cout << "mapped positions in " << ustring_to_utf8(entry.first) << ": "
                  << entry.second->getLocationMap().values().size() << "\n";
    printDiagnostics(r.trace, 20);
    std::cout << "totals: " << entries(anchors) << " anchors, " << r.links->getNumLinks()
              << " references, " << entries(traces) << " trace links, " << mappedPositions(r.trace)
              << " mapped positions, " << r.links->getNumDiags() << " diagnostics counted\n";
    return 0;
}

/// Splits a shell command line the way compilation databases write them.
std::vector<std::string> splitCommand(std::string const& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char const c = line[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < line.size())
                word += line[++i];
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

LanguageStandard languageOf(std::string const& std, std::string const& language) {
    static std::map<std::string, LanguageStandard> const standards{
        {"c89", LanguageStandard::C90},           {"c90", LanguageStandard::C90},
        {"iso9899:1990", LanguageStandard::C90},  {"c99", LanguageStandard::C99},
        {"c11", LanguageStandard::C11},           {"c17", LanguageStandard::C17},
        {"c18", LanguageStandard::C17},           {"gnu89", LanguageStandard::GNU_C90},
        {"gnu90", LanguageStandard::GNU_C90},     {"gnu99", LanguageStandard::GNU_C99},
        {"gnu11", LanguageStandard::GNU_C11},     {"gnu17", LanguageStandard::GNU_C17},
        {"gnu18", LanguageStandard::GNU_C17},     {"c++98", LanguageStandard::CXX03},
        {"c++03", LanguageStandard::CXX03},       {"c++11", LanguageStandard::CXX11},
        {"c++14", LanguageStandard::CXX14},       {"c++17", LanguageStandard::CXX17},
        {"c++20", LanguageStandard::CXX17},       {"gnu++98", LanguageStandard::GNU_CXX03},
        {"gnu++03", LanguageStandard::GNU_CXX03}, {"gnu++11", LanguageStandard::GNU_CXX11},
        {"gnu++14", LanguageStandard::GNU_CXX14}, {"gnu++17", LanguageStandard::GNU_CXX17},
        {"gnu++20", LanguageStandard::GNU_CXX17},
    };
    if (language == "cuda")
        return LanguageStandard::CUDA_CUDA;
    auto it = standards.find(std);
    if (it != standards.end())
        return it->second;
    // clang's defaults.
    return language == "c" ? LanguageStandard::GNU_C17 : LanguageStandard::GNU_CXX14;
}

CommandSpec readEntry(Json const& entry) {
    CommandSpec spec;
    spec.directory = entry.value("directory", "");
    spec.file = entry.at("file").get<std::string>();
    std::vector<std::string> args;
    if (entry.contains("arguments"))
        args = entry["arguments"].get<std::vector<std::string>>();
    else
        args = splitCommand(entry.value("command", ""));
    std::string const ext = fs::path(spec.file).extension().string();
    std::string language = ext == ".c" ? "c" : ext == ".cu" ? "cuda" : "c++";
    std::string standard;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string const& a = args[i];
        auto value = [&](std::string const& flag) -> std::optional<std::string> {
            if (a == flag && i + 1 < args.size())
                return args[++i];
            if (a.size() > flag.size() && a.compare(0, flag.size(), flag) == 0)
                return a.substr(flag.size());
            return std::nullopt;
        };
        if (auto v = value("-isystem"))
            spec.includes.push_back(*v);
        else if (auto v = value("-iquote"))
            spec.includes.push_back(*v);
        else if (auto v = value("-I"))
            spec.includes.push_back(*v);
        else if (auto v = value("-D")) {
            std::size_t const eq = v->find('=');
            if (eq == std::string::npos)
                spec.defines.push_back({*v, std::nullopt});
            else
                spec.defines.push_back({v->substr(0, eq), v->substr(eq + 1)});
        } else if (a.compare(0, 5, "-std=") == 0)
            standard = a.substr(5);
        else if (auto v = value("-x"))
            language = *v == "c" ? "c" : *v == "cuda" ? "cuda" : "c++";
    }
    spec.language = languageOf(standard, language);
    return spec;
}

int runDatabase(std::string const& path, char const* linksFile) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    Json const database = Json::parse(in);
    std::vector<CommandSpec> specs;
    std::vector<std::string> sources;
    for (auto const& entry : database) {
        specs.push_back(readEntry(entry));
        fs::path source = specs.back().file;
        if (source.is_relative())
            source = fs::path(specs.back().directory) / source;
        sources.push_back(source.lexically_normal().string());
    }
    std::cout << "compilation database: " << path << "\n"
              << "compile commands: " << specs.size() << "\n";
    Results const r = analyse(specs, sources, true);
    if (linksFile) {
        std::ofstream out(linksFile, std::ios::binary);
        out << ustring_to_utf8(r.links->getLinks());
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + linksFile);
    }
    std::size_t withAnchors = 0;
    if (r.document["Anchors"].is_object())
        for (auto const& [file, list] : r.document["Anchors"].items())
            withAnchors += !list.empty();
    printDiagnostics(r.trace, 10);
    std::cout << "totals: " << specs.size() << " commands in " << r.seconds << " s; in the "
              << sources.size() << " source files (" << withAnchors
              << " with anchors): " << entries(r.document["Anchors"]) << " anchors, "
              << r.links->getNumLinks() << " references, " << entries(r.document["Traces"])
              << " trace links; " << mappedPositions(r.trace) << " mapped positions; "
              << r.links->getNumDiags() << " diagnostics counted\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 1)
            return runBundled();
        std::string const arg = argv[1];
        if (arg == "--help" || arg == "-h") {
            std::cout << USAGE;
            return 0;
        }
        if ((argc == 2 || argc == 3) && arg[0] != '-')
            return runDatabase(arg, argc == 3 ? argv[2] : nullptr);
        std::cerr << USAGE;
        return 2;
    } catch (std::exception const& e) {
        std::cerr << "analyze_example: " << e.what() << "\n";
        return 1;
    }
}
