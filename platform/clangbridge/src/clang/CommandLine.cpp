/*
 * Turns one compile command into the argument list for the clang driver. The language ordinal
 * picks the `-x` and `-std` flags, and the CUDA ordinals also pre-include a virtual header whose
 * path and text are supplied here. Include directories and the source file are resolved against
 * the command's working directory, so the finished list does not depend on the directory the
 * driver runs in.
 */
#include "CommandLine.hpp"

#include <filesystem>
#include <system_error>

namespace tavro::tooling::compiler {

char const* cudaShimPath() {
    return "/__clangbridge__/cuda_shim.h";
}

// The attribute macros come first because `dim3` already uses them. `cudaConfigureCall` is
// declared because clang looks it up when it meets a kernel launch written with `<<<...>>>`.
char const* cudaShimText() {
    // The parse is host-side only and needs no CUDA installation.
    return R"(/* clangbridge: stand-in for the CUDA runtime headers. */
#define __host__ __attribute__((host))
#define __device__ __attribute__((device))
#define __global__ __attribute__((global))
#define __shared__ __attribute__((shared))
#define __constant__ __attribute__((constant))
#define __managed__ __attribute__((managed))
#define __launch_bounds__(...) __attribute__((launch_bounds(__VA_ARGS__)))
struct uint3 { unsigned x, y, z; };
struct dim3 {
    unsigned x, y, z;
    __host__ __device__ dim3(unsigned vx = 1, unsigned vy = 1, unsigned vz = 1)
        : x(vx), y(vy), z(vz) {}
};
typedef struct CUstream_st* cudaStream_t;
extern "C" int cudaConfigureCall(dim3 gridDim, dim3 blockDim, __SIZE_TYPE__ sharedMem = 0,
                                 cudaStream_t stream = 0);
#include <__clang_cuda_builtin_vars.h>
)";
}

// The range must match the `cuda` rows of the table in `languageFlags`.
bool isCuda(int ordinal) {
    return ordinal >= 16 && ordinal <= 24;
}

std::vector<std::string> languageFlags(int ordinal) {
    // In ordinal order: the language (-x) and the standard (empty: clang's default).
    // clang-format off
    static char const* const table[25][2] = {
        {"c", "c90"},        {"c", "c99"},        {"c", "c11"},        {"c", "c17"},
        {"c", "gnu90"},      {"c", "gnu99"},      {"c", "gnu11"},      {"c", "gnu17"},
        {"c++", "c++03"},    {"c++", "c++11"},    {"c++", "c++14"},    {"c++", "c++17"},
        {"c++", "gnu++03"},  {"c++", "gnu++11"},  {"c++", "gnu++14"},  {"c++", "gnu++17"},
        {"cuda", "c++03"},   {"cuda", "c++11"},   {"cuda", "c++14"},   {"cuda", "c++17"},
        {"cuda", "gnu++03"}, {"cuda", "gnu++11"}, {"cuda", "gnu++14"}, {"cuda", "gnu++17"},
        {"cuda", ""},
    };
    // clang-format on
    if (ordinal < 0 || ordinal > 24)
        ordinal = 0;
    // Ordinal 11 gives `-x c++ -std=c++17`; ordinal 24 has an empty standard and gives `-x cuda`
    // alone.
    std::vector<std::string> flags{"-x", table[ordinal][0]};
    if (*table[ordinal][1])
        flags.push_back(std::string("-std=") + table[ordinal][1]);
    if (isCuda(ordinal)) {
        // One host-side job; the path names no SDK, so an installed CUDA never changes
        // the parse.
        flags.insert(flags.end(),
                     {"--cuda-host-only", "-nocudainc", "-nocudalib",
                      "--cuda-path=/__clangbridge__/no-cuda", "-include", cudaShimPath()});
    }
    return flags;
}

// Purely textual apart from asking for the current directory: symbolic links are not resolved and
// the path need not exist. `src/../a.cpp` against `/w` becomes `/w/a.cpp`.
std::string absolutePath(std::string const& path, std::string const& workingDir) {
    namespace fs = std::filesystem;
    fs::path p(path);
    if (p.is_relative()) {
        std::error_code ec;
        fs::path base(workingDir);
        if (base.is_relative()) {
            // If the current directory cannot be read, the root stands in for it, so the result is
            // still absolute.
            fs::path const current = fs::current_path(ec);
            base = ec ? fs::path("/") / base : current / base;
        }
        p = base / p;
    }
    std::string text = p.lexically_normal().string();
    // `/w/inc/` and `/w/inc` must give the same text; the size check keeps the root `/` from
    // becoming empty.
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string workingDirectory(Command const& command) {
    return absolutePath(command.workingDir.empty() ? "." : command.workingDir, "");
}

// A define without a value becomes `-DX`, which clang reads as 1, while one with an empty value
// becomes `-DX=`, an empty macro.
std::vector<std::string> commandLine(Command const& command, std::string const& clang,
                                     std::string const& resourceDir) {
    // Carets and colours off also keep clang from writing "N errors generated.".
    std::vector<std::string> args{clang, "-fsyntax-only", "-resource-dir=" + resourceDir,
                                  "-fno-caret-diagnostics", "-fno-color-diagnostics"};
    for (auto& flag : languageFlags(command.language))
        args.push_back(std::move(flag));
    std::string const dir = workingDirectory(command);
    // The order is kept, since clang searches the directories in the order given.
    for (auto const& include : command.includeDirs)
        args.push_back("-I" + absolutePath(include, dir));
    // No shell is involved: values need no quoting.
    for (auto const& define : command.defines)
        args.push_back("-D" + define.key + (define.hasValue ? "=" + define.value : std::string()));
    // The source goes last because `-x` applies only to the inputs after it.
    args.push_back(absolutePath(command.srcFile, dir));
    return args;
}

} // namespace tavro::tooling::compiler
