/*
 * Decides what the provider hands out as its service and keeps the call log that tests read. One
 * process-wide state, guarded by a single mutex, holds both the chosen answer and the log. Test
 * hooks replace the answer through `setAnswer`; `getService()` and the log functions then work on
 * that same state.
 */
#include "tavro/tooling/ClangBridgeProvider.hpp"
#include "tavro/tooling/test/ScriptedService.hpp"
#include "tavro/tooling/test/ServiceHooks.hpp"

#include "CallLog.hpp"

#ifdef TAVRO_REAL_CLANG
#include "clang/ClangService.hpp"
#include "clang/Workers.hpp"
#endif

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace {

using namespace tavro::tooling;

/// Calls are logged only once a test hook was used: a process that never touches the
/// hooks keeps no copy of what its services were given.
std::atomic<bool> g_recording{false};

void startRecording() {
    // Relaxed order is enough: the flag publishes no data, since the log itself is reached under
    // the mutex. Nothing here sets it back, so recording goes on after `resetService()`.
    g_recording.store(true, std::memory_order_relaxed);
}

enum class Answer { Default, None, Scripted, Throw };

struct State {
    std::mutex mutex;
    Answer answer = Answer::Default;
    std::shared_ptr<test::ScriptedService> scripted;
    std::exception_ptr error;
    test::CallLog log;
};

State& state() {
    static State instance;
    return instance;
}

void setAnswer(Answer answer, std::shared_ptr<test::ScriptedService> scripted = {},
               std::exception_ptr error = {}) {
    startRecording();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // All three fields change together, so a new answer also drops the service or exception of the
    // previous one.
    s.answer = answer;
    s.scripted = std::move(scripted);
    s.error = std::move(error);
}

} // namespace

namespace tavro::tooling {

std::optional<std::shared_ptr<ClangBridgeService>> ClangBridgeProvider::getService() {
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    ++s.log.getServiceCalls;
    switch (s.answer) {
    case Answer::None:
        return std::nullopt;
    case Answer::Scripted:
        return std::shared_ptr<ClangBridgeService>(s.scripted);
    case Answer::Throw: {
        // The local copy keeps the exception alive once the lock is gone. It is not null, which
        // `std::rethrow_exception` requires, because `failGetService` refuses null.
        std::exception_ptr error = s.error;
        lock.unlock();
        std::rethrow_exception(error);
    }
    case Answer::Default:
        break;
    }
#ifdef TAVRO_REAL_CLANG
    // Each call makes a new service, unlike the scripted answer. The mutex is still held here, so
    // neither call may log or use a hook: `std::mutex` is not recursive.
    if (auto worker = compiler::workerPath())
        return std::shared_ptr<ClangBridgeService>(
            std::make_shared<compiler::ClangService>(*worker));
    return std::nullopt; // the worker program is missing
#else
    return std::nullopt; // built without clang
#endif
}

namespace detail {

void logAnalyze(std::vector<CompileCommand> const& commands,
                std::vector<VariantAnalysisInput> const& inputs) {
    // Without recording, neither the lock nor the copies below are paid for.
    if (!g_recording.load(std::memory_order_relaxed))
        return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.log.analyzeCalls.push_back({commands, inputs});
}

void logFormat(std::vector<std::u16string> const& files) {
    if (!g_recording.load(std::memory_order_relaxed))
        return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.log.formatCalls.push_back(files);
}

} // namespace detail

namespace test {

CallLog recordedCalls() {
    startRecording();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.log;
}

void useNoService() {
    setAnswer(Answer::None);
}

std::shared_ptr<ScriptedService> useScriptedService() {
    auto service = std::make_shared<ScriptedService>();
    setAnswer(Answer::Scripted, service);
    return service;
}

void failGetService(std::exception_ptr error) {
    if (!error)
        throw std::invalid_argument("failGetService: no exception given");
    setAnswer(Answer::Throw, {}, std::move(error));
}

void resetService() {
    setAnswer(Answer::Default);
    // `setAnswer` has released the mutex by now; calling it with the lock held would deadlock.
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.log = CallLog();
}

} // namespace test

} // namespace tavro::tooling
