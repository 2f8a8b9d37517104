/*
 * Keeps a journal of library events for tests and throws injected failures at chosen points.
 * Library code notes events, which reach Journal::record, and announces failure points, which
 * reach fireFailure; both do nothing while Quiet is active on the calling thread. The atomic
 * hookState sums up whether the journal is on and how many failures are armed, so its users can
 * skip the locked state when it is zero. Journal and failure list have a mutex each, and the query
 * functions return copies taken under the journal's lock. The journal also tracks open scopes so
 * that their ends can be recorded without allocating.
 */
#include "Detail.hpp"

#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <new>
#include <sstream>
#include <system_error>

namespace lattix {
namespace test {

// One word for two facts: the HOOK_JOURNAL flag, and 2 for each armed failure entry. Three armed
// entries add 6, which leaves the lowest bit untouched. Changes therefore go through add,
// subtract, or and and; a plain store would wipe out the other half.
std::atomic<unsigned> hookState{0};

namespace {

struct JournalState {
    std::mutex mutex;
    std::vector<Event> events;
    // The number of the last recorded event. It is raised before use, so the first event gets 1,
    // and Journal::clear does not reset it.
    std::uint64_t seq = 0;
    /// Open scopes of one kind (transactions, collection operations, orchestrators): those
    /// whose opening was recorded, for whose ends the events keep room (a rollback records
    /// them), and those whose opening was left out, whose ends are left out too. Scopes
    /// nest, so an end is taken to be that of the newest opening left out, if any.
    struct Scopes {
        std::size_t kept = 0;
        // With an outer transaction recorded and an inner one left out, kept and left are both 1.
        // The next end lowers left and is dropped, and the one after it lowers kept and is
        // recorded.
        std::size_t left = 0;
    };
    Scopes transactions;
    Scopes operations;
    Scopes orchestrators;

    // Between calls the vector's spare capacity is at least this number; record and Journal::clear
    // both have to keep that true.
    std::size_t roomKept() const {
        return transactions.kept + operations.kept + orchestrators.kept;
    }
    /// The scopes an event opens or ends, or null.
    Scopes* opened(Kind kind) {
        switch (kind) {
        case Kind::TxBegin:
            return &transactions;
        case Kind::OpOpen:
            return &operations;
        case Kind::OrchBegin:
            return &orchestrators;
        default:
            return nullptr;
        }
    }
    Scopes* ended(Kind kind) {
        switch (kind) {
        case Kind::TxCommit:
        case Kind::TxAbort:
            return &transactions;
        // OpCommit is no end: it falls to the default, and the operation stays open until its
        // OpEnd.
        case Kind::OpEnd:
            return &operations;
        case Kind::OrchCommit:
        case Kind::OrchAbort:
            return &orchestrators;
        default:
            return nullptr;
        }
    }
};

// Not deleted at exit, so destructors of static objects can still note events.
JournalState& journal() {
    static JournalState* state = new JournalState;
    return *state;
}

struct Failure {
    Kind kind;
    // Matching calls still to be let through before the entry fires; in a counting entry it runs
    // upwards instead.
    unsigned skip;
    // Run to raise the caller's own exception; if empty, fireFailure throws a default one.
    std::function<void()> thrower;
    // A sticky entry stays armed after firing, with skip already at 0, so it fires again at the
    // next match.
    bool sticky;
    /// Fires on a call of any kind.
    bool anyKind = false;
    /// Never fires; skip counts the calls passed.
    bool counting = false;
};

struct FailureState {
    std::mutex mutex;
    std::list<Failure> failures;
};

FailureState& failures() {
    static FailureState* state = new FailureState;
    return *state;
}

// Nesting depth of the counted Quiet objects on this thread; other threads go on recording and
// failing.
thread_local int g_quiet = 0;

// The predicate runs with the journal's mutex held, so it must not call back into the journal.
// Callers get a copy and can walk it without the lock.
template <class Pred> std::vector<Event> select(Pred pred) {
    auto& j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    std::vector<Event> out;
    std::copy_if(j.events.begin(), j.events.end(), std::back_inserter(out), pred);
    return out;
}

} // namespace

// There is no default label, which lets compilers that check enum switches report a Kind added
// without a name. The fallback after the switch serves values outside the enum.
char const* kindName(Kind kind) {
    switch (kind) {
    case Kind::TxBegin:
        return "TxBegin";
    case Kind::TxCommit:
        return "TxCommit";
    case Kind::TxAbort:
        return "TxAbort";
    case Kind::Thaw:
        return "Thaw";
    case Kind::Freeze:
        return "Freeze";
    case Kind::Lock:
        return "Lock";
    case Kind::Unlock:
        return "Unlock";
    case Kind::NotifyModifying:
        return "NotifyModifying";
    case Kind::NotifyCreated:
        return "NotifyCreated";
    case Kind::NotifyDestroying:
        return "NotifyDestroying";
    case Kind::Destroyed:
        return "Destroyed";
    case Kind::DestroyRecursively:
        return "DestroyRecursively";
    case Kind::BaseCall:
        return "BaseCall";
    case Kind::OpOpen:
        return "OpOpen";
    case Kind::Modifying:
        return "Modifying";
    case Kind::OpCommit:
        return "OpCommit";
    case Kind::OpEnd:
        return "OpEnd";
    case Kind::SetContainedByThis:
        return "SetContainedByThis";
    case Kind::MovedOut:
        return "MovedOut";
    case Kind::BasicSetContainer:
        return "BasicSetContainer";
    case Kind::BasicSetUncontained:
        return "BasicSetUncontained";
    case Kind::InverseAddThis:
        return "InverseAddThis";
    case Kind::InverseRemoveThis:
        return "InverseRemoveThis";
    case Kind::InverseContainsThis:
        return "InverseContainsThis";
    case Kind::BasicAdd:
        return "BasicAdd";
    case Kind::BasicRemove:
        return "BasicRemove";
    case Kind::BasicClear:
        return "BasicClear";
    case Kind::BasicCopyValues:
        return "BasicCopyValues";
    case Kind::Resolve:
        return "Resolve";
    case Kind::Peek:
        return "Peek";
    case Kind::ModelResolve:
        return "ModelResolve";
    case Kind::OrchBegin:
        return "OrchBegin";
    case Kind::AddBuilder:
        return "AddBuilder";
    case Kind::BuilderCreated:
        return "BuilderCreated";
    case Kind::OrchCommit:
        return "OrchCommit";
    case Kind::OrchAbort:
        return "OrchAbort";
    case Kind::CreateMeta:
        return "CreateMeta";
    case Kind::FindElement:
        return "FindElement";
    case Kind::RegisterType:
        return "RegisterType";
    case Kind::RegisterTypeNames:
        return "RegisterTypeNames";
    case Kind::RegisterDatatypeSerializer:
        return "RegisterDatatypeSerializer";
    case Kind::RegisterPropertySerializer:
        return "RegisterPropertySerializer";
    case Kind::SetInvoker:
        return "SetInvoker";
    case Kind::RegisterRoot:
        return "RegisterRoot";
    case Kind::UnregisterRoot:
        return "UnregisterRoot";
    }
    return "?";
}

void Journal::clear() {
    auto& j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    // The memory goes too, but for the room the open scopes' ends need.
    std::vector<Event> kept;
    // Reserved before the swap: if the allocation throws, the journal still has its events.
    kept.reserve(j.roomKept());
    kept.swap(j.events);
}

void Journal::setEnabled(bool enabled) {
    auto& j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    if (enabled) {
        hookState.fetch_or(HOOK_JOURNAL, std::memory_order_relaxed);
    } else {
        // With the journal off the ends of open scopes will not arrive, so their counts are
        // dropped. Kept counts would otherwise hold room, or swallow unrelated ends, after the
        // journal is switched on again. An end that then finds both counts at zero is recorded
        // like an ordinary event.
        hookState.fetch_and(~HOOK_JOURNAL, std::memory_order_relaxed);
        j.transactions = {};
        j.operations = {};
        j.orchestrators = {};
    }
}

std::vector<Event> Journal::events() {
    return select([](Event const&) { return true; });
}

std::vector<Event> Journal::events(Kind kind) {
    return select([kind](Event const& e) { return e.kind == kind; });
}

// Compares implementation pointers, so a null handle selects the events that carry no element.
std::vector<Event> Journal::forElement(ModelElement const& element) {
    ElementImpl const* impl = element.getImpl();
    return select([impl](Event const& e) { return e.element == impl; });
}

std::vector<Event> Journal::forCollection(AbstractOwnedCollection const* collection) {
    return select([collection](Event const& e) { return e.collection == collection; });
}

std::vector<Event> Journal::forModel(Model const& model) {
    Model::Impl const* impl = model.getImpl();
    return select([impl](Event const& e) { return e.model == impl; });
}

std::vector<Kind> Journal::kinds() {
    std::vector<Kind> out;
    // events() has returned a copy and let go of the lock before the loop starts.
    for (auto const& e : events())
        out.push_back(e.kind);
    return out;
}

std::vector<Kind> Journal::kinds(AbstractOwnedCollection const* collection) {
    std::vector<Kind> out;
    for (auto const& e : forCollection(collection))
        out.push_back(e.kind);
    return out;
}

std::size_t Journal::count(Kind kind) {
    return events(kind).size();
}

// Element identities are read at the time of the dump, not of the recording, so the elements named
// by the events must still exist. Collections and properties appear by address only.
std::string Journal::dump() {
    std::ostringstream out;
    for (auto const& e : events()) {
        out << e.seq << ' ' << kindName(e.kind);
        if (e.element)
            out << " element=" << e.element->getUuid();
        if (e.other)
            out << " other=" << e.other->getUuid();
        if (e.collection)
            out << " collection=" << static_cast<void const*>(e.collection);
        if (e.property)
            out << " property=" << static_cast<void const*>(e.property);
        out << " index=" << e.index << " depth=" << e.depth << " flag=" << e.flag;
        if (!e.text.empty())
            out << " text=" << e.text;
        out << '\n';
    }
    return out.str();
}

// Decides under the lock whether the event gets a place. An end whose opening was left out is
// dropped; one whose opening was recorded uses the room kept for it, so it needs no allocation,
// which matters for a TxAbort noted from a destructor. Other events must find or make room for
// themselves and for the ends still to come.
void Journal::record(Event event) {
    if (!isEnabled() || detail::Quiet::active())
        return;
    auto& j = journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    // Asked again because setEnabled may have switched the journal off and zeroed the scope counts
    // while this thread waited for the mutex.
    if (!isEnabled())
        return;
    JournalState::Scopes* const ends = j.ended(event.kind);
    if (ends && ends->left > 0) {
        --ends->left;
        return;
    }
    if (ends && ends->kept > 0) {
        // Its room was kept when the scope opened.
        --ends->kept;
    } else {
        // Room for this event and for the end of every open scope, this one's included;
        // while memory is out an event that finds none is left out.
        JournalState::Scopes* const opens = j.opened(event.kind);
        // With 4 events, 2 open scopes and a TxBegin coming in, need is 4 + 1 + 2 + 1 = 8. At
        // capacity 6 that leads to a reserve of max(8, 12) = 12.
        std::size_t const need = j.events.size() + 1 + j.roomKept() + (opens ? 1 : 0);
        if (need > j.events.capacity()) {
            try {
                // Doubling keeps repeated growth cheap; reserving just need could reallocate at
                // nearly each event.
                j.events.reserve(std::max(need, 2 * j.events.capacity()));
            } catch (std::bad_alloc const&) {
                // The missed opening is remembered so that its end is dropped as well and no
                // unmatched end appears.
                if (opens)
                    ++opens->left;
                return;
            }
        }
        if (opens)
            ++opens->kept;
    }
    // Numbered only when stored, so events left out leave no gap in the sequence.
    event.seq = ++j.seq;
    j.events.push_back(std::move(event));
}

InjectedFailure::InjectedFailure(std::string const& what) : std::runtime_error(what) {}
InjectedFailure::~InjectedFailure() = default;

namespace {

/// Every armed entry, a counting one included, keeps its share of hookState.
void arm(Failure failure) {
    auto& f = failures();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.failures.push_back(std::move(failure));
    hookState.fetch_add(2u, std::memory_order_relaxed);
}

/// The count of the counting entry, which is removed; the caller holds the lock.
unsigned dropCounting(FailureState& f) {
    unsigned counted = 0;
    for (auto it = f.failures.begin(); it != f.failures.end();) {
        if (!it->counting) {
            ++it;
            continue;
        }
        counted = it->skip;
        it = f.failures.erase(it);
        hookState.fetch_sub(2u, std::memory_order_relaxed);
    }
    return counted;
}

} // namespace

// With skip 2 the first two calls of that kind pass and the third throws. A sticky entry then
// throws at the fourth and later ones too, until clearFailures.
void failAt(Kind kind, unsigned skip, std::function<void()> thrower, bool sticky) {
    arm(Failure{kind, skip, std::move(thrower), sticky});
}

void failAtPoint(unsigned skip, std::function<void()> thrower) {
    // BaseCall only fills the field here, as anyKind makes fireFailure disregard it.
    arm(Failure{Kind::BaseCall, skip, std::move(thrower), false, true, false});
}

// Starts again from 0, dropping an earlier count. The inner block releases the mutex first because
// arm locks it again.
void countPoints() {
    {
        auto& f = failures();
        std::lock_guard<std::mutex> lock(f.mutex);
        dropCounting(f);
    }
    arm(Failure{Kind::BaseCall, 0, {}, false, true, true});
}

// Reading ends the counting: a second call without countPoints in between gives 0.
unsigned pointsCounted() {
    auto& f = failures();
    std::lock_guard<std::mutex> lock(f.mutex);
    return dropCounting(f);
}

void clearFailures() {
    auto& f = failures();
    std::lock_guard<std::mutex> lock(f.mutex);
    // Takes off just the failures' share, so the journal flag in the same word survives.
    hookState.fetch_sub(2u * static_cast<unsigned>(f.failures.size()), std::memory_order_relaxed);
    f.failures.clear();
}

// Lets counting entries see the call, then gives it to one failure entry at most, which either
// uses up a skip or throws.
void fireFailure(Kind kind) {
    if (detail::Quiet::active())
        return;
    // Copied out so that it runs without the lock, and because erasing the entry destroys the
    // original. A thrower may thus arm or clear failures itself.
    std::function<void()> thrower;
    {
        auto& f = failures();
        std::lock_guard<std::mutex> lock(f.mutex);
        for (Failure& x : f.failures)
            if (x.counting)
                ++x.skip;
        // The earliest armed match takes the call alone. With two Lock entries of skip 0, the
        // first Lock call fires the first and the second call fires the other; a sticky entry in
        // front keeps later matches waiting.
        auto it = std::find_if(f.failures.begin(), f.failures.end(), [kind](Failure const& x) {
            return !x.counting && (x.anyKind || x.kind == kind);
        });
        if (it == f.failures.end())
            return;
        if (it->skip > 0) {
            --it->skip;
            return;
        }
        thrower = it->thrower;
        if (!it->sticky) {
            f.failures.erase(it);
            hookState.fetch_sub(2u, std::memory_order_relaxed);
        }
    }
    // If the thrower returns, the default exceptions below still apply.
    if (thrower)
        thrower();
    // Lock points fail with std::system_error, the type standard mutexes throw when locking fails.
    if (kind == Kind::Lock)
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "injected lock failure");
    throw InjectedFailure(std::string("injected failure at ") + kindName(kind));
}

} // namespace test

namespace detail {

void Note::record() {
    test::Journal::record(std::move(m_event));
}

// Remembers whether it raised the depth, because hookState may change during its lifetime and the
// destructor must undo just what was done here. If no hook was on at this moment, hooks switched
// on later are not silenced by this object.
Quiet::Quiet() : m_counted(test::hookState.load(std::memory_order_relaxed) != 0) {
    if (m_counted)
        ++test::g_quiet;
}
Quiet::~Quiet() {
    if (m_counted)
        --test::g_quiet;
}
bool Quiet::active() {
    return test::g_quiet > 0;
}

void checkAndNote(test::Kind kind) {
    // Checked first: an injected failure throws before the event is noted.
    test::checkFailure(kind);
    Note n(kind);
}

} // namespace detail
} // namespace lattix
