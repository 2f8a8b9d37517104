// The clang worker: started by the service with a socket as its standard input, it
// answers the requests that arrive there one at a time and exits when the socket
// closes. Memory running out ends it with its own exit status.

#include "Analyzer.hpp"
#include "Format.hpp"
#include "Protocol.hpp"

#include "tavro/tooling/LLVMException.hpp"

#include <llvm/Support/ErrorHandling.h>

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include <malloc.h>
#include <unistd.h>

namespace {

using namespace tavro::tooling;
using namespace tavro::tooling::compiler;

/// The socket to the service.
constexpr int kSocket = 0;

/// Tells the service (without allocating) and exits.
[[noreturn]] void outOfMemory() {
    wire::sendFrame(kSocket, wire::Kind::OutOfMemory, {});
    ::_exit(wire::kOutOfMemoryExit);
}

void llvmOutOfMemory(void*, char const*, bool) {
    outOfMemory();
}

/// The answer to one request.
wire::Kind answer(wire::Kind kind, std::string const& payload, std::optional<Analyzer>& analyzer,
                  std::string& out) {
    try {
        if (kind == wire::Kind::Analyze) {
            Command command;
            AnalyzeOptions options;
            wire::decodeAnalyze(payload, command, options);
            if (!analyzer)
                analyzer.emplace();
            PathTable table;
            out = wire::encodeUnit(analyzer->analyze(command, options, table));
            return wire::Kind::Result;
        }
        if (kind == wire::Kind::Format) {
            out = wire::encodeDiags(formatFile(payload));
            return wire::Kind::Result;
        }
        out = "the clang worker got an unknown request";
    } catch (std::bad_alloc const&) {
        outOfMemory();
    } catch (LLVMException const& e) {
        out = e.getMessage();
    } catch (std::exception const& e) {
        out = e.what();
    }
    return wire::Kind::Failure;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]) != wire::kServeArgument) {
        std::fprintf(stderr,
                     "usage: %s %s\nThe clang service starts this program and talks to it on its "
                     "standard input.\n",
                     argc > 0 ? argv[0] : "clangbridge-worker", wire::kServeArgument);
        return 2;
    }
    // Large blocks (a unit's tables) always mapped, so that what one command frees goes
    // back to the system instead of staying in the heap.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    std::set_new_handler(outOfMemory);
    llvm::install_bad_alloc_error_handler(llvmOutOfMemory);
    int const fd = kSocket;
    wire::Writer hello;
    hello.number(wire::kProtocolVersion);
    if (!wire::sendFrame(fd, wire::Kind::Hello, hello.take()))
        return 0;
    std::optional<Analyzer> analyzer;
    std::string payload, out;
    wire::Kind kind;
    while (wire::receiveFrame(fd, kind, payload, std::nullopt) == wire::Received::Frame) {
        wire::Kind const reply = answer(kind, payload, analyzer, out);
        if (!wire::sendFrame(fd, reply, out))
            break;
        out = std::string();
    }
    return 0;
}
