#pragma once

// Query constrainables: small objects that name one property of an element class and are
// attached either to the class itself or to one query's per-class constrainables. They
// hold the attachment and a counted reference to the property, nothing else.

#include "tavro/internal/clang/Export.hpp"

#include <lattix/ModelElement.hpp>
#include <lattix/meta/Handles.hpp>
#include <lattix/query/Query.hpp>

namespace lattix::query {

/// Attaches a constrainable to the element class X itself; no data.
template <class X> class TAVRO_CLANG_API MetaclassAttachment {
public:
    using element_type = X;
};

/// The constrainable of a property whose values are V; O is true when the property is
/// optional.
template <class V, class A, bool O> class TAVRO_CLANG_API AbstractConstrainable {
public:
    using value_type = V;
    using attachment_type = A;
    static constexpr bool optional = O;

    /// Takes its own reference to the property; an empty handle stays empty.
    AbstractConstrainable(A const& attachment, meta::Property const& property)
        : m_attachment(attachment), m_property(property) {}

    AbstractConstrainable(AbstractConstrainable const&) = delete;
    AbstractConstrainable& operator=(AbstractConstrainable const&) = delete;

    /// Releases the property.
    virtual ~AbstractConstrainable() = default;

    A const& getAttachment() const { return m_attachment; }
    meta::Property const& getProperty() const { return m_property; }

private:
    A m_attachment;
    meta::Property m_property;
};

/// The constrainable of an attribute.
template <class V, class A, bool O, class = void>
class TAVRO_CLANG_API ConstrainableWithAttachment : public AbstractConstrainable<V, A, O> {
public:
    using AbstractConstrainable<V, A, O>::AbstractConstrainable;
};

/// The constrainable of a class-typed property with element class T.
template <class T, class A>
class TAVRO_CLANG_API ConstrainableRelationWithAttachment
    : public AbstractConstrainable<T, A, false> {
public:
    using AbstractConstrainable<T, A, false>::AbstractConstrainable;
};

} // namespace lattix::query
