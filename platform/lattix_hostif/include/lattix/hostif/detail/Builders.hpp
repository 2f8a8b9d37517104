#pragma once

#include "hx/HxArray.hpp"
#include "lattix/Builder.hpp"
#include "lattix/hostif/Export.hpp"
#include "lattix/meta/Handles.hpp"

#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <memory>

namespace lattix::hostif::detail {

/// A builder of `cls` for `model` (`instantiateBuilder`) filled from the fields
/// of structure element `index`, in field order. Field name = property name
/// (none: "lattix:hostif:NoSuchField"). String: a char array or string scalar;
/// UInteger64: an integral real numeric scalar in range; a type with a
/// registered marshaler: its `fromHxArray` (many-valued: `toValueVector`, one
/// `setOrAdd` each); many-valued String: each text of a cell or string array.
/// Empty or unset fields are skipped; a value of the wrong kind:
/// "lattix:hostif:BadFieldValue"; another type: "lattix:hostif:UnsupportedField".
/// Not a structure: "lattix:hostif:NotAStructure"; no element `index`:
/// "lattix:hostif:NoSuchElement".
LATTIX_HOSTIF_API std::unique_ptr<ModelElement::Builder>
createBuilderFromStruct(hxArray_tag const* structure, std::size_t index, Model const& model,
                        meta::Class const& cls);
/// The same, but null when the structure has no element `index`.
LATTIX_HOSTIF_API std::unique_ptr<ModelElement::Builder>
createBuilderFromStructFirst(hxArray_tag const* structure, std::size_t index, Model const& model,
                             meta::Class const& cls);

/// A char array or string scalar holding exactly the canonical 36-character
/// form (either case, nil accepted); otherwise none.
LATTIX_HOSTIF_API boost::optional<boost::uuids::uuid> extractUuid(hxArray_tag const* array);

} // namespace lattix::hostif::detail
