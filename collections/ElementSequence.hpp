#pragma once

// The ordered element sequence: counted T handles in a vector, in the order in which they
// were added or inserted. Unresolved proxies stay in their slots and are resolved in
// place when a slot is read; resolving is never announced, but a rollback puts the proxy
// back. Every search is a linear identity scan of the vector.

#include "tavro/internal/clang/collections/ReferenceUpkeep.hpp"
#include "tavro/internal/clang/collections/TypedReferenceCollection.hpp"
#include "tavro/internal/clang/values/LazyView.hpp"

#include <lattix/ProxyId.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lattix {

template <class T>
class TAVRO_CLANG_API ElementSequence : public TypedReferenceCollection<T, std::vector<T>> {
    using Base = TypedReferenceCollection<T, std::vector<T>>;

public:
    class GenericSequence;
    class ElementReference;

    /// A position: the sequence and the index of one slot. Reading through it resolves a
    /// proxy in that slot first.
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T const*;
        using reference = T const&;

        iterator() = default;
        iterator(ElementSequence* sequence, std::size_t index)
            : m_sequence(sequence), m_index(index) {}

        T const& operator*() const { return m_sequence->derefResolved(*this); }
        T const* operator->() const { return &**this; }

        iterator& operator++() {
            ++m_index;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++m_index;
            return old;
        }
        iterator& operator--() {
            --m_index;
            return *this;
        }
        iterator operator--(int) {
            iterator old = *this;
            --m_index;
            return old;
        }
        iterator& operator+=(difference_type n) {
            m_index += n;
            return *this;
        }
        iterator& operator-=(difference_type n) {
            m_index -= n;
            return *this;
        }
        iterator operator+(difference_type n) const { return iterator(m_sequence, m_index + n); }
        iterator operator-(difference_type n) const { return iterator(m_sequence, m_index - n); }
        difference_type operator-(iterator const& other) const {
            return static_cast<difference_type>(m_index) -
                   static_cast<difference_type>(other.m_index);
        }

        bool operator==(iterator const& other) const {
            return m_sequence == other.m_sequence && m_index == other.m_index;
        }
        bool operator!=(iterator const& other) const { return !(*this == other); }
        bool operator<(iterator const& other) const { return m_index < other.m_index; }

        std::size_t index() const { return m_index; }

    private:
        ElementSequence* m_sequence = nullptr;
        std::size_t m_index = 0;
    };

    /// One slot of the sequence; assigning a handle to it replaces the element stored there.
    class ElementReference {
    public:
        ElementReference(ElementSequence& sequence, std::size_t index)
            : m_sequence(&sequence), m_index(index) {}

        /// What the slot holds, its proxy resolved first when it can be.
        operator T() const { return m_sequence->derefResolvedCopy(iterator(m_sequence, m_index)); }

        ElementReference& operator=(T const& e) {
            m_sequence->assign(m_index, e);
            return *this;
        }
        ElementReference& operator=(ElementReference const& other) {
            return *this = static_cast<T>(other);
        }

    private:
        ElementSequence* m_sequence;
        std::size_t m_index;
    };

    ElementSequence(ModelElement::Impl* owner, bool unique, meta::Property::Impl* property,
                    meta::Property::Impl* opposite = nullptr)
        : Base(owner, property, opposite), m_unique(unique) {}

    ElementSequence(ElementSequence const&) = delete;
    ElementSequence& operator=(ElementSequence const&) = delete;

    ~ElementSequence() override {
        // Released from the first to the last before the view and the property go.
        for (T& slot : this->m_values) {
            slot = T();
        }
    }

    // Queries.

    std::size_t size() const { return this->m_values.size(); }
    /// Room for n handles; changes nothing observable.
    void reserve(std::size_t n) { this->m_values.reserve(n); }
    bool isUnique() const { return m_unique; }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, this->m_values.size()); }
    /// The stored handles as they stand, proxies unresolved.
    std::vector<T> const& getValues() const { return this->m_values; }

    // The generic view, made on first use.
    GenericCollectionInterface* getGenericInterface() const override { return view(); }
    void genericAdd(ModelElement const& element) override { view()->genericAdd(element); }
    void genericRemove(ModelElement const& element) override { view()->genericRemove(element); }

    /// The slot at `pos`, its proxy resolved in place first when it can be.
    T& derefResolved(iterator pos) const {
        T& slot = slots()[pos.index()];
        resolveProxyAt(slot);
        return slot;
    }
    T derefResolvedCopy(iterator pos) const { return derefResolved(pos); }

    ElementReference operator[](std::size_t index) { return ElementReference(*this, index); }

    // Reading.

    /// Every element in order; proxies are resolved in place where they can be, and those
    /// that stay unresolved are left out.
    std::vector<ModelElement> getAllValues() const override {
        std::vector<ModelElement> result;
        result.reserve(this->m_values.size());
        for (T& slot : slots()) {
            resolveProxyAt(slot);
            if (!slot.getImpl()->isProxy()) {
                result.push_back(slot);
            }
        }
        return result;
    }

    std::vector<ModelElement> getAllValuesAndProxies() const override {
        return std::vector<ModelElement>(this->m_values.begin(), this->m_values.end());
    }

    // Proxy protocol.

    /// Stores the resolved `e` at `index` in place of its proxy and attaches it; no scope.
    void replaceProxy(ModelElement const& e, unsigned long index) override {
        if (!e.getImpl()) {
            return;
        }
        settle(this->m_values.at(index), e, [this, &e] { detail::attachJoined(*this, e); });
    }

    void resolveAll() override {
        for (T& slot : this->m_values) {
            resolveProxyAt(slot);
        }
    }

    /// Resolves the proxies that do not name another model.
    void resolveLocal() override {
        for (T& slot : this->m_values) {
            if (!slot.getImpl()->isProxy()) {
                continue;
            }
            boost::optional<ProxyId> const id = slot.getImpl()->getProxyId();
            if (id && id->otherModel) {
                continue;
            }
            resolveProxyAt(slot);
        }
    }

    /// Whether a stored proxy stands for `e`; the first such slot then holds `e`.
    bool basicContainsProxyTo(ModelElement const& e) override {
        if (!this->getOwner() || !e.getImpl()) {
            return false;
        }
        for (T& slot : this->m_values) {
            if (!slot.getImpl()->isProxy()) {
                continue;
            }
            ModelElement const result = detail::peekUsable(*this, slot, T::metaClass());
            if (result && detail::sameElement(result, e)) {
                settle(slot, result, [] {});
                return true;
            }
        }
        return false;
    }

    // Raw changes: no upkeep, the unique flag is not consulted.

    void basicAdd(ModelElement const& e) override {
        if (!e.getImpl()) {
            return;
        }
        typename Base::Operation op(*this);
        this->modifying(undo::append(this->m_values));
        // Made in place: one count for the stored handle, no temporary.
        static_cast<ModelElement&>(this->m_values.emplace_back()) = e;
        op.commit();
    }

    void basicRemove(ModelElement const& e) override {
        std::size_t const index = indexOfSame(e);
        if (index == npos) {
            return;
        }
        typename Base::Operation op(*this);
        this->modifying(undo::eraseAt(this->m_values, index));
        this->m_values.erase(this->m_values.begin() + index);
        op.commit();
    }

    /// Assigns one slot with upkeep: the new element is attached before the old one is
    /// detached, and stored last.
    virtual void replaceAt(T& slot, ModelElement const& e) {
        this->checkCompatibleModel(e);
        typename Base::Operation op(*this);
        this->modifying(undo::assignAt(this->m_values,
                                       static_cast<std::size_t>(&slot - this->m_values.data())));
        resolveProxyAt(slot);
        detail::reassignUpkeep(*this, e, slot);
        slot = detail::asHandle<T>(e);
        op.commit();
    }

    // Typed changes.

    /// Whether `e` is stored; unusable elements and proxies are never reported.
    bool contains(T const& e) const {
        if (!e || e.getImpl()->isProxy()) {
            return false;
        }
        if (detail::hasSingleOpposite(*this)) {
            return detail::oppositeNamesOwner(*this, e);
        }
        return indexOfSame(e) != npos;
    }

    void push_back(T const& e) {
        if (!e) {
            return;
        }
        this->checkCompatibleModel(e);
        if ((m_unique && contains(e)) || holdsContained(e)) {
            return;
        }
        typename Base::Operation op(*this);
        basicAdd(e);
        detail::attachJoined(*this, e);
        op.commit();
    }

    /// Inserts `e` before `pos` and returns where it stands; a sequence that refuses the
    /// duplicate returns the position it already holds, an unusable element `end()`.
    iterator insert(iterator pos, T const& e) {
        if (!e) {
            return end();
        }
        this->checkCompatibleModel(e);
        if (m_unique || mayHoldContained(e)) {
            std::size_t const held = indexOfSame(e);
            if (held != npos) {
                return iterator(this, held);
            }
        }
        typename Base::Operation op(*this);
        std::size_t const index = pos.index();
        this->modifying(undo::insertAt(this->m_values, index));
        this->m_values.insert(this->m_values.begin() + index, e);
        detail::attachJoined(*this, e);
        op.commit();
        return iterator(this, index);
    }

    /// Removes the element at `pos` with upkeep; returns the position at the same index.
    iterator erase(iterator pos) {
        typename Base::Operation op(*this);
        std::size_t const index = pos.index();
        this->modifying(undo::eraseAt(this->m_values, index));
        if (detail::hasUpkeep(*this)) {
            T const leaving = derefResolved(pos);
            detail::detachLeaving(*this, leaving);
        }
        this->m_values.erase(this->m_values.begin() + index);
        op.commit();
        return iterator(this, index);
    }

    /// Removes [first, last) with upkeep; every element of the range is detached before
    /// any handle is released.
    void erase(iterator first, iterator last) {
        typename Base::Operation op(*this);
        this->modifying(undo::eraseRange(this->m_values, first.index(), last.index()));
        if (detail::hasUpkeep(*this)) {
            for (iterator pos = first; pos != last; ++pos) {
                T const leaving = derefResolved(pos);
                detail::detachLeaving(*this, leaving);
            }
        }
        this->m_values.erase(this->m_values.begin() + first.index(),
                             this->m_values.begin() + last.index());
        op.commit();
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    GenericSequence* view() const {
        return m_genericView.get(
            [this] { return new GenericSequence(const_cast<ElementSequence*>(this)); });
    }

    std::vector<T>& slots() const { return const_cast<std::vector<T>&>(this->m_values); }

    std::size_t indexOfSame(ModelElement const& e) const {
        auto const& values = this->m_values;
        auto const found = std::find_if(values.begin(), values.end(), [&](T const& slot) {
            return detail::sameElement(slot, e);
        });
        return found == values.end() ? npos : static_cast<std::size_t>(found - values.begin());
    }

    /// A containment holds each element once, whatever its unique flag says.
    bool holdsContained(ModelElement const& e) const {
        return mayHoldContained(e) && indexOfSame(e) != npos;
    }

    /// Whether a containment may already hold `e`: without an opposite the element's own
    /// container link answers in constant time (the public changes keep it), so the
    /// vector is searched only for an element linked here.
    bool mayHoldContained(ModelElement const& e) const {
        if (!this->isComposite()) {
            return false;
        }
        return this->getOpposite() ||
               e.getImpl()->isContainedBy(this->getOwner(),
                                          this->getCollectionProperty().getImpl());
    }

    /// Puts the resolved element in place of the proxy in `slot`; a result that is not
    /// usable, that does not refer back to the owner through a non-containment opposite, or
    /// that a sequence holding each element once already holds, leaves the proxy. A
    /// containment becomes the container of what it resolves. No scope, no announcement.
    void resolveProxyAt(T& slot) const {
        if (!slot.getImpl()->isProxy()) {
            return;
        }
        ModelElement const result = detail::resolveUsable(*this, slot, T::metaClass());
        if (!result) {
            return;
        }
        if (this->getOpposite() && !this->isComposite() && !detail::refersBack(*this, result)) {
            return;
        }
        if ((m_unique && indexOfSame(result) != npos) || holdsContained(result)) {
            return;
        }
        bool const contains = this->getOwner() && !this->getOpposite() && this->isComposite();
        const_cast<ElementSequence*>(this)->settle(slot, result, [this, contains, &result] {
            if (contains) {
                detail::attachJoined(*this, result);
            }
        });
    }

    /// Stores `e` in `slot` in place of what it held, then runs `upkeep`. While the model
    /// records, a rollback puts the old handle back; when the record or the upkeep fails,
    /// that is done at once and the error passes on.
    template <class Upkeep> void settle(T& slot, ModelElement const& e, Upkeep&& upkeep) {
        std::size_t const index = static_cast<std::size_t>(&slot - this->m_values.data());
        T old = std::move(slot);
        slot = detail::asHandle<T>(e);
        try {
            this->recordUndo([this, index, &old, &e] {
                // Made now with both handles, so that undoing allocates nothing. Later
                // changes are undone first; an erase recorded just before (its upkeep
                // resolves) has not been undone yet and gives back the proxy itself.
                return undo::by(
                    [this, index, size = this->m_values.size(), old, element = e]() mutable {
                        if (this->m_values.size() == size &&
                            detail::sameElement(this->m_values[index], element)) {
                            this->m_values[index] = std::move(old);
                        }
                    });
            });
            upkeep();
        } catch (...) {
            // The upkeep does not reach this sequence, so the slot is where it was.
            this->m_values[index] = std::move(old);
            throw;
        }
    }

    void assign(std::size_t index, T const& e) {
        T& slot = derefResolved(iterator(this, index));
        if (detail::sameElement(slot, e)) {
            return;
        }
        if (!e) {
            detail::raiseNonExistentObject();
        }
        if ((m_unique && contains(e)) || holdsContained(e)) {
            detail::raiseSecondObject();
        }
        replaceAt(slot, e);
    }

    bool m_unique;
    internal::LazyView<GenericSequence> m_genericView;
};

/// The sequence's view: type-erased and positional access for reflection and the host.
template <class T>
class TAVRO_CLANG_API ElementSequence<T>::GenericSequence : public GenericSequenceInterface {
public:
    explicit GenericSequence(ElementSequence* sequence) : m_sequence(sequence) {}

    std::size_t genericSize() const override { return m_sequence->size(); }

    void genericAdd(ModelElement const& e) override {
        if (detail::admitElement(e, T::metaClass())) {
            m_sequence->push_back(detail::asHandle<T>(e));
        }
    }

    /// Makes `e` stand at `index`: inserted there, or, when the sequence already holds it
    /// and refuses the duplicate, exchanged with the element standing there.
    void genericEnsureAt(ModelElement const& e, unsigned long index) override {
        if (!detail::admitElement(e, T::metaClass())) {
            return;
        }
        checkIndex("genericEnsureAt", index, m_sequence->size() + 1);
        iterator const at = m_sequence->insert(m_sequence->begin() + index, detail::asHandle<T>(e));
        checkIndex("genericEnsureAt", index, m_sequence->size());
        typename ElementSequence::Operation op(*m_sequence);
        m_sequence->modifying(undo::swapAt(m_sequence->m_values, at.index(), index));
        std::swap(m_sequence->m_values[at.index()], m_sequence->m_values[index]);
        op.commit();
    }

    /// Removes the first slot that holds `e`; proxies passed on the way are resolved.
    void genericRemove(ModelElement const& e) override {
        if (!detail::admitElement(e, T::metaClass())) {
            return;
        }
        for (iterator pos = m_sequence->begin(); pos != m_sequence->end(); ++pos) {
            if (detail::sameElement(m_sequence->derefResolved(pos), e)) {
                m_sequence->erase(pos);
                return;
            }
        }
    }

    void genericClear() override { m_sequence->erase(m_sequence->begin(), m_sequence->end()); }

    void genericBasicClear() override { m_sequence->basicClear(); }

    bool genericContains(ModelElement const& e) const override {
        return detail::checkElement(e, T::metaClass()) == detail::ElementCheck::Accepted &&
               m_sequence->contains(detail::asHandle<T>(e));
    }

    ModelElement genericAt(unsigned long index) override {
        checkIndex("genericAt", index, m_sequence->size());
        return m_sequence->derefResolvedCopy(m_sequence->begin() + index);
    }

    void genericInsert(ModelElement const& e, unsigned long index) override {
        if (!detail::admitElement(e, T::metaClass())) {
            return;
        }
        checkIndex("genericInsert", index, m_sequence->size() + 1);
        m_sequence->insert(m_sequence->begin() + index, detail::asHandle<T>(e));
    }

    void genericReplace(ModelElement const& e, unsigned long index) override {
        if (!detail::admitElement(e, T::metaClass())) {
            return;
        }
        checkIndex("genericReplace", index, m_sequence->size());
        (*m_sequence)[index] = detail::asHandle<T>(e);
    }

    void genericRemoveAt(unsigned long index) override {
        checkIndex("genericRemoveAt", index, m_sequence->size());
        m_sequence->erase(m_sequence->begin() + index);
    }

    /// The first position that holds `e` itself (a proxy standing for it does not match).
    std::uint32_t genericIndexOf(ModelElement const& e) const override {
        if (detail::checkElement(e, T::metaClass()) != detail::ElementCheck::Accepted) {
            return notFound;
        }
        std::size_t const index = m_sequence->indexOfSame(e);
        return index == npos ? notFound : static_cast<std::uint32_t>(index);
    }

private:
    static constexpr std::uint32_t notFound = 0xFFFFFFFFu;

    /// Positional arguments are checked before anything changes.
    static void checkIndex(char const* operation, unsigned long index, std::size_t limit) {
        if (index >= limit) {
            throw std::out_of_range(std::string("ElementSequence::") + operation + ": index " +
                                    std::to_string(index) + " out of range");
        }
    }

    ElementSequence* m_sequence;
};

} // namespace lattix
