// The package's static entry points into the clang service.

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/CodeFormat.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/Utils.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/ExceptionTypes.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/model/bridge/Conversions.hpp"

#include <lattix/Model.hpp>

#include <boost/optional.hpp>

#include <tavro/tooling/ClangBridgeProvider.hpp>
#include <tavro/tooling/LLVMException.hpp>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tavro::internal::clang {

namespace {

/// Raises "InvalidValue" unless every analysis is set and alive and every links analysis
/// holds a live input; reads the stored handles only.
void requireRunnable(std::vector<Analysis> const& analyses) {
    for (Analysis const& analysis : analyses) {
        if (!analysis)
            lattix::reportException(lattix::messages::InvalidValue());
        auto const* links = dynamic_cast<LinksAnalysis::Impl const*>(analysis.getImpl());
        if (links && !links->hasInput())
            lattix::reportException(lattix::messages::InvalidValue());
    }
}

} // namespace

void Analysis::runAnalyses(std::vector<CompileCommand> const& aCommands,
                           std::vector<Analysis> const& aAnalyses) {
    // Nothing is asked of the service and nothing changes until every handle is usable.
    requireRunnable(aAnalyses);
    std::vector<tooling::VariantAnalysisInput> inputs;
    inputs.reserve(aAnalyses.size());
    for (Analysis const& analysis : aAnalyses)
        inputs.push_back(analysis->toVariantInput());
    std::vector<tooling::CompileCommand> const commands = toClangCompileCommands(aCommands);

    auto service = tooling::ClangBridgeProvider::getService();
    if (!service)
        lattix::reportException(Tavro::FE::ClangUnavailable());

    std::vector<tooling::VariantAnalysisOutput> outputs;
    try {
        outputs = (*service)->analyze(commands, inputs);
    } catch (tooling::LLVMException const& e) {
        lattix::reportException(Tavro::FE::LLVMException(e.getMessage()));
    }

    // A surplus output belongs to no analysis of the list and is dropped. Each analysis
    // stores its output in one scope of its own, so a failing one keeps what it had.
    std::size_t const count = std::min(outputs.size(), aAnalyses.size());
    for (std::size_t i = 0; i < count; ++i) {
        lattix::Model const model = aAnalyses[i]->getModel();
        boost::optional<lattix::Transaction> scope;
        if (model)
            scope.emplace(model->beginTransaction(false));
        aAnalyses[i]->fromVariantOutput(outputs[i]);
        if (scope)
            scope->commit();
        // Released once stored: the next analysis's store reuses its memory. The move
        // cannot throw, so a committed store is never followed by a failure.
        static_assert(std::is_nothrow_move_constructible_v<tooling::VariantAnalysisOutput>);
        tooling::VariantAnalysisOutput const spent = std::move(outputs[i]);
    }
}

void CodeFormat::runFormat(std::vector<std::u16string> const& aFileSet) {
    auto service = tooling::ClangBridgeProvider::getService();
    try {
        // Inside the guarded region on purpose: a missing service is a bad_optional_access,
        // reported as the text-less internal error like every standard exception.
        service.value()->formatFiles(aFileSet);
    } catch (std::exception const&) {
        throw bedrock::core::except::detail::AnonymousInternalException<std::exception>();
    } catch (tooling::LLVMException const& e) {
        throw bedrock::core::except::detail::AnonymousInternalException<std::runtime_error>(
            std::runtime_error(e.getMessage()));
    } catch (...) {
        throw bedrock::core::except::detail::AnonymousInternalException<std::exception>();
    }
}

bool Utils::isClangToolingAvailable() {
    return tooling::ClangBridgeProvider::getService().has_value();
}

} // namespace tavro::internal::clang
