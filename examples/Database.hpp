#pragma once

// Reading a compilation database into what compile commands can carry, and the project's
// own files beside its sources.

#include "tavro/internal/clang/LanguageStandard.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace example {

/// One compile command in plain UTF-8.
struct Command {
    std::string file;
    std::string directory;
    tavro::internal::clang::LanguageStandard language =
        tavro::internal::clang::LanguageStandard::GNU_C17;
    std::vector<std::string> includes;
    std::vector<std::pair<std::string, std::optional<std::string>>> defines;
};

/// What became of the flags a compile command does not carry as given: one text per
/// distinct flag, with the number of commands it was in.
struct FlagNotes {
    std::map<std::string, std::string> what;
    std::map<std::string, std::size_t> counts;
    std::set<std::string> inThisCommand;

    void note(std::string const& flag, std::string const& text);
};

/// What is wrong with a compilation database, naming the file.
struct DatabaseError : std::runtime_error {
    DatabaseError(std::filesystem::path const& file, std::string const& what);
};

/// The commands of one database.
struct Database {
    /// The database file (a folder given is completed with compile_commands.json).
    std::filesystem::path file;
    std::vector<Command> commands;
    /// Each command's source file, absolute and lexically normal.
    std::vector<std::string> sources;
    /// The include folders of -I and -iquote, absolute and lexically normal.
    std::set<std::string> includeFolders;
    FlagNotes notes;
};

/// Reads the database at `path`, a file or a folder holding compile_commands.json.
/// Throws DatabaseError for every way the file is unusable.
Database readDatabase(std::filesystem::path path);

/// Splits a shell command line the way compilation databases write them.
std::vector<std::string> splitCommand(std::string const& line);

/// The literal's name, e.g. "GNU_CXX17".
char const* nameOf(tavro::internal::clang::LanguageStandard standard);

/// The folder whose files count as the project's, and its header files.
struct ProjectFiles {
    /// Empty when there is none; `why` then says why.
    std::filesystem::path folder;
    std::string why;
    std::vector<std::string> headers;
};

/// The common folder of the sources and their include folders outside the system's, or
/// `given`; never `/` or a system folder.
ProjectFiles projectFiles(Database const& database,
                          std::optional<std::filesystem::path> const& given);

} // namespace example
