// A process that has not called a test hook: the clang service keeps no log of its calls.
// Its own program, so that no other test has called a hook before.

#include "tavro/tooling/ClangBridgeProvider.hpp"
#include "tavro/tooling/test/ServiceHooks.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tavro::tooling;

TEST(UnhookedProcess, TheClangServiceRecordsNoCallUntilAHookIsUsed) {
    auto const service = ClangBridgeProvider::getService();
    ASSERT_TRUE(service);
    // Neither call needs a worker: no source file exists.
    std::vector<CompileCommand> const commands(
        100, CompileCommand(u"/nonexistent/a.c", u"/", LanguageStandard::C11, {u"inc"}, {}));
    (*service)->analyze(commands, {LinksAnalysis::Input{}, TraceAnalysis::Input{}});
    (*service)->formatFiles({u"/nonexistent/a.c"});

    test::CallLog log = test::recordedCalls();
    EXPECT_TRUE(log.analyzeCalls.empty());
    EXPECT_TRUE(log.formatCalls.empty());

    // A hook was used: from now on the calls are recorded.
    (*service)->formatFiles({u"/nonexistent/b.c"});
    log = test::recordedCalls();
    EXPECT_EQ(log.formatCalls, (std::vector<std::vector<std::u16string>>{{u"/nonexistent/b.c"}}));
}

} // namespace
