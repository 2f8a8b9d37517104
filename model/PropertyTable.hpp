#pragma once

// The per-property parts of the reflective slots, written once per kind of property. An
// element class X lists its own properties as the rows of Properties<X> (specialised at the
// top of model/X.cpp), one row per property in index order: its index, its field, its saved
// field, its typed setter and its builder setter. A slot of X::Impl, X::Impl::Storage or
// X::Impl::BuilderImpl hands its property index to PropertyTable<X>, which runs the row of
// that index; an index no row serves goes to the fallback, the slot of the base class.

#include "tavro/internal/clang/model/ElementSupport.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"

#include <lattix/Builder.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/Value.hpp>
#include <lattix/meta/Handles.hpp>

#include <boost/optional.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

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

/// A plain value of type T: set through the typed setter (which keeps the one step order),
/// saved and restored by assignment, compared with ==.
template <class X, class T> struct ValueRow {
    using Impl = typename X::Impl;
    using Storage = typename Impl::Storage;
    using Pending = typename Impl::BuilderImpl;

    unsigned long index;
    T Impl::*field;
    T Storage::*saved;
    void (Impl::*set)(Arg<T>);
    void (Pending::*pend)(Arg<T>);

    bool has(Impl const& element) const { return present(element.*field); }
    lattix::Value get(Impl const& element, lattix::meta::Property const& property,
                      Tag const&) const {
        return box(property, element.*field);
    }
    void put(Impl& element, lattix::meta::Property const&, lattix::Value const& value,
             Tag const&) const {
        (element.*set)(unbox<T>(value));
    }
    bool inverseAdd(Impl&, lattix::ModelElement const&) const { return false; }
    bool inverseRemove(Impl&) const { return false; }
    void destroy(Impl&, bool, bool) const {}
    void disassociate(Impl&) const {}
    void save(Impl const& element, Storage& storage) const { storage.*saved = element.*field; }
    void restore(Impl& element, Storage& storage) const {
        if (changed(storage, index))
            element.*field = storage.*saved;
    }
    bool unchanged(Storage const& storage, Impl const& element) const {
        return storage.*saved == element.*field;
    }
    lattix::Value old(Storage const& storage, lattix::meta::Property const& property) const {
        return box(property, storage.*saved);
    }
    bool pendValue(Pending& pending, lattix::Value const& value) const {
        (pending.*pend)(unbox<T>(value));
        return true;
    }
    bool pendChild(Pending&, lattix::meta::Property const&,
                   std::unique_ptr<lattix::ModelElement::Builder>&) const {
        return false;
    }
    void cascade(Impl&, Pending&) const {}
};

// --- Single containment: a counted handle of the child class C ------------------------------

/// A contained child: replaced through the typed setter (the one step order and the
/// containment upkeep, model/SingleContainment.hpp), saved and restored as a handle, compared
/// by identity; the builder holds a child builder, made into the child by the cascade.
template <class X, class C> struct ChildRow {
    using Impl = typename X::Impl;
    using Storage = typename Impl::Storage;
    using Pending = typename Impl::BuilderImpl;
    using ChildBuilder = std::unique_ptr<lattix::ModelElement::Builder>;

    unsigned long index;
    C Impl::*field;
    C Storage::*saved;
    void (Impl::*set)(C const&);
    void (Pending::*pend)(ChildBuilder);
    /// The child the held child builder makes.
    C (Pending::*made)() const;

    bool has(Impl const& element) const { return static_cast<bool>(element.*field); }
    lattix::Value get(Impl const& element, lattix::meta::Property const& property,
                      Tag const& tag) const {
        // The field is mutable: reading may resolve or drop the stored child.
        C& stored = const_cast<C&>(element.*field);
        return boxChild(property, resolvesProxies(tag) ? readChild(element, stored) : stored);
    }
    void put(Impl& element, lattix::meta::Property const& property, lattix::Value const& value,
             Tag const& tag) const {
        assignChildValue(element, index, property, element.*field, value, tag);
    }
    bool inverseAdd(Impl& element, lattix::ModelElement const& child) const {
        element.notifyModifying(index);
        element.*field = C(child);
        return true;
    }
    bool inverseRemove(Impl& element) const {
        element.notifyModifying(index);
        element.*field = C();
        return true;
    }
    void destroy(Impl& element, bool a, bool b) const {
        destroyChild(element, index, element.*field, a, b);
    }
    void disassociate(Impl& element) const { element.*field = C(); }
    void save(Impl const& element, Storage& storage) const { storage.*saved = element.*field; }
    void restore(Impl& element, Storage& storage) const {
        if (changed(storage, index))
            element.*field = storage.*saved;
    }
    bool unchanged(Storage const& storage, Impl const& element) const {
        return (storage.*saved).getImpl() == (element.*field).getImpl();
    }
    lattix::Value old(Storage const& storage, lattix::meta::Property const& property) const {
        return boxChild(property, storage.*saved);
    }
    bool pendValue(Pending&, lattix::Value const&) const { return false; }
    bool pendChild(Pending& pending, lattix::meta::Property const& property,
                   ChildBuilder& child) const {
        if (!acceptsChildBuilder(property, child))
            return false;
        (pending.*pend)(std::move(child));
        return true;
    }
    void cascade(Impl& element, Pending& pending) const {
        if (isSet(pending, index))
            (element.*set)((pending.*made)());
    }
};

/// The row of a contained child of X.
template <class X, class C>
constexpr ChildRow<X, C>
child(unsigned long index, C X::Impl::*field, C X::Impl::Storage::*saved,
      void (X::Impl::*set)(C const&),
      void (X::Impl::BuilderImpl::*pend)(std::unique_ptr<lattix::ModelElement::Builder>),
      C (X::Impl::BuilderImpl::*made)() const) {
    return {index, field, saved, set, pend, made};
}

/// The names the rows of X use for its element (I), its store (S) and its pending builder (B).
template <class X> struct RowNames {
    using I = typename X::Impl;
    using S = typename I::Storage;
    using B = typename I::BuilderImpl;
};

/// The row of a plain value property of X.
template <class X, class T>
constexpr ValueRow<X, T> value(unsigned long index, T X::Impl::*field, T X::Impl::Storage::*saved,
                               void (X::Impl::*set)(Arg<T>),
                               void (X::Impl::BuilderImpl::*pend)(Arg<T>)) {
    return {index, field, saved, set, pend};
}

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

    template <class Base>
    static bool hasPropertyValue(Impl const& element, Property const& property, Base base) {
        bool result = false;
        if (visit(indexOf(property), [&](auto const& row) { result = row.has(element); }))
            return result;
        return base();
    }

    template <class Base>
    static lattix::Value getPropertyValue(Impl const& element, Property const& property,
                                          Tag const& tag, Base base) {
        lattix::Value result;
        if (visit(indexOf(property),
                  [&](auto const& row) { result = row.get(element, property, tag); }))
            return result;
        return base();
    }

    template <class Base>
    static void setPropertyValue(Impl& element, Property const& property,
                                 lattix::Value const& value, Tag const& tag, Base base) {
        if (!visit(indexOf(property),
                   [&](auto const& row) { row.put(element, property, value, tag); }))
            base();
    }

    /// The inverse side of a containment: announced and stored without upkeep.
    template <class Base>
    static void inverseAdd(Impl& element, lattix::ModelElement const& child,
                           Property const& property, Base base) {
        bool served = false;
        visit(indexOf(property), [&](auto const& row) { served = row.inverseAdd(element, child); });
        if (!served)
            base();
    }
    template <class Base>
    static void inverseRemove(Impl& element, Property const& property, Base base) {
        bool served = false;
        visit(indexOf(property), [&](auto const& row) { served = row.inverseRemove(element); });
        if (!served)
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
        if (!visit(index, [&](auto const& row) { row.save(element, storage); }))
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
        lattix::Value result;
        if (index != 0 && changed(storage, index) &&
            visit(index, [&](auto const& row) { result = row.old(storage, property); }))
            return result;
        return base();
    }

    /// The builder's setOrAdd of a value: the index served, or the fallback's answer.
    template <class Base>
    static unsigned long doSetOrAdd(Pending& pending, Property const& property,
                                    lattix::Value const& value, Base base) {
        unsigned long const index = indexOf(property);
        bool served = false;
        visit(index, [&](auto const& row) { served = row.pendValue(pending, value); });
        return served ? index : base();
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
        bool served = false;
        visit(index, [&](auto const& row) { served = row.pendChild(pending, property, child); });
        return served ? index : base();
    }

private:
    /// Runs `f` on the row of the index; false when no row has it.
    template <class F> static bool visit(unsigned long index, F&& f) {
        return std::apply(
            [&](auto const&... row) { return ((row.index == index && (f(row), true)) || ...); },
            Properties<X>::rows);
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
