#pragma once

// What the service and its clang workers send each other over a stream socket: frames
// of a 64-bit length, a kind and a payload of LEB128 numbers and length-prefixed texts.
//
//   worker -> service   Hello (the protocol version) once started; then one Result or
//                       Failure per request, or OutOfMemory just before it exits
//   service -> worker   Analyze (a command and the options) or Format (a path)
//
// A worker exits when the socket closes.

#include "Analyzer.hpp"
#include "Unit.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::tooling::compiler::wire {

enum class Kind : std::uint8_t { Hello = 1, Analyze, Format, Result, Failure, OutOfMemory };

/// The version in the greeting, raised with every change of the messages. The first
/// protocol (version 1) greeted with nothing.
constexpr std::uint64_t kProtocolVersion = 2;

/// The worker's argument that makes it serve on its standard input.
constexpr char const* kServeArgument = "--serve";
/// The exit status of a worker whose memory ran out (after its OutOfMemory frame).
constexpr int kOutOfMemoryExit = 3;
/// The longest payload of a frame: far beyond any unit's result (a unit's offsets are
/// 32-bit), and refused as malformed above.
constexpr std::uint64_t kMaxPayload = std::uint64_t(1) << 32;

/// A payload under construction.
class Writer {
public:
    void number(std::uint64_t value);
    void text(std::string_view value);
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

/// Reads a payload; throws `LLVMException` at a malformed one.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_rest(bytes) {}
    std::uint64_t number();
    std::uint32_t number32();
    /// A number of elements, each taking at least `minBytes` of what is left.
    std::size_t count(std::size_t minBytes);
    std::string text();
    bool done() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

std::string encodeAnalyze(Command const& command, AnalyzeOptions const& options);
void decodeAnalyze(std::string_view payload, Command& command, AnalyzeOptions& options);

/// Paths and texts go once per unit; the ranges refer to them by number.
std::string encodeUnit(UnitResult const& unit);
/// Paths and texts are interned in `table`.
UnitResult decodeUnit(std::string_view payload, PathTable& table);

std::string encodeDiags(std::vector<Diag> const& diags);
std::vector<Diag> decodeDiags(std::string_view payload);

/// The name a worker gives the formatted text of `path` just before that replaces the
/// file; the service removes it should the worker die in between.
std::string formattedName(std::string_view path, long worker);

/// Sends one frame whole (without SIGPIPE); false when the peer is gone.
bool sendFrame(int fd, Kind kind, std::string_view payload);

enum class Received { Frame, Closed, TimedOut };

/// Reads one frame, waiting at most until `deadline` when one is given. `Closed` also
/// stands for a frame cut short. The payload grows as its bytes arrive, so a header
/// costs no more memory than the bytes that follow it; throws `LLVMException` at an
/// unknown kind or a length above `kMaxPayload`.
Received receiveFrame(int fd, Kind& kind, std::string& payload,
                      std::optional<std::chrono::steady_clock::time_point> deadline);

} // namespace tavro::tooling::compiler::wire
