#pragma once

// The framework's journal is off by default; a test that reads it holds one of these
// (as a fixture base or a local) for as long as it records and reads.

#include <lattix/test/Journal.hpp>

namespace lattix_test {

/// Switches the journal on; the end restores the previous state, and empties the
/// journal when that state was off.
class JournalOn {
public:
    JournalOn() : m_wasOn(lattix::test::Journal::isEnabled()) {
        lattix::test::Journal::setEnabled(true);
    }
    JournalOn(JournalOn const&) = delete;
    JournalOn& operator=(JournalOn const&) = delete;
    ~JournalOn() {
        if (!m_wasOn) {
            lattix::test::Journal::setEnabled(false);
            lattix::test::Journal::clear();
        }
    }

private:
    bool m_wasOn;
};

} // namespace lattix_test
