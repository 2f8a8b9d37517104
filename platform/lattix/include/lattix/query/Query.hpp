#pragma once

// Query shapes that the per-property constrainables attach to.

#include "lattix/ModelElementHandle.hpp"

namespace lattix {
namespace query {

/// A query; the stand-in evaluates nothing.
class LATTIX_API AbstractQuery {
public:
    AbstractQuery();
    virtual ~AbstractQuery();
};

enum SearchClassMatchMode { EXACT_CLASS, INCLUDE_SUBCLASSES };

/// Attaches a constrainable to one query's per-class constrainables.
class LATTIX_API InstanceAttachment {
public:
    InstanceAttachment(ModelElement::Constrainables& owner) : m_owner(&owner) {}

    ModelElement::Constrainables& getConstrainables() const { return *m_owner; }

private:
    ModelElement::Constrainables* m_owner;
};

} // namespace query
} // namespace lattix
