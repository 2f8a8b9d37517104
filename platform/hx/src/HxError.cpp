/*
 * Keeps the last raised error and a count in one process-wide log. Raising an error overwrites the
 * previous record, and every access to the log takes its mutex, so record and count change
 * together.
 */
#include "hx/matrix/detail/HxError.hpp"
#include "hx/matrix/test/HxErrorLog.hpp"

#include <mutex>

namespace {

struct Log {
    std::mutex mutex;
    std::optional<matrix::test::HxErrorRecord> last;
    std::size_t count = 0;
};

Log& log() {
    static Log* instance = new Log; // never deleted: usable at exit
    return *instance;
}

} // namespace

namespace matrix::detail {

void do_legacy_hx_error(bedrock::core::except::IUserException const& error) {
    test::HxErrorRecord record;
    // The message identity is a separate interface that an error may also implement, so it is
    // looked up at run time.
    if (auto const* withId = dynamic_cast<bedrock::core::except::IMsgIDException const*>(&error)) {
        record.id = withId->GetID();
    }
    record.text = error.what();
    // Taken only after the record is complete, so the error's own methods run without the lock.
    std::lock_guard<std::mutex> lock(log().mutex);
    log().last = std::move(record);
    ++log().count;
}

} // namespace matrix::detail

namespace matrix::test {

std::optional<HxErrorRecord> lastHxError() {
    std::lock_guard<std::mutex> lock(log().mutex);
    return log().last;
}

std::size_t hxErrorCount() {
    std::lock_guard<std::mutex> lock(log().mutex);
    return log().count;
}

void resetHxErrors() {
    std::lock_guard<std::mutex> lock(log().mutex);
    log().last.reset();
    log().count = 0;
}

} // namespace matrix::test
