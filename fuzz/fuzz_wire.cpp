// The messages between the clang service and its workers, both directions: a payload or
// frame is decoded or refused as malformed (never anything else), what is decoded encodes
// to bytes that decode to the same, and a frame costs no more than the bytes that came.

#include "fuzz/FuzzSupport.hpp"

#include "platform/clangbridge/src/clang/Protocol.hpp"
#include "tavro/tooling/LLVMException.hpp"

#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace tavro::tooling;
using namespace tavro::tooling::compiler;

/// Runs `decode`; false when it refused the bytes as malformed.
template <class Decode> bool decodes(Decode const& decode) {
    try {
        decode();
        return true;
    } catch (LLVMException const& e) {
        fuzz::check(e.getMessage() == "the clang worker sent a malformed message",
                    "a refusal says the message is malformed");
        return false;
    }
}

/// The service's request to a worker.
void analyzeRequest(std::string const& payload) {
    Command command;
    AnalyzeOptions options;
    if (!decodes([&] { wire::decodeAnalyze(payload, command, options); }))
        return;
    std::string const encoded = wire::encodeAnalyze(command, options);
    Command again;
    AnalyzeOptions againOptions;
    wire::decodeAnalyze(encoded, again, againOptions);
    fuzz::check(wire::encodeAnalyze(again, againOptions) == encoded,
                "a decoded request encodes to itself");
}

/// A worker's result of a unit.
void unitResult(std::string const& payload) {
    PathTable table;
    UnitResult unit;
    if (!decodes([&] { unit = wire::decodeUnit(payload, table); }))
        return;
    std::string const encoded = wire::encodeUnit(unit);
    fuzz::check(wire::encodeUnit(wire::decodeUnit(encoded, table)) == encoded,
                "a decoded unit encodes to itself");
}

/// A worker's diagnostics of a formatted file.
void diagnostics(std::string const& payload) {
    std::vector<Diag> diags;
    if (!decodes([&] { diags = wire::decodeDiags(payload); }))
        return;
    std::string const encoded = wire::encodeDiags(diags);
    fuzz::check(wire::encodeDiags(wire::decodeDiags(encoded)) == encoded,
                "decoded diagnostics encode to themselves");
}

/// Bytes on a socket whose sender has closed.
void frame(std::string const& bytes) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    // Without waiting: bytes beyond the socket's buffer are not sent, as nobody reads yet.
    bool const sent = ::send(fds[1], bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
                      ssize_t(bytes.size());
    ::close(fds[1]);
    if (sent) {
        wire::Kind kind;
        std::string payload;
        wire::Received got = wire::Received::Closed;
        if (decodes([&] { got = wire::receiveFrame(fds[0], kind, payload, std::nullopt); })) {
            fuzz::check(got != wire::Received::TimedOut, "no deadline, no time-out");
            fuzz::check(got == wire::Received::Closed || payload.size() + 9 <= bytes.size(),
                        "a frame holds only bytes that came");
            fuzz::check(payload.capacity() <= 2 * bytes.size() + (std::size_t(1) << 20),
                        "a frame's buffer grows a chunk at most beyond the bytes that came");
        }
    }
    ::close(fds[0]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    fuzz::Reader in(data, size);
    std::uint8_t const which = in.byte();
    std::string const rest = in.rest();
    switch (which % 4) {
    case 0:
        analyzeRequest(rest);
        break;
    case 1:
        unitResult(rest);
        break;
    case 2:
        diagnostics(rest);
        break;
    default:
        frame(rest);
        break;
    }
    return 0;
}
