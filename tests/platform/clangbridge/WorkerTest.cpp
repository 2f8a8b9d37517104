// What ends a clang worker costs only its own command: the call returns, that command
// has one phase-0 diagnostic saying what happened, and every other command its full
// results, also those analysed after it by a new worker.

#include "tests/platform/clangbridge/Fixtures.hpp"
#include "tests/platform/clangbridge/ServiceFixture.hpp"

#include "tavro/tooling/LLVMException.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using namespace clangbridgetest;

/// `n` copies of `part` joined by `separator`.
std::string repeated(std::string const& part, std::size_t n, std::string const& separator) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += (i ? separator : "") + part;
    return out;
}

/// 2^k semicolons by nested macros: quick to write, seconds for clang to expand from 22 up.
std::string nestedSemicolons(int k) {
    std::ostringstream out;
    out << "#define X0 ;\n";
    for (int i = 1; i <= k; ++i)
        out << "#define X" << i << " X" << i - 1 << " X" << i - 1 << "\n";
    out << "X" << k << "\n";
    return out.str();
}

/// `thousands` thousand semicolons through one macro: about a second of clang's time per
/// fifty thousand, with few occurrences to record.
std::string semicolons(std::size_t thousands) {
    return "#define B " + std::string(1000, ';') + "\n" + repeated("B", thousands, "\n") + "\n";
}

/// The processes whose parent is this process (zombies included), as seen in /proc;
/// only those of the command `comm` when one is given.
std::vector<pid_t> children(std::string const& comm = "") {
    std::vector<pid_t> found;
    std::string const self = std::to_string(::getpid());
    for (auto const& entry : fs::directory_iterator("/proc")) {
        std::string const name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        auto const open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, parent;
        if (rest >> state >> parent && parent == self &&
            (comm.empty() || line.compare(open + 1, close - open - 1, comm) == 0))
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

/// The worker processes of this process.
std::vector<pid_t> workers() {
    return children("clangbridge-wor");
}

/// The CPU seconds a process has used.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto const close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15)
            stime = std::stoul(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

/// Runs `act(pid)` on another thread once a worker of this process has used `cpu` seconds
/// of processor time (deep in a slow unit by then); joins on destruction.
class WhenBusy {
public:
    WhenBusy(double cpu, std::function<void(pid_t)> act)
        : m_thread([this, cpu, act = std::move(act)] {
              auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              while (!m_stop && std::chrono::steady_clock::now() < until) {
                  for (pid_t pid : workers())
                      if (cpuSeconds(pid) >= cpu) {
                          act(pid);
                          acted = true;
                          return;
                      }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~WhenBusy() {
        m_stop = true;
        m_thread.join();
    }
    std::atomic<bool> acted{false};

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

/// What a worker's death by `signal` reads like. A sanitizer's own handlers may end it
/// otherwise.
std::string crashed(int signal) {
#ifdef CLANGBRIDGE_TEST_SANITIZED
    (void)signal;
    return "clang (crashed \\(signal [0-9]+\\)|stopped \\(exit status [0-9]+\\))";
#else
    return "clang crashed \\(signal " + std::to_string(signal) + "\\)";
#endif
}

class WorkerTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        write("a.c", A_C);
        write("inc/util.h", UTIL_H);
        write("tiny.c", "int $tiny[[tiny]];\n");
    }

    /// Analyses a.c, `bad` and tiny.c on one worker at a time (a.c first and tiny.c
    /// last, by size): expects `bad` to have exactly the phase-0 diagnostics matching
    /// `expected` (none when empty) and the others their full links.
    tooling::LinksAnalysis::Output expectOnlyBadLost(std::string const& bad,
                                                     std::string const& expected) {
        ScopedEnv jobs("CLANGBRIDGE_JOBS", "1");
        auto const out = links({command("a.c", 7, {u"inc"}), command(bad), command("tiny.c")});
        std::vector<std::string> lost;
        for (auto const& d : out.diagnostics.getDiagnostics())
            if (d.getPhase() == 0)
                lost.push_back(utf8(d.getText()));
        if (expected.empty()) {
            EXPECT_EQ(lost, std::vector<std::string>{});
        } else {
            EXPECT_EQ(lost.size(), 1u) << ::testing::PrintToString(lost);
            for (auto const& text : lost)
                EXPECT_TRUE(
                    std::regex_match(text, std::regex(expected + " while analysing " + path(bad))))
                    << text;
        }
        std::set<std::string> const files{"a.c", "inc/util.h", "tiny.c"};
        EXPECT_EQ(actualLinks(out.links.getNavLinks(), files), expectedLinks(files));
        return out;
    }

    void writeRaw(std::string const& name, std::string const& text) {
        std::ofstream(path(name), std::ios::binary) << text;
    }
};

TEST_F(WorkerTest, WhatEndsAWorkerCostsOnlyItsCommand) {
    struct Row {
        char const* name;
        std::string source;
        char const* timeLimit;
        std::string expected;
    };
    std::string const padding = "/* padding, so that the unit is larger than tiny.c */\n";
    Row const rows[] = {
        {"debug crash", padding + "#pragma clang __debug crash\n", nullptr, crashed(SIGILL)},
        {"debug fatal error", padding + "#pragma clang __debug llvm_fatal_error\n", nullptr,
         crashed(SIGABRT)},
        // clang recurses in a tail call: it never ends.
        {"debug stack overflow", padding + "#pragma clang __debug overflow_stack\n", "1",
         "clang did not finish within 1 s"},
        {"40,000 terms", "int f(int a) { return " + repeated("a", 40000, "+") + "; }\n", nullptr,
         crashed(SIGSEGV)},
        {"time limit", nestedSemicolons(24), "1", "clang did not finish within 1 s"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnv limit("CLANGBRIDGE_TIMEOUT", row.timeLimit);
        writeRaw("bad.c", row.source);
        expectOnlyBadLost("bad.c", row.expected);
    }
}

TEST_F(WorkerTest, AWorkerKilledFromOutside) {
    writeRaw("slow.c", nestedSemicolons(24));
    WhenBusy killer(0.3, [](pid_t pid) { ::kill(pid, SIGKILL); });
    expectOnlyBadLost("slow.c", "clang was killed \\(signal 9\\)");
    EXPECT_TRUE(killer.acted);
}

#ifndef CLANGBRIDGE_TEST_SANITIZED
// Sanitizers reserve more address space than any useful limit.
TEST_F(WorkerTest, AWorkerOutOfAddressSpace) {
    std::string const limited = path("limited-worker");
    writeRaw("limited-worker",
             "#!/bin/sh\nulimit -v 600000\nexec '" CLANGBRIDGE_TEST_WORKER "' \"$@\"\n");
    fs::permissions(limited, fs::perms::owner_all);
    writeRaw("hog.c", "#define B " + repeated("1", 1000, ",") + ",\nint big[] = {\n" +
                          repeated("B", 8000, "\n") + " 0};\n");
    ScopedEnv worker("CLANGBRIDGE_WORKER", limited.c_str());
    expectOnlyBadLost("hog.c", "clang ran out of memory");
}

/// This process's address space in bytes.
rlim_t addressSpace() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 7, "VmSize:") == 0)
            return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    return 0;
}

enum CallOutcome { Results, OutOfMemory, OtherFailure, BadAlloc, OtherException };

/// The outcome of `analyze` with `spare` bytes of address space beyond what this process
/// has mapped now.
CallOutcome analyzeWithin(rlim_t spare, tooling::ClangBridgeService& service,
                          std::vector<tooling::CompileCommand> const& commands,
                          std::vector<tooling::VariantAnalysisInput> const& inputs) {
    rlimit before{};
    ::getrlimit(RLIMIT_AS, &before);
    rlimit limit = before;
    limit.rlim_cur = addressSpace() + spare;
    ::setrlimit(RLIMIT_AS, &limit);
    CallOutcome outcome = OtherException;
    try {
        service.analyze(commands, inputs);
        outcome = Results;
    } catch (tooling::LLVMException const& e) {
        std::string const text = e.getMessage();
        bool const says = text.find("out of memory") != std::string::npos ||
                          text.find(std::strerror(ENOMEM)) != std::string::npos;
        outcome = says ? OutOfMemory : OtherFailure;
    } catch (std::bad_alloc const&) {
        outcome = BadAlloc;
    } catch (...) {
    }
    ::setrlimit(RLIMIT_AS, &before);
    return outcome;
}

/// The exit codes that `resultsOrOutOfMemory` saw.
std::set<int> g_outcomes;
bool resultsOrOutOfMemory(int status) {
    if (!WIFEXITED(status))
        return false;
    g_outcomes.insert(WEXITSTATUS(status));
    return WEXITSTATUS(status) == Results || WEXITSTATUS(status) == OutOfMemory;
}

// The calling process runs out of address space at whatever step of a call (its worker
// does not): the call gives its results or an LLVMException that says so, never a bare
// std::bad_alloc and never a crash. Each limit is tried in a fresh process, which has no
// free memory that other tests left.
TEST_F(WorkerTest, TheCallerOutOfAddressSpace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string const unlimited = path("unlimited-worker");
    writeRaw("unlimited-worker",
             "#!/bin/sh\nulimit -S -v unlimited\nexec '" CLANGBRIDGE_TEST_WORKER "' \"$@\"\n");
    fs::permissions(unlimited, fs::perms::owner_all);
    std::ostringstream source;
    for (int i = 1; i < 30000; ++i)
        source << "static int v" << i << " = " << i % 7 << ";\nint f" << i
               << "(int a) { return a + v" << i << " * v" << i - 1 << "; }\n";
    writeRaw("dense.c", "static int v0;\n" + source.str());
    ScopedEnv worker("CLANGBRIDGE_WORKER", unlimited.c_str());
    ScopedEnv jobs("CLANGBRIDGE_JOBS", "1");
    auto const commands = std::vector<tooling::CompileCommand>{command("dense.c")};
    std::vector<tooling::VariantAnalysisInput> const both = {tooling::LinksAnalysis::Input{},
                                                             tooling::TraceAnalysis::Input{}};
    auto const analyzer = service();
    // Each child runs the test again, SetUp included: its folder goes into this one's.
    fs::create_directories(m_dir / "children");
    ScopedEnv children("TMPDIR", path("children").c_str());
    g_outcomes.clear();
    for (rlim_t const spare : {4, 16, 48, 64, 96, 128, 512}) {
        SCOPED_TRACE(std::to_string(spare) + " MiB to spare");
        EXPECT_EXIT(exitChild(analyzeWithin(spare << 20, *analyzer, commands, both)),
                    resultsOrOutOfMemory, "");
    }
    // The limits reach from running out to enough.
    EXPECT_EQ(g_outcomes, (std::set<int>{Results, OutOfMemory}));
    EXPECT_TRUE(fs::is_empty(m_dir / "children")) << "a child left its folder behind";
}
#endif

// A header of 64 KiB (clang would map it) changed while the unit that includes it is
// still being parsed: the analysis sees the text as it was read.
TEST_F(WorkerTest, ASourceChangedDuringTheAnalysis) {
    std::string const header =
        "int $first[[first]];\n" + repeated("int filler;", 6000, "\n") + "\n";
    struct Row {
        char const* name;
        std::function<void(std::string const&)> change;
    };
    Row const rows[] = {
        {"truncated", [](std::string const& p) { fs::resize_file(p, 0); }},
        {"rewritten shorter",
         [](std::string const& p) { std::ofstream(p, std::ios::binary) << "int other;\n"; }},
        {"grown",
         [](std::string const& p) {
             std::ofstream(p, std::ios::binary | std::ios::app)
                 << repeated("int more;", 9000, "\n");
         }},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        write("big.h", header);
        write("main.c", "#include \"big.h\"\n" + semicolons(100000) +
                            "int $use[[use]](void) { return $first.r[[first]]; }\n");
        std::string const big = path("big.h");
        WhenBusy changer(0.2, [&](pid_t) { row.change(big); });
        auto const out = expectOnlyBadLost("main.c", "");
        EXPECT_TRUE(changer.acted);
        auto const table = actualLinks(out.links.getNavLinks(), {"big.h", "main.c"});
        EXPECT_EQ(table.at(shown("big.h", "first")),
                  std::set<std::string>{shown("main.c", "first.r")});
    }
}

} // namespace

// A worker killed while it writes the formatted file leaves the file as it was and no
// temporary file beside it.
TEST_F(WorkerTest, AWorkerKilledWhileItWritesAFormattedFile) {
    std::string text = "int  messy;\n";
    for (int i = 0; i < 100000; ++i)
        text += "int v" + std::to_string(i) + ";\n";
    fs::create_directories(path("format"));
    writeRaw("format/big.c", text);
    std::string const folder = path("format/"), source = path("format/big.c");
    std::atomic<bool> killed{false};
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        // Kills a worker once it has a file of the folder open other than the source:
        // the one it writes.
        std::atomic<bool> done{false};
        std::thread killer([&] {
            while (!done && !killed)
                for (pid_t pid : workers()) {
                    std::error_code ec;
                    fs::path const fds = "/proc/" + std::to_string(pid) + "/fd";
                    for (auto const& fd : fs::directory_iterator(fds, ec))
                        if (std::string const file = fs::read_symlink(fd.path(), ec).string();
                            file.rfind(folder, 0) == 0 && file != source) {
                            ::kill(pid, SIGKILL);
                            killed = true;
                            break;
                        }
                }
        });
        auto const diags = texts(service()->formatFiles({upath("format/big.c")}));
        done = true;
        killer.join();
        if (!killed) {
            ASSERT_EQ(diags, std::vector<std::string>{});
            writeRaw("format/big.c", text);
            continue;
        }
        EXPECT_EQ(diags,
                  std::vector<std::string>{"0 clang was killed (signal 9) while formatting " +
                                           path("format/big.c")});
        // The file as it was, or, when the kill landed just after the rename, formatted.
        std::ifstream big(path("format/big.c"), std::ios::binary);
        std::string const now(std::istreambuf_iterator<char>(big), {});
        if (now != text) {
            EXPECT_EQ(now.substr(0, 11), "int messy;\n");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    EXPECT_TRUE(killed);
}

TEST_F(WorkerTest, AWorkerProgramThatCannotRunMakesTheServiceUnavailable) {
    fs::create_directories(path("folder"));
    writeRaw("plain", "not a program\n");
    for (std::string const& program : {path("missing"), path("plain"), path("folder")}) {
        SCOPED_TRACE(program);
        ScopedEnv worker("CLANGBRIDGE_WORKER", program.c_str());
        EXPECT_FALSE(tooling::ClangBridgeProvider::getService().has_value());
    }
    // A program that exits before its greeting: the call fails as a whole.
    ScopedEnv worker("CLANGBRIDGE_WORKER", "/bin/true");
    try {
        links({command("a.c", 7, {u"inc"})});
        ADD_FAILURE() << "no exception";
    } catch (tooling::LLVMException const& e) {
        EXPECT_EQ(e.getMessage(),
                  "the clang worker /bin/true cannot be started: clang stopped (exit status 0)");
    }
}

TEST_F(WorkerTest, AWorkerGetsItsSocketAndNothingElseOfTheCaller) {
    int const open = ::open("/dev/null", O_RDONLY); // inheritable
    ASSERT_GE(open, 0);
    struct sigaction before[NSIG] = {};
    bool known[NSIG] = {};
    for (int s = 1; s < NSIG; ++s)
        known[s] = ::sigaction(s, nullptr, &before[s]) == 0; // not those glibc keeps
    writeRaw("slow.c", semicolons(100000));
    std::vector<std::string> descriptors, arguments;
    WhenBusy look(0.2, [&](pid_t pid) {
        std::string const proc = "/proc/" + std::to_string(pid);
        for (auto const& fd : fs::directory_iterator(proc + "/fd"))
            descriptors.push_back(fd.path().filename().string() + " " +
                                  fs::read_symlink(fd.path()).string().substr(0, 7));
        std::ifstream cmdline(proc + "/cmdline");
        for (std::string argument; std::getline(cmdline, argument, '\0');)
            arguments.push_back(argument);
    });
    expectOnlyBadLost("slow.c", "");
    ::close(open);
    ASSERT_TRUE(look.acted);
    std::sort(descriptors.begin(), descriptors.end());
    EXPECT_EQ(descriptors, (std::vector<std::string>{"0 socket:", "1 /dev/nu", "2 /dev/nu"}));
    EXPECT_EQ(arguments, (std::vector<std::string>{CLANGBRIDGE_TEST_WORKER, "--serve"}));
    // No handler of the service's stays behind in the caller.
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction after = {};
        if (known[s] && ::sigaction(s, nullptr, &after) == 0) {
            EXPECT_EQ(after.sa_handler, before[s].sa_handler) << "signal " << s;
        }
    }
}

namespace {

/// The number of open descriptors of this process.
std::size_t openDescriptors() {
    auto const entries = fs::directory_iterator("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
}

/// A frame as the shell's printf writes it: the payload's length, the kind, the payload.
std::string frame(unsigned kind, std::string const& payload = "", std::uint64_t length = ~0ull) {
    if (length == ~0ull)
        length = payload.size();
    std::string out;
    auto octal = [&](unsigned byte) {
        char text[8];
        std::snprintf(text, sizeof text, "\\%03o", byte & 0xff);
        out += text;
    };
    for (int i = 0; i < 8; ++i)
        octal(static_cast<unsigned>(length >> (8 * i)));
    octal(kind);
    for (char c : payload)
        octal(static_cast<unsigned char>(c));
    return out;
}

constexpr unsigned kHello = 1, kResult = 4, kOutOfMemory = 6;
/// The greeting of this build's workers: protocol version 2.
std::string const hello = frame(kHello, "\x02");

/// Sets a signal's disposition for its lifetime.
class ScopedSignal {
public:
    ScopedSignal(int signal, void (*handler)(int)) : m_signal(signal) {
        struct sigaction action = {};
        action.sa_handler = handler;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, &m_old);
    }
    ~ScopedSignal() { ::sigaction(m_signal, &m_old, nullptr); }
    ScopedSignal(ScopedSignal const&) = delete;
    ScopedSignal& operator=(ScopedSignal const&) = delete;

private:
    int m_signal;
    struct sigaction m_old = {};
};

/// A host's reaper: takes every child's exit status.
void reapAll(int) {
    int const saved = errno;
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

class FakeWorkerTest : public WorkerTest {
protected:
    /// A shell script as the worker program: its standard input is the socket.
    std::string fakeWorker(std::string const& body) {
        std::string const program = path("fake-worker");
        writeRaw("fake-worker", "#!/bin/sh\n" + body + "\n");
        fs::permissions(program, fs::perms::owner_all);
        return program;
    }

    /// The phase-0 diagnostics of analysing tiny.c alone.
    std::vector<std::string> lostTiny() {
        auto const out = links({command("tiny.c")});
        std::vector<std::string> lost;
        for (auto const& d : out.diagnostics.getDiagnostics())
            if (d.getPhase() == 0)
                lost.push_back(utf8(d.getText()));
        return lost;
    }
};

// A worker that cannot be used from its greeting on is ended, its socket closed, and the
// call fails naming what was wrong.
TEST_F(FakeWorkerTest, AWorkerWithoutAGoodGreetingIsEndedAndTheCallFails) {
    struct Row {
        char const* name;
        std::string script;
        char const* timeLimit;
        std::string expected;
    };
    Row const rows[] = {
        {"a header of 2^64 - 1 bytes", "printf '" + frame(kHello, "", ~0ull - 1) + "' >&0", nullptr,
         "it sent a malformed greeting"},
        {"an unknown kind", "printf '" + frame(9) + "' >&0", nullptr,
         "it sent a malformed greeting"},
        {"a result first", "printf '" + frame(kResult) + "' >&0", nullptr,
         "it sent a malformed greeting"},
        {"junk after the version", "printf '" + frame(kHello, "\x02\x02") + "' >&0", nullptr,
         "it sent a malformed greeting"},
        {"the unversioned protocol", "printf '" + frame(kHello) + "' >&0", nullptr,
         "it speaks protocol version 1, the service version 2"},
        {"another version", "printf '" + frame(kHello, "c") + "' >&0", nullptr,
         "it speaks protocol version 99, the service version 2"},
        {"no greeting", "", "1", "clang did not start within 1 s"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnv worker("CLANGBRIDGE_WORKER", fakeWorker(row.script + "\nexec sleep 30").c_str());
        ScopedEnv limit("CLANGBRIDGE_TIMEOUT", row.timeLimit);
        std::size_t const descriptors = openDescriptors();
        auto const start = std::chrono::steady_clock::now();
        try {
            links({command("tiny.c")});
            ADD_FAILURE() << "no exception";
        } catch (tooling::LLVMException const& e) {
            EXPECT_EQ(e.getMessage(), "the clang worker " + path("fake-worker") +
                                          " cannot be started: " + row.expected);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(children(), std::vector<pid_t>{});
        EXPECT_EQ(openDescriptors(), descriptors);
    }
}

// What a worker's answer or end reads as: an answer that cannot be a result fails the
// call, an exit of status 3 is no out-of-memory unless the worker said so.
TEST_F(FakeWorkerTest, WhatAWorkersAnswerOrEndReadsAs) {
    struct Row {
        char const* name;
        std::string script;
        std::string diagnostic; // empty: the call fails as malformed
    };
    Row const rows[] = {
        {"a result of a terabyte", "printf '" + frame(kResult, "", 1ull << 40) + "' >&0; sleep 30",
         ""},
        {"exit status 3", "exit 3", "clang stopped (exit status 3)"},
        {"out of memory", "printf '" + frame(kOutOfMemory) + "' >&0; exit 3",
         "clang ran out of memory"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnv worker(
            "CLANGBRIDGE_WORKER",
            fakeWorker("printf '" + hello + "' >&0\nhead -c 1 >/dev/null\n" + row.script).c_str());
        try {
            EXPECT_EQ(lostTiny(), std::vector<std::string>{row.diagnostic + " while analysing " +
                                                           path("tiny.c")});
            EXPECT_NE(row.diagnostic, "");
        } catch (tooling::LLVMException const& e) {
            EXPECT_EQ(row.diagnostic, "");
            EXPECT_EQ(e.getMessage(), "the clang worker sent a malformed message");
        }
        EXPECT_EQ(children(), std::vector<pid_t>{});
    }
}

// A worker that ends while its formatted text has its name beside the file leaves no such
// file, whether it is killed or says it ran out of memory.
TEST_F(FakeWorkerTest, AWorkerEndedWhileItRenamesLeavesNoFormattedName) {
    struct Row {
        char const* name;
        std::string end;
        std::string diagnostic;
    };
    Row const rows[] = {
        {"killed", "kill -9 $$", "clang was killed (signal 9)"},
        {"out of memory", "printf '" + frame(kOutOfMemory) + "' >&0; exit 3",
         "clang ran out of memory"},
    };
    fs::create_directories(path("format"));
    std::string const folder = path("format/"), source = path("format/f.c");
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        writeRaw("format/f.c", "int  x;\n");
        ScopedEnv worker("CLANGBRIDGE_WORKER",
                         fakeWorker("printf '" + hello + "' >&0\nhead -c 1 >/dev/null\n: > '" +
                                    source + ".clangbridge-'$$\n" + row.end)
                             .c_str());
        EXPECT_EQ(texts(service()->formatFiles({upath("format/f.c")})),
                  std::vector<std::string>{"0 " + row.diagnostic + " while formatting " + source});
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        EXPECT_EQ(children(), std::vector<pid_t>{});
    }
}

TEST_F(WorkerTest, ATimeLimitBeyondTheClockWaitsAsLongAsItCan) {
    for (char const* limit : {"10000000000", "99999999999999999999"}) {
        SCOPED_TRACE(limit);
        ScopedEnv timeout("CLANGBRIDGE_TIMEOUT", limit);
        expectOnlyBadLost("tiny.c", "");
    }
}

// A host that reaps every child itself: the worker is still signalled and waited for by
// its pidfd, and one whose exit status the host took is reported as such.
TEST_F(WorkerTest, AHostThatReapsTheWorkersItself) {
    writeRaw("bad.c", "/* padding, so that the unit is larger than tiny.c */\n"
                      "#pragma clang __debug crash\n");
    std::string const elsewhere = "clang stopped \\(its exit status was collected elsewhere in "
                                  "this process\\)";
    {
        SCOPED_TRACE("SIGCHLD ignored");
        ScopedSignal ignored(SIGCHLD, SIG_IGN);
        expectOnlyBadLost("bad.c", elsewhere);
        ScopedEnv limit("CLANGBRIDGE_TIMEOUT", "1");
        writeRaw("slow.c", nestedSemicolons(24));
        expectOnlyBadLost("slow.c", "clang did not finish within 1 s");
    }
    {
        SCOPED_TRACE("a handler that reaps every child");
        ScopedSignal reaper(SIGCHLD, reapAll);
        // Whoever comes first takes the status.
        expectOnlyBadLost("bad.c", "(" + elsewhere + "|" + crashed(SIGILL) + ")");
    }
    EXPECT_EQ(children(), std::vector<pid_t>{});
}

} // namespace
