#include "ChangeLog.hpp"

#include <algorithm>

namespace lattix {
namespace detail {

using Hooks = ModelElement::Impl::Hooks;

ChangeLog::~ChangeLog() {
    discard();
}

void ChangeLog::open(void const* opener) {
    if (m_restoring)
        return;
    m_scopes.emplace_back(m_entries.size(), opener);
}

bool ChangeLog::isInnermost(void const* opener) const {
    return !m_restoring && !m_scopes.empty() && m_scopes.back().second == opener;
}

void ChangeLog::close(bool committed) {
    if (m_restoring || m_scopes.empty())
        return;
    // Old-value stores and destroyed elements may hold the model's last references; it goes
    // after this call.
    Model const keep(m_holdsModel ? m_model : nullptr);
    std::size_t const start = m_scopes.back().first;
    m_scopes.pop_back();
    if (!committed)
        rollBackTo(start);
    // What the outermost scope kept is final.
    if (m_scopes.empty())
        discard();
}

bool ChangeLog::createdInScope(ModelElement::Impl* element) const {
    std::size_t const at = Hooks::logRegistered(element);
    return at >= scopeStart() && at < m_entries.size() && m_entries[at].what == What::Registered &&
           m_entries[at].element == element;
}

ChangeLog::Entry* ChangeLog::savedEntry(ModelElement::Impl* element) {
    std::size_t const at = Hooks::logSaved(element);
    if (at < m_entries.size() && m_entries[at].what == What::Saved &&
        m_entries[at].element == element)
        return &m_entries[at];
    return nullptr;
}

bool ChangeLog::newStore(ModelElement::Impl* element, unsigned long index) {
    std::size_t const previous = Hooks::logSaved(element);
    std::unique_ptr<ModelElement::Impl::Storage> storage;
    {
        Quiet quiet;
        storage.reset(element->createStorage());
    }
    if (!storage)
        return false;
    auto& bits = storage->changedBits();
    if (index == 0 || index >= bits.size())
        return true;
    Entry entry(What::Saved, element);
    entry.savedAt.assign(bits.size(), 0);
    entry.savedAt[index] = m_entries.size();
    entry.previous = previous;
    {
        Quiet quiet;
        element->copyValue(storage.get(), index);
    }
    bits.set(index);
    entry.storage = storage.get();
    m_entries.push_back(std::move(entry));
    storage.release();
    m_entries.back().counted = hold(element);
    m_holdsModel = true;
    Hooks::logSaved(element) = m_entries.size() - 1;
    return true;
}

void ChangeLog::saveProperty(ModelElement::Impl* element, unsigned long index) {
    Entry* const saved = savedEntry(element);
    if (!saved) {
        newStore(element, index);
        return;
    }
    auto& bits = saved->storage->changedBits();
    if (index == 0 || index >= bits.size())
        return;
    if (bits.test(index)) {
        // Saved in this scope, or before it began: then this scope needs the value at its
        // own start, in a store of its own.
        if (saved->savedAt[index] < scopeStart())
            newStore(element, index);
        return;
    }
    // Unchanged since the store was made: its value then is the value at the start of every
    // scope since. A store of an enclosing scope gets a Resaved entry, so that undoing this
    // scope alone gives the property back.
    std::size_t const at = m_entries.size();
    bool const enclosing = Hooks::logSaved(element) < scopeStart();
    ModelElement::Impl::Storage* const storage = saved->storage;
    if (enclosing) {
        // What undoing it needs is allocated now.
        makeRoom();
        if (m_spareBits.size() < bits.size())
            m_spareBits.resize(bits.size());
    }
    {
        Quiet quiet;
        element->copyValue(storage, index);
    }
    if (enclosing) {
        Entry& entry = m_entries.emplace_back(What::Resaved, element);
        entry.storage = storage;
        entry.previous = index;
    }
    bits.set(index);
    // The push may have moved the entries.
    m_entries[Hooks::logSaved(element)].savedAt[index] = at;
}

void ChangeLog::noteModifying(ModelElement::Impl* element, unsigned long index) {
    if (!recording() || createdInScope(element))
        return;
    // A collection saves the undo of its own changes.
    bool many = false;
    {
        Quiet quiet;
        meta::Property const property = element->getPropertyByIndex(index);
        many = property.getImpl() && property->isMany();
    }
    if (!many)
        saveProperty(element, index);
}

void ChangeLog::noteCollection(ModelElement::Impl* owner, meta::Property const& property) {
    if (!recording() || !owner || !property.getImpl())
        return;
    std::int32_t const index = property->getPropertyIndex();
    if (index <= 0 || createdInScope(owner))
        return;
    bool own = false;
    {
        Quiet quiet;
        own = owner->getPropertyByIndex(static_cast<unsigned long>(index)) == property;
    }
    if (own)
        saveProperty(owner, static_cast<unsigned long>(index));
}

void ChangeLog::noteUndo(ModelElement::Impl* owner,
                         std::unique_ptr<AbstractOwnedCollection::Undo> undo) {
    if (!recordsFor(owner) || !undo)
        return;
    Entry& entry = m_entries.emplace_back(What::Undo, owner);
    entry.undo = undo.release();
    entry.counted = hold(owner);
}

void ChangeLog::noteLink(ModelElement::Impl* element) {
    if (!recording() || createdInScope(element))
        return;
    ModelElement::Impl* const container = Hooks::container(element);
    // A container being deleted takes its children's links with it: nothing to give back.
    if (element->getRefCount() < 0 || (container && container->getRefCount() < 0))
        return;
    Entry& kept = m_entries.emplace_back(What::Link, element);
    kept.container = container;
    kept.feature = Hooks::feature(element);
    kept.index = Hooks::containerIndex(element);
    kept.counted = hold(element);
    kept.containerCounted = kept.container && hold(kept.container);
    kept.featureCounted = kept.feature && !Hooks::keptForever(kept.feature);
    if (kept.featureCounted)
        kept.feature->addRef();
}

void ChangeLog::roomForRegistered() {
    if (recording())
        makeRoom();
}

void ChangeLog::noteRegistered(ModelElement::Impl* element) {
    if (!recording())
        return;
    m_entries.emplace_back(What::Registered, element);
    Hooks::logRegistered(element) = m_entries.size() - 1;
}

void ChangeLog::noteDestroyed(ModelElement::Impl* element) {
    if (!recording())
        return;
    m_entries.emplace_back(What::Destroyed, element);
    element->addRef();
    m_entries.back().counted = true;
    m_holdsModel = true;
}

void ChangeLog::forget(ModelElement::Impl* element) {
    // Only an element the model held alone can go while logged: one whose construction failed.
    std::size_t const at = Hooks::logRegistered(element);
    if (at < m_entries.size() && m_entries[at].element == element &&
        m_entries[at].what == What::Registered)
        m_entries[at].element = nullptr;
}

void ChangeLog::undo(Entry& entry) {
    ModelElement::Impl* e = entry.element;
    if (!e)
        return;
    switch (entry.what) {
    case What::Saved:
        e->copyStateFromStorage(entry.storage);
        // An older store of the element is found again.
        Hooks::logSaved(e) = entry.previous;
        return;
    case What::Resaved: {
        // Only the one property, which then counts as unsaved again. The spare bits, as
        // large as the store's since the entry was made, stand in for the store's meanwhile.
        auto& bits = entry.storage->changedBits();
        m_spareBits.resize(bits.size());
        m_spareBits.reset();
        m_spareBits.set(entry.previous);
        bits.swap(m_spareBits);
        struct Back {
            boost::dynamic_bitset<>& bits;
            boost::dynamic_bitset<>& spare;
            std::size_t index;
            ~Back() {
                bits.swap(spare);
                bits.reset(index);
            }
        } const back{bits, m_spareBits, entry.previous};
        e->copyStateFromStorage(entry.storage);
        return;
    }
    case What::Undo:
        entry.undo->undo();
        return;
    case What::Link:
        Hooks::setLink(e, entry.container, meta::Property(entry.feature), entry.index);
        return;
    case What::Destroyed:
        Hooks::revive(e);
        return;
    case What::Registered:
        Hooks::remove(e);
        return;
    }
}

void ChangeLog::rollBackTo(std::size_t position) {
    // In place and newest first: nothing here allocates, so a rollback also runs while
    // memory is exhausted. Releasing (which may delete elements, whose destructors reach
    // this log) happens while restoring, when nothing is recorded.
    m_restoring = true;
    {
        Quiet quiet;
        for (std::size_t i = m_entries.size(); i-- > position;) {
            try {
                undo(m_entries[i]);
            } catch (...) {
                // Restoring goes on with the other entries; the old values were saved already.
            }
        }
    }
    release(m_entries, position);
    m_restoring = false;
}

void ChangeLog::discard() {
    m_scopes.clear();
    if (m_entries.empty())
        return;
    m_holdsModel = false;
    std::vector<Entry> entries;
    entries.swap(m_entries);
    release(entries, 0);
    // The room is kept for the next scope.
    if (m_entries.empty())
        m_entries.swap(entries);
}

void ChangeLog::makeRoom() {
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(std::max<std::size_t>(16, 2 * m_entries.capacity()));
}

void ChangeLog::release(std::vector<Entry>& entries, std::size_t from) {
    // Releasing may delete elements, whose destructors may reach this log again: the stores
    // and undos first, then the counts, then the entries themselves.
    auto const first = entries.begin() + static_cast<std::ptrdiff_t>(from);
    for (auto entry = first; entry != entries.end(); ++entry) {
        if (entry->what == What::Saved)
            delete entry->storage;
        entry->storage = nullptr;
        delete entry->undo;
        entry->undo = nullptr;
    }
    for (auto entry = first; entry != entries.end(); ++entry) {
        if (entry->featureCounted)
            entry->feature->removeRef();
        if (entry->containerCounted)
            entry->container->removeRef();
        if (entry->element && entry->counted)
            entry->element->removeRef();
    }
    entries.erase(first, entries.end());
}

bool ChangeLog::hold(ModelElement::Impl* element) const {
    // Another model may end while this log still names the element.
    if (Hooks::registered(element) && Hooks::model(element) == m_model)
        return false;
    element->addRef();
    return true;
}

// OuterScope

OuterScope::OuterScope(Model::Impl* model) {
    if (!logOf(model) || model->changeLog().busy())
        return;
    model->changeLog().open(this);
    m_model = model;
}

OuterScope::~OuterScope() {
    if (m_model && m_model->changeLog().isInnermost(this))
        m_model->changeLog().close(m_committed);
}

} // namespace detail
} // namespace lattix
