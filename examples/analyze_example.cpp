// Runs a links and a trace analysis over one small C file and prints what they stored.
//
//   analyze_example [folder]   the file is written to the folder, which is kept (default:
//                              a new temporary folder, removed afterwards)
//   analyze_example --help

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"

#include <br/i18n/Convert.hpp>
#include <lattix/Model.hpp>

#include <boost/uuid/nil_generator.hpp>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace tavro::internal::clang;
using br::i18n::ustring_to_utf8;
using br::i18n::utf8_to_ustring;

namespace {

// Printed to stdout for a help request and to stderr when there are too many arguments.
char const USAGE[] =
    "usage: analyze_example [folder]\n"
    "  Writes a small C file to folder (created when missing and kept afterwards; default: a\n"
    "  temporary folder, removed afterwards), runs a links and a trace analysis over it and\n"
    "  prints what they stored.\n";

/// The text, or "(none)" when it is empty.
std::string shown(std::u16string const& text) {
    return text.empty() ? std::string("(none)") : ustring_to_utf8(text);
}

// The raw string keeps the \n inside printf as two characters, so the written C file holds an
// escape sequence and not a line break.
char const SOURCE[] = R"(#include <stdio.h>

static int square(int x) { return x * x; }

int main(void) {
    printf("%d\n", square(GREETING_COUNT));
    return 0;
}
)";

// Works through one complete cycle: write the source, describe how it is compiled, run both
// analyses in one call, then print their outputs. Failures leave as exceptions, which main turns
// into exit code 1, so the only value returned is 0.
int run(fs::path const& folder, bool temporary) {
    fs::create_directories(folder);
    fs::path const source = folder / "hello.c";
    {
        // The inner scope closes the stream, so the text is written out before the file's name is
        // handed to the analyses.
        std::ofstream out(source);
        out << SOURCE;
        // A failed open leaves the stream in a failed state, so this one test after the write
        // covers that case as well.
        if (!out)
            throw std::runtime_error("cannot write " + source.string());
    }
    // The same UTF-16 name serves as the command's source file and as the allowed file, so the two
    // match character for character.
    std::u16string const sourceName = utf8_to_ustring(source.string());
    std::cout << "source file: " << source.string()
              << (temporary ? " (in a temporary folder, removed at exit)" : " (kept)") << "\n";

    MetaPackageClangbridge_lattix::getInstance();
    lattix::Model const model = lattix::Model::create(u"example");
    boost::uuids::uuid const nil = boost::uuids::nil_uuid();

    CompileCommand const command = CompileCommand::create(model, nil);
    command->setSrcFile(sourceName);
    command->setWorkingDir(utf8_to_ustring(folder.string()));
    command->setLanguage(LanguageStandard::C11);
    command->getIncludeDirsMutable().push_back(utf8_to_ustring(folder.string()));
    // The source text uses GREETING_COUNT without defining it, so it compiles only with this
    // define; with 3 the program computes square(3).
    Define const define = Define::create(model, nil);
    define->setKey(u"GREETING_COUNT");
    define->setValue(std::u16string(u"3"));
    command->getDefinesMutable().push_back(define);

    LinksAnalysis const links = LinksAnalysis::create(model, nil);
    LinksInput const input = LinksInput::create(model, nil);
    input->setTraceLinkSupport(TraceLinkSupport::INCLUDE_TRACE_LINKS);
    input->getAllowedFilesMutable().push_back(sourceName);
    links->setInput(input);
    TraceAnalysis const trace = TraceAnalysis::create(model, nil);

    // One command goes to both analyses. The call returns nothing; each analysis object holds its
    // own output, which is therefore fetched only after this line.
    Analysis::runAnalyses({command}, {links, trace});

    LinksOutput const linksOut = links->getOutput();
    std::cout << "links document (JSON): " << shown(linksOut->getLinks()) << "\n"
              << "links diagnostics: " << shown(linksOut->getDiags()) << "\n"
              << "links references written: " << linksOut->getNumLinks() << "\n"
              << "links diagnostics counted: " << linksOut->getNumDiags() << "\n";
    TraceOutput const traceOut = trace->getOutput();
    std::cout << "trace diagnostics: " << shown(traceOut->getDiags()) << "\n";
    auto const& maps = traceOut->getLocationMapByFile();
    // An empty map gets a line of its own, and the loop after it then does nothing.
    if (maps.empty())
        std::cout << "trace location maps: (none)\n";
    for (auto const& entry : maps)
        std::cout << "trace location map of " << ustring_to_utf8(entry.first) << ": "
                  << entry.second->getLocationMap().values().size() << " positions\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        // More than one argument is a usage error with exit code 2; a help request exits with 0.
        if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "--help" ||
                                       std::string(argv[1]) == "-h"))) {
            (argc > 2 ? std::cerr : std::cout) << USAGE;
            return argc > 2 ? 2 : 0;
        }
        if (argc == 2)
            return run(fs::path(argv[1]), false);
        // Processes running at the same time have different ids, so each gets its own folder.
        fs::path const folder = fs::temp_directory_path() /
                                ("analyze_example." + std::to_string(::getpid()));
        // The result is held in rc so that the folder can be removed before returning.
        int const rc = run(folder, true);
        fs::remove_all(folder);
        return rc;
    } catch (std::exception const& e) {
        std::cerr << "analyze_example: " << e.what() << "\n";
        return 1;
    }
}
