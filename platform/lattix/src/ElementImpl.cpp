/*
 * Counts references to elements, generates their identities and supplies the error and text
 * helpers used by the other sources. Identities come from a generator per thread, which is
 * replaced when a fork counter shows that the process is a new child. The two text conversions
 * mirror each other, going through one code point at a time.
 */
#include "Detail.hpp"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <pthread.h>

#include <atomic>
#include <memory>

namespace lattix {

void (*ElementImpl::m_callback)(ElementImpl*, AbstractOwnedCollection*) = nullptr;

ElementImpl::ElementImpl(boost::uuids::uuid const& id) : m_uuid(id) {}

ElementImpl::~ElementImpl() = default;

void ElementImpl::addRef() {
    ++m_refCount;
}

// The element deletes itself with its last reference, so a caller must not touch it afterwards
// unless it holds another one.
void ElementImpl::removeRef() {
    if (--m_refCount == 0)
        delete this;
}

namespace {

/// Bumped in a forked child, so that it does not repeat its parent's identities.
std::atomic<unsigned> g_forks{0};

/// Random version-4 identities from a generator per thread, seeded once from the
/// system's entropy (and again after a fork), instead of a system call per identity.
struct Identities {
    Identities() {
        // A static local registers the handler once per process, although this constructor runs in
        // each thread that generates an identity. Only the child handler is given, so the parent
        // keeps its generator.
        static int const registered =
            pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); });
        (void)registered;
    }
    boost::uuids::uuid next() {
        // Relaxed order is enough: only the counter's value matters, no other data is published
        // through it.
        unsigned const forks = g_forks.load(std::memory_order_relaxed);
        // A forked child inherits a copy of the generator's state and would produce the parent's
        // next identities, so a changed count forces a newly seeded one.
        if (!generator || forks != seenForks) {
            generator.reset(new boost::uuids::random_generator_mt19937);
            seenForks = forks;
        }
        return (*generator)();
    }
    std::unique_ptr<boost::uuids::random_generator_mt19937> generator;
    unsigned seenForks = 0;
};

} // namespace

boost::uuids::uuid ElementImpl::generateNewUuid() {
    // One instance per thread, so drawing an identity needs no lock.
    thread_local Identities identities;
    boost::uuids::uuid id;
    do
        id = identities.next();
    while (id.is_nil());
    return id;
}

FrameworkError::FrameworkError(Code code, std::string const& what)
    : std::runtime_error(what), m_code(code) {}
FrameworkError::~FrameworkError() = default;

char const* codeName(FrameworkError::Code code) {
    using C = FrameworkError::Code;
    switch (code) {
    case C::CrossModel:
        return "CrossModel";
    case C::Frozen:
        return "Frozen";
    case C::DuplicateIdentity:
        return "DuplicateIdentity";
    case C::NoSuchProperty:
        return "NoSuchProperty";
    case C::NotSettable:
        return "NotSettable";
    case C::NoBuilderFactory:
        return "NoBuilderFactory";
    case C::NoInvoker:
        return "NoInvoker";
    case C::NoModel:
        return "NoModel";
    case C::NotSupported:
        return "NotSupported";
    }
    // Reached only by a value outside the enumerators above. Without a default label, compilers
    // can warn when a new code lacks its case.
    return "?";
}

namespace detail {

// The code's name leads the message, as in "Frozen: " followed by the given text.
void fail(FrameworkError::Code code, std::string const& what) {
    throw FrameworkError(code, std::string(codeName(code)) + ": " + what);
}

std::u16string utf16(std::string const& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = c;
        std::size_t n = 0;
        // Tested from the highest lead byte down, since each lower bound also admits the longer
        // forms. n is the number of continuation bytes to follow.
        if (c >= 0xF0) {
            cp = c & 0x07;
            n = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            n = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            n = 1;
        }
        ++i;
        // The bound on i keeps a sequence cut off by the end of the text from reading past it.
        for (std::size_t k = 0; k < n && i < text.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give D83D and the lower ten,
            // 0x200, give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf8(std::u16string const& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        // A pair is joined only when a low surrogate really follows; the length test guards the
        // look ahead.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Skips the low surrogate, already consumed; the loop steps over the high one.
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string uuidText(boost::uuids::uuid const& id) {
    return boost::uuids::to_string(id);
}

} // namespace detail
} // namespace lattix
