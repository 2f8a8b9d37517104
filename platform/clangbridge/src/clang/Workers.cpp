#include "Workers.hpp"

#include "tavro/tooling/LLVMException.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavro::tooling::compiler {

namespace {

bool isExecutable(std::string const& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

/// The folder of the file this function is in (the library), or empty.
std::string libraryDir() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&libraryDir), &info) || !info.dli_fname)
        return {};
    std::string_view const file(info.dli_fname);
    auto const slash = file.rfind('/');
    return slash == std::string_view::npos ? std::string(".") : std::string(file.substr(0, slash));
}

std::string errorText(int error) {
    return std::strerror(error);
}

/// `waitid`'s P_PIDFD, also where the C library does not name it.
constexpr idtype_t kByPidfd = static_cast<idtype_t>(3);

/// A pidfd of `pid`; -1 where the system has none (before Linux 5.3), -2 when the
/// process is no child of this one any more (it was reaped by someone else).
int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    int const fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); // close-on-exec
    if (fd < 0)
        return errno == ESRCH ? -2 : -1;
    // Reaped and its pid reused between the spawn and now: not the worker.
    siginfo_t info{};
    if (::waitid(kByPidfd, static_cast<id_t>(fd), &info, WEXITED | WNOHANG | WNOWAIT) != 0 &&
        errno == ECHILD) {
        ::close(fd);
        return -2;
    }
    return fd;
#else
    (void)pid;
    return -1;
#endif
}

/// How a worker ended.
struct Exit {
    enum How { Exited, Signalled, ReapedElsewhere } how = ReapedElsewhere;
    /// The exit status or the signal.
    int value = 0;
};

/// What ended a worker, as the diagnostics say it.
std::string describe(Exit const& exit) {
    switch (exit.how) {
    case Exit::Signalled:
        return std::string(exit.value == SIGKILL ? "clang was killed" : "clang crashed") +
               " (signal " + std::to_string(exit.value) + ")";
    case Exit::Exited:
        return "clang stopped (exit status " + std::to_string(exit.value) + ")";
    case Exit::ReapedElsewhere:
        break;
    }
    return "clang stopped (its exit status was collected elsewhere in this process)";
}

Exit fromStatus(int status) {
    if (WIFSIGNALED(status))
        return {Exit::Signalled, WTERMSIG(status)};
    return {Exit::Exited, WEXITSTATUS(status)};
}

/// The time a worker has to end by itself once its socket is closed.
constexpr std::chrono::milliseconds kGraceTime{4000};

/// The error number of a failed `posix_spawn*` call.
struct SpawnError {
    int number;
};

/// Throws `SpawnError` when a `posix_spawn*` call failed.
void check(int error) {
    if (error)
        throw SpawnError{error};
}

/// The file actions and attributes of a spawn, destroyed with it.
class SpawnSetup {
public:
    SpawnSetup() {
        check(::posix_spawn_file_actions_init(&files));
        if (int const error = ::posix_spawnattr_init(&attributes)) {
            ::posix_spawn_file_actions_destroy(&files);
            throw SpawnError{error};
        }
    }
    ~SpawnSetup() {
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&files);
    }
    SpawnSetup(SpawnSetup const&) = delete;
    SpawnSetup& operator=(SpawnSetup const&) = delete;

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
};

} // namespace

std::optional<std::string> workerPath() {
    if (char const* given = std::getenv("CLANGBRIDGE_WORKER"); given && *given) {
        if (isExecutable(given))
            return std::string(given);
        return std::nullopt;
    }
    std::string const dir = libraryDir();
    if (dir.empty())
        return std::nullopt;
    for (std::string path : {dir + "/" CLANGBRIDGE_WORKER_RELATIVE_DIR "/clangbridge-worker",
                             dir + "/clangbridge-worker"})
        if (isExecutable(path))
            return path;
    return std::nullopt;
}

std::chrono::seconds commandTimeLimit() {
    if (char const* limit = std::getenv("CLANGBRIDGE_TIMEOUT")) {
        char* end = nullptr;
        long const n = std::strtol(limit, &end, 10); // LONG_MAX when out of range
        if (end != limit && *end == '\0' && n > 0)
            return std::min(std::chrono::seconds(n), kLongestTimeLimit);
    }
    return std::chrono::minutes(5);
}

void UniqueFd::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

WorkerProcess::WorkerProcess(std::string const& path, std::chrono::seconds limit) {
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        throw LLVMException("the clang worker cannot be started: " + errorText(errno));
    m_socket.reset(sockets[0]);
    {
        UniqueFd const theirs(sockets[1]);
        spawn(path, theirs.get());
    }
    try {
        greet(path, limit);
    } catch (...) {
        if (m_pid > 0)
            end(true);
        throw;
    }
}

void WorkerProcess::spawn(std::string const& path, int socket) {
    std::string program = path;
    std::string serve = wire::kServeArgument;
    char* argv[] = {program.data(), serve.data(), nullptr};
    pid_t pid = -1;
    try {
        SpawnSetup setup;
        // The socket is its standard input; nothing else of this process reaches it.
        check(::posix_spawn_file_actions_adddup2(&setup.files, socket, 0));
        check(::posix_spawn_file_actions_addopen(&setup.files, 1, "/dev/null", O_WRONLY, 0));
        check(::posix_spawn_file_actions_adddup2(&setup.files, 1, 2));
        check(::posix_spawn_file_actions_addclosefrom_np(&setup.files, 3));
        // Default signal dispositions and no blocked signal, whatever the caller set.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        check(::posix_spawnattr_setsigmask(&setup.attributes, &none));
        check(::posix_spawnattr_setsigdefault(&setup.attributes, &all));
        check(::posix_spawnattr_setflags(&setup.attributes,
                                         POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
        check(::posix_spawn(&pid, program.c_str(), &setup.files, &setup.attributes, argv, environ));
    } catch (SpawnError const& error) {
        throw LLVMException("the clang worker " + path +
                            " cannot be started: " + errorText(error.number));
    }
    m_pid = pid;
    int const pidfd = openPidfd(pid);
    if (pidfd == -2) {
        m_pid = -1; // nothing left to reap or to signal
        throw LLVMException("the clang worker " + path + " cannot be started: " + describe(Exit{}));
    }
    m_pidfd.reset(pidfd);
}

void WorkerProcess::greet(std::string const& path, std::chrono::seconds limit) {
    auto cannotStart = [&](std::string const& why) {
        return LLVMException("the clang worker " + path + " cannot be started: " + why);
    };
    std::chrono::seconds const wait =
        std::min<std::chrono::seconds>(limit, std::chrono::minutes(1));
    wire::Kind kind = wire::Kind::Hello;
    std::string payload;
    wire::Received got = wire::Received::Closed;
    try {
        got = wire::receiveFrame(m_socket.get(), kind, payload,
                                 std::chrono::steady_clock::now() + wait);
    } catch (LLVMException const&) {
        throw cannotStart("it sent a malformed greeting");
    }
    if (got == wire::Received::TimedOut)
        throw cannotStart("clang did not start within " + std::to_string(wait.count()) + " s");
    if (got == wire::Received::Closed)
        throw cannotStart(end(true));
    // Version 1 greeted with nothing.
    std::uint64_t version = 1;
    bool wellFormed = kind == wire::Kind::Hello;
    if (wellFormed && !payload.empty()) {
        try {
            wire::Reader r(payload);
            version = r.number();
            wellFormed = r.done();
        } catch (LLVMException const&) {
            wellFormed = false;
        }
    }
    if (!wellFormed)
        throw cannotStart("it sent a malformed greeting");
    if (version != wire::kProtocolVersion)
        throw cannotStart("it speaks protocol version " + std::to_string(version) +
                          ", the service version " + std::to_string(wire::kProtocolVersion));
}

WorkerProcess::~WorkerProcess() {
    if (m_pid <= 0)
        return;
    try {
        end(false); // an idle worker exits when its socket closes
    } catch (std::bad_alloc const&) {
        // reaped; only the text of how it ended could not be made
    }
}

void WorkerProcess::signal(int number) const {
#ifdef SYS_pidfd_send_signal
    if (m_pidfd.get() >= 0) {
        ::syscall(SYS_pidfd_send_signal, m_pidfd.get(), number, nullptr, 0);
        return;
    }
#endif
    ::kill(m_pid, number);
}

std::string WorkerProcess::end(bool kill) {
    if (kill)
        signal(SIGKILL);
    m_socket.reset();
    // A worker that does not end by itself within the grace time is killed.
    Exit exit;
    int status = 0;
    if (m_pidfd.get() >= 0) {
        using namespace std::chrono;
        auto const until = steady_clock::now() + kGraceTime;
        for (pollfd p{m_pidfd.get(), POLLIN, 0};;) {
            auto const left = duration_cast<milliseconds>(until - steady_clock::now()).count();
            int const ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
            if (ready > 0)
                break;
            if (ready == 0 || errno != EINTR) {
                signal(SIGKILL);
                break;
            }
        }
        siginfo_t info{};
        int got;
        while ((got = ::waitid(kByPidfd, static_cast<id_t>(m_pidfd.get()), &info, WEXITED)) != 0 &&
               errno == EINTR) {
        }
        if (got == 0)
            exit = {info.si_code == CLD_EXITED ? Exit::Exited : Exit::Signalled, info.si_status};
        else if (errno == EINVAL && ::waitpid(m_pid, &status, 0) == m_pid) // Linux 5.3
            exit = fromStatus(status);
    } else {
        pid_t got = 0;
        for (int waited = 0; (got = ::waitpid(m_pid, &status, WNOHANG)) == 0; ++waited) {
            if (waited == 500)
                ::kill(m_pid, SIGKILL);
            ::usleep(waited < 100 ? 1000 : 10000);
        }
        while (got < 0 && errno == EINTR)
            got = ::waitpid(m_pid, &status, 0);
        if (got == m_pid)
            exit = fromStatus(status);
    }
    m_pid = -1;
    m_pidfd.reset();
    return describe(exit);
}

WorkerProcess::Outcome WorkerProcess::request(wire::Kind kind, std::string const& payload,
                                              std::chrono::seconds limit) {
    Outcome outcome;
    pid_t const pid = m_pid;
    auto const deadline = std::chrono::steady_clock::now() + limit;
    wire::Received got = wire::Received::Closed;
    try {
        if (wire::sendFrame(m_socket.get(), kind, payload))
            got = wire::receiveFrame(m_socket.get(), outcome.kind, outcome.payload, deadline);
    } catch (LLVMException const&) {
        end(true);
        throw;
    }
    switch (got) {
    case wire::Received::Frame:
        if (outcome.kind != wire::Kind::OutOfMemory)
            return outcome;
        outcome.state = Outcome::Died;
        end(false);
        outcome.death = "clang ran out of memory";
        break;
    case wire::Received::TimedOut:
        outcome.state = Outcome::TimedOut;
        end(true);
        break;
    case wire::Received::Closed:
        outcome.state = Outcome::Died;
        outcome.death = end(false);
        break;
    }
    // What a worker ended while it replaced a file may have left.
    if (kind == wire::Kind::Format)
        ::unlink(wire::formattedName(payload, pid).c_str());
    return outcome;
}

} // namespace tavro::tooling::compiler
