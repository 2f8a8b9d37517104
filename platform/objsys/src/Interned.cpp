#include "objsys/Interned.hpp"

#include <mutex>
#include <unordered_set>

namespace objsys {

struct InternPool {
    std::mutex mutex;
    std::unordered_set<std::string> names;

    static InternPool& get() {
        static InternPool* pool = new InternPool; // never freed: names outlive every user
        return *pool;
    }

    OBSInternedBase intern(std::string const& name) {
        // The empty name is represented by a null pointer and never enters the pool.
        if (name.empty()) {
            return OBSInternedBase();
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Set elements stay put when the table grows, so earlier pointers remain valid.
        return OBSInternedBase(&*names.insert(name).first);
    }
};

std::string const& OBSInternedBase::str() const noexcept {
    static std::string const* const empty = new std::string; // never freed: usable at exit
    return m_text == nullptr ? *empty : *m_text;
}

namespace internal {

OBSInternedBase makeInterned(std::string const& name) {
    return InternPool::get().intern(name);
}

} // namespace internal

} // namespace objsys
