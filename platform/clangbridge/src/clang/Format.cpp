#include "Format.hpp"
#include "Protocol.hpp"

#include <clang/Format/Format.h>
#include <clang/Tooling/Core/Replacement.h>
#include <llvm/Support/Error.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro::tooling::compiler {

namespace {

Diag error(std::string const& path, std::string const& message) {
    return {kFormat, path + ": error: " + message};
}

bool sameFile(struct stat const& a, struct stat const& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

/// The whole file and its status when it was read; false with `errno` set on failure.
bool readFile(std::string const& path, std::string& text, struct stat& status) {
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fstat(fd, &status) == 0;
    char buffer[65536];
    while (ok) {
        ssize_t const n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    int const saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

bool writeAll(int fd, std::string const& text) {
    char const* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t const written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

/// A file beside `path` with no name (`temporary` empty), so that nothing is left of it
/// should the worker die before it is complete; where the file system has no such files,
/// one named in `temporary`. -1 with `errno` set when neither can be made.
int createTemporary(std::string const& path, std::string& temporary) {
    auto const slash = path.rfind('/');
    std::string const dir = slash == 0 ? "/" : path.substr(0, slash);
    int const fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        temporary.clear();
        return fd;
    }
    temporary = path + ".XXXXXX";
    return ::mkstemp(temporary.data());
}

/// Gives the unnamed file `fd` its name beside `path`, in `temporary`; false with
/// `errno` set when it cannot.
bool nameTemporary(int fd, std::string const& path, std::string& temporary) {
    temporary = wire::formattedName(path, ::getpid());
    std::string const self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc, only a privileged process may link a descriptor.
        if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        // Left by a worker of this pid that died before its service removed it.
        if (errno != EEXIST || ::unlink(temporary.c_str()) != 0)
            break;
    }
    temporary.clear();
    return false;
}

/// Writes `text` to a new file beside `path` with the owner, group and permissions of
/// `read`, syncs it and renames it over `path`, unless `path` changed since it was
/// read. Returns the diagnostic of a failure, else none.
std::optional<Diag> replaceFile(std::string const& path, std::string const& text,
                                struct stat const& read) {
    std::string temporary;
    int const fd = createTemporary(path, temporary);
    if (fd < 0)
        return error(path, std::string("cannot write the formatted file: ") + std::strerror(errno));
    bool const unnamed = temporary.empty();
    std::string failure;
    auto step = [&](bool ok) {
        if (failure.empty() && !ok)
            failure = std::strerror(errno);
    };
    step(writeAll(fd, text));
    struct stat created {};
    step(::fstat(fd, &created) == 0);
    // Only root may give a file away; anyone else keeps the owner only where it is theirs.
    if (failure.empty() && (created.st_uid != read.st_uid || created.st_gid != read.st_gid) &&
        ::fchown(fd, read.st_uid, read.st_gid) != 0)
        failure = "cannot keep the file's owner and group";
    step(::fchmod(fd, read.st_mode & 07777) == 0);
    step(::fsync(fd) == 0);
    bool changed = false;
    if (failure.empty()) {
        struct stat now {};
        changed = ::stat(path.c_str(), &now) != 0 || !sameFile(read, now);
        // An unnamed file is named only now, just before it replaces the file.
        if (!changed && unnamed)
            step(nameTemporary(fd, path, temporary));
    }
    step(::close(fd) == 0);
    std::optional<Diag> diagnostic;
    if (!failure.empty())
        diagnostic = error(path, "cannot write the formatted file: " + failure);
    else if (changed)
        diagnostic = error(path, "the file changed while it was formatted; it is left as it is");
    if (!diagnostic && ::rename(temporary.c_str(), path.c_str()) != 0)
        diagnostic =
            error(path, std::string("cannot write the formatted file: ") + std::strerror(errno));
    if (diagnostic && !temporary.empty())
        ::unlink(temporary.c_str());
    return diagnostic;
}

} // namespace

std::vector<Diag> formatFile(std::string const& path) {
    namespace tf = clang::tooling;
    std::vector<Diag> diagnostics;
    // A file the caller may not write is not replaced, though its directory would allow it.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        diagnostics.push_back(error(path, std::string("the file is not writable (") +
                                              std::strerror(errno) + "); it is left as it is"));
        return diagnostics;
    }
    std::string code;
    struct stat read {};
    if (!readFile(path, code, read)) {
        diagnostics.push_back(error(path, "cannot read the file"));
        return diagnostics;
    }
    auto style = clang::format::getStyle("file", path, "LLVM", code);
    if (!style) {
        diagnostics.push_back(error(path, llvm::toString(style.takeError())));
        return diagnostics;
    }
    std::vector<tf::Range> ranges{tf::Range(0, static_cast<unsigned>(code.size()))};
    unsigned cursor = 0;
    tf::Replacements replaces = clang::format::sortIncludes(*style, code, ranges, path, &cursor);
    auto sorted = tf::applyAllReplacements(code, replaces);
    if (!sorted) {
        diagnostics.push_back(error(path, llvm::toString(sorted.takeError())));
        return diagnostics;
    }
    ranges = tf::calculateRangesAfterReplacements(replaces, ranges);
    clang::format::FormattingAttemptStatus status;
    replaces = replaces.merge(clang::format::reformat(*style, *sorted, ranges, path, &status));
    auto result = tf::applyAllReplacements(code, replaces);
    if (!result) {
        diagnostics.push_back(error(path, llvm::toString(result.takeError())));
        return diagnostics;
    }
    if (!status.FormatComplete)
        diagnostics.push_back(
            {kFormat, path + ":" + std::to_string(status.Line) +
                          ": warning: the code could not be formatted completely"});
    if (*result != code)
        if (auto failure = replaceFile(path, *result, read))
            diagnostics.push_back(std::move(*failure));
    return diagnostics;
}

} // namespace tavro::tooling::compiler
