#pragma once

// What a model's open change scopes did, so that a scope that ends without commit can be
// undone: per element an old-value store filled through the element's own hooks, the undo
// of each collection change, the container links before they changed, and the elements
// created and destroyed.

#include "Detail.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace lattix {
namespace detail {

class ChangeLog {
public:
    explicit ChangeLog(Model::Impl* model) : m_model(model) {}
    ChangeLog(ChangeLog const&) = delete;
    ChangeLog& operator=(ChangeLog const&) = delete;
    ~ChangeLog();

    /// Opens a scope; opener names it (null for a transaction).
    void open(void const* opener);
    /// Ends the innermost scope; one that did not commit is undone.
    void close(bool committed);
    /// Whether the innermost scope is opener's.
    bool isInnermost(void const* opener) const;
    /// A scope is open or a scope is being undone.
    bool busy() const { return !m_scopes.empty() || m_restoring; }

    // Called before the change they describe.
    void noteModifying(ModelElement::Impl* element, unsigned long index);
    void noteCollection(ModelElement::Impl* owner, meta::Property const& property);
    /// Whether a change of owner's collections now needs its undo.
    bool recordsFor(ModelElement::Impl* owner) const {
        return recording() && !createdInScope(owner);
    }
    void noteUndo(ModelElement::Impl* owner, std::unique_ptr<AbstractOwnedCollection::Undo> undo);
    void noteLink(ModelElement::Impl* element);
    /// Room for the record of a registration, made before the element joins the model's
    /// index; the record itself then cannot fail.
    void roomForRegistered();
    void noteRegistered(ModelElement::Impl* element);
    void noteDestroyed(ModelElement::Impl* element);
    /// An element deleted while the log knows it.
    void forget(ModelElement::Impl* element);

    /// Drops every record without undoing anything.
    void discard();

private:
    enum class What { Saved, Resaved, Undo, Link, Registered, Destroyed };

    struct Entry {
        Entry(What w, ModelElement::Impl* e) : what(w), element(e) {}

        What what;
        /// Counted when `counted`: only an element this log's model does not hold (a
        /// registered element stays registered until it is destroyed, which a Destroyed
        /// entry counts, until its registration is undone, after every later entry, or
        /// until the model ends, which discards the log first).
        ModelElement::Impl* element;
        bool counted = false;
        bool containerCounted = false;
        bool featureCounted = false;
        /// Saved: the element's store (owned); Resaved: that of the Saved entry.
        ModelElement::Impl::Storage* storage = nullptr;
        /// Saved: per property, the position in the log at which it was saved.
        std::vector<std::size_t> savedAt;
        /// Saved: the element's older store, if any; Resaved: its property.
        std::size_t previous = 0;
        /// Undo: owned; element is the collection's owner.
        AbstractOwnedCollection::Undo* undo = nullptr;
        /// Link: the old container, its property and index; counted as the element is.
        ModelElement::Impl* container = nullptr;
        meta::Property::Impl* feature = nullptr;
        unsigned long index = 0;
    };

    bool recording() const { return !m_scopes.empty() && !m_restoring; }
    std::size_t scopeStart() const { return m_scopes.back().first; }
    /// Created inside the innermost scope: undoing it removes the element, nothing to save.
    bool createdInScope(ModelElement::Impl* element) const;
    /// The element's newest Saved entry in any open scope, or null.
    Entry* savedEntry(ModelElement::Impl* element);
    /// Saves property index of the element once per scope that may be undone alone.
    void saveProperty(ModelElement::Impl* element, unsigned long index);
    /// A new Saved entry with property index saved; false when the element keeps no store.
    bool newStore(ModelElement::Impl* element, unsigned long index);
    /// Allocates nothing; throws only what an element's restore hook throws.
    void undo(Entry& entry);
    /// Undoes and drops the entries from position on, newest first; allocates nothing.
    void rollBackTo(std::size_t position);
    /// Room for one more entry, grown geometrically.
    void makeRoom();
    /// Releases and drops the entries from position from on.
    static void release(std::vector<Entry>& entries, std::size_t from);
    /// Counts the element unless this log's model holds it; true when counted.
    bool hold(ModelElement::Impl* element) const;

    Model::Impl* m_model;
    std::vector<Entry> m_entries;
    std::vector<std::pair<std::size_t, void const*>> m_scopes;
    bool m_restoring = false;
    /// Stands in for a store's changed bits while a Resaved entry is undone; as large as
    /// the largest store of such an entry, so that undoing it allocates nothing.
    boost::dynamic_bitset<> m_spareBits;
    /// An entry may hold the model's last reference (an old-value store, a destroyed
    /// element) since the log was last empty.
    bool m_holdsModel = false;
};

/// The log of a model, none for the registry's model (whose failed builds are retried).
inline ChangeLog* logOf(Model::Impl* model) {
    return model ? model->undoLog() : nullptr;
}

/// The outermost change scope of a model, opened by an operation outside any other scope;
/// undone unless committed.
class OuterScope {
public:
    OuterScope(Model::Impl* model);
    OuterScope(OuterScope const&) = delete;
    OuterScope& operator=(OuterScope const&) = delete;
    ~OuterScope();

    void commit() { m_committed = true; }

private:
    Model::Impl* m_model = nullptr;
    bool m_committed = false;
};

} // namespace detail
} // namespace lattix
