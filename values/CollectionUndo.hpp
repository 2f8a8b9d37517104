#pragma once

// What undoes one change of a collection's container, one maker per kind of change. A
// collection passes the maker to modifying(); it is called just before the change, and only
// while the owner's model records. The Undo it gives is run on the state the change left,
// or, when the change failed half-way, on the state before it, so each one checks what the
// change did. Later changes are undone first, so that state is exactly the one it knew.
// Undoing allocates nothing: an Undo runs once and moves its saved values back, a removed map
// entry keeps its node, and a saved container has the room the container had, so the undos
// before it find that room again.
//
// An Undo names what it restores by its owner: a container that is a member of the
// collection, or the member pointer through which the collection holds a table. It never
// keeps the address of an object that a later change or its undo may replace (the table
// behind such a pointer, an entry of a container); it finds that when it runs.

#include "lattix/AbstractOwnedCollection.hpp"

#include <cstddef>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lattix {
namespace undo {

using Record = std::unique_ptr<AbstractOwnedCollection::Undo>;

template <class F> class By final : public AbstractOwnedCollection::Undo {
public:
    explicit By(F f) : m_f(std::move(f)) {}
    void undo() override { m_f(); }

private:
    F m_f;
};

/// An Undo that calls f.
template <class F> Record by(F f) {
    return std::make_unique<By<F>>(std::move(f));
}

// Sequences (std::vector).

/// An append: back to the old size.
template <class V> auto append(V& values) {
    return [&values] {
        return by([&values, size = values.size()] {
            if (values.size() > size)
                values.erase(values.begin() + static_cast<std::ptrdiff_t>(size), values.end());
        });
    };
}

/// An insert before index.
template <class V> auto insertAt(V& values, std::size_t index) {
    return [&values, index] {
        return by([&values, index, size = values.size()] {
            if (values.size() == size + 1)
                values.erase(values.begin() + static_cast<std::ptrdiff_t>(index));
        });
    };
}

/// The removal of the slot at index: the slot and its value.
template <class V> auto eraseAt(V& values, std::size_t index) {
    return [&values, index] {
        return by([&values, index, size = values.size(), old = values[index]]() mutable {
            if (values.size() + 1 == size)
                values.insert(values.begin() + static_cast<std::ptrdiff_t>(index), std::move(old));
        });
    };
}

/// The removal of the slots [first, last).
template <class V> auto eraseRange(V& values, std::size_t first, std::size_t last) {
    return [&values, first, last] {
        auto const from = values.begin() + static_cast<std::ptrdiff_t>(first);
        auto const to = values.begin() + static_cast<std::ptrdiff_t>(last);
        return by([&values, first, size = values.size(), old = V(from, to)]() mutable {
            if (values.size() + old.size() == size)
                values.insert(values.begin() + static_cast<std::ptrdiff_t>(first),
                              std::make_move_iterator(old.begin()),
                              std::make_move_iterator(old.end()));
        });
    };
}

/// A new value in the slot at index: the old one.
template <class V> auto assignAt(V& values, std::size_t index) {
    return [&values, index] {
        return by([&values, index, old = values[index]]() mutable {
            if (index < values.size())
                values[index] = std::move(old);
        });
    };
}

/// The exchange of two slots, which cannot fail half-way.
template <class V> auto swapAt(V& values, std::size_t a, std::size_t b) {
    return [&values, a, b] {
        return by([&values, a, b] {
            using std::swap;
            swap(values[a], values[b]);
        });
    };
}

// Maps and sets (keyed containers).

/// A node of map class M holding a copy of `entry`, made now, so that an undo puts the
/// entry back without allocating.
template <class M> typename M::node_type nodeOf(typename M::value_type const& entry) {
    M one;
    one.insert(entry);
    return one.extract(one.begin());
}

/// An insert under key; had: whether the container held the key before.
template <class M, class K> auto added(M& map, K const& key, bool had) {
    return [&map, &key, had] { return had ? Record() : by([&map, key] { map.erase(key); }); };
}

/// An insert under key into a container that may hold it.
template <class M, class K> auto added(M& map, K const& key) {
    return [&map, &key] {
        return map.count(key) != 0 ? Record() : by([&map, key] { map.erase(key); });
    };
}

/// The removal of the entry under key, if there is one: a node holding a copy of the entry,
/// made now, goes back into the map.
template <class M, class K> auto removed(M& map, K const& key) {
    return [&map, &key] {
        auto const found = map.find(key);
        if (found == map.end())
            return Record();
        return by([&map, node = nodeOf<M>(*found)]() mutable { map.insert(std::move(node)); });
    };
}

// Tables held through an owned pointer, which a later change may replace or drop.

/// An insert under key into the table that `table` holds, which may hold the key; with no
/// table yet, the change makes it and the undo drops it again.
template <class M, class K> auto added(std::unique_ptr<M>& table, K const& key) {
    return [&table, &key] {
        bool const made = !table;
        return !made && table->count(key) != 0 ? Record() : by([&table, key, made] {
            if (!table)
                return;
            table->erase(key);
            if (made)
                table.reset();
        });
    };
}

/// The removal of the entry under key from the table that `table` holds, if there is one:
/// a node holding a copy of the entry, made now, goes back into the table. Later changes are
/// undone first, so the table the removal left is there again.
template <class M, class K> auto removed(std::unique_ptr<M>& table, K const& key) {
    return [&table, &key] {
        auto const found = table->find(key);
        if (found == table->end())
            return Record();
        return by([&table, node = nodeOf<M>(*found)]() mutable {
            if (table)
                table->insert(std::move(node));
        });
    };
}

/// A new mapped value under key (held): the old one.
template <class M, class K> auto reassigned(M& map, K const& key) {
    return [&map, &key] {
        return by([&map, key, old = map.at(key)]() mutable {
            auto const found = map.find(key);
            if (found != map.end())
                found->second = std::move(old);
        });
    };
}

// Any container.

/// A copy of a container with the room it has: its capacity, its buckets.
template <class C> C withRoom(C const& values) {
    return values;
}
template <class V> std::vector<V> withRoom(std::vector<V> const& values) {
    std::vector<V> copy;
    copy.reserve(values.capacity());
    copy.insert(copy.end(), values.begin(), values.end());
    return copy;
}
template <class V, class... P>
std::unordered_set<V, P...> withRoom(std::unordered_set<V, P...> const& values) {
    return std::unordered_set<V, P...>(values.begin(), values.end(), values.bucket_count());
}
template <class K, class V, class... P>
std::unordered_map<K, V, P...> withRoom(std::unordered_map<K, V, P...> const& values) {
    return std::unordered_map<K, V, P...>(values.begin(), values.end(), values.bucket_count());
}

/// A change of the whole container: its contents before, with its room.
template <class C> auto whole(C& values) {
    return
        [&values] { return by([&values, old = withRoom(values)]() mutable { values.swap(old); }); };
}

} // namespace undo
} // namespace lattix
