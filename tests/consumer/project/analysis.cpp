// The library's main job from outside: a model with a compile command and two analyses,
// run by the clang service, and the refusals of bad input on the way.
//   analysis <folder>   the source file is written there

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"

#include <lattix/Model.hpp>

#include <boost/uuid/nil_generator.hpp>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

using namespace tavro::internal::clang;

namespace {

int failures = 0;

void expect(bool condition, char const* what) {
    std::printf("analysis: %s: %s\n", what, condition ? "yes" : "NO");
    failures += condition ? 0 : 1;
}

/// The identity of the library message that `action` raises, or "" when it raises none.
std::string raisedId(std::function<void()> const& action) {
    try {
        action();
    } catch (bedrock::core::except::IMsgIDException const& e) {
        return e.GetID();
    }
    return "";
}

std::u16string utf16(std::string const& text) {
    return std::u16string(text.begin(), text.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: analysis <folder>\n");
        return 2;
    }
    std::string const folder = argv[1];
    std::string const source = folder + "/consumer.c";
    std::ofstream(source) << "#define TWICE(x) ((x) * 2)\nint twice(int v) { return TWICE(v); }\n";

    // No call of the meta-package first: the first element built it.
    lattix::Model const model = lattix::Model::create(u"consumer");
    boost::uuids::uuid const nil = boost::uuids::nil_uuid();
    CompileCommand const command = CompileCommand::create(model, nil);
    command->setSrcFile(utf16(source));
    command->setWorkingDir(utf16(folder));
    command->setLanguage(LanguageStandard::C11);
    Define const define = Define::create(model, nil);
    define->setKey(u"LEVEL");
    define->setValue(std::u16string(u"2"));
    command->getDefinesMutable().push_back(define);

    LinksAnalysis const links = LinksAnalysis::create(model, nil);
    LinksAnalysis const noInput = LinksAnalysis::create(model, nil);
    TraceAnalysis const trace = TraceAnalysis::create(model, nil);
    expect(raisedId([&] {
               Analysis::runAnalyses({command}, {trace, noInput});
           }) == "lattix:messages:InvalidValue",
           "a links analysis without input is refused with InvalidValue");
    expect(!trace->hasOutput(), "and nothing was stored before the refusal");
    expect(raisedId([&] { trace->getOutput()->getDiags(); }) == "lattix:messages:InvalidHandle",
           "reading the missing output raises InvalidHandle");

    LinksInput const input = LinksInput::create(model, nil);
    input->getAllowedFilesMutable().push_back(utf16(source));
    links->setInput(input);
    Analysis::runAnalyses({command}, {links, trace});
    expect(links->hasOutput() && trace->hasOutput(), "both analyses stored an output");
    std::u16string const document = links->getOutput()->getLinks();
    expect(!document.empty() && document.front() == u'{', "the links document is a JSON object");

    // A second run replaces the output; the old one stays in the model until destroyed.
    LinksOutput const old = links->getOutput();
    Analysis::runAnalyses({command}, {links});
    expect(old && links->getOutput() != old, "a second run stores a new output, the old one lives");
    old->destroy();
    expect(!old && links->getOutput(), "the old output is destroyed, the new one stays");
    return failures == 0 ? 0 : 1;
}
