#pragma once

// The copy function handed to the host with every value object made from a datatype.

namespace objsys::factory {

struct DataTypePolicy {};

template <class Policy> struct Marshaler;

template <> struct Marshaler<DataTypePolicy> {
    /// Copies the whole value at `source` onto the one at `destination`.
    template <class T> static void copier(void* destination, void* source) {
        *static_cast<T*>(destination) = *static_cast<T const*>(source);
    }
};

} // namespace objsys::factory
