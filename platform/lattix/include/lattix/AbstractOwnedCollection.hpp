#pragma once

// The base of every owned collection, its operation scope, and the interfaces
// of the collections of plain values.

#include "lattix/Model.hpp"
#include "lattix/ModelElement.hpp"
#include "lattix/Value.hpp"
#include "lattix/meta/Handles.hpp"
#include "lattix/test/Journal.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace lattix {

class LATTIX_API AbstractOwnedCollection {
public:
    /// A change scope on one collection; nests; needs no transaction. While no test hook
    /// is on, each step costs one relaxed load beside its own work.
    class LATTIX_API Operation {
    public:
        explicit Operation(AbstractOwnedCollection& collection) : m_collection(&collection) {
            bool const hooks = hooksOn();
            if (hooks)
                checkOpen();
            // Outside any other scope the operation is the outermost one and owns the undoing.
            if (detail::ChangeLog* log = collection.ownerLog())
                m_log = openOuter(log, this);
            ++collection.m_operationDepth;
            if (hooks)
                noteOpen();
        }
        Operation(Operation const&) = delete;
        Operation& operator=(Operation const&) = delete;
        /// Ends the scope, committed or not.
        ~Operation() {
            if (hooksOn())
                noteEnd();
            // The model may have ended meanwhile, its log with it.
            if (m_log && m_collection->ownerLog() == m_log)
                closeOuter(m_log, this, m_committed);
            --m_collection->m_operationDepth;
        }

        void commit() {
            if (hooksOn())
                checkAndNoteCommit();
            m_committed = true;
        }

    private:
        static bool hooksOn() { return test::hookState.load(std::memory_order_relaxed) != 0; }
        /// The log when the operation opened its outermost scope, else null.
        static detail::ChangeLog* openOuter(detail::ChangeLog* log, Operation const* opener);
        static void closeOuter(detail::ChangeLog* log, Operation const* opener, bool committed);
        void checkOpen() const;
        void noteOpen() const;
        void noteEnd() const;
        void checkAndNoteCommit() const;

        AbstractOwnedCollection* m_collection;
        detail::ChangeLog* m_log = nullptr;
        bool m_committed = false;
    };

    /// Puts the collection back as it was before one change. The collection makes it just
    /// before the change; the owner's model keeps it until its outermost scope ends and runs
    /// it, newest first, when a scope that saw the change is undone. It then finds the state
    /// the change left, or, when the change failed, the state before it.
    ///
    /// An Undo names what it restores by its owner (the collection, or a member that lives as
    /// long as the collection), never by an object that a later change or the undo of one
    /// may replace, such as a table held through a pointer: it reaches that through its
    /// owner when it runs.
    class LATTIX_API Undo {
    public:
        Undo() = default;
        Undo(Undo const&) = delete;
        Undo& operator=(Undo const&) = delete;
        virtual ~Undo();
        /// Runs quietly; an exception is swallowed.
        virtual void undo() = 0;
    };

    /// Owner uncounted and may be null; the property is counted when set.
    AbstractOwnedCollection(ModelElement::Impl* owner, meta::Property::Impl* property);
    AbstractOwnedCollection(AbstractOwnedCollection const&) = delete;
    AbstractOwnedCollection& operator=(AbstractOwnedCollection const&) = delete;

    // Virtual slots, in order.
    virtual ~AbstractOwnedCollection();
    virtual meta::Type getCollectionType() const = 0;
    virtual bool empty() const = 0;
    virtual void copyContents(AbstractOwnedCollection const& other) = 0;

    meta::Property const& getCollectionProperty() const { return m_property; }
    ModelElement::Impl* getOwner() const { return m_owner; }
    /// Tells the framework the collection is about to change; the framework saves the whole
    /// property through the owner's hooks once per scope.
    void modifying();
    /// The same for a change that `make()` (giving a std::unique_ptr<Undo>) undoes: it is
    /// called only while the owner's model records, and nothing else is saved. A collection
    /// class gives an Undo for every change or for none.
    template <class Make> void modifying(Make&& make) {
        bool const hooks = test::hookState.load(std::memory_order_relaxed) != 0;
        if (hooks)
            checkModifying();
        if (detail::ChangeLog* log = ownerLog())
            if (recordsUndo(log, m_owner))
                keepUndo(log, make());
        if (hooks)
            noteModifying();
    }
    /// Keeps the Undo that `make()` gives for a change made without an announcement (a proxy
    /// resolved in place), once the change is done: `make` is called only while the owner's
    /// model records. No journal event and no failure point.
    template <class Make> void recordUndo(Make&& make) {
        if (detail::ChangeLog* log = ownerLog())
            if (recordsUndo(log, m_owner))
                keepUndo(log, make());
    }
    /// Depth of open operations on this collection.
    int operationDepth() const { return m_operationDepth; }

protected:
    ModelElement::Impl* m_owner;
    meta::Property m_property;

private:
    detail::ChangeLog* ownerLog() const {
        Model::Impl* const model = m_owner ? m_owner->m_model : nullptr;
        return model ? model->undoLog() : nullptr;
    }
    void checkModifying() const;
    static bool recordsUndo(detail::ChangeLog* log, ModelElement::Impl* owner);
    void keepUndo(detail::ChangeLog* log, std::unique_ptr<Undo> undo);
    void noteModifying() const;

    int m_operationDepth = 0;
};

/// Base of the views of value collections.
class LATTIX_API GenericPrimitiveInterface {
public:
    virtual ~GenericPrimitiveInterface();
};

class LATTIX_API GenericPrimitiveSequenceInterface : public GenericPrimitiveInterface {
public:
    virtual Value genericAt(std::uint64_t index) = 0;
    virtual void genericInsert(Value const& value, std::uint64_t index) = 0;
    virtual void genericReplace(Value const& value, std::uint64_t index) = 0;
    virtual void genericRemoveAt(std::uint64_t index) = 0;
    virtual std::uint32_t genericIndexOf(Value const& value) const = 0;
};

class LATTIX_API GenericPrimitiveAssociativeInterface : public GenericPrimitiveInterface {
public:
    virtual std::vector<Value> getValuesForKey(Value const& key) = 0;
    virtual std::vector<Value> getKeys() = 0;
    virtual meta::Type getKeyType() = 0;
};

/// Base of the collections of plain values; no data.
class LATTIX_API AbstractPrimitiveCollection : public AbstractOwnedCollection {
public:
    using AbstractOwnedCollection::AbstractOwnedCollection;

    virtual void clear() = 0;
    virtual std::uint64_t size() const = 0;
    virtual std::vector<Value> getAllValues() const = 0;
    virtual void genericAdd(Value const& value) = 0;
    virtual void genericRemove(Value const& value) = 0;
    /// Null unless the class has a view.
    virtual GenericPrimitiveInterface* getGenericInterface() const;
    /// 0 set, 1 sequence, 2 map.
    virtual std::int32_t getKind() const = 0;
};

} // namespace lattix
