/*
 * Recognises trace markers in comment tokens and splits them into name, instance and line.
 * parseTraceMarker strips the comment delimiters and then consumes the rest from the front: the
 * helpers take a view by reference and shorten it, so their calls must follow the order of the
 * parts. Ordinary comments yield kind None, while text that starts like a marker but does not fit
 * yields Malformed with a reason.
 */
#include "TraceMarkers.hpp"

#include <limits>

namespace tavro::tooling::compiler {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

void skipBlanks(std::string_view& s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
}

// Stores into `out` only on success. The digits must be followed by a blank or the end, so "12x"
// is rejected.
bool readNumber(std::string_view& s, std::uint64_t& out) {
    skipBlanks(s);
    if (s.empty() || !isDigit(s.front()))
        return false;
    std::uint64_t value = 0;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    while (!s.empty() && isDigit(s.front())) {
        auto const digit = static_cast<std::uint64_t>(s.front() - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently. After
        // 1844674407370955161 the digit 5 still fits and gives the maximum, while 6 is refused.
        if (value > (max - digit) / 10)
            return false; // overflow
        value = value * 10 + digit;
        s.remove_prefix(1);
    }
    if (!s.empty() && !isBlank(s.front()))
        return false;
    out = value;
    return true;
}

bool readName(std::string_view& s, std::string& out) {
    skipBlanks(s);
    if (s.empty())
        return false;
    out.clear();
    // Without a leading quote the name runs to the next blank, and quotes or backslashes inside it
    // are ordinary characters.
    if (s.front() != '"') {
        while (!s.empty() && !isBlank(s.front())) {
            out += s.front();
            s.remove_prefix(1);
        }
        return true;
    }
    s.remove_prefix(1);
    while (!s.empty() && s.front() != '"') {
        // Drops the backslash only before a quote or another backslash, so the character after it
        // is taken literally; any other backslash stays in the name.
        if (s.front() == '\\' && s.size() > 1 && (s[1] == '"' || s[1] == '\\'))
            s.remove_prefix(1);
        out += s.front();
        s.remove_prefix(1);
    }
    if (s.empty())
        return false; // unterminated
    s.remove_prefix(1);
    // An empty quoted name is refused, and so is text directly after the closing quote, as in
    // "a"b.
    return !out.empty() && (s.empty() || isBlank(s.front()));
}

// Starts from a fresh marker, so parts read before the problem are not passed on.
TraceMarker malformed(char const* why) {
    TraceMarker marker;
    marker.kind = TraceMarker::Malformed;
    marker.problem = why;
    return marker;
}

} // namespace

TraceMarker parseTraceMarker(std::string_view comment) {
    std::string_view body;
    if (comment.substr(0, 2) == "//")
        body = comment.substr(2);
    else if (comment.substr(0, 2) == "/*" && comment.size() >= 4)
        body = comment.substr(2, comment.size() - 4);
    else
        return {};
    skipBlanks(body);
    if (body.substr(0, 6) != "@trace")
        return {};
    std::string_view rest = body.substr(6);
    TraceMarker marker;
    // The blank test keeps "-ending" from passing as "-end"; it fails the next test too and
    // becomes malformed.
    if (rest.substr(0, 4) == "-end" && (rest.size() == 4 || isBlank(rest[4]))) {
        rest.remove_prefix(4);
        skipBlanks(rest);
        if (!rest.empty())
            return malformed("text after @trace-end");
        marker.kind = TraceMarker::End;
        return marker;
    }
    if (rest.substr(0, 6) != "-begin" || (rest.size() > 6 && !isBlank(rest[6])))
        return malformed("expected @trace-begin or @trace-end");
    rest.remove_prefix(6);
    if (!readName(rest, marker.name))
        return malformed("expected a script name");
    if (!readNumber(rest, marker.instance))
        return malformed("expected a script instance number");
    if (!readNumber(rest, marker.line))
        return malformed("expected a script line number");
    skipBlanks(rest);
    if (!rest.empty())
        return malformed("text after the script line number");
    marker.kind = TraceMarker::Begin;
    return marker;
}

} // namespace tavro::tooling::compiler
