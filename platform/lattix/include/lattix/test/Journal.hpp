#pragma once

// The framework's record of what it was asked to do, in order.

#include "lattix/Model.hpp"
#include "lattix/ModelElement.hpp"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace lattix {
namespace test {

enum class Kind {
    // transactions, freezer, registry lock
    TxBegin,
    TxCommit,
    TxAbort,
    Thaw,
    Freeze,
    Lock,
    Unlock,
    // announcements
    NotifyModifying,
    NotifyCreated,
    NotifyDestroying,
    Destroyed,
    DestroyRecursively,
    BaseCall,
    // collection operations
    OpOpen,
    Modifying,
    OpCommit,
    OpEnd,
    // containment and raw entry points
    SetContainedByThis,
    MovedOut,
    BasicSetContainer,
    BasicSetUncontained,
    InverseAddThis,
    InverseRemoveThis,
    InverseContainsThis,
    BasicAdd,
    BasicRemove,
    BasicClear,
    BasicCopyValues,
    // proxies
    Resolve,
    Peek,
    ModelResolve,
    // builders
    OrchBegin,
    AddBuilder,
    BuilderCreated,
    OrchCommit,
    OrchAbort,
    // registry
    CreateMeta,
    FindElement,
    RegisterType,
    RegisterTypeNames,
    RegisterDatatypeSerializer,
    RegisterPropertySerializer,
    SetInvoker,
    RegisterRoot,
    UnregisterRoot
};

/// "TxBegin" and so on.
LATTIX_API char const* kindName(Kind kind);

/// One recorded call. Pointers are identities only, never dereferenced.
///
/// Fields by kind (unset fields stay null or zero):
/// - Tx*: model, depth (open transactions, the new one included); TxBegin flag = argument.
/// - Thaw: model, depth (thaw depth after it); Freeze: model. Lock/Unlock: depth.
/// - NotifyModifying: element, index (property index), depth (transaction depth).
///   NotifyCreated, NotifyDestroying, Destroyed: element. DestroyRecursively: element, flag =
///   detach.
/// - BaseCall: element or property where known, text = the slot ("getPropertyValue").
/// - OpOpen/Modifying/OpCommit/OpEnd: collection, element = its owner, depth (the
///   collection's operation depth); Modifying also property; OpEnd flag = committed.
/// - Containment and raw calls: element = the element called on (the owner),
///   other = the element passed, property as passed; MovedOut: element = old
///   container, other = the element moved; BasicSetContainer: element = the child,
///   other = the new container, index; BasicCopyValues flag = a source was given.
///   _setContainedByThis and _basicSetUncontained journal the BasicSetContainer
///   they make after their own event.
/// - Resolve/Peek: element = the collection's owner, other = the proxy, collection.
///   ModelResolve: model, element = owner, other = the proxy.
/// - Orch*, AddBuilder: model; BuilderCreated: element.
/// - CreateMeta: element = the new element, text = kind and name.
///   Register*: element = the type; RegisterTypeNames text = qualified name;
///   RegisterPropertySerializer text = format; SetInvoker element = operation;
///   RegisterRoot element, text = key; UnregisterRoot text = key, flag = found.
/// - FindElement: model, index = behaviour, text = identity.
struct Event {
    std::uint64_t seq = 0;
    Kind kind = Kind::BaseCall;
    Model::Impl const* model = nullptr;
    ElementImpl const* element = nullptr;
    ElementImpl const* other = nullptr;
    AbstractOwnedCollection const* collection = nullptr;
    meta::Property::Impl const* property = nullptr;
    std::uint64_t index = 0;
    int depth = 0;
    bool flag = false;
    std::string text;
};

/// What is switched on among the hooks: HOOK_JOURNAL while the journal records, plus
/// HOOK_FAILURES per armed failure. Zero: every hook is one relaxed load.
constexpr unsigned HOOK_JOURNAL = 1u;
constexpr unsigned HOOK_FAILURES = ~1u;
extern LATTIX_API std::atomic<unsigned> hookState;

/// Process-wide, off by default: a test that reads it switches it on.
class LATTIX_API Journal {
public:
    /// Drops the events and their memory.
    static void clear();
    static void setEnabled(bool enabled);
    static bool isEnabled() { return hookState.load(std::memory_order_relaxed) & HOOK_JOURNAL; }

    static std::vector<Event> events();
    static std::vector<Event> events(Kind kind);
    static std::vector<Event> forElement(ModelElement const& element);
    static std::vector<Event> forCollection(AbstractOwnedCollection const* collection);
    static std::vector<Event> forModel(Model const& model);
    /// The kinds of all events, in order.
    static std::vector<Kind> kinds();
    /// The kinds of the events of a collection, in order.
    static std::vector<Kind> kinds(AbstractOwnedCollection const* collection);
    static std::size_t count(Kind kind);
    /// One line per event.
    static std::string dump();

    /// Appends an event (sequence number assigned here). Never throws: while memory is out
    /// an event that finds no room is left out, but the end of a scope (TxCommit, TxAbort,
    /// OpEnd, OrchCommit, OrchAbort) whose opening was recorded always finds the room kept
    /// for it.
    static void record(Event event);
};

} // namespace test
} // namespace lattix
