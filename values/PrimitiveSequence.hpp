#pragma once

// The ordered collection of plain values, optionally refusing duplicates, with its
// positional type-erased view.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "tavro/internal/clang/values/LazyView.hpp"
#include "tavro/internal/clang/values/PrimitiveCollection.hpp"

namespace lattix {

template <class V> class PrimitiveSequence;

namespace internal {

/// A place in a primitive sequence: the sequence's vector and an index into it (the
/// size designates the end). Const when IsConst is set.
template <class V, bool IsConst> class SequenceIteratorPrimitive {
public:
    using Vector = std::conditional_t<IsConst, std::vector<V> const, std::vector<V>>;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = V;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<IsConst, V const&, V&>;
    using pointer = std::conditional_t<IsConst, V const*, V*>;

    SequenceIteratorPrimitive() = default;
    SequenceIteratorPrimitive(Vector* values, std::size_t index)
        : m_values(values), m_index(index) {}

    reference operator*() const { return (*m_values)[m_index]; }
    pointer operator->() const { return &(*m_values)[m_index]; }
    SequenceIteratorPrimitive& operator++() {
        ++m_index;
        return *this;
    }
    SequenceIteratorPrimitive& operator--() {
        --m_index;
        return *this;
    }
    SequenceIteratorPrimitive operator+(difference_type n) const { return {m_values, m_index + n}; }
    difference_type operator-(SequenceIteratorPrimitive const& o) const {
        return static_cast<difference_type>(m_index) - static_cast<difference_type>(o.m_index);
    }
    bool operator==(SequenceIteratorPrimitive const& o) const {
        return m_values == o.m_values && m_index == o.m_index;
    }
    bool operator!=(SequenceIteratorPrimitive const& o) const { return !(*this == o); }

    /// Index of the designated place, counted from 0.
    std::size_t index() const { return m_index; }

private:
    Vector* m_values = nullptr;
    std::size_t m_index = 0;
};

} // namespace internal

/// The collection of an ordered multi-valued property of plain values. Unique when its
/// property is; a unique sequence silently refuses a value it already holds.
template <class V>
class TAVRO_CLANG_API PrimitiveSequence : public PrimitiveCollection<V, std::vector<V>> {
    using Base = PrimitiveCollection<V, std::vector<V>>;

public:
    using iterator = internal::SequenceIteratorPrimitive<V, false>;
    using const_iterator = internal::SequenceIteratorPrimitive<V, true>;

    /// Positional view over boxed values. Indexes come from outside (reflection, the
    /// host) and are checked: a bad one raises std::out_of_range.
    class TAVRO_CLANG_API SequenceInterface : public GenericPrimitiveSequenceInterface {
    public:
        explicit SequenceInterface(PrimitiveSequence& sequence) : m_sequence(&sequence) {}

        Value genericAt(std::uint64_t index) override {
            m_sequence->checkIndex("genericAt", index, false);
            return internal::boxPrimitive<V>(m_sequence->m_values[index],
                                             m_sequence->elementType());
        }
        /// A Value of the wrong type fails before the index is looked at.
        void genericInsert(Value const& v, std::uint64_t index) override {
            V const value = internal::unboxPrimitive<V>(v);
            m_sequence->checkIndex("genericInsert", index, true);
            m_sequence->insert(m_sequence->begin() + static_cast<std::ptrdiff_t>(index), value);
        }
        void genericReplace(Value const& v, std::uint64_t index) override {
            V const value = internal::unboxPrimitive<V>(v);
            m_sequence->checkIndex("genericReplace", index, false);
            if (m_sequence->refuses(value))
                return;
            m_sequence->change([this, &value, index] { m_sequence->m_values[index] = value; },
                               undo::assignAt(m_sequence->m_values, index));
        }
        void genericRemoveAt(std::uint64_t index) override {
            m_sequence->checkIndex("genericRemoveAt", index, false);
            m_sequence->erase(m_sequence->begin() + static_cast<std::ptrdiff_t>(index));
        }
        /// Index of the first equal value, 0xFFFFFFFF when none is equal.
        std::uint32_t genericIndexOf(Value const& v) const override {
            V const value = internal::unboxPrimitive<V>(v);
            auto const at = m_sequence->find(value);
            return at == m_sequence->m_values.size() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(at);
        }

    private:
        PrimitiveSequence* m_sequence;
    };

    /// A sequence without property is never unique.
    PrimitiveSequence(ModelElement::CollectionPrivateTag, ModelElement::Impl* owner,
                      meta::Property::Impl* property)
        : Base(owner, property), m_unique(internal::isUniqueProperty(property)) {}

    bool isUnique() const { return m_unique; }

    iterator begin() { return {&this->m_values, 0}; }
    iterator end() { return {&this->m_values, this->m_values.size()}; }
    const_iterator begin() const { return {&this->m_values, 0}; }
    const_iterator end() const { return {&this->m_values, this->m_values.size()}; }

    /// Capacity for values about to be appended, for the owning element's builder.
    void reserve(std::size_t n) { this->m_values.reserve(n); }

    void push_back(V const& v) {
        if (refuses(v))
            return;
        this->change([this, &v] { this->m_values.push_back(v); }, undo::append(this->m_values));
    }

    /// Inserts before position (appends at the end); a refused duplicate gives the place
    /// of the value already held. position must belong to this sequence.
    iterator insert(iterator const& position, V const& v) {
        if (m_unique) {
            auto const at = find(v);
            if (at != this->m_values.size())
                return {&this->m_values, at};
        }
        this->change(
            [this, &position, &v] {
                this->m_values.insert(
                    this->m_values.begin() + static_cast<std::ptrdiff_t>(position.index()), v);
            },
            undo::insertAt(this->m_values, position.index()));
        return {&this->m_values, position.index()};
    }

    /// Removes the value at position (not the end); the result designates the same place.
    iterator erase(iterator const& position) {
        this->change(
            [this, &position] {
                this->m_values.erase(this->m_values.begin() +
                                     static_cast<std::ptrdiff_t>(position.index()));
            },
            undo::eraseAt(this->m_values, position.index()));
        return {&this->m_values, position.index()};
    }

    void genericAdd(Value const& v) override { push_back(internal::unboxPrimitive<V>(v)); }

    /// Removes the first equal value; nothing at all happens when none is equal.
    void genericRemove(Value const& v) override {
        V const value = internal::unboxPrimitive<V>(v);
        auto const at = find(value);
        if (at == this->m_values.size())
            return;
        erase({&this->m_values, at});
    }

    GenericPrimitiveInterface* getGenericInterface() const override {
        return m_view.get(
            [this] { return new SequenceInterface(*const_cast<PrimitiveSequence*>(this)); });
    }
    std::int32_t getKind() const override { return 1; }

private:
    /// Index of the first value equal to v, size() when there is none.
    std::size_t find(V const& v) const {
        std::size_t i = 0;
        while (i < this->m_values.size() && !(this->m_values[i] == v))
            ++i;
        return i;
    }
    bool refuses(V const& v) const { return m_unique && find(v) != this->m_values.size(); }

    void checkIndex(char const* operation, std::uint64_t index, bool endAllowed) const {
        std::uint64_t const size = this->m_values.size();
        if (endAllowed ? index > size : index >= size)
            internal::throwIndexOutOfRange(operation, index, size);
    }

    /// The type of the property's values; the collection type when there is no property.
    meta::Type elementType() const {
        meta::Type type = internal::typeOfProperty(this->getCollectionProperty());
        return type.getImpl() ? type : this->getCollectionType();
    }

    internal::LazyView<SequenceInterface> m_view;
    bool m_unique;
};

// The library's instances (values/PrimitiveCollections.cpp).
extern template class PrimitiveSequence<std::u16string>;
extern template class PrimitiveSequence<tavro::internal::clang::CodeLocation>;
extern template class PrimitiveSequence<tavro::internal::clang::UnalignedCodeLocation>;
extern template class PrimitiveSequence<tavro::internal::clang::CodeLocationPair>;
extern template class PrimitiveSequence<tavro::internal::clang::LanguageStandard>;
extern template class PrimitiveSequence<tavro::internal::clang::TraceLinkSupport>;

} // namespace lattix
