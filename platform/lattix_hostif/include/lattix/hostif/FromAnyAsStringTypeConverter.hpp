#pragma once

#include "lattix/hostif/Export.hpp"
#include "lattix/meta/Handles.hpp"
#include "objsys/Fwd.hpp"
#include "objsys/Interned.hpp"
#include "objsys/TypeRepository.hpp"

namespace lattix::hostif {

/// Reads text as literal names of an enumeration. A char array (one text), a
/// string array or a cell of char arrays (one value per text, 1xN) becomes an
/// enumeration array of the class holding each literal's value (exact name
/// match); an empty cell or string array gives the empty array of the class.
/// Unknown name: "lattix:hostif:NoSuchLiteral"; anything else:
/// "lattix:hostif:NotText".
class LATTIX_HOSTIF_API FromAnyAsStringTypeConverter : public objsys::OBSTypeConversion {
public:
    /// `cls` is the host enumeration class (null: "lattix:hostif:NoClass").
    FromAnyAsStringTypeConverter(objsys::OBSClass* cls, meta::Enum const& enumeration);
    ~FromAnyAsStringTypeConverter() override;
    hxArray_tag* convert(hxArray_tag const* value) const override;

private:
    objsys::OBSInternedBase m_class;
    meta::Enum m_enum;
};

} // namespace lattix::hostif
