#include "ChangeLog.hpp"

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
    // The records may hold the model's last references; it goes after this call.
    Model const keep(m_entries.empty() ? nullptr : m_model);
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

ModelElement::Impl::Storage* ChangeLog::storageFor(ModelElement::Impl* element) {
    std::size_t const at = Hooks::logSaved(element);
    if (at >= scopeStart() && at < m_entries.size() && m_entries[at].what == What::Saved &&
        m_entries[at].element == element)
        return m_entries[at].storage;
    ModelElement::Impl::Storage* storage = nullptr;
    {
        Quiet quiet;
        storage = element->createStorage();
    }
    if (!storage)
        return nullptr;
    Entry entry(What::Saved, element);
    entry.storage = storage;
    try {
        m_entries.push_back(entry);
    } catch (...) {
        delete storage;
        throw;
    }
    element->addRef();
    Hooks::logSaved(element) = m_entries.size() - 1;
    return storage;
}

void ChangeLog::save(ModelElement::Impl* element, ModelElement::Impl::Storage* storage,
                     unsigned long index) {
    auto& bits = storage->changedBits();
    if (index == 0 || index >= bits.size() || bits.test(index))
        return;
    {
        Quiet quiet;
        element->copyValue(storage, index);
    }
    bits.set(index);
}

void ChangeLog::noteModifying(ModelElement::Impl* element, unsigned long index) {
    if (!recording() || createdInScope(element))
        return;
    if (ModelElement::Impl::Storage* storage = storageFor(element))
        save(element, storage, index);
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
    if (!own)
        return;
    if (ModelElement::Impl::Storage* storage = storageFor(owner))
        save(owner, storage, static_cast<unsigned long>(index));
}

void ChangeLog::noteLink(ModelElement::Impl* element) {
    if (!recording() || createdInScope(element))
        return;
    Entry entry(What::Link, element);
    entry.container = Hooks::container(element);
    // A container being deleted takes its children's links with it: nothing to give back.
    if (element->getRefCount() < 0 || (entry.container && entry.container->getRefCount() < 0))
        return;
    entry.feature = element->containmentFeature();
    entry.index = Hooks::containerIndex(element);
    m_entries.push_back(entry);
    element->addRef();
    if (entry.container)
        entry.container->addRef();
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
        return;
    case What::Link:
        Hooks::setLink(e, entry.container, entry.feature, entry.index);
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
    std::vector<Entry> undone(m_entries.begin() + static_cast<std::ptrdiff_t>(position),
                              m_entries.end());
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position), m_entries.end());
    release(undone);
    m_restoring = false;
}

void ChangeLog::discard() {
    m_scopes.clear();
    if (m_entries.empty())
        return;
    std::vector<Entry> entries;
    entries.swap(m_entries);
    release(entries);
    // The room is kept for the next scope.
    if (m_entries.empty())
        m_entries.swap(entries);
}

void ChangeLog::release(std::vector<Entry>& entries) {
    // Releasing may delete elements, whose destructors may reach this log again.
    for (Entry& entry : entries) {
        delete entry.storage;
        entry.storage = nullptr;
    }
    for (Entry& entry : entries) {
        if (entry.container)
            entry.container->removeRef();
        if (entry.element && entry.what != What::Registered)
            entry.element->removeRef();
    }
    entries.clear();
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
