#include "Detail.hpp"

#include "br/i18n/Convert.hpp"
#include "lattix/hostif/TypeMarshalerRegistrar.hpp"
#include "lattix/hostif/test/Hooks.hpp"
#include "lattix/meta/Impl.hpp"

#include <map>
#include <mutex>

namespace lattix::hostif {

std::string qualifiedName(meta::Type const& type) {
    return type.getImpl() == nullptr ? std::string()
                                     : br::i18n::ustring_to_utf8(type->getQualifiedName());
}

namespace {

// The mutex guards every other field, so take it before touching any of them.
struct Registrar {
    std::mutex mutex;
    /// Keyed by the type's implementation; each entry holds the type.
    std::map<void const*, std::unique_ptr<ValueMarshaler>> marshalers;
    std::vector<test::RegistrarEntry> log;
    // Registrations still to let through before one fails; -1 turns this off. With 2, two calls
    // count it down to 0 and the third fails and resets it to -1.
    int failAfter = -1;
    // Unlike failAfter this doesn't reset itself: unregistrations fail until it is turned off.
    bool failUnregister = false;

    static Registrar& get() {
        static Registrar* registrar = new Registrar; // never deleted: unregistration runs at exit
        return *registrar;
    }
};

} // namespace

void TypeMarshalerRegistrar::registerTypeMarshaler(meta::Type const& type,
                                                   std::unique_ptr<ValueMarshaler>&& marshaler) {
    Registrar& r = Registrar::get();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.failAfter == 0) {
        r.failAfter = -1;
        fail("lattix:hostif:RegisterFailed",
             "registering the marshaler of \"" + qualifiedName(type) + "\" failed");
    }
    if (r.failAfter > 0) {
        --r.failAfter;
    }
    if (!marshaler || type.getImpl() == nullptr) {
        fail("lattix:hostif:NullArgument", "a registration needs a type and a marshaler");
    }
    std::string hostName =
        marshaler->getHostClassName() == nullptr ? "" : marshaler->getHostClassName();
    if (r.marshalers.count(type.getImpl()) != 0) {
        r.log.push_back({"refuse", qualifiedName(type), std::move(hostName), marshaler.get()});
        return;
    }
    r.log.push_back({"register", qualifiedName(type), std::move(hostName), marshaler.get()});
    r.marshalers.emplace(type.getImpl(), std::move(marshaler));
}

void TypeMarshalerRegistrar::unregisterTypeMarshaler(meta::Type const& type) {
    Registrar& r = Registrar::get();
    std::unique_ptr<ValueMarshaler> dropped;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.failUnregister) {
            fail("lattix:hostif:UnregisterFailed",
                 "unregistering the marshaler of \"" + qualifiedName(type) + "\" failed");
        }
        auto it = r.marshalers.find(type.getImpl());
        if (it == r.marshalers.end()) {
            r.log.push_back({"unregisterUnknown", qualifiedName(type), "", nullptr});
            return;
        }
        dropped = std::move(it->second);
        r.marshalers.erase(it);
        r.log.push_back({"unregister", qualifiedName(type),
                         dropped->getHostClassName() == nullptr ? "" : dropped->getHostClassName(),
                         dropped.get()});
    }
    // Deleted outside the lock: the marshaler releases its type.
}

// The pointer is borrowed: it stays valid only until the type is unregistered, and the lock no
// longer protects it after the return.
ValueMarshaler* TypeMarshalerRegistrar::find(meta::Type const& type) {
    Registrar& r = Registrar::get();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.marshalers.find(type.getImpl());
    return it == r.marshalers.end() ? nullptr : it->second.get();
}

namespace test {

// Returns a copy made under the lock, so later registrations don't change it.
std::vector<RegistrarEntry> registrarLog() {
    Registrar& r = Registrar::get();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.log;
}

// Clears only the log; the registered marshalers stay.
void clearRegistrarLog() {
    Registrar& r = Registrar::get();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.log.clear();
}

void failRegisterAt(int n) {
    Registrar& r = Registrar::get();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.failAfter = n < 0 ? -1 : n;
}

void failUnregister(bool on) {
    Registrar& r = Registrar::get();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.failUnregister = on;
}

std::size_t registeredCount() {
    Registrar& r = Registrar::get();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.marshalers.size();
}

} // namespace test

} // namespace lattix::hostif
