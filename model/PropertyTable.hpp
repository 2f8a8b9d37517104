#pragma once

// The per-property parts of the reflective slots, written once per kind of property. An
// element class X lists its own properties as the rows of Properties<X> (specialised at the
// top of model/X.cpp), one row per property in index order: its index, its field, its saved
// field, its typed setter and its builder setter. A slot of X::Impl, X::Impl::Storage or
// X::Impl::BuilderImpl hands its property index to PropertyTable<X>, which runs the row of
// that index; an index no row serves goes to the fallback, the slot of the base class.

#include "tavro/internal/clang/collections/ElementSequence.hpp"
#include "tavro/internal/clang/model/ElementSupport.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"
#include "tavro/internal/clang/values/PrimitiveSequence.hpp"

#include <lattix/Builder.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/Value.hpp>
#include <lattix/meta/Handles.hpp>

#include <boost/optional.hpp>
#include <boost/uuid/nil_generator.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavro::internal::clang::model {

using Tag = lattix::ModelElement::Impl::ReflectionPrivateTag;

/// How the setters take a value of type T: numbers by value, anything else by reference.
template <class T> using Arg = std::conditional_t<std::is_arithmetic_v<T>, T, T const&>;

// --- Plain values: text, number, enumeration, optional text --------------------------------

inline lattix::Value box(lattix::meta::Property const& property, std::u16string const& text) {
    return boxString(property, text);
}
inline lattix::Value box(lattix::meta::Property const& property, unsigned long number) {
    return boxNumber(property, number);
}
inline lattix::Value box(lattix::meta::Property const& property,
                         boost::optional<std::u16string> const& text) {
    return boxOptional(property, text);
}
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
lattix::Value box(lattix::meta::Property const& property, E value) {
    return boxEnum(property, value);
}

/// The value of type T a Value holds for a setter.
template <class T> T unbox(lattix::Value const& value) {
    if constexpr (std::is_enum_v<T>)
        return values::readEnumCell<T>(value);
    else if constexpr (std::is_same_v<T, boost::optional<std::u16string>>)
        return readOptional(value);
    else
        return value.getValue<T>();
}

/// Whether a plain value counts as set: always, but for an optional that is unset.
template <class T> bool present(T const&) {
    return true;
}
template <class T> bool present(boost::optional<T> const& value) {
    return value.has_value();
}

using Property = lattix::meta::Property;
using ChildBuilder = std::unique_ptr<lattix::ModelElement::Builder>;

/// The row kind K of a property of X, on X's element (I), store (S) and pending builder (B).
template <template <class, class, class, class> class K, class X, class V>
using RowOf = K<typename X::Impl, typename X::Impl::Storage, typename X::Impl::BuilderImpl, V>;

/// What a row does for a slot its kind has no part in; the kinds below derive from it.
template <class I, class S, class B> struct RowBase {
    bool put(I&, Property const&, lattix::Value const&, Tag const&) const { return false; }
    void fill(I&, B&) const {}
    void notice(I&) const {}
    bool inverseAdd(I&, lattix::ModelElement const&) const { return false; }
    bool inverseRemove(I&, lattix::ModelElement const&) const { return false; }
    void destroy(I&, bool, bool) const {}
    void disassociate(I&) const {}
    bool pendValue(B&, lattix::Value const&) const { return false; }
    bool pendChild(B&, Property const&, ChildBuilder&) const { return false; }
    void cascade(I&, B&) const {}
};

/// A plain value of type T: set through the typed setter (which keeps the one step order),
/// saved and restored by assignment, compared with ==.
template <class I, class S, class B, class T> struct ValueRow : RowBase<I, S, B> {
    unsigned long index;
    T I::*field;
    T S::*saved;
    void (I::*set)(Arg<T>);
    void (B::*pend)(Arg<T>);

    bool has(I const& element) const { return present(element.*field); }
    lattix::Value get(I const& element, Property const& property, Tag const&) const {
        return box(property, element.*field);
    }
    bool put(I& element, Property const&, lattix::Value const& value, Tag const&) const {
        (element.*set)(unbox<T>(value));
        return true;
    }
    void save(I const& element, S& storage, Property const&) const {
        storage.*saved = element.*field;
    }
    /// Moved back: nothing is allocated, the store's value is spent.
    void restore(I& element, S& storage) const {
        if (changed(storage, index))
            element.*field = std::move(storage.*saved);
    }
    bool unchanged(S& storage, I const& element) const { return storage.*saved == element.*field; }
    lattix::Value old(S const& storage, Property const& property) const {
        return box(property, storage.*saved);
    }
    bool pendValue(B& pending, lattix::Value const& value) const {
        (pending.*pend)(unbox<T>(value));
        return true;
    }
};

/// The row of a plain value property of X.
template <class X, class T>
constexpr RowOf<ValueRow, X, T> value(unsigned long index, T X::Impl::*field,
                                      T X::Impl::Storage::*saved, void (X::Impl::*set)(Arg<T>),
                                      void (X::Impl::BuilderImpl::*pend)(Arg<T>)) {
    return {{}, index, field, saved, set, pend};
}

// --- Single containment: a counted handle of the child class C ------------------------------

/// A contained child: replaced through the typed setter (the one step order and the
/// containment upkeep, model/SingleContainment.hpp), saved and restored as a handle, compared
/// by identity; the builder holds a child builder, made into the child by the cascade.
template <class I, class S, class B, class C> struct ChildRow : RowBase<I, S, B> {
    unsigned long index;
    C I::*field;
    C S::*saved;
    void (I::*set)(C const&);
    void (B::*pend)(ChildBuilder);
    /// The child the held child builder makes.
    C (B::*made)() const;

    bool has(I const& element) const { return static_cast<bool>(element.*field); }
    lattix::Value get(I const& element, Property const& property, Tag const& tag) const {
        // The field is mutable: reading may resolve or drop the stored child.
        C& stored = const_cast<C&>(element.*field);
        return boxChild(property, resolvesProxies(tag) ? readChild(element, stored) : stored);
    }
    bool put(I& element, Property const& property, lattix::Value const& value,
             Tag const& tag) const {
        assignChildValue(element, index, property, element.*field, value, tag);
        return true;
    }
    bool inverseAdd(I& element, lattix::ModelElement const& child) const {
        element.notifyModifying(index);
        element.*field = C(child);
        return true;
    }
    bool inverseRemove(I& element, lattix::ModelElement const&) const {
        element.notifyModifying(index);
        element.*field = C();
        return true;
    }
    void destroy(I& element, bool a, bool b) const {
        destroyChild(element, index, element.*field, a, b);
    }
    void disassociate(I& element) const { element.*field = C(); }
    void save(I const& element, S& storage, Property const&) const {
        storage.*saved = element.*field;
    }
    /// Moved back: the store's handle is spent.
    void restore(I& element, S& storage) const {
        if (changed(storage, index))
            element.*field = std::move(storage.*saved);
    }
    bool unchanged(S& storage, I const& element) const {
        return (storage.*saved).getImpl() == (element.*field).getImpl();
    }
    lattix::Value old(S const& storage, Property const& property) const {
        return boxChild(property, storage.*saved);
    }
    bool pendChild(B& pending, Property const& property, ChildBuilder& child) const {
        if (!acceptsChildBuilder(property, child))
            return false;
        (pending.*pend)(std::move(child));
        return true;
    }
    void cascade(I& element, B& pending) const {
        if (isSet(pending, index))
            (element.*set)((pending.*made)());
    }
};

/// The row of a contained child of X.
template <class X, class C>
constexpr RowOf<ChildRow, X, C>
child(unsigned long index, C X::Impl::*field, C X::Impl::Storage::*saved,
      void (X::Impl::*set)(C const&),
      void (X::Impl::BuilderImpl::*pend)(std::unique_ptr<lattix::ModelElement::Builder>),
      C (X::Impl::BuilderImpl::*made)() const) {
    return {{}, index, field, saved, set, pend, made};
}

// --- Collections: held in the element, saved as a copy with no owner -----------------------

/// The collection of the element (owner set) or of a saved copy (no owner) for a property,
/// returned by value: the element holds its own in place, a store holds its copy on the heap.
template <class C>
using Maker = C (*)(lattix::ModelElement::Impl* owner, lattix::meta::Property const& property);

/// What the collection rows share: made in the element's member initialisers, reported to
/// the framework's callback, present when not empty, reflected as a reference, never replaced
/// by reflection; the store's copy is made on demand when an old value is asked for and
/// nothing was saved.
template <class I, class S, class B, class C> struct CollectionRow : RowBase<I, S, B> {
    unsigned long index;
    C I::*field;
    std::unique_ptr<C> S::*saved;
    Maker<C> maker;

    bool has(I const& element) const { return !(element.*field).empty(); }
    /// The element's collection as reflection hands it out: writable, whatever the element.
    C& held(I const& element) const { return const_cast<C&>(element.*field); }
    /// An empty collection with no owner, for a store.
    std::unique_ptr<C> makeCopy(Property const& property) const {
        return std::unique_ptr<C>(new C(maker(nullptr, property)));
    }
    void notice(I& element) const { lattix::ElementImpl::m_callback(&element, &(element.*field)); }
    lattix::Value old(S const& storage, Property const& property) const {
        // The saved copy is mutable: it is made once, here.
        auto& copy = const_cast<std::unique_ptr<C>&>(storage.*saved);
        if (!copy)
            copy = makeCopy(property);
        return referTo(property, copy.get());
    }
};

/// The initial values a builder gives a collection of values: a sequence keeps them in
/// order; in a map the first value for a key wins.
template <class V> void fill(lattix::PrimitiveSequence<V>& sequence, std::vector<V> const& values) {
    sequence.reserve(values.size());
    for (V const& value : values)
        sequence.push_back(value);
}
template <class C, class V> void fill(C& map, std::vector<V> const& values) {
    for (V const& value : values)
        map.insert(value, lattix::COLLISION_KEEP);
}

/// A sequence or map of values: saved as a copy when not empty (a copy saved earlier stays
/// otherwise); restored by taking the saved values back (nothing saved empties it); unchanged
/// only when nothing was saved and the collection is empty; the builder collects the values
/// and the element is made with them.
template <class I, class S, class B, class C> struct ValuesRow : CollectionRow<I, S, B, C> {
    using V = typename C::value_type;

    void (B::*add)(V const&);
    std::vector<V> const& (B::*pending)() const;

    lattix::Value get(I const& element, Property const& property, Tag const&) const {
        return referTo(property, &this->held(element));
    }
    void fill(I& element, B& builder) const {
        if (isSet(builder, this->index))
            model::fill(element.*this->field, (builder.*pending)());
    }
    void save(I const& element, S& storage, Property const& property) const {
        if (!this->has(element))
            return;
        auto copy = this->makeCopy(property);
        copy->copyValues(element.*this->field);
        storage.*this->saved = std::move(copy);
    }
    /// The saved copy's values are handed back, not copied, so restoring allocates nothing
    /// and loses nothing; the store then holds no copy (the values it replaced go with it).
    void restore(I& element, S& storage) const {
        if (!changed(storage, this->index))
            return;
        C& current = element.*this->field;
        std::unique_ptr<C> const saved = std::move(storage.*this->saved);
        if (saved)
            swapValues(current, *saved);
        else
            current.clear();
    }
    bool unchanged(S& storage, I const& element) const {
        return !(storage.*this->saved) && !this->has(element);
    }
    bool pendValue(B& builder, lattix::Value const& value) const {
        (builder.*add)(value.template getValue<V>());
        return true;
    }
};

/// The row of a sequence or map of values of X.
template <class X, class C>
constexpr RowOf<ValuesRow, X, C>
values(unsigned long index, C X::Impl::*field, std::unique_ptr<C> X::Impl::Storage::*saved,
       Maker<C> maker, void (X::Impl::BuilderImpl::*add)(typename C::value_type const&),
       std::vector<typename C::value_type> const& (X::Impl::BuilderImpl::*pending)() const) {
    return {{{}, index, field, saved, maker}, add, pending};
}

/// Whether a saved and a current collection of elements, of one entry each, hold the same
/// entry: the saved one read with a resolving copy, compared as stored; in a map the keys
/// must match too.
template <class T>
bool sameSingleEntry(lattix::ElementSequence<T>& saved, lattix::ElementSequence<T> const& current) {
    return saved.derefResolvedCopy(saved.begin()).getImpl() ==
           current.getValues().front().getImpl();
}
template <class C> bool sameSingleEntry(C& saved, C const& current) {
    auto const& was = *saved.begin();
    auto const& is = *current.begin();
    return was.first == is.first && was.second.getImpl() == is.second.getImpl();
}

/// Room for more entries: a sequence reserves it, a map has no use for it.
template <class T> void reserveMore(lattix::ElementSequence<T>& sequence, std::size_t more) {
    sequence.reserve(sequence.size() + more);
}
template <class C> void reserveMore(C&, std::size_t) {}

/// Stores an element the cascade made: appended to a sequence; in a map its key must be free.
template <class T> void store(lattix::ElementSequence<T>& sequence, T const& made) {
    sequence.push_back(made);
}
template <class C, class T> void store(C& map, T const& made) {
    map.insert(made, lattix::COLLISION_RAISE);
}

/// A containment sequence or map of elements of class T: the elements go with the owner;
/// saved as a copy when not empty, without upkeep; restored by taking the saved entries
/// back without upkeep (nothing saved empties it); unchanged when nothing was saved and the
/// collection is empty, or when both hold the same single entry; the builder holds the
/// child builders, made into the elements by the cascade.
template <class I, class S, class B, class C> struct ElementsRow : CollectionRow<I, S, B, C> {
    using T = typename C::element_type;

    void (B::*add)(ChildBuilder);
    std::vector<ChildBuilder> const& (B::*pending)() const;

    lattix::Value get(I const& element, Property const& property, Tag const& tag) const {
        // Resolves whatever the model's deferral.
        C& collection = this->held(element);
        if (resolvesProxies(tag))
            collection.resolveAll();
        return referTo(property, &collection);
    }
    bool inverseAdd(I& element, lattix::ModelElement const& child) const {
        element.notifyModifying(this->index);
        element._basicAdd(&(element.*this->field), child);
        return true;
    }
    bool inverseRemove(I& element, lattix::ModelElement const& child) const {
        element._basicRemove(&(element.*this->field), child);
        return true;
    }
    void destroy(I& element, bool a, bool b) const {
        destroyContained(element, &(element.*this->field), a, b);
    }
    void disassociate(I& element) const { element._basicClear(&(element.*this->field)); }
    void save(I const& element, S& storage, Property const& property) const {
        if (!this->has(element))
            return;
        auto copy = this->makeCopy(property);
        const_cast<I&>(element)._basicCopyValues(copy.get(), &(element.*this->field));
        storage.*this->saved = std::move(copy);
    }
    /// The saved copy's entries (and proxies) are handed back without upkeep, not copied;
    /// the store then holds no copy (the entries it replaced go with it). Nothing saved
    /// empties the collection.
    void restore(I& element, S& storage) const {
        if (!changed(storage, this->index))
            return;
        C& current = element.*this->field;
        std::unique_ptr<C> const saved = std::move(storage.*this->saved);
        if (saved)
            current.swapContents(*saved);
        else
            element._basicCopyValues(&current, nullptr);
    }
    bool unchanged(S& storage, I const& element) const {
        C* const was = (storage.*this->saved).get();
        C const& is = element.*this->field;
        if (!was)
            return !this->has(element);
        return was->size() == 1 && is.size() == 1 && sameSingleEntry(*was, is);
    }
    bool pendChild(B& builder, Property const& property, ChildBuilder& child) const {
        if (!acceptsChildBuilder(property, child))
            return false;
        (builder.*add)(std::move(child));
        return true;
    }
    void cascade(I& element, B& builder) const {
        if (!isSet(builder, this->index))
            return;
        lattix::ModelElement::Builder::Orchestrator* const orchestrator =
            builder.builder().activeOrchestrator();
        C& collection = element.*this->field;
        std::vector<ChildBuilder> const& children = (builder.*pending)();
        reserveMore(collection, children.size());
        for (ChildBuilder const& child : children) {
            if (orchestrator)
                orchestrator->addBuilder(*child);
            store(collection, T(child->create(boost::uuids::nil_uuid())));
        }
    }
};

/// The row of a containment sequence or map of elements of X.
template <class X, class C>
constexpr RowOf<ElementsRow, X, C>
elements(unsigned long index, C X::Impl::*field, std::unique_ptr<C> X::Impl::Storage::*saved,
         Maker<C> maker,
         void (X::Impl::BuilderImpl::*add)(std::unique_ptr<lattix::ModelElement::Builder>),
         std::vector<std::unique_ptr<lattix::ModelElement::Builder>> const& (
             X::Impl::BuilderImpl::*pending)() const) {
    return {{{}, index, field, saved, maker}, add, pending};
}

/// The names the rows of X use for its element (I), its store (S) and its pending builder (B).
template <class X> struct RowNames {
    using I = typename X::Impl;
    using S = typename I::Storage;
    using B = typename I::BuilderImpl;
};

// --- The table -----------------------------------------------------------------------------

/// The slots of X, one per reflective slot, run over the rows of Properties<X>; `members`
/// there are the own properties as meta-package members, in index order.
template <class X> class PropertyTable {
public:
    using Impl = typename X::Impl;
    using Storage = typename Impl::Storage;
    using Pending = typename Impl::BuilderImpl;
    using Property = lattix::meta::Property;

    /// The index (1 to PROPERTY_COUNT) of an own property, 0 for any other property.
    static unsigned long indexOf(Property const& property) {
        return ownIndex(property, Properties<X>::members);
    }
    /// The own property of an index from 1 to PROPERTY_COUNT.
    static Property const& propertyAt(unsigned long index) {
        return ownProperty(index, Properties<X>::members);
    }

    /// The own property of an index, or the fallback's for any other index.
    template <class Base> static Property getPropertyByIndex(unsigned long index, Base base) {
        if (index >= 1 && index <= Impl::PROPERTY_COUNT)
            return propertyAt(index);
        return base();
    }

    /// The collection of the row of an index, made for the element in its member
    /// initialisers: `m_X(Table::makeCollection<X>(this))`.
    template <unsigned long Index> static auto makeCollection(Impl* element) {
        return std::get<Index - 1>(Properties<X>::rows).maker(element, propertyAt(Index));
    }

    /// Fills the element's collections of values with what the builder holds for them.
    static void fillFromBuilder(Impl& element, Pending& pending) {
        each([&](auto const& row) { row.fill(element, pending); });
    }

    /// Hands each collection to the framework's callback, when one is set.
    static void invalidate(Impl& element) {
        if (lattix::ElementImpl::m_callback)
            each([&](auto const& row) { row.notice(element); });
    }

    template <class Base>
    static bool hasPropertyValue(Impl const& element, Property const& property, Base base) {
        auto const has = [&](auto const& row) { return row.has(element); };
        return answer(indexOf(property), has, base);
    }

    template <class Base>
    static lattix::Value getPropertyValue(Impl const& element, Property const& property,
                                          Tag const& tag, Base base) {
        auto const get = [&](auto const& row) { return row.get(element, property, tag); };
        return answer(indexOf(property), get, base);
    }

    template <class Base>
    static void setPropertyValue(Impl& element, Property const& property,
                                 lattix::Value const& value, Tag const& tag, Base base) {
        if (!serves(indexOf(property),
                    [&](auto const& row) { return row.put(element, property, value, tag); }))
            base();
    }

    /// The inverse side of a containment: announced and stored without upkeep.
    template <class Base>
    static void inverseAdd(Impl& element, lattix::ModelElement const& child,
                           Property const& property, Base base) {
        if (!serves(indexOf(property),
                    [&](auto const& row) { return row.inverseAdd(element, child); }))
            base();
    }
    template <class Base>
    static void inverseRemove(Impl& element, lattix::ModelElement const& child,
                              Property const& property, Base base) {
        if (!serves(indexOf(property),
                    [&](auto const& row) { return row.inverseRemove(element, child); }))
            base();
    }

    /// Destroys what the element contains, in index order.
    static void doDestroy(Impl& element, bool a, bool b) {
        each([&](auto const& row) { row.destroy(element, a, b); });
    }

    /// Drops what the element contains, unannounced, in index order.
    static void basicDisassociateAll(Impl& element) {
        each([&](auto const& row) { row.disassociate(element); });
    }

    /// Makes the contained elements of the set child builders, in index order.
    static void cascadeCreation(Impl& element, Pending& pending) {
        each([&](auto const& row) { row.cascade(element, pending); });
    }

    template <class Base>
    static void copyValue(Impl const& element, Storage& storage, unsigned long index, Base base) {
        if (!visit(index, [&](auto const& row) { row.save(element, storage, propertyAt(index)); }))
            base();
    }

    /// Every changed property back from the store, in index order.
    static void copyStateFromStorage(Impl& element, Storage& storage) {
        each([&](auto const& row) { row.restore(element, storage); });
    }

    /// Clears the changed bit of every property whose saved value equals the current one.
    static void revertUnchanged(Storage& storage, Impl const& element) {
        each([&](auto const& row) {
            if (changed(storage, row.index) && row.unchanged(storage, element))
                storage.changedBits().reset(row.index);
        });
    }

    /// The saved value of a changed property; anything else goes to the base.
    template <class Base>
    static lattix::Value getOldValue(Storage const& storage, Property const& property, Base base) {
        unsigned long const index = indexOf(property);
        if (index == 0 || !changed(storage, index))
            return base();
        auto const old = [&](auto const& row) { return row.old(storage, property); };
        return answer(index, old, base);
    }

    /// The builder's setOrAdd of a value: the index served, or the fallback's answer.
    template <class Base>
    static unsigned long doSetOrAdd(Pending& pending, Property const& property,
                                    lattix::Value const& value, Base base) {
        unsigned long const index = indexOf(property);
        if (serves(index, [&](auto const& row) { return row.pendValue(pending, value); }))
            return index;
        return base();
    }

    static unsigned long doSetOrAdd(Pending& pending, Property const& property,
                                    lattix::Value const& value) {
        return doSetOrAdd(pending, property, value, [] { return NOT_SERVED; });
    }

    /// The builder's setOrAdd of a child builder: the index served, or the fallback's answer.
    template <class Base>
    static unsigned long doSetOrAdd(Pending& pending, Property const& property,
                                    std::unique_ptr<lattix::ModelElement::Builder>& child,
                                    Base base) {
        unsigned long const index = indexOf(property);
        if (serves(index, [&](auto const& row) { return row.pendChild(pending, property, child); }))
            return index;
        return base();
    }

private:
    /// Runs `f` on the row of the index; false when no row has it.
    template <class F> static bool visit(unsigned long index, F&& f) {
        return std::apply(
            [&](auto const&... row) { return ((row.index == index && (f(row), true)) || ...); },
            Properties<X>::rows);
    }

    /// The answer of the row of the index, `f` asking it; the fallback's when no row has the
    /// index.
    template <class F, class Base> static auto answer(unsigned long index, F&& f, Base& base) {
        decltype(base()) result{};
        if (visit(index, [&](auto const& row) { result = f(row); }))
            return result;
        return base();
    }

    /// Whether the row of the index takes the call, `f` giving the row's answer; false when no
    /// row has the index.
    template <class F> static bool serves(unsigned long index, F&& f) {
        bool taken = false;
        visit(index, [&](auto const& row) { taken = f(row); });
        return taken;
    }

    /// Runs `f` on every row, in index order.
    template <class F> static void each(F&& f) {
        std::apply([&](auto const&... row) { (f(row), ...); }, Properties<X>::rows);
    }

    template <std::size_t... I> static constexpr bool inOrder(std::index_sequence<I...>) {
        return ((std::get<I>(Properties<X>::rows).index == I + 1) && ...);
    }

public:
    /// Checked where the table is used: one row per own property, in index order.
    static constexpr bool checked() {
        constexpr std::size_t count = std::tuple_size_v<decltype(Properties<X>::rows)>;
        return count == Impl::PROPERTY_COUNT && std::size(Properties<X>::members) == count &&
               inOrder(std::make_index_sequence<count>());
    }
};

} // namespace tavro::internal::clang::model
