/*
 * Turns a JSON compilation database into Command values and picks the folder whose headers count
 * as the project's. readDatabase parses and checks the whole file first, then reads its entries in
 * order: argumentsOf yields the words, readEntry sorts them into includes, defines, language and
 * standard, and setStandard settles the standard last. What a Command can't carry exactly goes
 * into the Database's shared FlagNotes, whose per-command set readEntry clears at the start of an
 * entry. projectFiles works on a finished Database, since it needs the absolute sources and
 * include folders gathered on the way. An unusable file or entry ends the reading with a
 * DatabaseError.
 */
#include "Database.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace example {

namespace fs = std::filesystem;
using tavro::internal::clang::LanguageStandard;
using Json = nlohmann::json;

namespace {

// compare() clamps the range to the text's end, so a text shorter than the prefix compares unequal
// instead of throwing.
bool startsWith(std::string const& text, std::string const& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// CUDA is kept apart from C++ because it takes C++ -std spellings but ends in its own range of
// LanguageStandard values.
enum class Language { C, Cxx, Cuda };

char const* languageName(Language language) {
    switch (language) {
    case Language::C:
        return "C";
    case Language::Cxx:
        return "C++";
    case Language::Cuda:
        return "CUDA";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new language isn't handled.
    return "";
}

/// What today's gcc and clang take without -std.
LanguageStandard defaultStandard(Language language) {
    switch (language) {
    case Language::C:
        return LanguageStandard::GNU_C17;
    case Language::Cxx:
        return LanguageStandard::GNU_CXX17;
    case Language::Cuda:
        return LanguageStandard::CUDA_GNU_CXX17;
    }
    return LanguageStandard::GNU_C17;
}

/// The language of a file by its name, as the compilers take it without -x.
Language languageOfName(std::string const& file) {
    // The match is case-sensitive and falls back to C++: "a.c" is C, "a.cu" is CUDA, while
    // "a.cpp", "a.C", "a.h" and a name without an extension are C++.
    std::string const ext = fs::path(file).extension().string();
    return ext == ".c" ? Language::C : ext == ".cu" ? Language::Cuda : Language::Cxx;
}

/// The language an -x value names, if a compile command can express it.
std::optional<Language> languageOfX(std::string const& x) {
    static std::map<std::string, Language> const languages{
        {"c", Language::C},       {"c-header", Language::C},     {"cpp-output", Language::C},
        {"c++", Language::Cxx},   {"c++-header", Language::Cxx}, {"c++-cpp-output", Language::Cxx},
        {"cuda", Language::Cuda}, {"cu", Language::Cuda},
    };
    // "none" is absent from the table: readEntry handles it before asking, because it means going
    // back to the file's name rather than naming a language.
    auto it = languages.find(x);
    return it == languages.end() ? std::nullopt : std::optional<Language>(it->second);
}

/// A -std value: the standard of C or C++ it names, or the nearest one a compile command
/// can express.
struct Spelling {
    // True for a C++ spelling. setStandard compares it with the file's language and drops a
    // standard of the wrong family.
    bool cxx;
    LanguageStandard standard;
    // True when `standard` is merely the nearest match, which makes setStandard leave a note
    // although the flag was used.
    bool approximated;
};

std::optional<Spelling> spellingOf(std::string const& value) {
    using L = LanguageStandard;
    struct Version {
        char const* digits;
        L standard;
        bool approximated;
    };
    // Every spelling gcc and clang accept; those of newer standards read as the newest.
    // Each version is spelt c<digits> (c++<digits>), its GNU dialect gnu<digits>
    // (gnu++<digits>), ten literals further on.
    static Version const cVersions[] = {
        {"89", L::C90, false}, {"90", L::C90, false}, {"99", L::C99, false}, {"9x", L::C99, false},
        {"11", L::C11, false}, {"1x", L::C11, false}, {"17", L::C17, false}, {"18", L::C17, false},
        {"2x", L::C17, true},  {"23", L::C17, true},  {"2y", L::C17, true},
    };
    static Version const cxxVersions[] = {
        {"98", L::CXX03, false}, {"03", L::CXX03, false}, {"0x", L::CXX11, false},
        {"11", L::CXX11, false}, {"1y", L::CXX14, false}, {"14", L::CXX14, false},
        {"1z", L::CXX17, false}, {"17", L::CXX17, false}, {"2a", L::CXX17, true},
        {"20", L::CXX17, true},  {"2b", L::CXX17, true},  {"23", L::CXX17, true},
        {"2c", L::CXX17, true},  {"26", L::CXX17, true},
    };
    // Built once, on the first call, from the two tables. To add a version, add a row there; its
    // plain and GNU spellings both follow from it.
    static std::map<std::string, Spelling> const spellings = [&] {
        std::map<std::string, Spelling> all{
            {"iso9899:1990", {false, L::C90, false}}, {"iso9899:199409", {false, L::C90, true}},
            {"iso9899:1999", {false, L::C99, false}}, {"iso9899:199x", {false, L::C99, false}},
            {"iso9899:2011", {false, L::C11, false}}, {"iso9899:2017", {false, L::C17, false}},
            {"iso9899:2018", {false, L::C17, false}}, {"iso9899:2024", {false, L::C17, true}},
        };
        // Plain arithmetic on the enum's values, so it holds only while the GNU literals stay ten
        // after their plain ones. Reordering the enum would still compile and give wrong
        // standards. For example, "gnu++20" takes the row {"20", CXX17, true}, becomes CXX17 + 10
        // = GNU_CXX17 and stays marked as approximated.
        auto gnu = [](L standard) { return static_cast<L>(static_cast<int>(standard) + 10); };
        for (auto const& v : cVersions) {
            all.emplace(std::string("c") + v.digits, Spelling{false, v.standard, v.approximated});
            all.emplace(std::string("gnu") + v.digits,
                        Spelling{false, gnu(v.standard), v.approximated});
        }
        for (auto const& v : cxxVersions) {
            all.emplace(std::string("c++") + v.digits, Spelling{true, v.standard, v.approximated});
            all.emplace(std::string("gnu++") + v.digits,
                        Spelling{true, gnu(v.standard), v.approximated});
        }
        return all;
    }();
    auto it = spellings.find(value);
    return it == spellings.end() ? std::nullopt : std::optional<Spelling>(it->second);
}

/// The command's standard from its language and its last -std (or -ansi) as written.
void setStandard(Command& command, Language language, std::optional<std::string> const& flag,
                 FlagNotes& notes) {
    // The default is stored before anything is examined, so a missing, unknown or mismatched -std
    // leaves the command with a standard that fits its language.
    LanguageStandard const fallback = defaultStandard(language);
    command.language = fallback;
    std::string const read = std::string("; read as ") + nameOf(fallback);
    if (!flag) {
        // The key starts with a space, which sorts before '-'. In the ordered map these
        // assumptions therefore come ahead of the notes on real flags and can't share a key with
        // one.
        notes.note(std::string(" assumed ") + languageName(language),
                   std::string("assumed ") + nameOf(fallback) + " for " + languageName(language) +
                       " without -std");
        return;
    }
    // substr(5) cuts "-std=". It relies on readEntry passing either "-ansi" or a text with exactly
    // that prefix, whichever way the flag was written.
    std::string const value =
        *flag == "-ansi" ? (language == Language::C ? "c90" : "c++98") : flag->substr(5);
    // Looked up without regard to the language, so that a valid standard of the wrong family gets
    // a different message from an unknown one.
    std::optional<Spelling> const spelling = spellingOf(value);
    if (!spelling) {
        notes.note(*flag, "ignored " + *flag + ": not a standard of C or C++" + read);
    } else if (spelling->cxx != (language != Language::C)) {
        // CUDA counts as C++ here. With -std=c11 on a .cpp file, cxx is false while the language
        // isn't C, so the flag is dropped and GNU_CXX17 stays.
        notes.note(*flag, "ignored " + *flag + ": a standard of " + (spelling->cxx ? "C++" : "C") +
                              ", the file is " + languageName(language) + read);
    } else {
        // The CUDA standards follow the C++ ones, 20 further on.
        command.language =
            language == Language::Cuda
                ? static_cast<LanguageStandard>(static_cast<int>(spelling->standard) + 20)
                : spelling->standard;
        // The name comes from the value after the CUDA shift: -std=c++20 on a .cu file is reported
        // as read as CUDA_CXX17, not CXX17.
        if (spelling->approximated)
            notes.note(*flag, "approximated " + *flag + ": read as " + nameOf(command.language));
    }
}

/// Why a flag a compile command cannot carry makes a difference.
std::string whyIgnored(std::string const& flag) {
    // Expects the flag in the shortened form readEntry makes, such as "-U" for "-UNAME"; the
    // comparisons with whole names depend on that.
    if (flag == "-include" || flag == "-imacros")
        return "a compile command has no forced includes; what the file declares is missing "
               "(false errors likely)";
    if (flag == "-U")
        return "a compile command has no undefines";
    if (startsWith(flag, "-W"))
        return "the service reports clang's default warnings";
    if (startsWith(flag, "-f") || startsWith(flag, "-m") || flag == "-target" ||
        flag == "--target" || flag == "-arch")
        return "a compile command has no compiler options; clang's defaults for this machine";
    return "a compile command has no such setting";
}

/// A path of the entry made absolute against its directory, lexically normal.
fs::path absoluteIn(std::string const& directory, std::string const& path) {
    fs::path p = path;
    // With an empty directory the path stays relative here, and fs::absolute below resolves it
    // against the current directory.
    if (p.is_relative())
        p = fs::path(directory) / p;
    p = fs::absolute(p).lexically_normal();
    // Normalising can leave a trailing slash, which shows as an empty filename. It is removed so
    // that one folder has one spelling in sets and comparisons: "../include/" in "/w/build"
    // becomes "/w/include/", then "/w/include". The root is left as it is. Symbolic links are not
    // resolved.
    if (!p.has_filename() && p != p.root_path())
        p = p.parent_path();
    return p;
}

/// Reads one entry's flags into a command. What a compile command cannot express is
/// noted; output, optimisation, debug information and dependency files change nothing
/// the analyses see and pass in silence.
Command readEntry(Json const& entry, std::vector<std::string> const& args, Database& database) {
    FlagNotes& notes = database.notes;
    Command command;
    command.directory = entry.value("directory", "");
    command.file = entry["file"].get<std::string>();
    // Starts a new command for FlagNotes::note; without this a flag seen in an earlier entry would
    // not be counted again.
    notes.inThisCommand.clear();
    Language const byName = languageOfName(command.file);
    Language language = byName;
    std::optional<std::string> standard;
    static std::set<std::string> const silentWithValue{"-o", "-MF", "-MT", "-MQ"};
    static std::set<std::string> const ignoredWithValue{
        "-include",  "-imacros",  "-U",         "-target", "--target",
        "-isysroot", "--sysroot", "-idirafter", "-Xclang", "-arch"};
    // Starts at 1 because args[0] is the compiler. An empty argument list skips the loop and gets
    // the defaults.
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string const& a = args[i];
        // Takes the flag's value from the next word ("-I dir"), from the same word ("-Idir") or
        // after '=' ("-isystem=dir"). The first form moves i on, but `a` still refers to the flag
        // itself. A flag that ends the list without a value yields nothing and falls through to
        // the later branches.
        auto value = [&](std::string const& flag) -> std::optional<std::string> {
            if (a == flag && i + 1 < args.size())
                return args[++i];
            if (a.size() > flag.size() && startsWith(a, flag))
                return a.substr(a[flag.size()] == '=' ? flag.size() + 1 : flag.size());
            return std::nullopt;
        };
        if (a.empty() || a[0] != '-' || a == "-c" || a == "-pipe" || startsWith(a, "-O") ||
            startsWith(a, "-g") || a == "-MD" || a == "-MMD" || a == "-MP") {
            continue; // the compiler, the source file, what only the build needs
        }
        if (silentWithValue.count(a)) {
            // Steps over the value, which could otherwise be taken for a flag if it began with
            // '-'.
            ++i;
        } else if (auto v = value("-isystem")) {
            // Not entered in includeFolders, unlike -I and -iquote, so a library's folder doesn't
            // pull the project's common folder upwards in projectFiles.
            command.includes.push_back(*v);
            notes.note("-isystem", "approximated -isystem: an ordinary include directory, its "
                                   "headers are indexed as the project's");
        } else if (auto v = value("-iquote")) {
            command.includes.push_back(*v);
            database.includeFolders.insert(absoluteIn(command.directory, *v).string());
            notes.note("-iquote", "approximated -iquote: an ordinary include directory, also "
                                  "searched for #include <...>");
        } else if (auto v = value("-I")) {
            // The command keeps the folder as written, to be read against its working directory;
            // includeFolders gets the absolute form, comparable across commands.
            command.includes.push_back(*v);
            database.includeFolders.insert(absoluteIn(command.directory, *v).string());
        } else if (auto v = value("-D")) {
            // Only the first '=' separates: -DA=b=c defines A as "b=c". -DA= gives an empty value,
            // while -DA gives none at all, and the two stay distinct.
            std::size_t const eq = v->find('=');
            if (eq == std::string::npos)
                command.defines.push_back({*v, std::nullopt});
            else
                command.defines.push_back({v->substr(0, eq), v->substr(eq + 1)});
        } else if (startsWith(a, "-std=") || a == "-ansi") {
            // Later flags overwrite earlier ones, so the last -std or -ansi counts. The two-dash
            // spellings below are rewritten to "-std=" for setStandard.
            standard = a;
        } else if (startsWith(a, "--std=")) {
            standard = a.substr(1);
        } else if (a == "--std" && i + 1 < args.size()) {
            standard = "-std=" + args[++i];
        } else if (auto v = value("-x")) {
            if (*v == "none") {
                language = byName;
            } else if (auto named = languageOfX(*v)) {
                language = *named;
            } else {
                notes.note("-x " + *v, "ignored -x " + *v +
                                           ": a compile command has no such language; read as " +
                                           languageName(byName) + " by the file's name");
                language = byName;
            }
        } else {
            std::string flag = a;
            // Shortens a flag to its bare name so that notes group by flag: "-UA" and "-U B" both
            // become "-U", "--sysroot=/x" becomes "--sysroot". The size test admits a joined value
            // for the two-character flag alone. When the value is a separate word, i skips it.
            for (auto const& withValue : ignoredWithValue)
                if (a == withValue || startsWith(a, withValue + "=") ||
                    (withValue.size() == 2 && startsWith(a, withValue))) {
                    flag = withValue;
                    if (a == withValue)
                        ++i;
                }
            notes.note(flag, "ignored " + flag + ": " + whyIgnored(flag));
        }
    }
    // Done after the loop because -x may come after -std, and whether a standard fits depends on
    // the final language.
    setStandard(command, language, standard, notes);
    return command;
}

std::vector<std::string> argumentsOf(Json const& entry, fs::path const& file, std::size_t n) {
    // "arguments" wins when both keys are present, as it needs no splitting; if it is malformed,
    // the entry fails even when a "command" exists.
    if (entry.contains("arguments")) {
        Json const& args = entry["arguments"];
        if (!args.is_array() ||
            !std::all_of(args.begin(), args.end(), [](Json const& a) { return a.is_string(); }))
            throw DatabaseError(file, "entry " + std::to_string(n) +
                                          ": \"arguments\" is not an array of strings");
        return args.get<std::vector<std::string>>();
    }
    if (entry.contains("command") && entry["command"].is_string())
        return splitCommand(entry["command"].get<std::string>());
    throw DatabaseError(file, "entry " + std::to_string(n) +
                                  " has neither \"arguments\" nor a \"command\" text");
}

/// The JSON library's text without its "[json.exception.<kind>.<id>] " prefix.
std::string jsonText(Json::exception const& e) {
    std::string const text = e.what();
    std::size_t const end = text.find("] ");
    // "[json.exception.type_error.302] type must be string" becomes "type must be string"; a text
    // without that shape is returned whole.
    return text.front() == '[' && end != std::string::npos ? text.substr(end + 2) : text;
}

/// The entries of the database file, checked for what every entry needs.
Json readEntries(fs::path const& path) {
    std::error_code ec;
    if (!fs::exists(path, ec))
        throw DatabaseError(path, "no such file");
    // readDatabase has already completed a folder's path, so this catches a folder that is itself
    // named compile_commands.json.
    if (fs::is_directory(path, ec))
        throw DatabaseError(path, "is a folder");
    std::ifstream in(path, std::ios::binary);
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets the fail bit without the end-of-file bit. Testing it before the text
    // keeps an unreadable file from being reported as empty.
    if (!in && !in.eof())
        throw DatabaseError(path, "cannot be read");
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw DatabaseError(path, "is empty");
    Json database;
    try {
        database = Json::parse(text);
    } catch (Json::parse_error const& e) {
        // The derived exception has to be caught before its base; it alone carries the byte
        // position.
        throw DatabaseError(path, "is not JSON (at byte " + std::to_string(e.byte) + ")");
    } catch (Json::exception const& e) {
        throw DatabaseError(path, "is not JSON (" + jsonText(e) + ")");
    }
    if (database.is_object())
        throw DatabaseError(path, "holds a JSON object; a compilation database is an array of "
                                  "entries with \"directory\", \"file\" and \"arguments\" or "
                                  "\"command\"");
    if (!database.is_array())
        throw DatabaseError(path, std::string("holds a JSON ") + database.type_name() +
                                      "; a compilation database is an array of entries");
    if (database.empty())
        throw DatabaseError(path, "holds no entries");
    std::size_t n = 0;
    for (auto const& entry : database) {
        // Counted from 1, as in the messages of argumentsOf and readDatabase.
        ++n;
        if (!entry.is_object())
            throw DatabaseError(path, "entry " + std::to_string(n) + " is not an object");
        // readEntry relies on this check: it indexes "file" on a const value, which nlohmann::json
        // leaves undefined for a missing key.
        if (!entry.contains("file") || !entry["file"].is_string())
            throw DatabaseError(path, "entry " + std::to_string(n) + " has no \"file\"");
        if (entry.contains("directory") && !entry["directory"].is_string())
            throw DatabaseError(path,
                                "entry " + std::to_string(n) + ": \"directory\" is not a text");
    }
    return database;
}

bool isSystemFolder(fs::path const& folder) {
    static char const* const roots[] = {"/usr",    "/lib", "/lib32", "/lib64",
                                        "/libx32", "/bin", "/sbin",  "/etc"};
    // An empty path equals its own empty root path, so it counts as a system folder too.
    if (folder == folder.root_path())
        return true;
    return std::any_of(std::begin(roots), std::end(roots), [&](char const* root) {
        // Compares whole path components. Relative to /usr, "/usr/include" gives "include" and
        // "/usr" gives ".", both inside; "/usr2" gives "../usr2" and is outside.
        fs::path const relative = folder.lexically_relative(root);
        return !relative.empty() && *relative.begin() != "..";
    });
}

/// The longest folder both `a` and `b` lie in.
fs::path commonFolder(fs::path const& a, fs::path const& b) {
    fs::path common;
    // Works by component, not by character: "/w/app" and "/w/apple" share "/w". Two absolute paths
    // share at least the root.
    for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end() && *i == *j; ++i, ++j)
        common /= *i;
    return common;
}

bool isHeader(fs::path const& file) {
    static std::set<std::string> const extensions{".h",   ".hh",  ".hpp", ".hxx", ".h++",
                                                  ".H",   ".inc", ".inl", ".ipp", ".tcc",
                                                  ".tpp", ".cuh", ".def"};
    return extensions.count(file.extension().string()) != 0;
}

/// The header files below `folder`, hidden folders left out, sorted.
std::vector<std::string> headersBelow(fs::path const& folder) {
    std::vector<std::string> headers;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    // The increment sets or clears ec, so an entry whose type can't be read doesn't end the walk,
    // but a failed step does, keeping the headers found so far. A folder that can't be opened
    // gives an empty list.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string const name = it->path().filename().string();
        if (it->is_directory(ec)) {
            // Has to happen before the next increment, which is what would enter the folder. The
            // starting folder's own name isn't tested.
            if (!name.empty() && name[0] == '.')
                it.disable_recursion_pending();
        } else if (it->is_regular_file(ec) && isHeader(it->path())) {
            headers.push_back(it->path().lexically_normal().string());
        }
    }
    // runDatabase merges this list with set_union, which needs sorted input; directory order is
    // unspecified.
    std::sort(headers.begin(), headers.end());
    return headers;
}

} // namespace

void FlagNotes::note(std::string const& flag, std::string const& text) {
    // emplace keeps the first text for a flag, so later commands add to its count without changing
    // the wording. Two -U flags in one command count once, in two commands twice.
    what.emplace(flag, text);
    if (inThisCommand.insert(flag).second)
        ++counts[flag];
}

DatabaseError::DatabaseError(fs::path const& file, std::string const& what)
    : std::runtime_error("compilation database " + file.string() + ": " + what) {}

char const* nameOf(LanguageStandard standard) {
    using L = LanguageStandard;
    static std::pair<L, char const*> const names[] = {
        {L::C90, "C90"},
        {L::C99, "C99"},
        {L::C11, "C11"},
        {L::C17, "C17"},
        {L::GNU_C90, "GNU_C90"},
        {L::GNU_C99, "GNU_C99"},
        {L::GNU_C11, "GNU_C11"},
        {L::GNU_C17, "GNU_C17"},
        {L::CXX03, "CXX03"},
        {L::CXX11, "CXX11"},
        {L::CXX14, "CXX14"},
        {L::CXX17, "CXX17"},
        {L::GNU_CXX03, "GNU_CXX03"},
        {L::GNU_CXX11, "GNU_CXX11"},
        {L::GNU_CXX14, "GNU_CXX14"},
        {L::GNU_CXX17, "GNU_CXX17"},
        {L::CUDA_CXX03, "CUDA_CXX03"},
        {L::CUDA_CXX11, "CUDA_CXX11"},
        {L::CUDA_CXX14, "CUDA_CXX14"},
        {L::CUDA_CXX17, "CUDA_CXX17"},
        {L::CUDA_GNU_CXX03, "CUDA_GNU_CXX03"},
        {L::CUDA_GNU_CXX11, "CUDA_GNU_CXX11"},
        {L::CUDA_GNU_CXX14, "CUDA_GNU_CXX14"},
        {L::CUDA_GNU_CXX17, "CUDA_GNU_CXX17"},
        {L::CUDA_CUDA, "CUDA_CUDA"},
    };
    // A value without an entry gives an empty text, so a new enumerator needs a row here to show
    // up in notes.
    for (auto const& [value, name] : names)
        if (value == standard)
            return name;
    return "";
}

std::vector<std::string> splitCommand(std::string const& line) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty word from no word: '' or "" sets it without adding characters, so an empty
    // argument survives, while a run of blanks adds none.
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char const c = line[i];
        if (quote) {
            // Within single quotes a backslash is an ordinary character; within double quotes it
            // takes the next character literally. So "-DS=\"x y\"" becomes the one word -DS="x y".
            // Quotes may open and close in the middle of a word.
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < line.size())
                word += line[++i];
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // Ends the last word, which has no blank after it; an unclosed quote is accepted and its text
    // kept.
    if (inWord)
        words.push_back(word);
    return words;
}

Database readDatabase(fs::path path) {
    std::error_code ec;
    if (fs::is_directory(path, ec))
        path /= "compile_commands.json";
    Database database;
    database.file = path;
    Json const entries = readEntries(path);
    try {
        for (auto const& entry : entries) {
            // Entries and commands advance together, one push per entry, so the size plus one is
            // the current entry's number. The handler below counts on this as well, which is why
            // the command is pushed last.
            std::size_t const n = database.commands.size() + 1;
            Command const command = readEntry(entry, argumentsOf(entry, path, n), database);
            database.sources.push_back(absoluteIn(command.directory, command.file).string());
            database.commands.push_back(command);
        }
    } catch (Json::exception const& e) {
        throw DatabaseError(path, "entry " + std::to_string(database.commands.size() + 1) + ": " +
                                      jsonText(e));
    }
    return database;
}

ProjectFiles projectFiles(Database const& database, std::optional<fs::path> const& given) {
    ProjectFiles project;
    if (given) {
        // Resolved against the current directory, not against the database's folder.
        project.folder = absoluteIn(".", given->string());
        std::error_code ec;
        if (!fs::is_directory(project.folder, ec))
            throw std::runtime_error("project folder " + project.folder.string() +
                                     ": no such folder");
    } else {
        std::vector<fs::path> folders;
        for (auto const& source : database.sources)
            folders.push_back(fs::path(source).parent_path());
        // System include folders are left out because a single -I/usr/include would reduce the
        // common folder to the root.
        for (auto const& include : database.includeFolders)
            if (!isSystemFolder(include))
                folders.push_back(include);
        // Needs at least one source; readEntries guarantees that by refusing an empty array.
        // Sources in /w/app/src and /w/app/lib with includes in /w/app/include give /w/app.
        fs::path common = folders.front();
        for (auto const& folder : folders)
            common = commonFolder(common, folder);
        if (isSystemFolder(common)) {
            // Leaves folder and headers empty; the caller recognises this case by the empty folder
            // and prints `why`.
            project.why = "the common folder of the sources and their include folders is " +
                          common.string() +
                          (common == common.root_path() ? "" : ", a system folder");
            return project;
        }
        project.folder = common;
    }
    project.headers = headersBelow(project.folder);
    return project;
}

} // namespace example
