#pragma once

#include "hx/HxArray.hpp"
#include "lattix/ModelElementHandle.hpp"
#include "lattix/hostif/Export.hpp"

namespace lattix::hostif {

/// Registers the package "lattix" (with "lattix.meta") and its host classes:
/// "lattix.ModelElement", "lattix.meta.Class" (superclass
/// "lattix.ModelElement"), "lattix.Model" and the collections "lattix.Set",
/// "lattix.Sequence", "lattix.Map", "lattix.Multimap", "lattix.PrimitiveSet",
/// "lattix.PrimitiveSequence", "lattix.PrimitiveAssociativeCollection". No
/// constructors, no members. Does nothing when "lattix" is registered already.
/// When a host object goes, the classes drop its binding and, when one went,
/// release the element (`ModelElement::Impl*` natives), the model
/// (`Model::Impl*`) or the collection's owner (`AbstractOwnedCollection const*`).
LATTIX_HOSTIF_API void registerFrameworkPackage();

/// The host object of `model` ("lattix.Model") in a new 1x1 array; a new
/// binding holds one model reference. An empty handle gives the empty array.
LATTIX_HOSTIF_API hxArray_tag* announceModel(Model const& model);

} // namespace lattix::hostif
