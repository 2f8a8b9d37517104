#pragma once

// Source text with inline range markers, in the style of clangd's test annotations:
// `$name[[text]]` marks a named range, `[[text]]` an unnamed one, and ranges nest. The
// markers are stripped; offsets refer to the stripped text, ends inclusive.

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace clangbridgetest {

class Annotations {
public:
    explicit Annotations(std::string const& annotated) {
        std::vector<std::pair<std::string, std::size_t>> open;
        for (std::size_t i = 0; i < annotated.size();) {
            if (annotated[i] == '$') {
                std::size_t const bracket = annotated.find("[[", i);
                if (bracket == std::string::npos)
                    throw std::invalid_argument("a $name without [[");
                open.emplace_back(annotated.substr(i + 1, bracket - i - 1), m_code.size());
                i = bracket + 2;
            } else if (annotated.compare(i, 2, "[[") == 0) {
                open.emplace_back("", m_code.size());
                i += 2;
            } else if (annotated.compare(i, 2, "]]") == 0 && !open.empty()) {
                auto [name, start] = open.back();
                open.pop_back();
                if (m_code.size() == start)
                    throw std::invalid_argument("an empty range: " + name);
                m_ranges[name].push_back({start, m_code.size() - 1});
                i += 2;
            } else {
                m_code += annotated[i++];
            }
        }
        if (!open.empty())
            throw std::invalid_argument("an unclosed range: " + open.back().first);
    }

    struct Span {
        std::size_t start = 0;
        /// Inclusive.
        std::size_t end = 0;
    };

    std::string const& code() const { return m_code; }
    /// Every range of that name, in text order of their ends.
    std::vector<Span> ranges(std::string const& name = "") const {
        auto it = m_ranges.find(name);
        return it == m_ranges.end() ? std::vector<Span>{} : it->second;
    }
    /// The one range of that name.
    Span range(std::string const& name = "") const {
        auto all = ranges(name);
        if (all.size() != 1)
            throw std::invalid_argument("not exactly one range named " + name);
        return all.front();
    }
    std::map<std::string, std::vector<Span>> const& all() const { return m_ranges; }

private:
    std::string m_code;
    std::map<std::string, std::vector<Span>> m_ranges;
};

} // namespace clangbridgetest
