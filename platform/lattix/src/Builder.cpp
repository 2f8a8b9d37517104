/*
 * Groups the creation of elements from builders under one transaction. An Orchestrator opens the
 * transaction, attaches itself to the root builder and to each builder added, and records what
 * create() yields for getCreatedElement() to look up. Its commit() commits the transaction; its
 * destructor gives the builders back the orchestrators they had before. Live orchestrators are
 * chained per thread, so that deleting an element drops the uncounted pointers to it.
 */
#include "Detail.hpp"

#include <algorithm>
#include <map>

namespace lattix {

using test::Kind;
using Code = FrameworkError::Code;

namespace {
/// A live orchestrator in its thread's list, so a deleted element can leave its records.
struct LiveLink {
    ModelElement::Builder::Orchestrator* orchestrator = nullptr;
    LiveLink* older = nullptr;
    LiveLink* newer = nullptr;
};

/// The live orchestrators of this thread, newest first. A model is used by one thread at
/// a time, so its elements die on the thread whose orchestrators may have recorded them.
/// A plain pointer: nothing to destroy at thread exit, when elements may still die.
thread_local LiveLink* t_newest = nullptr;

// Only assigns pointers, so it can't fail once the constructor has changed the root. The link must
// be fresh, as its newer pointer is not reset here.
void link(LiveLink& live, ModelElement::Builder::Orchestrator* orchestrator) {
    live.orchestrator = orchestrator;
    live.older = t_newest;
    if (t_newest)
        t_newest->newer = &live;
    t_newest = &live;
}

// Works from any position: with C, B, A from newest to oldest, removing B joins C to A, and
// removing C makes B the head. Must run on the thread that linked it, because the head is
// thread-local.
void unlink(LiveLink& live) {
    if (live.newer)
        live.newer->older = live.older;
    else
        t_newest = live.older;
    if (live.older)
        live.older->newer = live.newer;
}
} // namespace

// Builder

ModelElement::Builder::Builder(Model const& model, std::size_t bits)
    : m_model(model), m_bits(bits) {}

// Leaves the model empty; addBuilder() then supplies the root's.
ModelElement::Builder::Builder(std::size_t bits) : m_bits(bits) {}

ModelElement::Builder::~Builder() = default;

void ModelElement::Builder::setOrAdd(meta::Property const& property, Value const&) {
    detail::Note(Kind::BaseCall).property(property).text("setOrAdd");
    detail::fail(Code::NoSuchProperty,
                 property.getImpl() ? detail::utf8(property->getName()) : "<no property>");
}

void ModelElement::Builder::setOrAdd(meta::Property const& property, std::unique_ptr<Builder>&) {
    detail::Note(Kind::BaseCall).property(property).text("setOrAdd builder");
    detail::fail(Code::NoSuchProperty,
                 property.getImpl() ? detail::utf8(property->getName()) : "<no property>");
}

ModelElement ModelElement::Builder::create(boost::uuids::uuid const& id) {
    ModelElement element = doCreate(false, id);
    if (m_orchestrator)
        m_orchestrator->recordCreated(*this, element);
    return element;
}

// Orchestrator

struct ModelElement::Builder::Orchestrator::State {
    Builder* root = nullptr;
    /// Every builder touched, with the active orchestrator it had before.
    std::vector<std::pair<Builder*, Orchestrator*>> touched;
    /// Not counted; a deleted element leaves through forgetElement.
    std::map<Builder const*, ModelElement::Impl*> created;
    boost::optional<Transaction> transaction;
    bool committed = false;
    LiveLink live;
};

ModelElement::Builder::Orchestrator::Orchestrator(Builder& root) : m_state(nullptr) {
    if (!root.getModel().getImpl() || !root.getModel().getImpl()->isAlive())
        detail::fail(Code::NoModel, "orchestrator without a model");
    test::checkFailure(Kind::OrchBegin);
    std::unique_ptr<State> state(new State);
    state->root = &root;
    state->transaction.emplace(root.getModel()->beginTransaction(false));
    detail::Note(Kind::OrchBegin).model(root.getModel().getImpl());
    // This can throw, so it comes before the root is changed: the destructor doesn't run after a
    // failed constructor, and the root would keep a dangling pointer.
    state->touched.emplace_back(&root, root.m_orchestrator);
    root.m_orchestrator = this;
    m_state = state.release();
    link(m_state->live, this);
}

ModelElement::Builder::Orchestrator::~Orchestrator() {
    // Off the list first, so that elements deleted while the transaction is destroyed don't lead
    // forgetElement() to a state that is going away.
    unlink(m_state->live);
    // Newest entry first, so the oldest saved value is written last. If A touches a builder that
    // had none, B takes it over and A adds it again, A holds (builder, none) and (builder, B); the
    // walk ends with none, not with B, which may be gone. Touched builders must outlive the
    // orchestrator.
    for (auto it = m_state->touched.rbegin(); it != m_state->touched.rend(); ++it)
        it->first->m_orchestrator = it->second;
    if (!m_state->committed)
        detail::Note(Kind::OrchAbort).model(m_state->root->getModel().getImpl());
    delete m_state;
}

void ModelElement::Builder::Orchestrator::addBuilder(Builder& builder) {
    test::checkFailure(Kind::AddBuilder);
    detail::Note(Kind::AddBuilder).model(m_state->root->getModel().getImpl());
    if (builder.m_orchestrator != this) {
        m_state->touched.emplace_back(&builder, builder.m_orchestrator);
        builder.m_orchestrator = this;
    }
    if (!builder.getModel().getImpl())
        builder.setModel(m_state->root->getModel());
}

void ModelElement::Builder::Orchestrator::addBuilder(Builder* builder) {
    if (builder)
        addBuilder(*builder);
}

ModelElement ModelElement::Builder::Orchestrator::getCreatedElement(Builder const& builder) const {
    auto it = m_state->created.find(&builder);
    return it == m_state->created.end() ? ModelElement() : ModelElement(it->second);
}

void ModelElement::Builder::Orchestrator::recordCreated(Builder const& builder,
                                                        ModelElement const& element) {
    // The constructor from a builder and create() both record the same element: once is enough.
    auto known = m_state->created.find(&builder);
    if (known != m_state->created.end() && known->second == element.getImpl())
        return;
    test::checkFailure(Kind::BuilderCreated);
    detail::Note(Kind::BuilderCreated)
        .model(m_state->root->getModel().getImpl())
        .element(element.getImpl());
    // When a builder creates a second, different element, the latest replaces the earlier one.
    m_state->created[&builder] = element.getImpl();
}

void ModelElement::Builder::Orchestrator::forget(ModelElement::Impl const* element) {
    // Scans the whole map, which is keyed by builder, not by element.
    for (auto it = m_state->created.begin(); it != m_state->created.end();)
        it = it->second == element ? m_state->created.erase(it) : std::next(it);
}

void ModelElement::Builder::Orchestrator::commit() {
    test::checkFailure(Kind::OrchCommit);
    m_state->transaction->commit();
    // Set after the commit returns, so if that throws the destructor still notes OrchAbort.
    m_state->committed = true;
    detail::Note(Kind::OrchCommit).model(m_state->root->getModel().getImpl());
}

namespace detail {
void forgetElement(ModelElement::Impl const* element) {
    for (LiveLink* live = t_newest; live; live = live->older)
        live->orchestrator->forget(element);
}
} // namespace detail

} // namespace lattix
