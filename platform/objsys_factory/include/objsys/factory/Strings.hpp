#pragma once

#include "hx/HostError.hpp"
#include "hx/HxArray.hpp"
#include "objsys/factory/Export.hpp"

#include <string>
#include <vector>

namespace objsys::factory {

/// The text of a char array (every code unit) or of a 1x1 string array; else,
/// null included, "objsys:factory:MustBeText".
OBJSYS_FACTORY_API std::u16string extractString(hxArray_tag const* array);
/// A string array with at most one dimension above 1 (1x0 and 0x0 included);
/// never a char array.
OBJSYS_FACTORY_API bool isStringVector(hxArray_tag const* array);
/// Every string of a string array in linear order; else "objsys:factory:MustBeText".
OBJSYS_FACTORY_API std::vector<std::u16string> extractFromStringVector(hxArray_tag const* array);

/// Thrown by `errorMustBeString`.
class OBJSYS_FACTORY_API MustBeStringError : public hx::HostError {
public:
    explicit MustBeStringError(int index);
    ~MustBeStringError() override;
    /// The 0-based index of the offending cell.
    int index() const noexcept { return m_index; }

private:
    int m_index;
};

/// Throws "objsys:factory:MustBeCellArray" (see `test::errorsReturn`).
OBJSYS_FACTORY_API void errorMustBeCellArray();
/// Throws `MustBeStringError`, id "objsys:factory:MustBeString" (see `test::errorsReturn`).
OBJSYS_FACTORY_API void errorMustBeString(int index);

} // namespace objsys::factory
