#pragma once

// The service's side of its clang workers: where the worker program is, and one running
// worker process with its socket.

#include "Protocol.hpp"

#include <chrono>
#include <optional>
#include <string>

#include <sys/types.h>

namespace tavro::tooling::compiler {

/// The worker program: `CLANGBRIDGE_WORKER` when set, else the installed program
/// relative to this library's own file, else one beside it (the build tree). Empty when
/// that is no executable file.
std::optional<std::string> workerPath();

/// The time one command may take: `CLANGBRIDGE_TIMEOUT` seconds when that is a positive
/// number, else five minutes.
std::chrono::seconds commandTimeLimit();

/// One started worker. Not thread-safe: each thread of the pool runs its own.
class WorkerProcess {
public:
    /// Starts `path` without a shell, its socket as its only inherited descriptor
    /// (standard output and error go to /dev/null), and waits for its greeting. Throws
    /// `LLVMException` when it cannot be started.
    explicit WorkerProcess(std::string const& path);
    ~WorkerProcess();
    WorkerProcess(WorkerProcess const&) = delete;
    WorkerProcess& operator=(WorkerProcess const&) = delete;

    struct Outcome {
        enum State { Answered, Died, TimedOut } state = Answered;
        wire::Kind kind = wire::Kind::Result;
        std::string payload;
        /// What ended the worker (`Died`): a text such as "crashed (signal 11)".
        std::string death;
    };

    /// Sends one request and waits for its answer at most `limit`. A worker that died
    /// or timed out is ended and reaped; it takes no further request.
    Outcome request(wire::Kind kind, std::string const& payload, std::chrono::seconds limit);

    pid_t pid() const { return m_pid; }

private:
    /// Kills (when `kill`) and reaps the process; what ended it.
    std::string end(bool kill);

    pid_t m_pid = -1;
    int m_socket = -1;
};

} // namespace tavro::tooling::compiler
