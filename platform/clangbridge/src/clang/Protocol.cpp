/*
 * Turns the records exchanged with a clang worker into bytes and back, and moves those bytes over
 * a stream socket. Each encoder fills a `Writer`, and its decoder takes the same fields in the
 * same order from a `Reader`; nothing in the bytes names a field, so both sides must change
 * together. A count, length or index that does not fit throws through `malformed`. `sendFrame`
 * puts a nine-byte header before the payload, and `receiveFrame` checks that header before it
 * reads the rest.
 */
#include "Protocol.hpp"

#include "tavro/tooling/LLVMException.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <unordered_map>

#include <poll.h>
#include <sys/socket.h>

namespace tavro::tooling::compiler::wire {

// Seven bits go into each byte, lowest first, and the high bit says that more follow: 300 becomes
// 0xac 0x02. The loop tests at its end, so 0 still takes one byte, which the minimum entry sizes
// below rely on.
void Writer::number(std::uint64_t value) {
    do {
        char byte = static_cast<char>(value & 0x7f);
        value >>= 7;
        if (value)
            byte = static_cast<char>(byte | 0x80);
        m_bytes.push_back(byte);
    } while (value);
}

void Writer::text(std::string_view value) {
    number(value.size());
    m_bytes.append(value);
}

namespace {

[[noreturn]] void malformed() {
    throw LLVMException("the clang worker sent a malformed message");
}

// The fewest bytes each kind of entry takes (a number or a text's length is a byte at
// least), so that a count can be checked against the bytes left before any entry is made.
constexpr std::size_t kTextBytes = 1;
// Path number, start, length and text number, as `encodeUnit` writes a range. These sizes must
// stay lower bounds: one set too high makes `Reader::count` reject valid messages.
constexpr std::size_t kRangeBytes = 4;
// The two halves of the symbol, the role and the range: 7 bytes.
constexpr std::size_t kOccurrenceBytes = 2 + 1 + kRangeBytes;
constexpr std::size_t kTraceRegionBytes = kRangeBytes + kTextBytes + 2;
constexpr std::size_t kMapEntryBytes = 8;
constexpr std::size_t kDiagBytes = 1 + kTextBytes;
constexpr std::size_t kDefineBytes = kTextBytes + 1 + kTextBytes;

/// Numbers the distinct paths and texts of a unit in the order they are met.
class Strings {
public:
    // Keyed by address, not by content: equal texts share a number only when they are one object,
    // as those interned in one `PathTable` are. The number is the position in `order()`, which the
    // decoder uses as its index.
    std::uint64_t operator()(std::string const* s) {
        auto [it, fresh] = m_index.try_emplace(s, m_order.size());
        if (fresh)
            m_order.push_back(s);
        return it->second;
    }
    std::vector<std::string const*> const& order() const { return m_order; }

private:
    std::unordered_map<std::string const*, std::uint64_t> m_index;
    std::vector<std::string const*> m_order;
};

void writeDiags(Writer& w, std::vector<Diag> const& diags) {
    w.number(diags.size());
    for (Diag const& d : diags) {
        // Through 32 bits first: a negative phase widened straight to 64 bits would be refused by
        // `number32` on the other side.
        w.number(static_cast<std::uint32_t>(d.phase));
        w.text(d.text);
    }
}

std::vector<Diag> readDiags(Reader& r) {
    std::vector<Diag> diags(r.count(kDiagBytes));
    for (Diag& d : diags) {
        d.phase = static_cast<int>(r.number32());
        d.text = r.text();
    }
    return diags;
}

} // namespace

std::uint64_t Reader::number() {
    std::uint64_t value = 0;
    // Shifts 0 to 63 allow ten bytes, as many as a full 64-bit value takes. A tenth byte that
    // still announces another one is malformed.
    for (unsigned shift = 0; shift < 64; shift += 7) {
        if (m_rest.empty())
            malformed();
        auto const byte = static_cast<unsigned char>(m_rest.front());
        m_rest.remove_prefix(1);
        // Widened before the shift, since shifting an `int` by 32 or more is undefined.
        value |= std::uint64_t(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
    }
    malformed();
}

std::uint32_t Reader::number32() {
    std::uint64_t const value = number();
    if (value > std::numeric_limits<std::uint32_t>::max())
        malformed();
    return static_cast<std::uint32_t>(value);
}

std::size_t Reader::count(std::size_t minBytes) {
    std::uint64_t const n = number();
    // Dividing avoids the overflow that `n * minBytes` could have. With 20 bytes left and entries
    // of at least 7, a count of 2 passes and 3 is refused, before the caller allocates anything.
    // `minBytes` must not be 0.
    if (n > m_rest.size() / minBytes)
        malformed();
    return static_cast<std::size_t>(n);
}

std::string Reader::text() {
    std::uint64_t const size = number();
    if (size > m_rest.size())
        malformed();
    std::string value(m_rest.substr(0, size));
    m_rest.remove_prefix(size);
    return value;
}

std::string encodeAnalyze(Command const& command, AnalyzeOptions const& options) {
    Writer w;
    w.number(options.links);
    w.number(options.trace);
    w.text(command.srcFile);
    w.text(command.workingDir);
    w.number(static_cast<std::uint32_t>(command.language));
    w.number(command.includeDirs.size());
    for (auto const& dir : command.includeDirs)
        w.text(dir);
    w.number(command.defines.size());
    for (auto const& define : command.defines) {
        w.text(define.key);
        w.number(define.hasValue);
        w.text(define.value);
    }
    return w.take();
}

// Appends to the include folders and defines, so `command` must come in with both lists empty.
void decodeAnalyze(std::string_view payload, Command& command, AnalyzeOptions& options) {
    Reader r(payload);
    options.links = r.number() != 0;
    options.trace = r.number() != 0;
    command.srcFile = r.text();
    command.workingDir = r.text();
    command.language = static_cast<int>(r.number32());
    for (std::size_t n = r.count(kTextBytes); n > 0; --n)
        command.includeDirs.push_back(r.text());
    for (std::size_t n = r.count(kDefineBytes); n > 0; --n) {
        Command::Define define;
        define.key = r.text();
        define.hasValue = r.number() != 0;
        define.value = r.text();
        command.defines.push_back(std::move(define));
    }
}

std::string encodeUnit(UnitResult const& unit) {
    Strings strings;
    // The body is built first because the table of texts is complete only once every range has
    // been numbered. The table is then put in front, so that the decoder has the texts before the
    // first range refers to them.
    Writer body;
    auto range = [&](Range const& r) {
        body.number(strings(r.path));
        body.number(r.start);
        // A length is usually a shorter number than an offset: for 70000 to 70004 it is 4, one
        // byte instead of three. The subtraction is unsigned 32-bit and the decoder adds in 32
        // bits, so the end comes back exactly.
        body.number(r.end - r.start);
        body.number(strings(r.text));
    };
    body.number(unit.missing);
    body.number(unit.occurrences.size());
    for (Occurrence const& o : unit.occurrences) {
        for (int shift = 0; shift < 64; shift += 32)
            body.number((o.symbol >> shift) & 0xffffffffu);
        body.number(static_cast<std::uint8_t>(o.role));
        range(o.range);
    }
    body.number(unit.traceRegions.size());
    for (TraceRegion const& t : unit.traceRegions) {
        range(t.source);
        body.text(t.script);
        body.number(t.instance);
        body.number(t.line);
    }
    body.number(unit.map.size());
    for (MapEntry const& m : unit.map) {
        Extent const& a = m.aligned;
        // The end line goes as a distance from the start line, but the end column as it is, since
        // it may be smaller than the start column when the extent spans lines.
        for (std::uint32_t v : {m.line, m.column, a.startOffset, a.endOffset - a.startOffset,
                                a.startLine, a.startColumn, a.endLine - a.startLine, a.endColumn})
            body.number(v);
    }
    writeDiags(body, unit.diagnostics);
    Writer head;
    head.number(strings.order().size());
    for (std::string const* s : strings.order())
        head.text(*s);
    return head.take() + body.take();
}

// The ranges of the result point into `table`, so the table must outlive them and must not be
// cleared while they are in use.
UnitResult decodeUnit(std::string_view payload, PathTable& table) {
    Reader r(payload);
    std::vector<std::string> texts(r.count(kTextBytes));
    for (auto& text : texts)
        text = r.text();
    std::vector<PathRef> const refs = table.internAll(std::move(texts));
    auto ref = [&]() {
        std::uint64_t const i = r.number();
        if (i >= refs.size())
            malformed();
        return refs[i];
    };
    auto range = [&]() {
        Range out;
        out.path = ref();
        out.start = r.number32();
        out.end = out.start + r.number32();
        out.text = ref();
        return out;
    };
    UnitResult unit;
    unit.missing = r.number() != 0;
    unit.occurrences.resize(r.count(kOccurrenceBytes));
    for (Occurrence& o : unit.occurrences) {
        o.symbol = r.number32();
        o.symbol |= std::uint64_t(r.number32()) << 32;
        std::uint64_t const role = r.number();
        // Checked before the cast, with `Reference` as the highest role; a role added after it
        // must become the new bound.
        if (role > static_cast<std::uint8_t>(Role::Reference))
            malformed();
        o.role = static_cast<Role>(role);
        o.range = range();
    }
    unit.traceRegions.resize(r.count(kTraceRegionBytes));
    for (TraceRegion& t : unit.traceRegions) {
        t.source = range();
        t.script = r.text();
        t.instance = r.number();
        t.line = r.number();
    }
    unit.map.resize(r.count(kMapEntryBytes));
    for (MapEntry& m : unit.map) {
        Extent& a = m.aligned;
        m.line = r.number32();
        m.column = r.number32();
        a.startOffset = r.number32();
        a.endOffset = a.startOffset + r.number32();
        a.startLine = r.number32();
        a.startColumn = r.number32();
        a.endLine = a.startLine + r.number32();
        a.endColumn = r.number32();
    }
    unit.diagnostics = readDiags(r);
    // Bytes left over mean that the two sides disagree about the layout, so the result is refused
    // rather than returned.
    if (!r.done())
        malformed();
    return unit;
}

std::string encodeDiags(std::vector<Diag> const& diags) {
    Writer w;
    writeDiags(w, diags);
    return w.take();
}

std::vector<Diag> decodeDiags(std::string_view payload) {
    Reader r(payload);
    std::vector<Diag> diags = readDiags(r);
    if (!r.done())
        malformed();
    return diags;
}

// For path `/src/a.cpp` and worker 42 this gives `/src/a.cpp.clangbridge-42`.
// `WorkerProcess::request` builds the name again from the worker's pid to remove a leftover.
std::string formattedName(std::string_view path, long worker) {
    return std::string(path) + ".clangbridge-" + std::to_string(worker);
}

// The header is the payload size in eight bytes, lowest first, then the kind. It lives on the
// stack and nothing here allocates, which the worker's out-of-memory handler depends on.
bool sendFrame(int fd, Kind kind, std::string_view payload) {
    char head[9];
    std::uint64_t const size = payload.size();
    for (int i = 0; i < 8; ++i)
        head[i] = static_cast<char>((size >> (8 * i)) & 0xff);
    head[8] = static_cast<char>(kind);
    for (std::string_view part : {std::string_view(head, sizeof head), payload}) {
        while (!part.empty()) {
            // `send` may take only part of the bytes, hence the loop. `MSG_NOSIGNAL` turns a
            // closed peer into an error return instead of a SIGPIPE that would end the process.
            ssize_t const sent = ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            part.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    return true;
}

namespace {

/// Fills `buffer` from `fd`.
Received receiveAll(int fd, char* buffer, std::size_t size,
                    std::optional<std::chrono::steady_clock::time_point> deadline) {
    using namespace std::chrono;
    while (size > 0) {
        if (deadline) {
            // Computed anew each round, so the deadline covers the whole read and a peer that
            // trickles bytes cannot extend it.
            auto const left = duration_cast<milliseconds>(*deadline - steady_clock::now()).count();
            if (left <= 0)
                return Received::TimedOut;
            pollfd p{fd, POLLIN, 0};
            // `left` is rounded down, so one millisecond is added: with 5.7 ms left, `poll` waits
            // 6 rather than waking early. The cap keeps the value within an `int`; a wait that
            // ends early just loops to the deadline check.
            int const ready =
                ::poll(&p, 1, static_cast<int>(std::min<long long>(left + 1, 1 << 30)));
            if (ready < 0 && errno != EINTR)
                return Received::Closed;
            if (ready <= 0)
                continue;
        }
        ssize_t const got = ::recv(fd, buffer, size, 0);
        if (got == 0)
            return Received::Closed;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return Received::Closed;
        }
        buffer += got;
        size -= static_cast<std::size_t>(got);
    }
    return Received::Frame;
}

} // namespace

// After anything but `Frame`, or after a throw, the stream may stand in the middle of a frame and
// `payload` may be partly filled. The caller must then drop both, as `WorkerProcess::request` does
// by ending the worker.
Received receiveFrame(int fd, Kind& kind, std::string& payload,
                      std::optional<std::chrono::steady_clock::time_point> deadline) {
    unsigned char head[9];
    Received got = receiveAll(fd, reinterpret_cast<char*>(head), sizeof head, deadline);
    if (got != Received::Frame)
        return got;
    std::uint64_t size = 0;
    for (int i = 0; i < 8; ++i)
        size |= std::uint64_t(head[i]) << (8 * i);
    // The range test needs the kinds to be consecutive, with `OutOfMemory` last.
    if (head[8] < static_cast<std::uint8_t>(Kind::Hello) ||
        head[8] > static_cast<std::uint8_t>(Kind::OutOfMemory) || size > kMaxPayload)
        malformed();
    kind = static_cast<Kind>(head[8]);
    // In chunks: the buffer grows only as far as bytes have come.
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    payload.clear();
    while (payload.size() < size) {
        std::size_t const have = payload.size();
        std::size_t const chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - have, kChunk));
        // A payload of 2.5 MiB grows by 1, 1 and 0.5 MiB. The write position is taken from
        // `data()` after each resize, as growing may move the buffer.
        payload.resize(have + chunk);
        got = receiveAll(fd, payload.data() + have, chunk, deadline);
        if (got != Received::Frame)
            return got;
    }
    return Received::Frame;
}

} // namespace tavro::tooling::compiler::wire
