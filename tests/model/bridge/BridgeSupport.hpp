/*
 * Gives the bridge tests a fixture and small makers, so a test can build model elements, script
 * what the service answers and then look at what was stored. Set-up resets the service before
 * installing the scripted one, and `service` is the handle through which a test queues outputs or
 * failures. Tear-down undoes this in reverse order, the service first and the model fixture last.
 * The free functions wrap plain records in the variant the service hands back.
 */
#pragma once

// Test support for the bridge: a model fixture whose clang service a test scripts, and
// short makers for the tooling records.

#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/model/bridge/Conversions.hpp"
#include "tests/model/Support.hpp"

#include <tavro/tooling/test/ScriptedService.hpp>
#include <tavro/tooling/test/ServiceHooks.hpp>

#include <memory>
#include <string>
#include <vector>

namespace bridgetest {

using namespace modeltest;
namespace tooling = tavro::tooling;

class BridgeTest : public ModelTest {
public:
    void SetUp() override {
        ModelTest::SetUp();
        tooling::test::resetService();
        service = tooling::test::useScriptedService();
    }
    void TearDown() override {
        tooling::test::resetService();
        ModelTest::TearDown();
    }

    LinksAnalysis linksAnalysis(std::vector<std::u16string> const& allowed,
                                TraceLinkSupport support = TraceLinkSupport::INCLUDE_TRACE_LINKS) {
        LinksAnalysis const a = LinksAnalysis::create(model, boost::uuids::uuid());
        LinksInput const in = LinksInput::create(model, boost::uuids::uuid());
        in->setTraceLinkSupport(support);
        for (std::u16string const& file : allowed)
            in->getAllowedFilesMutable().push_back(file);
        // The input carries the allowed files and the trace choice, and the links analysis cannot
        // store an output without it.
        a->setInput(in);
        return a;
    }
    TraceAnalysis traceAnalysis() { return TraceAnalysis::create(model, boost::uuids::uuid()); }

    std::shared_ptr<tooling::test::ScriptedService> service;
};

inline tooling::VariantAnalysisOutput linksOutput(tooling::LinksAnalysis::Output o = {}) {
    return tooling::VariantAnalysisOutput(std::in_place_index<0>, std::move(o));
}
// Index 1 is the trace alternative and index 0 the links one; a mismatched analysis raises
// std::bad_variant_access.
inline tooling::VariantAnalysisOutput traceOutput(tooling::TraceAnalysis::Output o = {}) {
    return tooling::VariantAnalysisOutput(std::in_place_index<1>, std::move(o));
}
inline tooling::DiagnosticResults
diagnostics(std::vector<std::pair<int, std::u16string>> const& d) {
    tooling::DiagnosticResults r;
    for (auto const& [phase, text] : d)
        r.add(tooling::Diagnostic(phase, text));
    return r;
}

} // namespace bridgetest
