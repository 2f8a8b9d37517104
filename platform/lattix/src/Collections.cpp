/*
 * Ties owned collections to the change log, the journal and the model that resolves their proxies.
 * A change passes through modifying(), which lets an injected failure strike first, then tells the
 * owner's log and then the journal. An Operation opens a log scope of its own only when the log is
 * idle, and so otherwise becomes part of the scope already running. ReferenceCollection forwards
 * generic calls to its view and refuses elements of another model. The counting filter at the end
 * answers quickly whether an identity may be present.
 */
#include "ChangeLog.hpp"

#include <boost/uuid/uuid_hash.hpp>

namespace lattix {

using test::Kind;
using Code = FrameworkError::Code;

// AbstractOwnedCollection

AbstractOwnedCollection::AbstractOwnedCollection(ModelElement::Impl* owner,
                                                 meta::Property::Impl* property)
    : m_owner(owner), m_property(property) {}

AbstractOwnedCollection::~AbstractOwnedCollection() = default;

AbstractOwnedCollection::Undo::~Undo() = default;

// Must run before the collection changes, because the log has to see the old state. The failure
// check comes first, so an injected failure leaves neither a log record nor a journal event
// behind.
void AbstractOwnedCollection::modifying() {
    checkModifying();
    // An owner without a log skips this step; the change is still journaled.
    if (detail::ChangeLog* log = ownerLog())
        log->noteCollection(m_owner, m_property);
    noteModifying();
}

void AbstractOwnedCollection::checkModifying() const {
    test::checkFailure(Kind::Modifying);
}

// False while no scope is open, while a scope is being undone, and for an owner created in the
// innermost scope, since undoing that scope removes the owner altogether.
bool AbstractOwnedCollection::recordsUndo(detail::ChangeLog* log, ModelElement::Impl* owner) {
    return log->recordsFor(owner);
}

// Hands ownership of the undo to the log, filed under this collection's owner.
void AbstractOwnedCollection::keepUndo(detail::ChangeLog* log, std::unique_ptr<Undo> undo) {
    log->noteUndo(m_owner, std::move(undo));
}

void AbstractOwnedCollection::noteModifying() const {
    detail::Note(Kind::Modifying)
        .element(m_owner)
        .collection(this)
        .property(m_property)
        .depth(m_operationDepth);
}

// Returns the log only if a scope was opened here. Null means that a scope is already open or
// being undone; a nested operation is then undone or kept with the enclosing scope.
detail::ChangeLog* AbstractOwnedCollection::Operation::openOuter(detail::ChangeLog* log,
                                                                 Operation const* opener) {
    if (log->busy())
        return nullptr;
    log->open(opener);
    return log;
}

// The opener's address identifies the scope, so an operation that opened none, or whose scope is
// no longer innermost, cannot close somebody else's.
void AbstractOwnedCollection::Operation::closeOuter(detail::ChangeLog* log, Operation const* opener,
                                                    bool committed) {
    if (log->isInnermost(opener))
        log->close(committed);
}

void AbstractOwnedCollection::Operation::checkOpen() const {
    test::checkFailure(Kind::OpOpen);
}

void AbstractOwnedCollection::Operation::noteOpen() const {
    detail::Note(Kind::OpOpen)
        .element(m_collection->m_owner)
        .collection(m_collection)
        .depth(m_collection->m_operationDepth);
}

void AbstractOwnedCollection::Operation::noteEnd() const {
    detail::Note(Kind::OpEnd)
        .element(m_collection->m_owner)
        .collection(m_collection)
        .depth(m_collection->m_operationDepth)
        .flag(m_committed);
}

// An injected failure leaves before the commit is journaled.
void AbstractOwnedCollection::Operation::checkAndNoteCommit() const {
    test::checkFailure(Kind::OpCommit);
    detail::Note(Kind::OpCommit)
        .element(m_collection->m_owner)
        .collection(m_collection)
        .depth(m_collection->m_operationDepth);
}

GenericPrimitiveInterface::~GenericPrimitiveInterface() = default;

// Null tells the caller that the collection offers no generic access; this is the default for
// primitive collections.
GenericPrimitiveInterface* AbstractPrimitiveCollection::getGenericInterface() const {
    return nullptr;
}

// Element views

GenericCollectionInterface::~GenericCollectionInterface() = default;
// The default ignores the position and simply adds; an ordered view has to override it to honour
// the index.
void GenericCollectionInterface::genericEnsureAt(ModelElement const& element, unsigned long) {
    genericAdd(element);
}
bool GenericCollectionInterface::isSequenceInterface() const {
    return false;
}
bool GenericCollectionInterface::isMapInterface() const {
    return false;
}
bool GenericCollectionInterface::isMultimapInterface() const {
    return false;
}
bool GenericSequenceInterface::isSequenceInterface() const {
    return true;
}
bool GenericMapInterface::isMapInterface() const {
    return true;
}

// ReferenceCollection

ReferenceCollection::ReferenceCollection(ModelElement::Impl* owner, meta::Property::Impl* property,
                                         meta::Property::Impl* opposite)
    : AbstractOwnedCollection(owner, property), m_opposite(opposite) {}

// The collection owns its view, so a view must not be deleted elsewhere.
ReferenceCollection::~ReferenceCollection() {
    delete m_view;
}

void ReferenceCollection::genericAdd(ModelElement const& element) {
    m_view->genericAdd(element);
}

void ReferenceCollection::genericRemove(ModelElement const& element) {
    m_view->genericRemove(element);
}

// The cast is unchecked: other must itself be a ReferenceCollection.
void ReferenceCollection::copyContents(AbstractOwnedCollection const& other) {
    basicCopyValues(static_cast<ReferenceCollection const&>(other));
}

std::vector<ModelElement> ReferenceCollection::getAllValuesAndProxies() const {
    return getAllValues();
}

GenericCollectionInterface* ReferenceCollection::getGenericInterface() const {
    return m_view;
}

void ReferenceCollection::basicAddWithProxy(ModelElement const& element) {
    basicAdd(element);
}

// Passes when either side is null. An element without a model is still refused by an owner that
// has one, as the pointers differ.
void ReferenceCollection::checkCompatibleModel(ModelElement::Impl const* element) const {
    // The model pointers themselves: no handles counted on the way.
    if (m_owner && element && m_owner->m_model != element->m_model)
        detail::fail(Code::CrossModel, detail::uuidText(element->getUuid()));
}

void ReferenceCollection::checkCompatibleModel(ModelElement const& element) const {
    checkCompatibleModel(element.getImpl());
}

bool ReferenceCollection::isComposite() const {
    return m_property.getImpl() && m_property->isComposite();
}

namespace {
// The owner's model takes precedence; the proxy's own is used only when there is no owner or the
// owner has no model. Null if neither yields one.
Model::Impl* resolvingModel(ModelElement::Impl const* owner, ModelElement const& proxy) {
    if (owner) {
        Model m = owner->getModel();
        if (m.getImpl())
            return m.getImpl();
    }
    return proxy.getImpl() ? proxy->getModel().getImpl() : nullptr;
}
} // namespace

// The event is recorded at the end of its own statement, so it precedes whatever the resolver
// journals. The last argument, false, asks for a real resolve and not a peek.
ModelElement ReferenceCollection::resolveProxy(ModelElement const& proxy) const {
    test::checkFailure(Kind::Resolve);
    detail::Note(Kind::Resolve).element(m_owner).other(proxy.getImpl()).collection(this);
    return detail::resolve(resolvingModel(m_owner, proxy), proxy, false);
}

ModelElement ReferenceCollection::peekResolveProxy(ModelElement const& proxy) const {
    test::checkFailure(Kind::Peek);
    detail::Note(Kind::Peek).element(m_owner).other(proxy.getImpl()).collection(this);
    return detail::resolve(resolvingModel(m_owner, proxy), proxy, true);
}

// SaturatedBloomFilter

namespace {
// Identities that share one of the 256 slots share a counter, which is why a hit proves nothing.
std::size_t slot(boost::uuids::uuid const& id) {
    return boost::uuids::hash_value(id) % 256;
}
} // namespace

// Stops at 255 because wrapping to 0 would make mayContain deny identities that are present.
void SaturatedBloomFilter::add(boost::uuids::uuid const& id) {
    auto& c = m_counts[slot(id)];
    if (c < 255)
        ++c;
}

// After 300 adds to one slot the counter stands at 255, and 300 removes leave it there: the slot
// keeps answering "maybe", which costs a needless search but loses no element. The test for 0
// keeps an unmatched remove from wrapping to 255.
void SaturatedBloomFilter::remove(boost::uuids::uuid const& id) {
    auto& c = m_counts[slot(id)];
    // A saturated counter no longer knows how many it stands for.
    if (c > 0 && c < 255)
        --c;
}

// False is definite as long as adds and removes are paired; true still needs a real lookup.
bool SaturatedBloomFilter::mayContain(boost::uuids::uuid const& id) const {
    return m_counts[slot(id)] > 0;
}

} // namespace lattix
