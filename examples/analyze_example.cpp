// Runs the library's main job, a links and a trace analysis, and prints what they found.
//
//   analyze_example                          the bundled C project (examples/project)
//   analyze_example compile_commands.json    every command of a compilation database
//   analyze_example -p build                 the same, of build/compile_commands.json
//   analyze_example --help

#include "Database.hpp"

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/Version.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <br/i18n/Convert.hpp>
#include <lattix/Model.hpp>

#include <boost/uuid/nil_generator.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace tavro::internal::clang;
using namespace example;
using br::i18n::ustring_to_utf8;
using br::i18n::utf8_to_ustring;
using Json = nlohmann::json;

namespace {

// main prints the part up to the first blank line after a usage error, so the synopsis has to stay
// first and be followed by an empty line.
char const USAGE[] =
    R"(usage: analyze_example [compile_commands.json | folder | -p build-folder]
                       [--project FOLDER] [--json FILE | --json -] [--version] [--help]

Runs one links and one trace analysis through Analysis::runAnalyses and prints what
the clang service found.

  (no argument)            the bundled C project: several files, an include
                           directory, defines and a generated file with script
                           trace markers; prints anchors and references per file with
                           sample links, the trace links, the mapped positions and the
                           diagnostics
  compile_commands.json    every command of that compilation database (or of a
  or its folder,           folder's compile_commands.json) in one call: -I, -D, -std
  -p build-folder          and -x are read, -isystem and -iquote as -I, a -std newer
                           than a compile command names as the newest it names, no
                           -std as GNU C17 for C and GNU C++17 for C++; each other
                           flag is ignored, and named once with the number of
                           commands it was in; prints a progress line while clang
                           works, the first files' anchors and references, the
                           totals and the call's time with how much of it came after
                           the last of clang's workers ended. The project's own files
                           are analysed: the sources and the header files below the
                           project folder, the common folder of the sources and their
                           include folders (-I, -iquote), unless that is / or a
                           system folder
  --project FOLDER         the project folder instead of the common one
  --json FILE              also writes the links document to FILE; with -, to
                           standard output, everything else going to standard error
  --version                the library's version
  --help                   this text

Exit status: 0 when clang reported no error, 1 when it reported an error in any
command (or could not analyse one), the compilation database is unusable or the
analysis failed, 2 for a command line it cannot follow. The environment variable
CLANGBRIDGE_JOBS limits the clang worker processes.
)";

/// What the command line asks for.
struct Options {
    bool help = false;
    bool version = false;
    // Unset means the bundled project is run; set by -p or by a plain argument.
    std::optional<std::string> database;
    // Accepted only together with a database, which parseOptions checks at the end.
    std::optional<fs::path> project;
    // A file name, or "-" for standard output, in which case main moves std::cout over to standard
    // error.
    std::optional<std::string> json;
    /// Standard output's own buffer, for the document with `--json -`.
    std::streambuf* documentOut = nullptr;
};

// Builds the model's counterpart of one plain Command. The file and the include folders are passed
// as written, possibly relative, with the working directory beside them.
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
        // A define without a value is left unset rather than set to an empty text, keeping -DNAME
        // distinct from -DNAME=.
        if (value)
            define->setValue(utf8_to_ustring(*value));
        element->getDefinesMutable().push_back(define);
    }
    return element;
}

// Appends a plain "s", so the noun has to form its plural that way: 1 gives "1 header file", 0
// gives "0 header files".
std::string plural(std::size_t n, std::string const& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// What one analysis leaves behind. The model is declared first and therefore destroyed last, after
// the output elements that belong to it.
struct Results {
    /// Holds the elements below.
    std::optional<lattix::Model> model;
    LinksOutput links;
    TraceOutput trace;
    // The links output's JSON text, parsed. FileReport keeps a reference to it, so the Results
    // must outlive the report.
    Json document;
    // Wall time from just before the analysis starts until its outcome has been collected.
    double seconds = 0;
    /// When the last of clang's workers was seen (database mode).
    double workerSeconds = 0;
};

/// Whether a thread of this process has a child process running; false where /proc
/// cannot tell.
bool hasChildProcess() {
    // Linux lists children per thread, in /proc/self/task/<tid>/children, and the analysis runs on
    // a thread of its own, so the files of all threads are looked through. One readable process id
    // is enough.
    std::error_code ec;
    // Errors from opening or advancing the listing end the loop quietly, since a thread can vanish
    // while it is read.
    for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::ifstream children(it->path() / "children");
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
    // The elements are created in the same model as the two analyses that will use them.
    for (auto const& command : plain)
        commands.push_back(makeCommand(model, command));
    LinksAnalysis const links = LinksAnalysis::create(model, nil);
    LinksInput const input = LinksInput::create(model, nil);
    input->setTraceLinkSupport(TraceLinkSupport::INCLUDE_TRACE_LINKS);
    // A reference or anchor list depends on this text matching, so callers pass absolute,
    // normalised paths here, not the relative names of the commands.
    for (auto const& file : allowed)
        input->getAllowedFilesMutable().push_back(utf8_to_ustring(file));
    links->setInput(input);
    TraceAnalysis const trace = TraceAnalysis::create(model, nil);

    // A steady clock, so that a change of the system time can't distort the durations.
    auto const started = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    // The model is used by this one call only while it runs.
    auto running = std::async(std::launch::async, [&] {
        // Runs on a second thread so that this one can watch and report. The lambda holds
        // references to locals of this function; that works because a future from std::async waits
        // for its task when destroyed, even if an exception leaves the function early.
        Analysis::runAnalyses(commands, {links, trace});
    });
    std::cout.flush(); // what was printed comes before the progress lines
    // Standard error is tested because the progress line goes there. Output to a file or pipe gets
    // one plain line instead of a line rewritten with carriage returns.
    bool const terminal = progress && ::isatty(STDERR_FILENO);
    if (progress && !terminal)
        std::cerr << "progress: clang is analysing " << plural(plain.size(), "command") << "\n";
    // While clang's workers (this process's children) run, and when the last one ended.
    double workersSeen = 0;
    // Wakes every 5 ms or as soon as the analysis ends. The short step serves the worker timing
    // below, which is only as fine as this polling.
    for (int tick = 1; running.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready;
         ++tick) {
        // Overwritten while a child exists, so it ends up as the last time one was seen. It stays
        // 0 without progress or when no child is ever noticed.
        if (progress && hasChildProcess())
            workersSeen = elapsed();
        // Fifty waits of 5 ms make a quarter of a second at least between updates, enough for a
        // seconds counter without flooding the terminal.
        if (terminal && tick % 50 == 0)
            std::cerr << "\rprogress: clang is analysing " << plural(plain.size(), "command")
                      << ", " << static_cast<int>(elapsed()) << " s" << std::flush;
    }
    // The trailing blanks cover what is left of the longer progress line. This is printed before
    // the result is collected, so a failed analysis ends its line as well.
    if (terminal)
        std::cerr << "\rprogress: clang analysed " << plural(plain.size(), "command") << " in "
                  << static_cast<int>(elapsed()) << " s          \n";
    // Rethrows here whatever runAnalyses threw, so the outputs below are read only after a
    // completed call.
    running.get();

    Results r;
    // Keeps the model with the results, as the local one goes away when this function returns.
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
    // Keeps a report entry on one line when the source text spans several.
    std::replace(text.begin(), text.end(), '\n', ' ');
    // The dots count towards the limit: at 40, a text of 50 bytes keeps 37 and gets "...". `most`
    // must be at least 3, or the unsigned subtraction wraps.
    if (text.size() > most)
        text = text.substr(0, most - 3) + "...";
    // Tested after shortening, so a quoted text that lost its closing quote is wrapped in a new
    // pair.
    bool const isQuoted = text.size() >= 2 && ((text.front() == '"' && text.back() == '"') ||
                                               (text.front() == '<' && text.back() == '>'));
    return isQuoted ? text : "\"" + text + "\"";
}

/// The entries of one file in text order.
std::vector<Json> inTextOrder(Json const& list) {
    std::vector<Json> sorted(list.begin(), list.end());
    // Sorts a copy and leaves the document untouched; the stable sort keeps entries with the same
    // start in the document's order.
    std::stable_sort(sorted.begin(), sorted.end(), [](Json const& a, Json const& b) {
        return a["Interval"]["TextStart"].get<std::uint64_t>() <
               b["Interval"]["TextStart"].get<std::uint64_t>();
    });
    return sorted;
}

// Adds up the lists of an object keyed by file. A value that isn't an object counts as 0.
std::size_t entries(Json const& fileMap) {
    std::size_t n = 0;
    if (fileMap.is_object())
        for (auto const& [file, list] : fileMap.items())
            n += list.size();
    return n;
}

// Sums the sizes of the per-file location maps, where a file may contribute none.
std::size_t mappedPositions(TraceOutput const& trace) {
    std::size_t n = 0;
    for (auto const& entry : trace->getLocationMapByFile())
        n += entry.second->getLocationMap().values().size();
    return n;
}

// Treats each line of the text as one diagnostic. Reading goes on past the limit so that the
// number left out can be told.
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
        // Indexes the anchors of all files by identifier up front, because a reference names its
        // anchor by identifier alone and the anchor may be in another file.
        for (auto const& [file, list] : anchors().items())
            for (auto const& a : list)
                m_byId[a["Identifier"].get<std::string>()] = {file, a};
    }

    void print(std::vector<std::string> const& files, std::size_t most) {
        std::size_t shown = 0;
        for (auto const& file : files) {
            // The count rises with each file, so this is met on the first one beyond the limit;
            // with `most` equal to the list's size it never is.
            if (shown++ == most) {
                std::cout << "files not shown: " << files.size() - most << "\n";
                return;
            }
            printFile(file);
        }
    }

    // Gives "path:line:column". Not const, because the first request for a file reads it into the
    // line table cache.
    std::string where(std::string const& file, Json const& entry) {
        return shown(file) + ":" +
               table(file).at(entry["Interval"]["TextStart"].get<std::uint64_t>());
    }

    Json const& anchors() const { return m_document["Anchors"]; }

private:
    void printFile(std::string const& file) {
        Json const& references = m_document["References"];
        // The contains() test comes first because indexing a const JSON object with a missing key
        // is undefined; a file without an entry counts 0.
        std::size_t const a = anchors().contains(file) ? anchors()[file].size() : 0;
        std::size_t const n = references.contains(file) ? references[file].size() : 0;
        std::cout << "file " << shown(file) << ": " << plural(a, "anchor") << ", "
                  << plural(n, "reference") << "\n";
        // Also protects the loop below, which indexes the references by this file without asking
        // again.
        if (!n)
            return;
        // A few links that leave the file: they show the merge across files.
        std::size_t samples = 0;
        for (auto const& ref : inTextOrder(references[file])) {
            // at() throws when a reference names an identifier that isn't among the anchors; main
            // then reports the failure and ends with status 1.
            auto const& [anchorFile, anchor] =
                m_byId.at(ref["ReferentIdentifier"].get<std::string>());
            // Links within the same file are passed over and don't use up the three samples, which
            // are the first ones in text order.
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
        // Outside the base folder the relative form would be empty or climb with "..", so the full
        // path is shown. With base /w, "/w/src/a.c" becomes "src/a.c" and "/x/b.c" stays.
        return relative.empty() || relative.compare(0, 2, "..") == 0 ? file : relative;
    }

    LineTable const& table(std::string const& file) {
        // Builds the table only if the file has none yet, so a file is read once however many
        // positions are asked for. References into a std::map stay valid when others are added.
        return m_lines.try_emplace(file, file).first->second;
    }

    // A reference, not a copy: the document must outlive this object.
    Json const& m_document;
    fs::path m_base;
    std::map<std::string, std::pair<std::string, Json>> m_byId;
    std::map<std::string, LineTable> m_lines;
};

// Takes the report for its positions and its cache of line tables, which is why it isn't const.
void printTraceLinks(Json const& document, FileReport& report) {
    for (auto const& [file, list] : document["Traces"].items())
        for (auto const& t : inTextOrder(list))
            std::cout << "trace link: " << report.where(file, t) << " "
                      << quoted(t["Text"].get<std::string>()) << " <- script "
                      << t["ScriptName"].get<std::string>() << " instance "
                      << t["ScriptInstance"].get<std::uint64_t>() << " line "
                      << t["LineNumber"].get<std::uint64_t>() << "\n";
}

/// With --json: the links document as the links output holds it, in a file or with `-`
/// on standard output.
void writeDocument(Results const& r, Options const& options) {
    if (!options.json)
        return;
    // Taken from the output itself rather than from the parsed document, so the text isn't
    // reformatted by a round trip through the JSON library.
    std::string const document = ustring_to_utf8(r.links->getLinks());
    if (*options.json == "-") {
        std::cout.flush();
        // std::cout writes to standard error by now, so a stream of its own is put on the buffer
        // main saved before redirecting.
        std::ostream out(options.documentOut);
        out << document << std::flush;
        if (!out)
            throw std::runtime_error("cannot write the links document to standard output");
        return;
    }
    std::ofstream out(*options.json, std::ios::binary);
    out << document;
    // Closing flushes the last buffered bytes, so the test below also catches a write that fails
    // only then, such as on a full disk. A file that couldn't be opened fails the same test.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write the links document to " + *options.json);
    std::cout << "links document written to " << *options.json << "\n";
}

/// Lines of clang's errors, and of commands it could not analyse at all.
std::size_t errors(TraceOutput const& trace) {
    // These count only at the beginning of a line, whereas the texts below count anywhere, since a
    // file name and position come before them.
    static char const* const starts[] = {"file not found: ",         "clang crashed ",
                                         "clang was killed ",        "clang stopped ",
                                         "clang ran out of memory ", "clang did not finish "};
    static char const* const within[] = {
        ": error: ", ": fatal error: ", " holds a NUL character: "};
    std::istringstream lines(ustring_to_utf8(trace->getDiags()));
    std::string line;
    std::size_t n = 0;
    while (std::getline(lines, line))
        n += std::any_of(std::begin(within), std::end(within),
                         [&](char const* text) { return line.find(text) != std::string::npos; }) ||
             std::any_of(std::begin(starts), std::end(starts),
                         [&](char const* start) { return line.rfind(start, 0) == 0; });
    return n;
}

/// 1 when clang reported an error in any command, as clang tools do.
int exitStatus(TraceOutput const& trace) {
    // Both run functions call this last, so the report and the links document are out even when
    // the status is 1.
    std::size_t const n = errors(trace);
    if (n == 0)
        return 0;
    std::cout << "errors: clang reported " << plural(n, "error") << " (exit status 1)\n";
    return 1;
}

int runBundled(Options const& options) {
    // A macro the build has to define, naming the bundled project's folder.
    fs::path const project = EXAMPLE_PROJECT_DIR;
    std::vector<std::string> const sources{"src/main.c", "src/stats.c", "src/control.c"};
    std::vector<Command> commands;
    for (auto const& source : sources) {
        Command command;
        command.file = source; // relative to the working directory
        command.directory = project.string();
        command.language = LanguageStandard::C11;
        command.includes = {"include"};
        // The counterpart of -D STATS_MAX=32 -D VERBOSE: the first has a value, the second none.
        // The summary printed below repeats these settings as fixed text and has to be changed
        // with them.
        command.defines = {{"STATS_MAX", std::string("32")}, {"VERBOSE", std::nullopt}};
        commands.push_back(command);
    }
    // Allowed files are matched as exact text: absolute, normal paths.
    std::vector<std::string> files;
    // Takes in every regular file of the project, not just sources and headers, so that the report
    // covers the generated file as well.
    for (auto const& entry : fs::recursive_directory_iterator(project))
        if (entry.is_regular_file())
            files.push_back(entry.path().lexically_normal().string());
    // Directory order is unspecified; sorting makes the report come out the same from run to run.
    std::sort(files.begin(), files.end());

    std::cout << "project: " << project.string() << "\n"
              << "compile commands: " << commands.size()
              << " (C11, -I include, -D STATS_MAX=32, -D VERBOSE)\n";
    // Without progress no workers are looked for, so workerSeconds stays 0 and isn't printed in
    // this mode.
    Results const r = analyse(commands, files, false);
    FileReport report(r.document, project);
    // The limit equals the number of files, so none is left out.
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
    writeDocument(r, options);
    return exitStatus(r.trace);
}

int runDatabase(Options const& options) {
    Database const database = readDatabase(*options.database);
    ProjectFiles const project = projectFiles(database, options.project);
    std::vector<std::string> files = database.sources;
    // A source can occur in several commands, for instance with different defines. unique removes
    // only neighbours, so the sort has to come first; the commands themselves are all kept.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::vector<std::string> allowed;
    // Needs both lists sorted; headersBelow returns its own that way. A path in both lists is
    // taken once.
    std::set_union(files.begin(), files.end(), project.headers.begin(), project.headers.end(),
                   std::back_inserter(allowed));
    // Counts the headers that aren't compiled as sources too: 3 sources and 5 headers with one
    // path in common make 7 allowed files, so 4 headers.
    std::size_t const headers = allowed.size() - files.size();

    std::cout << "compilation database: " << database.file.string() << "\n"
              << "compile commands: " << database.commands.size() << "\n";
    // An empty folder is how projectFiles says that it found none; the run goes on with the
    // sources alone.
    if (project.folder.empty())
        std::cout << "project folder: none, " << project.why
                  << "; only the source files are taken in (--project FOLDER names one)\n";
    else
        std::cout << "project folder: " << project.folder.string()
                  << (options.project ? ""
                                      : " (the common folder of the sources and their "
                                        "include folders)")
                  << ": " << plural(headers, "header file") << " taken in\n";
    // FlagNotes::note fills both maps under the same key, so at() finds a count for each text.
    for (auto const& [flag, text] : database.notes.what)
        std::cout << text << " (in " << plural(database.notes.counts.at(flag), "command") << ")\n";
    Results const r = analyse(database.commands, allowed, true);
    std::size_t withAnchors = 0;
    FileReport report(r.document, fs::current_path());
    // contains() guards the indexing that follows it; the result is added as 0 or 1.
    for (auto const& file : allowed)
        withAnchors += report.anchors().contains(file) && !report.anchors()[file].empty();
    // Lists sources only, the first ten by path; the headers enter through the totals below.
    report.print(files, 10);
    printDiagnostics(r.trace, 10);
    // std::fixed stays in force on the stream, and the timing line further down relies on it when
    // it changes just the precision.
    std::cout << "totals: " << plural(database.commands.size(), "command") << " in " << std::fixed
              << std::setprecision(1) << r.seconds << " s; in the "
              << plural(files.size(), "source file") << " and " << plural(headers, "header file")
              << " (" << withAnchors
              << " with anchors): " << plural(entries(report.anchors()), "anchor") << ", "
              << plural(r.links->getNumLinks(), "reference") << ", "
              << plural(entries(r.document["Traces"]), "trace link") << "; "
              << plural(mappedPositions(r.trace), "mapped position") << "; "
              << plural(r.links->getNumDiags(), "diagnostic") << " counted\n";
    // The last figure is the time spent after a worker was last seen. If none was seen it equals
    // the whole duration.
    std::cout << "timing: runAnalyses " << std::setprecision(3) << r.seconds
              << " s, clang's workers until " << r.workerSeconds << " s, after them "
              << r.seconds - r.workerSeconds << " s\n";
    writeDocument(r, options);
    return exitStatus(r.trace);
}

/// A command line the program cannot follow.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options parseOptions(std::vector<std::string> const& args) {
    Options options;
    // Shared by -p and the plain argument, so that naming a database twice is refused in either
    // form. A repeated --json or --project simply replaces the earlier value.
    auto database = [&](std::string const& value) {
        if (options.database)
            throw UsageError("more than one compilation database: " + *options.database + ", " +
                             value);
        options.database = value;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string const& a = args[i];
        // An option's value follows it, or its '=' (`-p=build` as clang tools take it).
        auto value = [&](std::string const& option) -> std::optional<std::string> {
            // A missing value is an error at once instead of falling through to "unknown option".
            // The next word is taken whatever it starts with, which is what lets "--json -" work.
            if (a == option) {
                if (i + 1 == args.size())
                    throw UsageError(option + " needs a value");
                return args[++i];
            }
            // The comparison includes the '=', so "--project=x" gives "x", while "-pbuild" doesn't
            // match and ends up as an unknown option.
            if (a.compare(0, option.size() + 1, option + "=") == 0)
                return a.substr(option.size() + 1);
            return std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--version") {
            options.version = true;
        } else if (auto v = value("--json")) {
            options.json = *v;
        } else if (auto v = value("-p")) {
            database(*v);
        } else if (auto v = value("--project")) {
            options.project = *v;
        } else if (!a.empty() && a[0] == '-') {
            throw UsageError("unknown option " + a);
        } else {
            database(a);
        }
    }
    // Checked after the loop, so --project may come before the database on the command line.
    if (options.project && !options.database)
        throw UsageError("--project applies to a compilation database");
    return options;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (UsageError const& e) {
        // Prints the message, then the help text up to its first blank line, which is the
        // synopsis, and points to --help for the rest.
        std::cerr << "analyze_example: " << e.what() << "\n"
                  << std::string(USAGE, std::strstr(USAGE, "\n\n") + 1)
                  << "(analyze_example --help tells more)\n";
        return 2;
    }
    // Help and version are answered before anything is analysed or redirected; with both given,
    // help wins.
    if (options.help) {
        std::cout << USAGE;
        return 0;
    }
    if (options.version) {
        std::cout << "clangbridge_lattix " << VERSION_TEXT << "\n";
        return 0;
    }
    // With the document on standard output, everything else goes to standard error.
    options.documentOut = std::cout.rdbuf();
    // False when --json is absent, as an empty optional equals no text. The original buffer was
    // saved just before, which writeDocument and the restoring line below depend on.
    if (options.json == "-")
        std::cout.rdbuf(std::cerr.rdbuf());
    // Remains 1 when an exception is caught, so a failed run gives the same status as errors
    // reported by clang.
    int status = 1;
    try {
        status = options.database ? runDatabase(options) : runBundled(options);
    } catch (std::exception const& e) {
        // Brings out the part of the report already printed ahead of the error message.
        std::cout.flush();
        std::cerr << "analyze_example: " << e.what() << "\n";
    }
    // Done on both paths, so std::cout no longer shares standard error's buffer at exit. Without a
    // redirection it sets the buffer already in use.
    std::cout.rdbuf(options.documentOut);
    return status;
}
