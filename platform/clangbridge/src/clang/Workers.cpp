#include "Workers.hpp"

#include "tavro/tooling/LLVMException.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
        long const n = std::strtol(limit, &end, 10);
        if (end != limit && *end == '\0' && n > 0)
            return std::chrono::seconds(n);
    }
    return std::chrono::minutes(5);
}

WorkerProcess::WorkerProcess(std::string const& path) {
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        throw LLVMException("the clang worker cannot be started: " + errorText(errno));
    m_socket = sockets[0];

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&files);
    ::posix_spawnattr_init(&attributes);
    // The socket is its standard input; nothing else of this process reaches it.
    ::posix_spawn_file_actions_adddup2(&files, sockets[1], 0);
    ::posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&files, 1, 2);
    ::posix_spawn_file_actions_addclosefrom_np(&files, 3);
    // Default signal dispositions and no blocked signal, whatever the caller set.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = path;
    std::string serve = wire::kServeArgument;
    char* argv[] = {program.data(), serve.data(), nullptr};
    int const failed = ::posix_spawn(&m_pid, program.c_str(), &files, &attributes, argv, environ);
    ::posix_spawn_file_actions_destroy(&files);
    ::posix_spawnattr_destroy(&attributes);
    ::close(sockets[1]);
    if (failed) {
        m_pid = -1;
        ::close(m_socket);
        m_socket = -1;
        throw LLVMException("the clang worker " + path +
                            " cannot be started: " + errorText(failed));
    }

    wire::Kind kind;
    std::string payload;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    wire::Received const got = wire::receiveFrame(m_socket, kind, payload, deadline);
    if (got != wire::Received::Frame || kind != wire::Kind::Hello) {
        std::string const death = end(true);
        throw LLVMException("the clang worker " + path + " cannot be started: " + death);
    }
}

WorkerProcess::~WorkerProcess() {
    if (m_pid > 0)
        end(false); // an idle worker exits when its socket closes
}

std::string WorkerProcess::end(bool kill) {
    if (kill)
        ::kill(m_pid, SIGKILL);
    ::close(m_socket);
    m_socket = -1;
    // A worker that does not end by itself within the grace time is killed.
    int status = 0;
    pid_t got = 0;
    for (int waited = 0; (got = ::waitpid(m_pid, &status, WNOHANG)) == 0; ++waited) {
        if (waited == 500)
            ::kill(m_pid, SIGKILL);
        ::usleep(waited < 100 ? 1000 : 10000);
    }
    while (got < 0 && errno == EINTR)
        got = ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    if (got < 0)
        return "clang stopped"; // reaped elsewhere: the caller ignores its children
    if (WIFSIGNALED(status))
        return "clang crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
    if (WIFEXITED(status) && WEXITSTATUS(status) == wire::kOutOfMemoryExit)
        return "clang ran out of memory";
    return "clang stopped (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

WorkerProcess::Outcome WorkerProcess::request(wire::Kind kind, std::string const& payload,
                                              std::chrono::seconds limit) {
    Outcome outcome;
    auto const deadline = std::chrono::steady_clock::now() + limit;
    wire::Received got = wire::Received::Closed;
    if (wire::sendFrame(m_socket, kind, payload))
        got = wire::receiveFrame(m_socket, outcome.kind, outcome.payload, deadline);
    switch (got) {
    case wire::Received::Frame:
        return outcome;
    case wire::Received::TimedOut:
        outcome.state = Outcome::TimedOut;
        end(true);
        return outcome;
    case wire::Received::Closed:
        break;
    }
    outcome.state = Outcome::Died;
    outcome.death = end(false);
    return outcome;
}

} // namespace tavro::tooling::compiler
