// trace_demo <file.c>: a trace analysis of one C file, printed by the README's
// printPositions (readme_trace.inc, taken from the README as it stands there).

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/LocationMap.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"

#include <br/i18n/Convert.hpp>
#include <lattix/Model.hpp>

#include <boost/uuid/nil_generator.hpp>

#include <filesystem>
#include <iostream>

using namespace tavro::internal::clang;

#include "readme_trace.inc"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::filesystem::path const file = std::filesystem::absolute(argv[1]).lexically_normal();
    lattix::Model const model = lattix::Model::create(u"example");
    boost::uuids::uuid const nil = boost::uuids::nil_uuid();
    CompileCommand const command = CompileCommand::create(model, nil);
    command->setSrcFile(br::i18n::utf8_to_ustring(file.string()));
    command->setWorkingDir(br::i18n::utf8_to_ustring(file.parent_path().string()));
    TraceAnalysis const trace = TraceAnalysis::create(model, nil);
    Analysis::runAnalyses({command}, {trace});
    printPositions(trace);
    return 0;
}
