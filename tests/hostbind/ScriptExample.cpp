// Runs the script a host user would, against the product loaded as the host loads it,
// and prints what the script read.
//   hostbind_script_example [folder]   (default: a temporary folder, removed afterwards)

#include "tests/hostbind/Script.hpp"
#include "tests/hostbind/host/Module.hpp"

#include <br/i18n/Convert.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

// Loads the product as the host does, passes one folder to runScript and prints what came back.
// Control runs straight through main: choose the folder, bring the product up step by step, run
// the script, print, check for links, shut down. An exception derived from std::exception at any
// of these steps reaches the one handler, which prints its message and returns a failure status.
// The UTF-16 readings go through utf8 first, because %s in printf takes narrow text.
std::string utf8(std::u16string const& text) {
    return br::i18n::ustring_to_utf8(text);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf(
            "usage: hostbind_script_example [folder]\n"
            "  Loads the product as the scripting host does and runs a script: a model with two\n"
            "  compile commands, a links and a trace analysis, run in one call; prints what the\n"
            "  script read back. a.c is written to folder (kept; default: a temporary one).\n"
            "  Exit status 1 when the script fails or its analysis finds nothing in a.c.\n");
        return EXIT_SUCCESS;
    }
    try {
        // Whether a folder was given settles two things: a named one is created if needed and
        // kept, otherwise a temporary one is made here and removed at the end of a successful run.
        bool const keep = argc > 1;
        // The script names its sources from the folder: absolute, whatever the working folder.
        std::string folder =
            keep ? std::filesystem::absolute(argv[1]).lexically_normal().string() : "";
        if (!keep) {
            // mkdtemp needs the six trailing X characters and overwrites them in place, so the
            // pattern has to be a writable string and not a literal.
            std::string pattern =
                (std::filesystem::temp_directory_path() / "script-XXXXXX").string();
            folder = mkdtemp(pattern.data());
        } else {
            std::filesystem::create_directories(folder);
        }
        // Declared before the module so that it is destroyed after it, also when an exception
        // leaves the block.
        tavro::hosttest::Host host;
        tavro::hosttest::Module product;
        product.load();
        product.initialize();
        product.initializePackage();
        std::printf("loaded %s\n", TAVRO_HOSTTEST_PRODUCT);
        tavro::hosttest::ScriptReading const read = tavro::hosttest::runScript(host, folder);
        std::printf("values runAnalyses returned:  %d (it stores the outputs in the analyses)\n",
                    read.runAnalysesOutputs);
        std::printf("links output class:           %s\n", read.linksOutputClass.c_str());
        std::printf("Links:                        %s\n", utf8(read.links).c_str());
        std::printf("NumLinks, NumDiags:           %llu, %llu\n",
                    static_cast<unsigned long long>(read.numLinks),
                    static_cast<unsigned long long>(read.numDiags));
        std::printf("Diags:                        %s\n", utf8(read.linksDiags).c_str());
        std::printf("trace output class:           %s\n", read.traceOutputClass.c_str());
        std::printf("LocationMapByFile:            %s of %zu maps\n",
                    read.locationMapsClass.c_str(), read.locationMaps);
        std::printf("first command's Language:     %lld %s\n",
                    static_cast<long long>(read.languageValue), utf8(read.languageLiteral).c_str());
        std::printf("second command's Language:    %s\n", utf8(read.secondLanguageLiteral).c_str());
        std::printf("links input TraceLinkSupport: %s\n", utf8(read.traceLinkSupport).c_str());
        // Checked after the printing, so the readings are still on the console when the run counts
        // as failed.
        if (read.numLinks == 0)
            throw std::runtime_error("the analysis found nothing in " + folder + "/a.c");
        // runScript has already destroyed its model and arrays, and the reading holds plain C++
        // values, so the script leaves nothing that needs the product after this.
        product.terminate();
        product.close();
        if (!keep)
            std::filesystem::remove_all(folder);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "script failed: %s\n", e.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
