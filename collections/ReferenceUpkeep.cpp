/*
 * Tests elements offered to a reference collection and keeps the other end of the reference in
 * step when elements join or leave. The tests sort an element by handle state and class, and the
 * changing operations turn a mismatch into a reported exception. Proxies are resolved through the
 * collection, and the result passes one shared filter before it is handed back. The upkeep
 * functions pick one of two routes: the opposite property if there is one, otherwise the container
 * link of a composite collection. A collection with neither gets no upkeep.
 */
#include "tavro/internal/clang/collections/ReferenceUpkeep.hpp"

#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <lattix/meta/Impl.hpp>

namespace lattix::detail {

namespace {

meta::Property oppositeOf(ReferenceCollection const& c) {
    return meta::Property(c.getOpposite());
}

ModelElement ownerOf(ReferenceCollection const& c) {
    return ModelElement(c.getOwner());
}

ModelElement vetted(ModelElement result, meta::Class const& cls) {
    // The order matters: the empty test comes first because the proxy and class tests both
    // dereference the implementation.
    if (!result || result.getImpl()->isProxy() || !conformsTo(result, cls)) {
        return ModelElement();
    }
    return result;
}

} // namespace

bool conformsTo(ModelElement const& e, meta::Class const& cls) {
    return e.getImpl()->getMetaClass().getImpl()->conformsTo(cls);
}

ElementCheck checkElement(ModelElement const& e, meta::Class const& cls) {
    // Must precede the class test, which reads the metaclass through the implementation pointer.
    if (!e) {
        return ElementCheck::Unusable;
    }
    return conformsTo(e, cls) ? ElementCheck::Accepted : ElementCheck::Incompatible;
}

bool admitElement(ModelElement const& e, meta::Class const& cls) {
    switch (checkElement(e, cls)) {
    case ElementCheck::Unusable:
        return false;
    case ElementCheck::Incompatible:
        // Does not return, so control never falls through into the accepted case.
        raiseIncompatible(e, cls);
    case ElementCheck::Accepted:
        break;
    }
    return true;
}

void raiseIncompatible(ModelElement const& e, meta::Class const& cls) {
    lattix::reportException(lattix::messages::CannotAddIncompatibleTypes(
        e.getImpl()->getMetaClass().getImpl()->getQualifiedName(),
        cls.getImpl()->getQualifiedName()));
}

void raiseNonExistentObject() {
    lattix::reportException(lattix::messages::CannotAddNonExistentObject());
}

void raiseSecondObject() {
    lattix::reportException(lattix::messages::CannotAddSecondObject());
}

void raiseCrossModelAssociation() {
    lattix::reportException(lattix::messages::CannotCreateCrossModelAssociation());
}

ModelElement resolveUsable(ReferenceCollection const& c, ModelElement const& proxy,
                           meta::Class const& cls) {
    return vetted(c.resolveProxy(proxy), cls);
}

ModelElement peekUsable(ReferenceCollection const& c, ModelElement const& proxy,
                        meta::Class const& cls) {
    return vetted(c.peekResolveProxy(proxy), cls);
}

bool refersBack(ReferenceCollection const& c, ModelElement const& e) {
    ModelElement::Impl* owner = c.getOwner();
    return owner && owner->_inverseContainsThis(e, oppositeOf(c));
}

bool hasSingleOpposite(ReferenceCollection const& c) {
    // An upper bound of 1 gives true; a bound of 5, or no opposite at all, gives false.
    return c.getOpposite() && c.getOpposite()->getUpper() == 1;
}

bool oppositeNamesOwner(ReferenceCollection const& c, ModelElement const& e) {
    Value const held =
        e.getImpl()->getPropertyValue(oppositeOf(c), ModelElement::Impl::PUBLIC_ACCESS);
    // An empty value, or an empty handle in it, names no element, not even a missing owner.
    if (!held.payload) {
        return false;
    }
    ModelElement::Impl const* named = held.getValue<ModelElement>().getImpl();
    return named && named == c.getOwner();
}

void attachJoined(ReferenceCollection const& c, ModelElement const& e) {
    // The opposite takes precedence: a composite collection that has one makes no direct container
    // call here. Either branch dereferences the owner, so it must be set.
    if (c.getOpposite()) {
        c.getOwner()->_inverseAddThis(e, oppositeOf(c), false);
    } else if (c.isComposite()) {
        c.getOwner()->_setContainedByThis(e, c.getCollectionProperty());
    }
}

void detachLeaving(ReferenceCollection const& c, ModelElement const& e) {
    if (c.getOpposite()) {
        // Called on the leaving element, whereas joining goes through the owner.
        e.getImpl()->inverseRemove(ownerOf(c), oppositeOf(c));
    } else if (c.isComposite()) {
        e.getImpl()->basicSetContainer(nullptr, meta::Property(), ModelElement::Impl::NO_INDEX);
    }
}

void reassignUpkeep(ReferenceCollection const& c, ModelElement const& incoming,
                    ModelElement const& outgoing) {
    if (c.getOpposite()) {
        ModelElement const owner = ownerOf(c);
        meta::Property const opposite = oppositeOf(c);
        // Each side is tested separately, so a proxy on one side does not stop the upkeep of the
        // other.
        if (!incoming.getImpl()->isProxy()) {
            incoming.getImpl()->inverseAdd(owner, opposite);
        }
        if (!outgoing.getImpl()->isProxy()) {
            outgoing.getImpl()->inverseRemove(owner, opposite);
        }
    } else if (c.isComposite()) {
        // No proxy test on this route. The two elements must differ, or the second call would
        // clear the container just set.
        c.getOwner()->_setContainedByThis(incoming, c.getCollectionProperty());
        outgoing.getImpl()->basicSetContainer(nullptr, meta::Property(),
                                              ModelElement::Impl::NO_INDEX);
    }
}

} // namespace lattix::detail
