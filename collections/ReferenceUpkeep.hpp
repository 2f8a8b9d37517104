#pragma once

// The type-independent core of the element collections: the element test of the views,
// the vetting of resolved proxies, and the containment and inverse upkeep of elements
// that join or leave a collection. The templates call these; nothing here knows T.

#include "tavro/internal/clang/Export.hpp"

#include <lattix/ModelElement.hpp>
#include <lattix/ReferenceCollection.hpp>
#include <lattix/meta/Handles.hpp>

namespace lattix::detail {

/// Outcome of the element test of the views.
enum class ElementCheck {
    Unusable,     ///< empty handle or dead element: the operation does nothing
    Incompatible, ///< its class does not conform to the element class
    Accepted,
};

/// Whether the class of the (set) element `e` is `cls` or one of its subclasses.
TAVRO_CLANG_API bool conformsTo(ModelElement const& e, meta::Class const& cls);

TAVRO_CLANG_API ElementCheck checkElement(ModelElement const& e, meta::Class const& cls);

/// The element test of a changing view operation: false for an unusable element, raises
/// "CannotAddIncompatibleTypes" (offered class, element class) for a foreign one.
TAVRO_CLANG_API bool admitElement(ModelElement const& e, meta::Class const& cls);

[[noreturn]] TAVRO_CLANG_API void raiseIncompatible(ModelElement const& e, meta::Class const& cls);

/// The refusals of the assignment of one position and of the proxy tables.
[[noreturn]] TAVRO_CLANG_API void raiseNonExistentObject();
[[noreturn]] TAVRO_CLANG_API void raiseSecondObject();
[[noreturn]] TAVRO_CLANG_API void raiseCrossModelAssociation();

/// Whether `e` holds an element implementation that is a proxy.
inline bool isProxy(ModelElement const& e) {
    return e.getImpl() && e.getImpl()->isProxy();
}

/// Resolves `proxy` through the collection and returns the result when it can be stored
/// as an element of class `cls`: set, alive, no longer a proxy, of a conforming class.
/// Anything else gives an empty handle.
TAVRO_CLANG_API ModelElement resolveUsable(ReferenceCollection const& c, ModelElement const& proxy,
                                           meta::Class const& cls);

/// The same test on a result of peekResolveProxy, which has no effect of its own.
TAVRO_CLANG_API ModelElement peekUsable(ReferenceCollection const& c, ModelElement const& proxy,
                                        meta::Class const& cls);

/// Whether the resolved `e` refers back to the collection's owner through the opposite
/// property; false without an owner.
TAVRO_CLANG_API bool refersBack(ReferenceCollection const& c, ModelElement const& e);

/// Upkeep for an element that joined: the owner's inverse add through the opposite
/// property, else for a containment the owner becomes its container.
TAVRO_CLANG_API void attachJoined(ReferenceCollection const& c, ModelElement const& e);

/// Upkeep for an element that leaves: its inverse removal of the owner through the
/// opposite property, else for a containment it loses its container (never destroyed).
TAVRO_CLANG_API void detachLeaving(ReferenceCollection const& c, ModelElement const& e);

/// Upkeep of the assignment of one position: the new element is attached before the old
/// one is detached; with an opposite property proxies are skipped on either side.
TAVRO_CLANG_API void reassignUpkeep(ReferenceCollection const& c, ModelElement const& incoming,
                                    ModelElement const& outgoing);

/// The membership shortcut of a collection whose opposite property holds one element:
/// whether `e`'s opposite property names the collection's owner.
TAVRO_CLANG_API bool oppositeNamesOwner(ReferenceCollection const& c, ModelElement const& e);

/// Whether the opposite property, if any, holds at most one element.
TAVRO_CLANG_API bool hasSingleOpposite(ReferenceCollection const& c);

/// Whether the collection takes part in any upkeep at all.
inline bool hasUpkeep(ReferenceCollection const& c) {
    return c.getOpposite() || c.isComposite();
}

} // namespace lattix::detail
