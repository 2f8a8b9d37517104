#pragma once

// The counted element handle and the model handle, layout only.

#include "lattix/Fwd.hpp"

#include <string>

namespace lattix {

/// A counted reference to an element implementation.
class LATTIX_API ModelElement {
public:
    class Impl;
    class Builder;
    class Constrainables;
    /// Tag that collection constructors take.
    class CollectionPrivateTag {};

    ModelElement() noexcept = default;
    /// Adds a reference to impl (null gives an empty handle).
    explicit ModelElement(Impl* impl);
    ModelElement(ModelElement const& other);
    ModelElement(ModelElement&& other) noexcept;
    ModelElement& operator=(ModelElement const& other);
    ModelElement& operator=(ModelElement&& other) noexcept;
    ~ModelElement();

    /// Set and alive.
    explicit operator bool() const;

    Impl* getImpl() const { return m_impl; }
    Impl* operator->() const { return m_impl; }

    /// Counting on the held implementation; an empty handle is left alone.
    void addRef() const;
    void removeRef() const;

    /// The root element class, "lattix.ModelElement".
    static meta::Class const& metaClass();

protected:
    Impl* m_impl = nullptr;
};

/// Identity comparisons, also across handle kinds.
inline bool operator==(ModelElement const& a, ModelElement const& b) {
    return a.getImpl() == b.getImpl();
}
inline bool operator!=(ModelElement const& a, ModelElement const& b) {
    return a.getImpl() != b.getImpl();
}
inline bool operator<(ModelElement const& a, ModelElement const& b) {
    return a.getImpl() < b.getImpl();
}

/// A counted reference to a model.
class LATTIX_API Model {
public:
    class Impl;
    class Freezer;
    class Thawer;

    Model() noexcept = default;
    explicit Model(Impl* impl);
    Model(Model const& other);
    Model(Model&& other) noexcept;
    Model& operator=(Model const& other);
    Model& operator=(Model&& other) noexcept;
    ~Model();

    /// Set and the model alive.
    explicit operator bool() const;

    Impl* getImpl() const { return m_impl; }
    Impl* operator->() const { return m_impl; }

    static Model create(std::u16string const& name = u"");
    /// "lattix.Model".
    static meta::Class const& metaClass();

private:
    Impl* m_impl = nullptr;
};

inline bool operator==(Model const& a, Model const& b) {
    return a.getImpl() == b.getImpl();
}
inline bool operator!=(Model const& a, Model const& b) {
    return a.getImpl() != b.getImpl();
}

} // namespace lattix
