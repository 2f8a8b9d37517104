#pragma once

// Script trace markers: comments a script-driven generator writes around the code one
// script line produced.
//
//   /* @trace-begin NAME INSTANCE LINE */   opens a region (regions nest)
//   /* @trace-end */                        closes the innermost open region
//
// The `//` form works alike. NAME is a run of non-blank characters, or a double-quoted
// string in which \" and \\ stand for " and \. INSTANCE and LINE are decimal unsigned
// 64-bit numbers. Blanks between the parts are free; nothing may follow LINE. A comment
// whose text starts with "@trace" and does not match is malformed.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::tooling::compiler {

struct TraceMarker {
    enum Kind { None, Begin, End, Malformed };
    Kind kind = None;
    std::string name;
    std::uint64_t instance = 0;
    std::uint64_t line = 0;
    /// Why a malformed marker does not parse.
    std::string problem;
};

/// `comment` is the whole comment token, delimiters included.
TraceMarker parseTraceMarker(std::string_view comment);

} // namespace tavro::tooling::compiler
