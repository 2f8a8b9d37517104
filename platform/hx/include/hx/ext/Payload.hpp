#pragma once

// For objsys only: arrays whose payload is class-system objects (class id 64).

#include "hx/Export.hpp"
#include "hx/HxArray.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace hx::ext {

/// The payload of an object array; the array owns it.
class HX_API Payload {
public:
    virtual ~Payload();
    /// The payload of a duplicate of the array.
    virtual std::unique_ptr<Payload> clone() const = 0;
};

/// A rows x cols object array of class `className` owning `payload` (not null).
HX_API hxArray_tag* createObjectArray(std::string const& className, std::size_t rows,
                                      std::size_t cols, std::unique_ptr<Payload> payload);
/// The payload of an object array, else null.
HX_API Payload* payload(hxArray_tag const* array);

/// Answers whether class `className` is `base` or derives from it.
using IsAHook = bool (*)(char const* className, char const* base);
/// Installs the hook `hxIsA` asks for object arrays (null: exact match only).
HX_API void setIsAHook(IsAHook hook);

} // namespace hx::ext
