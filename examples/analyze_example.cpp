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
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <set>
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
    R"(usage: analyze_example [compile_commands.json | folder] [--json FILE]

Runs one links and one trace analysis through Analysis::runAnalyses and prints what
the clang service found.

  (no argument)            the bundled C project: several files, an include
                           directory, defines and a generated file with script
                           trace markers; prints anchors and references per file with
                           sample links, the trace links, the mapped positions and the
                           diagnostics
  compile_commands.json    every command of that compilation database (or of a
  or its folder            folder's compile_commands.json) in one call: -I, -D, -std
                           and -x are read, -isystem and -iquote as -I, a -std newer
                           than a compile command names as the newest it names; each
                           other flag is ignored, and named once with the number of
                           commands it was in; prints a progress line while clang
                           works, the first files' anchors and references, the
                           totals and the call's time with how much of it came after
                           the last of clang's workers ended
  --json FILE              also writes the links document to FILE
  --help                   this text

The environment variable CLANGBRIDGE_JOBS limits the clang worker processes.
)";

/// One compile command in plain UTF-8.
struct Command {
    std::string file;
    std::string directory;
    LanguageStandard language = LanguageStandard::GNU_C17;
    std::vector<std::string> includes;
    std::vector<std::pair<std::string, std::optional<std::string>>> defines;
};

CompileCommand makeCommand(lattix::Model const& model, Command const& command) {
    boost::uuids::uuid const nil = boost::uuids::nil_uuid();
    CompileCommand const element = CompileCommand::create(model, nil);
    element->setSrcFile(utf8_to_ustring(command.file));
    element->setWorkingDir(utf8_to_ustring(command.directory));
    element->setLanguage(command.language);
    for (auto const& dir : command.includes)
        element->getIncludeDirsMutable().push_back(utf8_to_ustring(dir));
    for (auto const& [key, value] : command.defines) {
        Define const define = Define::create(model, nil);
        define->setKey(utf8_to_ustring(key));
        if (value)
            define->setValue(utf8_to_ustring(*value));
        element->getDefinesMutable().push_back(define);
    }
    return element;
}

std::string plural(std::size_t n, std::string const& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

struct Results {
    /// Holds the elements below.
    std::optional<lattix::Model> model;
    LinksOutput links;
    TraceOutput trace;
    Json document;
    double seconds = 0;
    /// When the last of clang's workers was seen (database mode).
    double workerSeconds = 0;
};

/// Whether a thread of this process has a child process running.
bool hasChildProcess() {
    std::error_code ignored;
    for (auto const& thread : fs::directory_iterator("/proc/self/task", ignored)) {
        std::ifstream children(thread.path() / "children");
        std::string pid;
        if (children >> pid)
            return true;
    }
    return false;
}

/// One call of runAnalyses with a links analysis allowing `allowed` and a trace
/// analysis. With `progress`, a line on the terminal counts the seconds clang works.
Results analyse(std::vector<Command> const& plain, std::vector<std::string> const& allowed,
                bool progress) {
    MetaPackageClangbridge_lattix::getInstance();
    lattix::Model const model = lattix::Model::create(u"example");
    boost::uuids::uuid const nil = boost::uuids::nil_uuid();
    std::vector<CompileCommand> commands;
    for (auto const& command : plain)
        commands.push_back(makeCommand(model, command));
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
    std::cout.flush(); // what was printed comes before the progress lines
    bool const terminal = progress && ::isatty(STDERR_FILENO);
    if (progress && !terminal)
        std::cerr << "progress: clang is analysing " << plural(plain.size(), "command") << "\n";
    // While clang's workers (this process's children) run, and when the last one ended.
    double workersSeen = 0;
    for (int tick = 1; running.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready;
         ++tick) {
        if (progress && hasChildProcess())
            workersSeen = elapsed();
        if (terminal && tick % 50 == 0)
            std::cerr << "\rprogress: clang is analysing " << plural(plain.size(), "command")
                      << ", " << static_cast<int>(elapsed()) << " s" << std::flush;
    }
    if (terminal)
        std::cerr << "\rprogress: clang analysed " << plural(plain.size(), "command") << " in "
                  << static_cast<int>(elapsed()) << " s          \n";
    running.get();

    Results r;
    r.model = model;
    r.seconds = elapsed();
    r.workerSeconds = workersSeen;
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

/// The text shortened and in double quotes, unless it is quoted already (an #include's
/// file name).
std::string quoted(std::string text, std::size_t most = 40) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.size() > most)
        text = text.substr(0, most - 3) + "...";
    bool const isQuoted = text.size() >= 2 && ((text.front() == '"' && text.back() == '"') ||
                                               (text.front() == '<' && text.back() == '>'));
    return isQuoted ? text : "\"" + text + "\"";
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

/// Prints per file its anchors and references with a few links that leave the file, the
/// first `most` files only; paths are shown relative to `base`.
class FileReport {
public:
    FileReport(Json const& document, fs::path base)
        : m_document(document), m_base(std::move(base)) {
        for (auto const& [file, list] : anchors().items())
            for (auto const& a : list)
                m_byId[a["Identifier"].get<std::string>()] = {file, a};
    }

    void print(std::vector<std::string> const& files, std::size_t most) {
        std::size_t shown = 0;
        for (auto const& file : files) {
            if (shown++ == most) {
                std::cout << "files not shown: " << files.size() - most << "\n";
                return;
            }
            printFile(file);
        }
    }

    std::string where(std::string const& file, Json const& entry) {
        return shown(file) + ":" +
               table(file).at(entry["Interval"]["TextStart"].get<std::uint64_t>());
    }

    Json const& anchors() const { return m_document["Anchors"]; }

private:
    void printFile(std::string const& file) {
        Json const& references = m_document["References"];
        std::size_t const a = anchors().contains(file) ? anchors()[file].size() : 0;
        std::size_t const n = references.contains(file) ? references[file].size() : 0;
        std::cout << "file " << shown(file) << ": " << plural(a, "anchor") << ", "
                  << plural(n, "reference") << "\n";
        if (!n)
            return;
        // A few links that leave the file: they show the merge across files.
        std::size_t samples = 0;
        for (auto const& ref : inTextOrder(references[file])) {
            auto const& [anchorFile, anchor] =
                m_byId.at(ref["ReferentIdentifier"].get<std::string>());
            if (anchorFile == file || samples == 3)
                continue;
            std::cout << "  sample link: " << where(file, ref) << " "
                      << quoted(ref["Text"].get<std::string>()) << " -> "
                      << where(anchorFile, anchor) << " "
                      << quoted(anchor["Text"].get<std::string>()) << "\n";
            ++samples;
        }
    }

    std::string shown(std::string const& file) const {
        std::string const relative = fs::path(file).lexically_relative(m_base).string();
        return relative.empty() || relative.compare(0, 2, "..") == 0 ? file : relative;
    }

    LineTable const& table(std::string const& file) {
        return m_lines.try_emplace(file, file).first->second;
    }

    Json const& m_document;
    fs::path m_base;
    std::map<std::string, std::pair<std::string, Json>> m_byId;
    std::map<std::string, LineTable> m_lines;
};

void printTraceLinks(Json const& document, FileReport& report) {
    for (auto const& [file, list] : document["Traces"].items())
        for (auto const& t : inTextOrder(list))
            std::cout << "trace link: " << report.where(file, t) << " "
                      << quoted(t["Text"].get<std::string>()) << " <- script "
                      << t["ScriptName"].get<std::string>() << " instance "
                      << t["ScriptInstance"].get<std::uint64_t>() << " line "
                      << t["LineNumber"].get<std::uint64_t>() << "\n";
}

/// With --json FILE: the links document as the links output holds it.
void writeDocument(Results const& r, std::optional<std::string> const& jsonFile) {
    if (!jsonFile)
        return;
    std::ofstream out(*jsonFile, std::ios::binary);
    out << ustring_to_utf8(r.links->getLinks());
    out.close();
    if (!out)
        throw std::runtime_error("cannot write the links document to " + *jsonFile);
    std::cout << "links document written to " << *jsonFile << "\n";
}

int runBundled(std::optional<std::string> const& jsonFile) {
    fs::path const project = EXAMPLE_PROJECT_DIR;
    std::vector<std::string> const sources{"src/main.c", "src/stats.c", "src/control.c"};
    std::vector<Command> commands;
    for (auto const& source : sources) {
        Command command;
        command.file = source; // relative to the working directory
        command.directory = project.string();
        command.language = LanguageStandard::C11;
        command.includes = {"include"};
        command.defines = {{"STATS_MAX", std::string("32")}, {"VERBOSE", std::nullopt}};
        commands.push_back(command);
    }
    // Allowed files are matched as exact text: absolute, normal paths.
    std::vector<std::string> files;
    for (auto const& entry : fs::recursive_directory_iterator(project))
        if (entry.is_regular_file())
            files.push_back(entry.path().lexically_normal().string());
    std::sort(files.begin(), files.end());

    std::cout << "project: " << project.string() << "\n"
              << "compile commands: " << commands.size()
              << " (C11, -I include, -D STATS_MAX=32, -D VERBOSE)\n";
    Results const r = analyse(commands, files, false);
    FileReport report(r.document, project);
    report.print(files, files.size());
    printTraceLinks(r.document, report);
    for (auto const& entry : r.trace->getLocationMapByFile())
        std::cout << "mapped positions in " << ustring_to_utf8(entry.first) << ": "
                  << entry.second->getLocationMap().values().size() << "\n";
    printDiagnostics(r.trace, 20);
    std::cout << "totals: " << plural(entries(report.anchors()), "anchor") << ", "
              << plural(r.links->getNumLinks(), "reference") << ", "
              << plural(entries(r.document["Traces"]), "trace link") << ", "
              << plural(mappedPositions(r.trace), "mapped position") << ", "
              << plural(r.links->getNumDiags(), "diagnostic") << " counted\n";
    writeDocument(r, jsonFile);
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

/// The standard a -std= value names; `nearest` names it when it is only the nearest one a
/// compile command can express.
struct Standard {
    LanguageStandard value;
    char const* nearest;
};

std::optional<Standard> standardOf(std::string const& std) {
    static std::map<std::string, Standard> const standards{
        {"c89", {LanguageStandard::C90, nullptr}},
        {"c90", {LanguageStandard::C90, nullptr}},
        {"iso9899:1990", {LanguageStandard::C90, nullptr}},
        {"c99", {LanguageStandard::C99, nullptr}},
        {"c11", {LanguageStandard::C11, nullptr}},
        {"c17", {LanguageStandard::C17, nullptr}},
        {"c18", {LanguageStandard::C17, nullptr}},
        {"c2x", {LanguageStandard::C17, "C17"}},
        {"gnu89", {LanguageStandard::GNU_C90, nullptr}},
        {"gnu90", {LanguageStandard::GNU_C90, nullptr}},
        {"gnu99", {LanguageStandard::GNU_C99, nullptr}},
        {"gnu11", {LanguageStandard::GNU_C11, nullptr}},
        {"gnu17", {LanguageStandard::GNU_C17, nullptr}},
        {"gnu18", {LanguageStandard::GNU_C17, nullptr}},
        {"gnu2x", {LanguageStandard::GNU_C17, "GNU_C17"}},
        {"c++98", {LanguageStandard::CXX03, nullptr}},
        {"c++03", {LanguageStandard::CXX03, nullptr}},
        {"c++11", {LanguageStandard::CXX11, nullptr}},
        {"c++14", {LanguageStandard::CXX14, nullptr}},
        {"c++17", {LanguageStandard::CXX17, nullptr}},
        {"c++20", {LanguageStandard::CXX17, "CXX17"}},
        {"c++2b", {LanguageStandard::CXX17, "CXX17"}},
        {"gnu++98", {LanguageStandard::GNU_CXX03, nullptr}},
        {"gnu++03", {LanguageStandard::GNU_CXX03, nullptr}},
        {"gnu++11", {LanguageStandard::GNU_CXX11, nullptr}},
        {"gnu++14", {LanguageStandard::GNU_CXX14, nullptr}},
        {"gnu++17", {LanguageStandard::GNU_CXX17, nullptr}},
        {"gnu++20", {LanguageStandard::GNU_CXX17, "GNU_CXX17"}},
        {"gnu++2b", {LanguageStandard::GNU_CXX17, "GNU_CXX17"}},
    };
    auto it = standards.find(std);
    if (it == standards.end())
        return std::nullopt;
    return it->second;
}

/// A flag of a database entry that the compile command does not carry as given, with
/// what became of it; `counts` has the number of commands per distinct flag.
struct FlagNotes {
    std::map<std::string, std::string> what;
    std::map<std::string, std::size_t> counts;
    std::set<std::string> inThisCommand;

    void note(std::string const& flag, std::string const& text) {
        what.emplace(flag, text);
        if (inThisCommand.insert(flag).second)
            ++counts[flag];
    }
    void print() const {
        for (auto const& [flag, text] : what)
            std::cout << text << " (in " << plural(counts.at(flag), "command") << ")\n";
    }
};

bool startsWith(std::string const& text, std::string const& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

/// Why a flag a compile command cannot carry makes a difference.
std::string whyIgnored(std::string const& flag) {
    if (flag == "-include" || flag == "-imacros")
        return "a compile command has no forced includes; what the file declares is missing "
               "(false errors likely)";
    if (flag == "-U")
        return "a compile command has no undefines";
    if (startsWith(flag, "-W"))
        return "the service reports clang's default warnings";
    if (startsWith(flag, "-f") || startsWith(flag, "-m") || flag == "-target" ||
        flag == "--target" || flag == "-arch")
        return "a compile command has no compiler options; clang's defaults for this machine";
    return "a compile command has no such setting";
}

/// Reads one entry's flags into a command. What a compile command cannot express is
/// noted; output, optimisation, debug information and dependency files change nothing
/// the analyses see and pass in silence.
Command readEntry(Json const& entry, std::vector<std::string> const& args, FlagNotes& notes) {
    Command command;
    command.directory = entry.value("directory", "");
    command.file = entry["file"].get<std::string>();
    notes.inThisCommand.clear();
    std::string const ext = fs::path(command.file).extension().string();
    std::string language = ext == ".c" ? "c" : ext == ".cu" ? "cuda" : "c++";
    std::optional<std::string> standard;
    static std::set<std::string> const silentWithValue{"-o", "-MF", "-MT", "-MQ"};
    static std::set<std::string> const ignoredWithValue{
        "-include",  "-imacros",  "-U",         "-target", "--target",
        "-isysroot", "--sysroot", "-idirafter", "-Xclang", "-arch"};
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string const& a = args[i];
        auto value = [&](std::string const& flag) -> std::optional<std::string> {
            if (a == flag && i + 1 < args.size())
                return args[++i];
            if (a.size() > flag.size() && startsWith(a, flag))
                return a.substr(a[flag.size()] == '=' ? flag.size() + 1 : flag.size());
            return std::nullopt;
        };
        if (a.empty() || a[0] != '-' || a == "-c" || a == "-pipe" || startsWith(a, "-O") ||
            startsWith(a, "-g") || a == "-MD" || a == "-MMD" || a == "-MP") {
            continue; // the compiler, the source file, what only the build needs
        }
        if (silentWithValue.count(a)) {
            ++i;
        } else if (auto v = value("-isystem")) {
            command.includes.push_back(*v);
            notes.note("-isystem", "approximated -isystem: an ordinary include directory, its "
                                   "headers are indexed as the project's");
        } else if (auto v = value("-iquote")) {
            command.includes.push_back(*v);
            notes.note("-iquote", "approximated -iquote: an ordinary include directory, also "
                                  "searched for #include <...>");
        } else if (auto v = value("-I")) {
            command.includes.push_back(*v);
        } else if (auto v = value("-D")) {
            std::size_t const eq = v->find('=');
            if (eq == std::string::npos)
                command.defines.push_back({*v, std::nullopt});
            else
                command.defines.push_back({v->substr(0, eq), v->substr(eq + 1)});
        } else if (startsWith(a, "-std=")) {
            standard = a.substr(5);
        } else if (auto v = value("-x")) {
            language = startsWith(*v, "c++") ? "c++" : startsWith(*v, "c") ? "c" : *v;
        } else {
            std::string flag = a;
            for (auto const& withValue : ignoredWithValue)
                if (a == withValue || startsWith(a, withValue + "=") ||
                    (withValue.size() == 2 && startsWith(a, withValue))) {
                    flag = withValue;
                    if (a == withValue)
                        ++i;
                }
            notes.note(flag, "ignored " + flag + ": " + whyIgnored(flag));
        }
    }
    if (language == "cuda") {
        command.language = LanguageStandard::CUDA_CUDA;
    } else if (auto found = standard ? standardOf(*standard) : std::nullopt) {
        command.language = found->value;
        if (found->nearest)
            notes.note("-std=" + *standard,
                       "approximated -std=" + *standard + ": read as " + found->nearest);
    } else {
        // clang's defaults.
        command.language =
            language == "c" ? LanguageStandard::GNU_C17 : LanguageStandard::GNU_CXX14;
        if (standard)
            notes.note("-std=" + *standard, "ignored -std=" + *standard +
                                                ": not known, clang's default for the language");
    }
    return command;
}

/// What is wrong with a compilation database, naming the file.
struct DatabaseError : std::runtime_error {
    DatabaseError(fs::path const& file, std::string const& what)
        : std::runtime_error("compilation database " + file.string() + ": " + what) {}
};

std::vector<std::string> argumentsOf(Json const& entry, fs::path const& file, std::size_t n) {
    if (entry.contains("arguments")) {
        Json const& args = entry["arguments"];
        if (!args.is_array() ||
            !std::all_of(args.begin(), args.end(), [](Json const& a) { return a.is_string(); }))
            throw DatabaseError(file, "entry " + std::to_string(n) +
                                          ": \"arguments\" is not an array of strings");
        return args.get<std::vector<std::string>>();
    }
    if (entry.contains("command") && entry["command"].is_string())
        return splitCommand(entry["command"].get<std::string>());
    throw DatabaseError(file, "entry " + std::to_string(n) +
                                  " has neither \"arguments\" nor a \"command\" text");
}

/// The entries of the database at `path`, a file or a folder holding compile_commands.json.
Json readDatabase(fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec))
        path /= "compile_commands.json";
    if (!fs::exists(path, ec))
        throw DatabaseError(path, "no such file");
    if (fs::is_directory(path, ec))
        throw DatabaseError(path, "is a folder");
    std::ifstream in(path, std::ios::binary);
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof())
        throw DatabaseError(path, "cannot be read");
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw DatabaseError(path, "is empty");
    Json database;
    try {
        database = Json::parse(text);
    } catch (Json::parse_error const& e) {
        throw DatabaseError(path, "is not JSON (at byte " + std::to_string(e.byte) + ")");
    }
    if (database.is_object())
        throw DatabaseError(path, "holds a JSON object; a compilation database is an array of "
                                  "entries with \"directory\", \"file\" and \"arguments\" or "
                                  "\"command\"");
    if (!database.is_array())
        throw DatabaseError(path, std::string("holds a JSON ") + database.type_name() +
                                      "; a compilation database is an array of entries");
    if (database.empty())
        throw DatabaseError(path, "holds no entries");
    std::size_t n = 0;
    for (auto const& entry : database) {
        ++n;
        if (!entry.is_object())
            throw DatabaseError(path, "entry " + std::to_string(n) + " is not an object");
        if (!entry.contains("file") || !entry["file"].is_string())
            throw DatabaseError(path, "entry " + std::to_string(n) + " has no \"file\"");
        if (entry.contains("directory") && !entry["directory"].is_string())
            throw DatabaseError(path,
                                "entry " + std::to_string(n) + ": \"directory\" is not a text");
    }
    return database;
}

int runDatabase(fs::path path, std::optional<std::string> const& jsonFile) {
    Json const database = readDatabase(path);
    std::vector<Command> commands;
    std::vector<std::string> sources;
    FlagNotes notes;
    for (auto const& entry : database) {
        commands.push_back(readEntry(entry, argumentsOf(entry, path, commands.size() + 1), notes));
        fs::path source = commands.back().file;
        if (source.is_relative())
            source = fs::path(commands.back().directory) / source;
        sources.push_back(source.lexically_normal().string());
    }
    std::cout << "compilation database: " << path.string() << "\n"
              << "compile commands: " << commands.size() << "\n";
    notes.print();
    Results const r = analyse(commands, sources, true);
    std::vector<std::string> files = sources;
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::size_t withAnchors = 0;
    FileReport report(r.document, fs::current_path());
    for (auto const& file : files)
        withAnchors += report.anchors().contains(file) && !report.anchors()[file].empty();
    report.print(files, 10);
    printDiagnostics(r.trace, 10);
    std::cout << "totals: " << plural(commands.size(), "command") << " in " << std::fixed
              << std::setprecision(1) << r.seconds << " s; in the "
              << plural(files.size(), "source file") << " (" << withAnchors
              << " with anchors): " << plural(entries(report.anchors()), "anchor") << ", "
              << plural(r.links->getNumLinks(), "reference") << ", "
              << plural(entries(r.document["Traces"]), "trace link") << "; "
              << plural(mappedPositions(r.trace), "mapped position") << "; "
              << plural(r.links->getNumDiags(), "diagnostic") << " counted\n";
    std::cout << "timing: runAnalyses " << std::setprecision(3) << r.seconds
              << " s, clang's workers until " << r.workerSeconds << " s, after them "
              << r.seconds - r.workerSeconds << " s\n";
    writeDocument(r, jsonFile);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
            std::cout << USAGE;
            return 0;
        }
        std::optional<std::string> jsonFile;
        auto json = std::find(args.begin(), args.end(), "--json");
        if (json != args.end() && json + 1 != args.end()) {
            jsonFile = *(json + 1);
            args.erase(json, json + 2);
        }
        if (args.empty())
            return runBundled(jsonFile);
        if (args.size() == 1 && args[0][0] != '-')
            return runDatabase(args[0], jsonFile);
        std::cerr << USAGE;
        return 2;
    } catch (std::exception const& e) {
        std::cerr << "analyze_example: " << e.what() << "\n";
        return 1;
    }
}
