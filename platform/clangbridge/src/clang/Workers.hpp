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
/// number (at most `kLongestTimeLimit`), else five minutes.
std::chrono::seconds commandTimeLimit();

/// Any longer limit is this one: a deadline this far ahead still fits the clock.
constexpr std::chrono::seconds kLongestTimeLimit{1000000000};

/// A file descriptor, closed with its owner.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd const&) = delete;
    UniqueFd& operator=(UniqueFd const&) = delete;

    int get() const { return m_fd; }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

/// One started worker. Not thread-safe: each thread of the pool runs its own.
class WorkerProcess {
public:
    /// Starts `path` without a shell, its socket as its only inherited descriptor
    /// (standard output and error go to /dev/null), and waits for its greeting, at most
    /// `limit` and at most a minute. Throws `LLVMException` when it cannot be started,
    /// its greeting is malformed or it speaks another version of the protocol; nothing
    /// of it is left then.
    WorkerProcess(std::string const& path, std::chrono::seconds limit);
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
    /// or timed out is ended and reaped; it takes no further request. A malformed answer
    /// ends the worker and throws `LLVMException`.
    Outcome request(wire::Kind kind, std::string const& payload, std::chrono::seconds limit);

    pid_t pid() const { return m_pid; }

private:
    /// Spawns the program with the other end of the socket; throws when it cannot.
    void spawn(std::string const& path, int socket);
    /// Waits for the greeting; throws when there is none or not the right one.
    void greet(std::string const& path, std::chrono::seconds limit);
    /// Sends `signal` to the worker (by its pidfd where there is one).
    void signal(int signal) const;
    /// Kills (when `kill`) and reaps the process; what ended it.
    std::string end(bool kill);

    pid_t m_pid = -1;
    /// The worker's process, when the system offers pidfds: its pid may be freed and
    /// reused once someone else reaps it, the pidfd goes on naming the worker.
    UniqueFd m_pidfd;
    UniqueFd m_socket;
};

} // namespace tavro::tooling::compiler
