#pragma once

// A folder of annotated source files and the real clang service over them. Ranges are
// compared as readable texts ("inc/util.h [42..48] counter", "a.c [30..35] FIELDS #1" for
// a discriminator), paths relative to the folder, so a failure shows what differs.

#include "tests/platform/clangbridge/Annotations.hpp"

#include "tavro/tooling/ClangBridgeProvider.hpp"
#include "tavro/tooling/test/ServiceHooks.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace clangbridgetest {

namespace fs = std::filesystem;
namespace tooling = tavro::tooling;

/// Sets an environment variable (or unsets it, for null) for its lifetime.
class ScopedEnv {
public:
    ScopedEnv(char const* name, char const* value) : m_name(name) {
        if (char const* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
    char const* m_name;
    std::optional<std::string> m_old;
};

// Throws on anything beyond ASCII, because the cast to char would otherwise silently drop the
// upper bits and two different texts could compare equal.
inline std::string utf8(std::u16string const& text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x80)
            throw std::invalid_argument("the fixtures are ASCII");
        out += static_cast<char>(c);
    }
    return out;
}

// Widens char by char without decoding, which is right only for ASCII input.
inline std::u16string utf16(std::string const& text) {
    return std::u16string(text.begin(), text.end());
}

using RangeText = std::string;
using LinkTable = std::map<RangeText, std::set<RangeText>>;

/// The exit code of a child whose body threw.
constexpr int kChildThrew = 125;

/// Runs `body` in a forked child and returns the child's wait status. The child ends
/// with `_exit` and the code `body` returns, or `kChildThrew` when it throws: nothing
/// of the child reaches the test framework, whose TearDown would remove the folder.
template <class Body> int statusOfChild(Body&& body) {
    pid_t const child = ::fork();
    if (child < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (child == 0) {
        int code = kChildThrew;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "waitpid");
    return status;
}

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tooling::test::resetService();
        m_dir = fs::temp_directory_path() /
                ("clangbridge-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_owner = ::getpid();
    }
    void TearDown() override {
        tooling::test::resetService();
        fs::remove_all(m_dir);
    }

    /// Ends a death test's child with `code`. A child that ran SetUp itself (the
    /// "threadsafe" style runs the test again) removes the folder it made first: it never
    /// reaches TearDown.
    [[noreturn]] void exitChild(int code) const {
        if (::getpid() == m_owner) {
            std::error_code ignored;
            fs::remove_all(m_dir, ignored);
        }
        ::_exit(code);
    }

    /// Writes the stripped text of `annotated` to `name` (relative to the folder).
    Annotations const& write(std::string const& name, std::string const& annotated) {
        // The returned reference points into m_files. It stays valid while other files are
        // written, but writing the same name again replaces the annotations it refers to.
        Annotations a(annotated);
        fs::path const path = m_dir / name;
        fs::create_directories(path.parent_path());
        // Binary mode prevents newline translation, so offsets in the file match those in the
        // annotations. The temporary stream closes at the end of the statement, so the file is
        // complete before a service reads it.
        std::ofstream(path, std::ios::binary) << a.code();
        return m_files.insert_or_assign(name, std::move(a)).first->second;
    }

    std::string path(std::string const& name) const { return (m_dir / name).string(); }
    std::u16string upath(std::string const& name) const { return utf16(path(name)); }

    tooling::CompileCommand command(std::string const& name, int language = 7,
                                    std::vector<std::u16string> includes = {},
                                    std::vector<tooling::Define> defines = {}) const {
        return tooling::CompileCommand(upath(name), utf16(m_dir.string()),
                                       static_cast<tooling::LanguageStandard>(language),
                                       std::move(includes), std::move(defines));
    }

    static std::shared_ptr<tooling::ClangBridgeService> service() {
        // Asks the provider anew on each call, so a hook installed in the middle of a test takes
        // effect.
        auto result = tooling::ClangBridgeProvider::getService();
        if (!result)
            throw std::logic_error("no clang service");
        return *result;
    }

    tooling::LinksAnalysis::Output links(std::vector<tooling::CompileCommand> const& commands) {
        auto outputs = service()->analyze(commands, {tooling::LinksAnalysis::Input{}});
        // One input is sent, so the first output is its answer; an output of the other kind makes
        // std::get throw and the test fail.
        return std::get<tooling::LinksAnalysis::Output>(outputs.at(0));
    }
    tooling::TraceAnalysis::Output trace(std::vector<tooling::CompileCommand> const& commands) {
        auto outputs = service()->analyze(commands, {tooling::TraceAnalysis::Input{}});
        return std::get<tooling::TraceAnalysis::Output>(outputs.at(0));
    }

    /// A path under the folder relative to it; any other path as it is.
    std::string shown(std::u16string const& p) const {
        std::string const text = utf8(p);
        std::string const prefix = m_dir.string() + "/";
        return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
    }
    RangeText shown(tooling::SourceRange const& r) const {
        RangeText const text = shown(r.getStart().getPath()) + " [" +
                               std::to_string(r.getStart().getOffset()) + ".." +
                               std::to_string(r.getEnd().getOffset()) + "] " + utf8(r.getText());
        return r.getDiscriminator() ? text + " #" + std::to_string(r.getDiscriminator()) : text;
    }
    RangeText shown(std::string const& file, Annotations::Span s) const {
        return file + " [" + std::to_string(s.start) + ".." + std::to_string(s.end) + "] " +
               m_files.at(file).code().substr(s.start, s.end - s.start + 1);
    }
    RangeText shown(std::string const& file, std::string const& name) const {
        return shown(file, m_files.at(file).range(name));
    }

    /// The links whose anchor lies in one of `files`, with their sources in those files.
    LinkTable actualLinks(tooling::NavLinks const& nav, std::set<std::string> const& files) const {
        LinkTable table;
        for (auto const& sink : nav.getAllSinks()) {
            if (!files.count(shown(sink.getStart().getPath())))
                continue;
            // Creates the entry before looking at sources, so an anchor without any in these files
            // still appears with an empty set, as it does in expectedLinks.
            auto& sources = table[shown(sink)];
            for (auto const& source : nav.getSources(sink))
                if (files.count(shown(source.getStart().getPath())))
                    sources.insert(shown(source));
        }
        return table;
    }

    /// From the annotations of `files`: every range named X (no dot) is an anchor, and
    /// the ranges named X.r in any of the files are its sources. An anchor named X#N has
    /// the discriminator N.
    LinkTable expectedLinks(std::set<std::string> const& files) const {
        LinkTable table;
        std::map<std::string, RangeText> anchors;
        for (auto const& file : files)
            for (auto const& [name, spans] : m_files.at(file).all()) {
                if (name.empty() || name.find('.') != std::string::npos)
                    continue;
                if (spans.size() != 1)
                    throw std::invalid_argument("anchor named twice: " + name);
                std::size_t const hash = name.find('#');
                anchors[name] = shown(file, spans.front()) +
                                (hash == std::string::npos ? "" : " " + name.substr(hash));
                table[anchors[name]];
            }
        for (auto const& file : files)
            for (auto const& [name, spans] : m_files.at(file).all()) {
                if (name.size() < 2 || name.compare(name.size() - 2, 2, ".r") != 0)
                    continue;
                std::string const anchor = name.substr(0, name.size() - 2);
                if (!anchors.count(anchor))
                    throw std::invalid_argument("a reference to no anchor: " + name);
                for (auto const& span : spans)
                    table[anchors[anchor]].insert(shown(file, span));
            }
        return table;
    }

    std::vector<std::string> texts(tooling::DiagnosticResults const& d) const {
        std::vector<std::string> out;
        // Keeps the order of the diagnostics and puts the phase in front, as in "1 some text".
        for (auto const& diag : d.getDiagnostics())
            out.push_back(std::to_string(diag.getPhase()) + " " + utf8(diag.getText()));
        return out;
    }

    fs::path m_dir;
    /// The process that made the folder.
    pid_t m_owner = 0;
    std::map<std::string, Annotations> m_files;
};

} // namespace clangbridgetest
