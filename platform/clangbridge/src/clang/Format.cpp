#include "Format.hpp"

#include <clang/Format/Format.h>
#include <clang/Tooling/Core/Replacement.h>
#include <llvm/Support/Error.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro::tooling::compiler {

namespace {

Diag error(std::string const& path, std::string const& message) {
    return {kFormat, path + ": error: " + message};
}

/// Writes `text` to a new file beside `path` and renames it over `path`, keeping the
/// permissions. Returns an empty text on success, else why it failed.
std::string replaceFile(std::string const& path, std::string const& text) {
    struct stat original {};
    if (::stat(path.c_str(), &original) != 0)
        return std::strerror(errno);
    std::string temporary = path + ".XXXXXX";
    int const fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return std::strerror(errno);
    char const* data = text.data();
    std::size_t left = text.size();
    std::string failure;
    while (left > 0) {
        ssize_t const written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failure = std::strerror(errno);
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (failure.empty() && ::fchmod(fd, original.st_mode & 07777) != 0)
        failure = std::strerror(errno);
    if (::close(fd) != 0 && failure.empty())
        failure = std::strerror(errno);
    if (failure.empty() && ::rename(temporary.c_str(), path.c_str()) != 0)
        failure = std::strerror(errno);
    if (!failure.empty())
        ::unlink(temporary.c_str());
    return failure;
}

} // namespace

std::vector<Diag> formatFile(std::string const& path) {
    namespace tf = clang::tooling;
    std::vector<Diag> diagnostics;
    std::string code;
    {
        std::ifstream in(path, std::ios::binary);
        code.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) {
            diagnostics.push_back(error(path, "cannot read the file"));
            return diagnostics;
        }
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
    if (*result != code) {
        std::string const failure = replaceFile(path, *result);
        if (!failure.empty())
            diagnostics.push_back(error(path, "cannot write the formatted file: " + failure));
    }
    return diagnostics;
}

} // namespace tavro::tooling::compiler
