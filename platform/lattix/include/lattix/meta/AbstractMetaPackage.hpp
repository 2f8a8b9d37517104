#pragma once

// Creation and registration of metamodel elements, in the registry model.

#include "lattix/meta/Handles.hpp"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <string>

namespace lattix {
namespace meta {

/// No data and no virtuals; all members const.
class LATTIX_API AbstractMetaPackage {
public:
    /// Identity generated.
    Package createPackage(std::u16string const& name, std::u16string const& uri) const;
    Class createClass(std::u16string const& name, std::string const& qualifiedName, bool isAbstract,
                      std::string const& uuidText) const;
    DataType createDataType(std::u16string const& name, std::string const& qualifiedName,
                            std::string const& uuidText) const;
    Property createProperty(std::u16string const& name, ValueFlags flags, bool contained,
                            std::string const& uuidText) const;
    void setPropertyIndex(Property const& property, std::int32_t index) const;
    Operation createOperation(std::u16string const& name, boost::uuids::uuid const& id) const;
    Argument createArgument(std::u16string const& name, boost::uuids::uuid const& id) const;
    Enum createEnum(std::u16string const& name, std::string const& uuidText) const;
    EnumLiteral createEnumLiteral(std::u16string const& name, std::int32_t value,
                                  std::string const& uuidText) const;
    /// Takes ownership; replaces an earlier invoker.
    void setInvoker(Operation const& operation, AbstractMethodInvoker* invoker) const;
    /// Key = the package's URI, stored in the package.
    void registerRootPackage(Package const& package) const;
    /// An unknown key is a no-op.
    void unregisterRootPackage(std::u16string const& key) const;
};

} // namespace meta
} // namespace lattix
