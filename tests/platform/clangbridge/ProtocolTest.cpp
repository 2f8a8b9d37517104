// The messages between the service and its workers: what a malformed frame or payload
// costs before it is refused.

#include "clang/Protocol.hpp"

#include "tavro/tooling/LLVMException.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace tavro::tooling;
using namespace tavro::tooling::compiler;

/// Forgets this process's peak of resident memory: the peak is what it has now.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

/// This process's peak of resident memory since the last reset, in bytes.
std::size_t peakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

/// A frame's header: its payload's length and its kind.
std::string header(std::uint64_t length, std::uint8_t kind) {
    std::string head;
    for (int i = 0; i < 8; ++i)
        head.push_back(static_cast<char>((length >> (8 * i)) & 0xff));
    head.push_back(static_cast<char>(kind));
    return head;
}

/// Both ends of a stream socket, closed on destruction.
struct SocketPair {
    SocketPair() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            throw std::runtime_error("socketpair");
    }
    ~SocketPair() {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    void send(std::string const& bytes) {
        ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void closeSender() {
        ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

constexpr std::size_t MiB = std::size_t(1) << 20;

/// Runs `receive` and expects it to refuse the message as malformed.
template <class Receive> void expectMalformed(Receive const& receive) {
    try {
        receive();
        ADD_FAILURE() << "accepted";
    } catch (LLVMException const& e) {
        EXPECT_EQ(e.getMessage(), "the clang worker sent a malformed message");
    }
}

TEST(WireTest, AFrameHeaderIsRefusedOrCostsOnlyTheBytesThatCame) {
    struct Row {
        char const* name;
        std::uint64_t length;
        std::uint8_t kind;
    };
    Row const refused[] = {
        {"a terabyte", std::uint64_t(1) << 40, std::uint8_t(wire::Kind::Result)},
        {"above the longest payload", wire::kMaxPayload + 1, std::uint8_t(wire::Kind::Result)},
        {"kind 0", 0, 0},
        {"an unknown kind", 0, 200},
    };
    for (Row const& row : refused) {
        SCOPED_TRACE(row.name);
        SocketPair pair;
        pair.send(header(row.length, row.kind) + "abc");
        wire::Kind kind;
        std::string payload;
        expectMalformed([&] { wire::receiveFrame(pair.fds[0], kind, payload, std::nullopt); });
    }

    // A gibibyte announced, three bytes sent: the frame is cut short, and the buffer
    // never grew near the announced length.
    SocketPair pair;
    pair.send(header(std::uint64_t(1) << 30, std::uint8_t(wire::Kind::Result)) + "abc");
    pair.closeSender();
    resetPeakMemory();
    std::size_t const before = peakMemory();
    wire::Kind kind;
    std::string payload;
    EXPECT_EQ(wire::receiveFrame(pair.fds[0], kind, payload, std::nullopt), wire::Received::Closed);
    EXPECT_LT(peakMemory(), before + 64 * MiB);
}

TEST(WireTest, ACountIsRefusedWhenTheBytesLeftCannotHoldItsEntries) {
    // No texts, not missing, then eight million occurrences claimed by as many bytes:
    // enough for a byte each, far too few for an occurrence each.
    std::size_t const claimed = 8 * MiB;
    wire::Writer w;
    w.number(0);
    w.number(0);
    w.number(claimed);
    std::string const payload = w.take() + std::string(claimed, '\0');
    resetPeakMemory();
    std::size_t const before = peakMemory();
    PathTable table;
    expectMalformed([&] { wire::decodeUnit(payload, table); });
    EXPECT_LT(peakMemory(), before + 64 * MiB);
}

TEST(WireTest, WhatIsEncodedIsDecoded) {
    PathTable table;
    std::string const path = "/src/a.c", text = "counter";
    UnitResult unit;
    Range const range{&path, 4, 10, &text};
    unit.occurrences.push_back({0x123456789abcdefULL, Role::Definition, range});
    unit.traceRegions.push_back({range, "ctrl.script", 2, 13});
    unit.map.push_back({1, 5, {4, 10, 1, 5, 1, 11}});
    unit.diagnostics.push_back({kReported, "a.c:1:5: warning: w"});
    UnitResult const back = wire::decodeUnit(wire::encodeUnit(unit), table);
    ASSERT_EQ(back.occurrences.size(), 1u);
    EXPECT_EQ(back.occurrences[0].symbol, unit.occurrences[0].symbol);
    EXPECT_EQ(*back.occurrences[0].range.path, path);
    EXPECT_EQ(*back.occurrences[0].range.text, text);
    EXPECT_EQ(back.occurrences[0].range.end, 10u);
    ASSERT_EQ(back.traceRegions.size(), 1u);
    EXPECT_EQ(back.traceRegions[0].script, "ctrl.script");
    ASSERT_EQ(back.map.size(), 1u);
    EXPECT_EQ(back.map[0].aligned.endColumn, 11u);
    ASSERT_EQ(back.diagnostics.size(), 1u);
    EXPECT_EQ(back.diagnostics[0].text, "a.c:1:5: warning: w");

    Command command;
    command.srcFile = "a.c";
    command.includeDirs = {"inc", ""};
    command.defines = {{"A", false, ""}, {"B", true, "1"}};
    Command decoded;
    AnalyzeOptions options;
    wire::decodeAnalyze(wire::encodeAnalyze(command, {true, true}), decoded, options);
    EXPECT_EQ(decoded.includeDirs, command.includeDirs);
    ASSERT_EQ(decoded.defines.size(), 2u);
    EXPECT_EQ(decoded.defines[1].value, "1");
}

} // namespace
