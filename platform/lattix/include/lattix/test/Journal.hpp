#pragma once

// The framework's record of what it was asked to do, in order.

#include "lattix/Model.hpp"
#include "lattix/ModelElement.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace lattix {
namespace test {

enum class Kind {
  // transactions, freezer, registry lock
  TxBegin, TxCommit, TxAbort, Thaw, Freeze, Lock, Unlock,
  // announcements
  NotifyModifying, NotifyCreated, NotifyDestroying, Destroyed, DestroyRecursively, BaseCall,
  // collection operations
  OpOpen, Modifying, OpCommit, OpEnd,
  // containment and raw entry points
  SetContainedByThis, MovedOut, BasicSetContainer, BasicSetUncontained, InverseAddThis, InverseRemoveThis,
  InverseContainsThis, BasicAdd, BasicRemove, BasicClear, BasicCopyValues,
  // proxies
  Resolve, Peek, ModelResolve,
  // builders
  OrchBegin, AddBuilder, BuilderCreated, OrchCommit, OrchAbort,
  // registry
  CreateMeta, FindElement, RegisterType, RegisterTypeNames, RegisterDatatypeSerializer, RegisterPropertySerializer,
  SetInvoker, RegisterRoot, UnregisterRoot
};

/// "TxBegin" and so on.
LATTIX_API char const* kindName(Kind kind);

/// One recorded call. Pointers are identities only, never dereferenced.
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

/// Process-wide, on by default.
class LATTIX_API Journal {
public:
  static void clear();
  static void setEnabled(bool enabled);
  static bool isEnabled();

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

  /// Appends an event (sequence number assigned here).
  static void record(Event event);
};

} // namespace test
} // namespace lattix
