#pragma once

// The base of every owned collection, its operation scope, and the interfaces
// of the collections of plain values.

#include "lattix/ModelElement.hpp"
#include "lattix/Value.hpp"
#include "lattix/meta/Handles.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace lattix {

class LATTIX_API AbstractOwnedCollection {
public:
    /// A change scope on one collection; nests; needs no transaction.
    class LATTIX_API Operation {
    public:
        explicit Operation(AbstractOwnedCollection& collection);
        Operation(Operation const&) = delete;
        Operation& operator=(Operation const&) = delete;
        /// Ends the scope, committed or not.
        ~Operation();

        void commit();

    private:
        AbstractOwnedCollection* m_collection;
        bool m_committed = false;
    };

    /// Puts the collection back as it was before one change. The collection makes it just
    /// before the change; the owner's model keeps it until its outermost scope ends and runs
    /// it, newest first, when a scope that saw the change is undone. It then finds the state
    /// the change left, or, when the change failed, the state before it.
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
        checkModifying();
        if (recordsUndo())
            keepUndo(make());
        noteModifying();
    }
    /// Depth of open operations on this collection.
    int operationDepth() const { return m_operationDepth; }

protected:
    ModelElement::Impl* m_owner;
    meta::Property m_property;

private:
    void checkModifying() const;
    bool recordsUndo() const;
    void keepUndo(std::unique_ptr<Undo> undo);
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
