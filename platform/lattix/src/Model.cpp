/*
 * Holds the elements of a model by identity and governs who may change them and when. Elements
 * register themselves on construction, which puts them in the index and gives the model a
 * reference to each; destroying an element gives that reference back, and its destructor takes it
 * out of the index. Transactions open a scope in the change log and close it in their destructor,
 * as committed or not. Thawers lift the freezer's write protection while they live. The registry
 * model is treated apart: it keeps no log and accepts live duplicates.
 */
#include "ChangeLog.hpp"
#include "Detail.hpp"

#include <boost/functional/hash.hpp>

#include <atomic>
#include <vector>

namespace lattix {

using test::Kind;

/// The identity index, intrusive: each element links to the next one of its bucket, so
/// that an element costs the index one bucket slot and no allocation of its own. In a
/// bucket's chain the elements of one identity stand newest first.
struct Model::Impl::Index {
    // Starts at 16 and is only doubled, so the size stays a power of two, which the mask in
    // bucketOf depends on.
    std::vector<ModelElement::Impl*> buckets = std::vector<ModelElement::Impl*>(16, nullptr);
    std::size_t count = 0;

    // Returns the slot itself so that insert can replace the head; the reference is void once grow
    // has swapped the buckets.
    ModelElement::Impl*& bucketOf(boost::uuids::uuid const& id) {
        return buckets[boost::hash<boost::uuids::uuid>()(id) & (buckets.size() - 1)];
    }

    /// The newest element of id, or null.
    ModelElement::Impl* newest(boost::uuids::uuid const& id) {
        for (ModelElement::Impl* e = bucketOf(id); e; e = e->m_nextInIndex)
            if (e->getUuid() == id)
                return e;
        return nullptr;
    }

    /// Whether an element of id is alive.
    bool anyAlive(boost::uuids::uuid const& id) {
        for (ModelElement::Impl* e = bucketOf(id); e; e = e->m_nextInIndex)
            if (e->getUuid() == id && e->isAlive())
                return true;
        return false;
    }

    void insert(ModelElement::Impl* element) {
        // Two elements a bucket on average at most: short chains, few bucket bytes.
        if (count >= 2 * buckets.size())
            grow();
        ModelElement::Impl*& head = bucketOf(element->getUuid());
        element->m_nextInIndex = head;
        head = element;
        ++count;
    }

    void erase(ModelElement::Impl* element) {
        // Follows the links rather than the elements, so the head of a chain needs no special
        // case. An element not in the chain changes nothing.
        for (ModelElement::Impl** link = &bucketOf(element->getUuid()); *link;
             link = &(*link)->m_nextInIndex)
            if (*link == element) {
                *link = element->m_nextInIndex;
                element->m_nextInIndex = nullptr;
                --count;
                return;
            }
    }

    /// Doubles the buckets; each chain keeps its order. Allocates before it moves anything.
    void grow() {
        std::vector<ModelElement::Impl*> old(buckets.size() * 2, nullptr);
        std::vector<ModelElement::Impl*> chain;
        // Room for the longest possible chain, so no push_back below can throw while elements are
        // half moved.
        chain.reserve(count);
        old.swap(buckets);
        for (ModelElement::Impl* head : old) {
            chain.clear();
            for (ModelElement::Impl* e = head; e; e = e->m_nextInIndex)
                chain.push_back(e);
            // Insertion is at the head, so going backwards keeps the order: from A, B, C it
            // inserts C, B, A, and those that share a new bucket again stand newest first. The
            // chain is gathered beforehand because each insertion overwrites m_nextInIndex.
            for (auto e = chain.rbegin(); e != chain.rend(); ++e) {
                ModelElement::Impl*& to = bucketOf((*e)->getUuid());
                (*e)->m_nextInIndex = to;
                to = *e;
            }
        }
    }

    std::vector<ModelElement::Impl*> all() const {
        std::vector<ModelElement::Impl*> out;
        out.reserve(count);
        for (ModelElement::Impl* head : buckets)
            for (ModelElement::Impl* e = head; e; e = e->m_nextInIndex)
                out.push_back(e);
        return out;
    }
};

namespace {
std::atomic<std::uint64_t> g_serial{0};
}

// Model handle

Model::Model(Impl* impl) : m_impl(impl) {
    if (m_impl)
        m_impl->addRef();
}

Model::Model(Model const& other) : m_impl(other.m_impl) {
    if (m_impl)
        m_impl->addRef();
}

Model::Model(Model&& other) noexcept : m_impl(other.m_impl) {
    other.m_impl = nullptr;
}

Model& Model::operator=(Model const& other) {
    // The new reference is taken before the old one is dropped, so assigning a handle to itself is
    // harmless.
    Model copy(other);
    std::swap(m_impl, copy.m_impl);
    return *this;
}

Model& Model::operator=(Model&& other) noexcept {
    if (this != &other) {
        // Releases the former model at the end of the block, when m_impl already holds the new
        // one.
        Model old(std::move(*this));
        m_impl = other.m_impl;
        other.m_impl = nullptr;
    }
    return *this;
}

Model::~Model() {
    if (m_impl)
        m_impl->removeRef();
}

// False for a killed model as well, even though the handle still points to it; getImpl() tells the
// two apart.
Model::operator bool() const {
    return m_impl && m_impl->isAlive();
}

Model Model::create(std::u16string const& name) {
    return Model(new Impl(name, false));
}

// Model::Impl

Model::Impl::Impl(std::u16string name, bool frozen)
    : m_name(std::move(name)), m_serial(++g_serial), m_freezer(this, frozen), m_index(new Index),
      m_log(new detail::ChangeLog(this)), m_undoLog(m_log) {}

// The log is needed by kill and so goes after it. If the model was killed earlier, kill returns at
// once.
Model::Impl::~Impl() {
    kill();
    delete m_log;
    detail::forgetModel(this);
}

void Model::Impl::addRef() {
    ++m_refCount;
}

void Model::Impl::removeRef() {
    if (--m_refCount == 0)
        delete this;
}

// Cuts the model off from its elements in three passes; a second call finds no index and does
// nothing. Elements still held by outside handles survive, dead and without a model.
void Model::Impl::kill() {
    if (!m_index)
        return;
    // A dying model undoes nothing.
    m_log->discard();
    m_alive = false;
    std::vector<ModelElement::Impl*> all = m_index->all();
    delete m_index;
    // From here on unregisterElement does nothing, findElement returns an empty handle and
    // registerElement fails with NoModel.
    m_index = nullptr;
    // A temporary reference on each keeps it alive while the model's own are dropped,
    // so that a deletion cascading through collections never reaches one not yet handled.
    for (auto* e : all) {
        e->addRef();
        // With no model set, the element's destructor will not reach for the log or the index.
        e->m_model = nullptr;
        e->setAlive(false);
    }
    for (auto* e : all)
        releaseElement(e);
    for (auto* e : all)
        e->removeRef();
}

Transaction Model::Impl::beginTransaction(bool flag) {
    test::checkFailure(Kind::TxBegin);
    // Opened before the depth goes up, so an exception from the log leaves the depth as it was.
    if (this != detail::registryModel())
        m_log->open(nullptr);
    ++m_txDepth;
    detail::Note(Kind::TxBegin).model(this).depth(m_txDepth).flag(flag);
    return Transaction(Model(this));
}

// Includes dead elements that handles still keep, because an element leaves the index in its
// destructor, not when it is destroyed. A killed model gives an empty list.
std::vector<ModelElement> Model::Impl::elements() const {
    std::vector<ModelElement> all;
    if (m_index)
        for (ModelElement::Impl* head : m_index->buckets)
            for (ModelElement::Impl* e = head; e; e = e->m_nextInIndex)
                all.emplace_back(e);
    return all;
}

// Returns the newest element of the id even if it is dead, so callers must test the handle for
// life. The behaviour argument is only journaled.
ModelElement Model::Impl::findElement(boost::uuids::uuid const& id, int behaviour) const {
    test::checkFailure(Kind::FindElement);
    detail::Note note(Kind::FindElement);
    note.model(this).index(static_cast<std::uint64_t>(behaviour));
    if (note.on())
        note.text(detail::uuidText(id));
    if (!m_index)
        return ModelElement();
    return ModelElement(m_index->newest(id));
}

ModelElement Model::Impl::resolveProxy(ModelElement::Impl* owner, ModelElement const& proxy) {
    test::checkFailure(Kind::ModelResolve);
    detail::Note(Kind::ModelResolve).model(this).element(owner).other(proxy.getImpl());
    return detail::resolve(this, proxy, false);
}

void Model::Impl::registerElement(ModelElement::Impl* element) {
    if (!m_index)
        detail::fail(FrameworkError::Code::NoModel, "the model is gone");
    // The registry model takes a live duplicate: a failed metamodel build leaves
    // its elements alive and the retry creates them again (the newest wins).
    if (this != detail::registryModel() && m_index->anyAlive(element->getUuid()))
        detail::fail(FrameworkError::Code::DuplicateIdentity, detail::uuidText(element->getUuid()));
    bool const logged = this != detail::registryModel();
    // Log room is asked for before the index is touched, so a failure there leaves the element
    // unregistered.
    if (logged)
        m_log->roomForRegistered();
    m_index->insert(element);
    element->m_registered = true;
    // The model's own reference, given back by releaseElement; m_registered records that it is
    // outstanding.
    element->addRef();
    if (logged)
        m_log->noteRegistered(element);
}

void Model::Impl::unregisterElement(ModelElement::Impl* element) {
    if (!m_index)
        return;
    m_index->erase(element);
}

void Model::Impl::releaseElement(ModelElement::Impl* element) {
    if (!element->m_registered)
        return;
    // Cleared before the reference goes, as removeRef may delete the element. The flag also
    // ensures the reference is given back once, whether by destruction or by kill.
    element->m_registered = false;
    element->removeRef();
}

void Model::Impl::checkWritable(char const* what) const {
    if (m_freezer.isFrozen())
        detail::fail(FrameworkError::Code::Frozen, what);
}

// Transaction

Transaction::Transaction(Model const& model) : m_model(model), m_active(true) {}

Transaction::Transaction(Transaction&& other) noexcept
    : m_model(std::move(other.m_model)), m_active(other.m_active), m_committed(other.m_committed) {
    other.m_active = false;
}

Transaction::~Transaction() {
    if (!m_active)
        return;
    Model::Impl* model = m_model.getImpl();
    // Noted before the depth is lowered, so TxBegin and TxAbort of one transaction show the same
    // depth.
    if (!m_committed)
        detail::Note(Kind::TxAbort).model(model).depth(model->m_txDepth);
    if (model != detail::registryModel())
        model->m_log->close(m_committed);
    --model->m_txDepth;
}

// Marks the transaction only; the log is closed in the destructor. The mark comes after the
// failure check, so an injected failure here leads to an abort. The value is merely journaled as
// present or absent.
void Transaction::commit(boost::optional<Value> const& value) {
    if (!m_active || m_committed)
        return;
    test::checkFailure(Kind::TxCommit);
    Model::Impl* model = m_model.getImpl();
    detail::Note(Kind::TxCommit).model(model).depth(model->m_txDepth).flag(bool(value));
    m_committed = true;
}

// Freezer and Thawer

Model::Thawer Model::Freezer::thaw() {
    test::checkFailure(Kind::Thaw);
    ++m_thawDepth;
    detail::Note(Kind::Thaw).model(m_model).depth(m_thawDepth);
    return Thawer(this);
}

bool Model::Freezer::isFrozen() const {
    return m_frozen && m_thawDepth == 0;
}

Model::Thawer::Thawer(Model::Freezer* freezer) : m_freezer(freezer) {}

Model::Thawer::Thawer(Thawer&& other) noexcept : m_freezer(other.m_freezer) {
    other.m_freezer = nullptr;
}

Model::Thawer::~Thawer() {
    if (!m_freezer)
        return;
    --m_freezer->m_thawDepth;
    if (m_freezer->m_thawDepth == 0 && m_freezer->m_frozen)
        detail::Note(Kind::Freeze).model(m_freezer->m_model);
}

// ResolutionSuspender

ResolutionSuspender::ResolutionSuspender(Model const& model) : m_model(model) {
    // Tests for a null implementation and not for life, so a model killed meanwhile is still
    // resumed and the calls stay paired.
    if (m_model.getImpl())
        m_model->suspendProxyResolution();
}

ResolutionSuspender::~ResolutionSuspender() {
    if (m_model.getImpl())
        m_model->resumeProxyResolution();
}

} // namespace lattix
