/*
 * Implements the behaviour elements share: handles, registration, containment, destruction and the
 * hooks through which changes are announced. An element's container is a raw link beside an
 * intrusive list of the container's children, and setContainerLink is where both are changed,
 * together with the containing feature. Most operations follow one pattern: let an injected
 * failure throw first, then note the event, then act. Changes are shown to the change log before
 * they are made. Property access that reaches this level is refused, as the base element has no
 * properties.
 */
#include "ChangeLog.hpp"

#include <algorithm>

namespace lattix {

using test::Kind;
using Code = FrameworkError::Code;

// ModelElement handle

ModelElement::ModelElement(Impl* impl) : m_impl(impl) {
    if (m_impl)
        m_impl->addRef();
}

ModelElement::ModelElement(ModelElement const& other) : m_impl(other.m_impl) {
    if (m_impl)
        m_impl->addRef();
}

ModelElement::ModelElement(ModelElement&& other) noexcept : m_impl(other.m_impl) {
    other.m_impl = nullptr;
}

ModelElement& ModelElement::operator=(ModelElement const& other) {
    ModelElement copy(other);
    std::swap(m_impl, copy.m_impl);
    return *this;
}

ModelElement& ModelElement::operator=(ModelElement&& other) noexcept {
    if (this != &other) {
        // Keeps the former element until the end of the block, so a deletion it sets off finds
        // this handle already pointing to its new element.
        ModelElement old(std::move(*this));
        m_impl = other.m_impl;
        other.m_impl = nullptr;
    }
    return *this;
}

ModelElement::~ModelElement() {
    if (m_impl)
        m_impl->removeRef();
}

ModelElement::operator bool() const {
    // A destroyed element tests false while its handle is non-null; code that must reach dead
    // elements tests getImpl() instead.
    return m_impl && m_impl->isAlive();
}

void ModelElement::addRef() const {
    if (m_impl)
        m_impl->addRef();
}

void ModelElement::removeRef() const {
    if (m_impl)
        m_impl->removeRef();
}

// ModelElement::Impl

ModelElement::Impl::ReflectionPrivateTag const ModelElement::Impl::IN_MEMORY_ONLY;
ModelElement::Impl::ReflectionPrivateTag const ModelElement::Impl::NO_PROXY_RESOLVE;
ModelElement::Impl::ReflectionPrivateTag const ModelElement::Impl::PUBLIC_ACCESS;
const unsigned long ModelElement::Impl::NO_INDEX;

namespace {

// A nil id is a request for a new identity.
boost::uuids::uuid orNew(boost::uuids::uuid const& id) {
    return id.is_nil() ? ElementImpl::generateNewUuid() : id;
}

// Checks life before writability, as both a null handle and a killed model count as no model. The
// result is a bare pointer, so the caller's handle has to keep the model alive.
Model::Impl* requireModel(Model const& model) {
    if (!model.getImpl() || !model.getImpl()->isAlive())
        detail::fail(Code::NoModel, "element construction without a model");
    model.getImpl()->checkWritable("element construction");
    return model.getImpl();
}

// Only notes the call; no failure can be injected at this point.
void baseCall(ModelElement::Impl const* e, char const* what,
              meta::Property::Impl const* property = nullptr, std::uint64_t index = 0) {
    detail::Note(Kind::BaseCall).element(e).property(property).index(index).text(what);
}

std::string propertyText(meta::Property const& p) {
    return p.getImpl() ? detail::utf8(p->getName()) : std::string("<no property>");
}

} // namespace

// Registration happens while the derived part of the element is not built yet, so nothing called
// from here may count on a derived override.
ModelElement::Impl::Impl(Model const& model, boost::uuids::uuid const& id)
    : ElementImpl(orNew(id)) {
    Model::Impl* m = requireModel(model);
    m->registerElement(this);
    // Set after registration succeeds.
    m_model = m;
}

ModelElement::Impl::Impl(ModelElement::Builder& builder, boost::uuids::uuid const& id)
    : Impl(builder.getModel(), id) {
    // The temporary handle cannot delete the element, since registration already took a reference.
    // If recordCreated throws, the destructor runs, because the delegated constructor has
    // finished, and the element leaves the index again.
    if (builder.activeOrchestrator())
        builder.activeOrchestrator()->recordCreated(builder, ModelElement(this));
}

// Takes the element out of every structure that points to it by raw pointer: its children, its
// container's list, the log and the model's index. It does not call inverseRemove, so no
// collection is updated from here.
ModelElement::Impl::~Impl() {
    // Set first, so that the steps below find the element marked as being deleted.
    m_refCount = REFCOUNT_DELETING;
    detail::forgetElement(this);
    // Each call unlinks the first child, so the list shrinks until it is empty. Children are not
    // deleted, they just lose their container. setContainerLink is used directly because
    // basicSetContainer could throw an injected failure.
    while (m_firstContained)
        m_firstContained->setContainerLink(nullptr, meta::Property(), NO_INDEX);
    if (m_container)
        unlinkFromContainer();
    setFeature(nullptr);
    if (detail::ChangeLog* log = detail::logOf(m_model))
        log->forget(this);
    // Null if the model was killed before, in which case there is no index left to leave.
    if (m_model)
        m_model->unregisterElement(this);
}

Model ModelElement::Impl::getModel() const {
    return Model(m_model);
}

meta::Class const& ModelElement::Impl::getMetaClass() const {
    return ModelElement::metaClass();
}

void ModelElement::Impl::removeRef() {
    ElementImpl::removeRef();
}

void ModelElement::Impl::invalidate() {}

// Reached when no subclass has dealt with the property. Having no return statement, it relies on
// detail::fail not returning, as the getter below does.
bool ModelElement::Impl::hasPropertyValue(P property, Tag) const {
    baseCall(this, "hasPropertyValue", property.getImpl());
    detail::fail(Code::NoSuchProperty, propertyText(property));
}

Value ModelElement::Impl::getPropertyValue(P property, Tag) const {
    baseCall(this, "getPropertyValue", property.getImpl());
    detail::fail(Code::NoSuchProperty, propertyText(property));
}

void ModelElement::Impl::setPropertyValue(P property, V, Tag) {
    baseCall(this, "setPropertyValue", property.getImpl());
    // A different code from the getters: an attempt to write is reported as NotSettable.
    detail::fail(Code::NotSettable, propertyText(property));
}

boost::optional<Value> ModelElement::Impl::invoke(meta::Operation const& operation,
                                                  std::vector<Value> const& arguments, Tag) {
    // A null operation and one without an invoker both end in NoInvoker; only the text differs.
    meta::AbstractMethodInvoker const* invoker =
        operation.getImpl() ? operation->getInvoker() : nullptr;
    if (!invoker)
        detail::fail(Code::NoInvoker,
                     operation.getImpl() ? detail::utf8(operation->getName()) : "<no operation>");
    // The handle keeps this element alive while the invoker runs.
    return invoker->invoke(ModelElement(this), arguments);
}

std::u16string ModelElement::Impl::identifier() const {
    return detail::utf16(detail::uuidText(m_uuid));
}

// Order matters here. Failures and the destroying notice come while the element is still alive and
// unchanged, the log records it before it is marked dead, and the model's reference goes last
// because that may delete the element. Callers therefore hold a handle of their own across the
// call.
void ModelElement::Impl::doDestroy(bool, bool) {
    test::checkFailure(Kind::Destroyed);
    notifyDestroying();
    if (detail::ChangeLog* log = detail::logOf(m_model))
        log->noteDestroyed(this);
    setAlive(false);
    detail::Note(Kind::Destroyed).model(m_model).element(this);
    if (m_model)
        m_model->releaseElement(this);
}

void ModelElement::Impl::inverseAdd(E element, P property) {
    baseCall(this, "inverseAdd", property.getImpl());
    (void)element;
    // The base element has no inverse property to add to, so a call that gets this far is an
    // error.
    detail::fail(Code::NoSuchProperty, propertyText(property));
}

void ModelElement::Impl::inverseRemove(E element, P property) {
    baseCall(this, "inverseRemove", property.getImpl());
    (void)element;
    detail::fail(Code::NoSuchProperty, propertyText(property));
}

bool ModelElement::Impl::inverseContainsProxyTo(E, P) const {
    return false;
}

void ModelElement::Impl::notifyDestroying() {
    test::checkFailure(Kind::NotifyDestroying);
    detail::Note(Kind::NotifyDestroying).model(m_model).element(this);
}

void ModelElement::Impl::disassociateIncoming() {}
void ModelElement::Impl::convertReferencesToProxies(bool, boost::optional<ProxyId>&) {}
void ModelElement::Impl::aboutToDestroy() {}
void ModelElement::Impl::didCreate() {}
void ModelElement::Impl::basicDisassociateAll() {}

void ModelElement::Impl::convertToProxy(P, ProxyId const&, E) {
    detail::fail(Code::NotSupported, "convertToProxy");
}

ModelElement::Impl::Changes* ModelElement::Impl::createChanges() const {
    return new Changes(m_uuid, getModel(), getMetaClass(), 0);
}

ModelElement::Impl::Storage* ModelElement::Impl::createStorage() const {
    return new Storage(m_uuid, getModel(), getMetaClass(), 1);
}

void ModelElement::Impl::copyValue(Storage*, unsigned long) const {}
void ModelElement::Impl::copyStateFromStorage(Storage*) {}

// Unlike the property accessors this does not fail: any index gives an empty property.
meta::Property ModelElement::Impl::getPropertyByIndex(unsigned long index) const {
    baseCall(this, "getPropertyByIndex", nullptr, index);
    return meta::Property();
}

// Runs before a property changes. The checks come first, so a refused change reaches neither the
// log nor the journal; the log is told while the old value is still in place. An element without a
// model skips all that and is journaled with depth 0.
void ModelElement::Impl::notifyModifying(unsigned long index) {
    test::checkFailure(Kind::NotifyModifying);
    if (m_model) {
        m_model->checkWritable("notifyModifying");
        // In strict mode a change needs an open transaction; otherwise it may come at depth 0.
        if (detail::strict() && m_model->transactionDepth() == 0)
            detail::fail(Code::NotSupported, "notifyModifying outside a transaction");
        if (detail::ChangeLog* log = detail::logOf(m_model))
            log->noteModifying(this, index);
    }
    detail::Note(Kind::NotifyModifying)
        .model(m_model)
        .element(this)
        .index(index)
        .depth(m_model ? m_model->transactionDepth() : 0);
}

// Makes the same checks as notifyModifying but leaves the log alone, which already learned of the
// element in registerElement.
void ModelElement::Impl::notifyCreated() {
    test::checkFailure(Kind::NotifyCreated);
    if (m_model) {
        m_model->checkWritable("notifyCreated");
        if (detail::strict() && m_model->transactionDepth() == 0)
            detail::fail(Code::NotSupported, "notifyCreated outside a transaction");
    }
    detail::Note(Kind::NotifyCreated)
        .model(m_model)
        .element(this)
        .depth(m_model ? m_model->transactionDepth() : 0);
}

ProxyId ModelElement::Impl::getPersistentProxyId(bool) const {
    // A proxy answers with the id it stands for; other elements, and proxies without an id, get
    // one made of the model's name and their own uuid.
    if (m_isProxy && m_proxyId)
        return *m_proxyId;
    return ProxyId{ElementId{m_model ? m_model->getName() : std::u16string(), identifier()},
                   boost::none};
}

void ModelElement::Impl::checkCompatibleModel(E element, P) const {
    if (!element.getImpl())
        return;
    // Compares the models by address, so two elements without a model count as compatible.
    if (element->m_model != m_model)
        detail::fail(Code::CrossModel, detail::uuidText(element->getUuid()));
}

// Makes this element the container of the given one, taking it out of its former place first.
// Moving e from feature f of A to feature g of B calls A's inverseRemove for e and f, and then
// links e to B under g.
void ModelElement::Impl::_setContainedByThis(E element, P property) {
    test::checkFailure(Kind::SetContainedByThis);
    detail::Note(Kind::SetContainedByThis)
        .model(m_model)
        .element(this)
        .other(element.getImpl())
        .property(property);
    Impl* e = element.getImpl();
    if (!e)
        return;
    // Already in the right place: nothing is removed or logged again, though the call itself has
    // been noted.
    if (e->m_container == this && e->m_feature == property.getImpl())
        return;
    // A change of feature within the same container also counts as a move, so the old feature's
    // side is told.
    if (e->m_container || e->m_feature) {
        // Handles, because inverseRemove may reset the fields they are read from and drop other
        // references to the container or the property.
        ModelElement oldContainer(e->m_container);
        meta::Property oldFeature(e->m_feature);
        detail::Note(Kind::MovedOut)
            .model(m_model)
            .element(oldContainer.getImpl())
            .other(e)
            .property(oldFeature);
        if (oldContainer.getImpl())
            oldContainer->inverseRemove(element, oldFeature);
    }
    e->basicSetContainer(this, property, NO_INDEX);
}

// The announced form of setContainerLink; internal cleanup uses the latter to avoid injected
// failures and events.
void ModelElement::Impl::basicSetContainer(ModelElement::Impl* container, P property,
                                           unsigned long index) {
    test::checkFailure(Kind::BasicSetContainer);
    detail::Note(Kind::BasicSetContainer)
        .model(m_model)
        .element(this)
        .other(container)
        .property(property)
        .index(index);
    setContainerLink(container, property, index);
}

// Brings the sibling list, container, feature and index into line with the arguments. Invariant:
// an element is in the list of m_container and no other, and the first child has no m_prevSibling.
void ModelElement::Impl::setContainerLink(ModelElement::Impl* container, P property,
                                          unsigned long index) {
    if (m_container == container && m_feature == property.getImpl() && m_containerIndex == index)
        return;
    // Told ahead of the change, while the old link can still be read.
    if (detail::ChangeLog* log = detail::logOf(m_model))
        log->noteLink(this);
    if (m_container != container) {
        if (m_container)
            unlinkFromContainer();
        if (container) {
            // New children go to the front. If only the feature or index changes, the child keeps
            // its place in the list.
            m_nextSibling = container->m_firstContained;
            if (m_nextSibling)
                m_nextSibling->m_prevSibling = this;
            container->m_firstContained = this;
        }
        // Takes no reference on the container, so parent and child do not keep each other alive
        // through this link; the container's destructor clears it.
        m_container = container;
    }
    setFeature(property.getImpl());
    m_containerIndex = index;
}

void ModelElement::Impl::setFeature(meta::Property::Impl* feature) {
    if (m_feature == feature)
        return;
    // Properties kept forever are not counted. The choice is stored with the feature, so the later
    // release matches what was taken here even if keptForever would then answer differently.
    bool const counted = feature && !Hooks::keptForever(feature);
    if (counted)
        feature->addRef();
    meta::Property::Impl* const old = m_feature;
    bool const oldCounted = m_featureCounted;
    m_feature = feature;
    m_featureCounted = counted;
    // Last of all, since it may delete the old property; by now no field refers to it.
    if (oldCounted)
        old->removeRef();
}

// Needs a non-null m_container: without a previous sibling the element is the first child, and the
// container's head pointer is moved on. Feature and index are left for the caller to settle.
void ModelElement::Impl::unlinkFromContainer() {
    if (m_prevSibling)
        m_prevSibling->m_nextSibling = m_nextSibling;
    else
        m_container->m_firstContained = m_nextSibling;
    if (m_nextSibling)
        m_nextSibling->m_prevSibling = m_prevSibling;
    m_prevSibling = m_nextSibling = nullptr;
    m_container = nullptr;
}

void ModelElement::Impl::_basicSetUncontained(E old) {
    test::checkFailure(Kind::BasicSetUncontained);
    detail::Note(Kind::BasicSetUncontained).model(m_model).element(this).other(old.getImpl());
    // Cleared only if this element is still the container, so an element that has meanwhile moved
    // elsewhere keeps its new link.
    if (old.getImpl() && old->m_container == this)
        old->basicSetContainer(nullptr, meta::Property(), NO_INDEX);
}

// Tells the other end of a two-way reference to include this element. The flag is journaled and
// not passed on.
void ModelElement::Impl::_inverseAddThis(E target, P property, bool flag) {
    test::checkFailure(Kind::InverseAddThis);
    detail::Note(Kind::InverseAddThis)
        .model(m_model)
        .element(this)
        .other(target.getImpl())
        .property(property)
        .flag(flag);
    if (target.getImpl())
        target->inverseAdd(ModelElement(this), property);
}

void ModelElement::Impl::_inverseRemoveThis(E target, P property) {
    test::checkFailure(Kind::InverseRemoveThis);
    detail::Note(Kind::InverseRemoveThis)
        .model(m_model)
        .element(this)
        .other(target.getImpl())
        .property(property);
    if (target.getImpl())
        target->inverseRemove(ModelElement(this), property);
}

// Asks the other element for its value of the opposite property and looks for this element in it,
// comparing by address. How the payload is read depends on the value's kind and on whether it
// brings a deleter or cloner.
bool ModelElement::Impl::_inverseContainsThis(E element, P opposite) const {
    test::checkFailure(Kind::InverseContainsThis);
    detail::Note(Kind::InverseContainsThis)
        .model(m_model)
        .element(this)
        .other(element.getImpl())
        .property(opposite);
    if (!element.getImpl())
        return false;
    Value value = element->getPropertyValue(opposite, IN_MEMORY_ONLY);
    if (!value.payload)
        return false;
    if (value.kind == ValueMeta::KIND_SINGLE)
        return static_cast<ModelElement const*>(value.payload)->getImpl() == this;
    // A value with neither deleter nor cloner is taken to point at a collection; anything else
    // gives false.
    if (!value.deleter && !value.cloner) {
        // The void pointer goes through the base type first, as it cannot be cast dynamically;
        // dynamic_cast then sorts out collections that hold no references.
        auto* collection = dynamic_cast<ReferenceCollection*>(
            static_cast<AbstractOwnedCollection*>(value.payload));
        if (!collection)
            return false;
        // Looks at proxies as well, without resolving them.
        for (auto const& e : collection->getAllValuesAndProxies())
            if (e.getImpl() == this)
                return true;
    }
    return false;
}

ModelElement ModelElement::Impl::basicContainer() const {
    return ModelElement(m_container);
}

// Unlike basicContainer this resolves a proxy container, so the result may be empty when
// resolution finds nothing. Without a model the proxy itself is returned.
ModelElement ModelElement::Impl::container() const {
    ModelElement c(m_container);
    if (c.getImpl() && c->isProxy() && m_model)
        return m_model->resolveProxy(const_cast<Impl*>(this), c);
    return c;
}

// Like the three wrappers that follow, this journals a collection's basic operation on behalf of
// its owner, and an injected failure throws before the collection is touched.
void ModelElement::Impl::_basicAdd(ReferenceCollection* collection, E element) {
    test::checkFailure(Kind::BasicAdd);
    detail::Note(Kind::BasicAdd)
        .model(m_model)
        .element(this)
        .other(element.getImpl())
        .collection(collection);
    collection->basicAdd(element);
}

void ModelElement::Impl::_basicRemove(ReferenceCollection* collection, E element) {
    test::checkFailure(Kind::BasicRemove);
    detail::Note(Kind::BasicRemove)
        .model(m_model)
        .element(this)
        .other(element.getImpl())
        .collection(collection);
    collection->basicRemove(element);
}

void ModelElement::Impl::_basicClear(ReferenceCollection* collection) {
    test::checkFailure(Kind::BasicClear);
    detail::Note(Kind::BasicClear).model(m_model).element(this).collection(collection);
    collection->basicClear();
}

void ModelElement::Impl::_basicCopyValues(ReferenceCollection* target,
                                          ReferenceCollection const* source) {
    test::checkFailure(Kind::BasicCopyValues);
    detail::Note(Kind::BasicCopyValues)
        .model(m_model)
        .element(this)
        .collection(target)
        .flag(source != nullptr);
    // Copying from no source means ending up empty.
    if (source)
        target->basicCopyValues(*source);
    else
        target->basicClear();
}

void ModelElement::Impl::destroyRecursively(bool a, bool detach, bool b) {
    test::checkFailure(Kind::DestroyRecursively);
    detail::Note(Kind::DestroyRecursively).model(m_model).element(this).flag(detach);
    // A repeated call on a dead element is journaled but does nothing more.
    if (!isAlive())
        return;
    detail::OuterScope scope(m_model);
    // doDestroy gives back the model's reference, which could be the last one; this handle keeps
    // the element until the function is done.
    ModelElement keep(this);
    // With detach false the container is not told, and removing the element there is left to the
    // caller.
    if (detach && m_container)
        ModelElement(m_container)->inverseRemove(keep, meta::Property(m_feature));
    doDestroy(a, b);
    scope.commit();
}

// Always detaches from the container, where destroyRecursively leaves that to its argument, and
// checks beforehand that the model is writable.
void ModelElement::Impl::destroy() {
    if (!isAlive())
        return;
    if (m_model)
        m_model->checkWritable("destroy");
    detail::OuterScope scope(m_model);
    ModelElement keep(this);
    if (m_container) {
        // Copies of both fields, because inverseRemove may clear them on this element while still
        // using its arguments.
        ModelElement container(m_container);
        meta::Property const feature(m_feature);
        container->inverseRemove(keep, feature);
    }
    doDestroy(true, false);
    // Reached only if nothing above threw.
    scope.commit();
}

std::uint64_t ModelElement::Impl::getKeepDropWord() const {
    // A word that was set wins even if it is 0, which is why a separate flag is kept. Otherwise
    // the model's serial number serves, or 0 without a model.
    if (m_hasKeepDropWord)
        return m_keepDropWord;
    return m_model ? m_model->getSerialNumber() : 0;
}

// Change records

ModelElement::Impl::Changes::Changes(boost::uuids::uuid const& id, Model const& model,
                                     meta::Class const& metaClass, unsigned long count)
    : m_uuid(id), m_model(model), m_metaClass(metaClass), m_count(count) {}

ModelElement::Impl::Changes::~Changes() = default;

meta::Class const& ModelElement::Impl::Changes::getMetaClass() const {
    return m_metaClass;
}

// Keeps one changed flag for each of the count entries, all clear at the start.
ModelElement::Impl::Storage::Storage(boost::uuids::uuid const& id, Model const& model,
                                     meta::Class const& metaClass, unsigned long count)
    : Changes(id, model, metaClass, count), m_changed(count) {}

ModelElement::Impl::Storage::~Storage() = default;

// Stored as handles, so the old container and feature stay alive as long as this record.
void ModelElement::Impl::Storage::setOldContainer(E container, P property) {
    m_oldContainer = container;
    m_oldFeature = property;
}

// Leaves the element as it is: the result tells whether any changed flag is set.
bool ModelElement::Impl::Storage::revertUnchanged(ModelElement::Impl* element) {
    detail::Note(Kind::BaseCall).element(element).text("revertUnchanged");
    return m_changed.any();
}

// No old value is stored at this level, so the answer is an empty Value for any property.
Value ModelElement::Impl::Storage::getOldValue(P property, Tag) const {
    detail::Note(Kind::BaseCall).property(property).text("getOldValue");
    return Value();
}

// Constrainables and queries

ModelElement::Constrainables::Constrainables(query::AbstractQuery& query,
                                             meta::Class const& metaClass,
                                             query::SearchClassMatchMode mode)
    : m_query(&query), m_metaClass(metaClass), m_mode(mode) {}

// The query is kept as a plain pointer and not released here, so it has to outlive this object.
ModelElement::Constrainables::~Constrainables() = default;

meta::Class const& ModelElement::Constrainables::getMetaClass() const {
    return m_metaClass;
}

namespace query {
AbstractQuery::AbstractQuery() = default;
AbstractQuery::~AbstractQuery() = default;
} // namespace query

} // namespace lattix
