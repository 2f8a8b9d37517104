#pragma once

// Models, transactions, the freezer and proxy resolution deferral.

#include "lattix/ModelElementHandle.hpp"
#include "lattix/Value.hpp"

#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace lattix {

namespace detail {
class ChangeLog;
}

/// A scope of changes on a model; nests. The destructor ends it; one that was
/// not committed is undone (see the README).
class LATTIX_API Transaction {
public:
    Transaction(Transaction&& other) noexcept;
    Transaction(Transaction const&) = delete;
    Transaction& operator=(Transaction const&) = delete;
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();

    void commit(boost::optional<Value> const& value = {});
    bool isCommitted() const { return m_committed; }

private:
    friend class Model::Impl;
    explicit Transaction(Model const& model);

    Model m_model;
    bool m_active = false;
    bool m_committed = false;
};

/// Keeps a model read-only unless thawed.
class LATTIX_API Model::Freezer {
public:
    /// Writable until the returned thawer and every other one are gone.
    Model::Thawer thaw();
    bool isFrozen() const;
    int thawDepth() const { return m_thawDepth; }

private:
    friend class Model::Impl;
    friend class Model::Thawer;
    explicit Freezer(Model::Impl* model, bool frozen) : m_model(model), m_frozen(frozen) {}

    Model::Impl* m_model;
    bool m_frozen;
    int m_thawDepth = 0;
};

/// Move-only thaw scope; thaws nest.
class LATTIX_API Model::Thawer {
public:
    Thawer(Thawer&& other) noexcept;
    Thawer(Thawer const&) = delete;
    Thawer& operator=(Thawer const&) = delete;
    Thawer& operator=(Thawer&&) = delete;
    ~Thawer();

private:
    friend class Model::Freezer;
    explicit Thawer(Model::Freezer* freezer);

    Model::Freezer* m_freezer;
};

/// The model itself: an index of its elements, counted by Model handles only.
class LATTIX_API Model::Impl {
public:
    Impl(Impl const&) = delete;
    Impl& operator=(Impl const&) = delete;

    void addRef();
    void removeRef();
    std::int32_t getRefCount() const { return m_refCount.load(); }

    Transaction beginTransaction(bool flag);
    /// Depth of open transactions.
    int transactionDepth() const { return m_txDepth; }

    /// Every element in the index, alive or dead, in no particular order.
    std::vector<ModelElement> elements() const;

    /// The latest element with that identity, alive or dead; empty if none.
    ModelElement findElement(boost::uuids::uuid const& id, int behaviour = 1) const;

    /// Resolves a proxy through the model's resolver; owner may be null.
    ModelElement resolveProxy(ModelElement::Impl* owner, ModelElement const& proxy);

    /// Resolution is deferred while this is above zero.
    std::int32_t getProxyResolutionDeferral() const { return m_deferral; }
    void suspendProxyResolution() { ++m_deferral; }
    void resumeProxyResolution() { --m_deferral; }

    Model::Freezer& getFreezer() { return m_freezer; }
    bool isAlive() const { return m_alive; }
    std::u16string getName() const { return m_name; }
    /// Distinct per model in a process.
    std::uint64_t getSerialNumber() const { return m_serial; }

    // Element bookkeeping, called by element construction and destruction.
    void registerElement(ModelElement::Impl* element);
    void unregisterElement(ModelElement::Impl* element);
    /// Drops the model's own reference to a destroyed element.
    void releaseElement(ModelElement::Impl* element);
    /// Throws Frozen while frozen.
    void checkWritable(char const* what) const;
    /// Marks every element dead, drops the model's references and the model's
    /// index; the model is then dead. Runs at the last release.
    void kill();

    /// The framework's record of the open change scopes.
    detail::ChangeLog& changeLog() { return *m_log; }
    /// The same, null for the registry's model, which records nothing.
    detail::ChangeLog* undoLog() const { return m_undoLog; }

    struct Index;

private:
    friend class lattix::Model;
    friend class lattix::Transaction;
    friend class lattix::meta::MetaRegistry;
    Impl(std::u16string name, bool frozen);
    ~Impl();

    /// Atomic: handles of the shared registry model are copied on every thread.
    std::atomic<std::int32_t> m_refCount{0};
    std::u16string m_name;
    std::uint64_t m_serial;
    bool m_alive = true;
    int m_txDepth = 0;
    std::int32_t m_deferral = 0;
    Model::Freezer m_freezer;
    Index* m_index;
    detail::ChangeLog* m_log;
    detail::ChangeLog* m_undoLog;
};

/// Defers proxy resolution on a model for its lifetime.
class LATTIX_API ResolutionSuspender {
public:
    explicit ResolutionSuspender(Model const& model);
    ResolutionSuspender(ResolutionSuspender const&) = delete;
    ResolutionSuspender& operator=(ResolutionSuspender const&) = delete;
    ~ResolutionSuspender();

private:
    Model m_model;
};

} // namespace lattix
