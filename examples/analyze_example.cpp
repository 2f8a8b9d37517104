// Runs a links and a trace analysis over one small C file and prints what they stored.
//
//   analyze_example [folder]   the file is written to the folder (default: a new
//                              temporary folder, removed afterwards)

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

char const SOURCE[] = R"(#include <stdio.h>

static int square(int x) { return x * x; }

int main(void) {
    printf("%d\n", square(GREETING_COUNT));
    return 0;
}
)";

int run(fs::path const& folder) {
    fs::path const source = folder / "hello.c";
    {
        std::ofstream out(source);
        out << SOURCE;
        if (!out)
            throw std::runtime_error("cannot write " + source.string());
    }
    std::u16string const sourceName = utf8_to_ustring(source.string());

    MetaPackageClangbridge_lattix::getInstance();
    lattix::Model const model = lattix::Model::create(u"example");
    boost::uuids::uuid const nil = boost::uuids::nil_uuid();

    CompileCommand const command = CompileCommand::create(model, nil);
    command->setSrcFile(sourceName);
    command->setWorkingDir(utf8_to_ustring(folder.string()));
    command->setLanguage(LanguageStandard::C11);
    command->getIncludeDirsMutable().push_back(utf8_to_ustring(folder.string()));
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

    Analysis::runAnalyses({command}, {links, trace});

    LinksOutput const linksOut = links->getOutput();
    std::cout << "links document: " << ustring_to_utf8(linksOut->getLinks()) << "\n"
              << "links diagnostics: " << ustring_to_utf8(linksOut->getDiags()) << "\n"
              << "references: " << linksOut->getNumLinks() << "\n"
              << "diagnostics counted: " << linksOut->getNumDiags() << "\n";
    TraceOutput const traceOut = trace->getOutput();
    std::cout << "trace diagnostics: " << ustring_to_utf8(traceOut->getDiags()) << "\n";
    for (auto const& entry : traceOut->getLocationMapByFile())
        std::cout << "trace file: " << ustring_to_utf8(entry.first) << ", positions: "
                  << entry.second->getLocationMap().values().size() << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc > 1)
            return run(fs::path(argv[1]));
        fs::path const folder = fs::temp_directory_path() /
                                ("analyze_example." + std::to_string(::getpid()));
        fs::create_directories(folder);
        int const rc = run(folder);
        fs::remove_all(folder);
        return rc;
    } catch (std::exception const& e) {
        std::cerr << "analyze_example: " << e.what() << "\n";
        return 1;
    }
}
