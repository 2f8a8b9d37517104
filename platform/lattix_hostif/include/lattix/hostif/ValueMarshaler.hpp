#pragma once

#include "hx/HxArray.hpp"
#include "lattix/AbstractOwnedCollection.hpp"
#include "lattix/Value.hpp"
#include "lattix/hostif/Export.hpp"
#include "lattix/meta/Handles.hpp"

#include <vector>

namespace lattix::hostif {

/// Moves values of one type between `lattix::Value` and host arrays. Slots with a
/// body here are the runtime's own; the others are the type's owner's.
class LATTIX_HOSTIF_API ValueMarshaler {
public:
    virtual ~ValueMarshaler();
    /// Runtime body: nothing.
    virtual void initializeDependencies();
    /// Runtime body: every value of the collection through `fromValueVector`.
    virtual hxArray_tag* fromCollection(AbstractPrimitiveCollection const& collection) const;
    /// Runtime body: one `singleValueToHxArray` per value, joined into one 1xN
    /// array of `getHostClassName()` (no values: its empty array); the parts are
    /// destroyed.
    virtual hxArray_tag* fromValueVector(std::vector<Value> const& values) const;
    virtual hxArray_tag* singleValueToHxArray(Value const& value) const = 0;
    /// Runtime body: kinds none and single go to `singleValueToHxArray`, a Value
    /// referring to a collection to `fromCollection`, sequences and sets to
    /// `fromValueVector` of their extracted elements.
    virtual hxArray_tag* toHxArray(Value const& value) const;
    virtual void destroyHxArray(hxArray_tag* array) const = 0;
    virtual Value hxArrayToSingleValue(hxArray_tag* array) const = 0;
    /// Runtime body: `hxArrayToSingleValue`.
    virtual Value fromHxArray(hxArray_tag* array) const;
    /// Runtime body: one `hxArrayToSingleValue` per element, each on a new 1x1
    /// array of that element, destroyed after.
    virtual std::vector<Value> toValueVector(hxArray_tag* array) const;
    virtual Value toUnmanagedSequenceValue(hxArray_tag* array) const = 0;
    virtual Value toUnmanagedSetValue(hxArray_tag* array) const = 0;
    virtual char const* getHostClassName() const = 0;
    /// Runtime body: an object array of `getHostClassName()` or a subclass.
    virtual bool isCorrectType(hxArray_tag* array) const;
    virtual meta::Type getType() const = 0;
};

} // namespace lattix::hostif
