#pragma once

// The messages the library raises, one class per message, grouped by catalog.
// A message class only fixes component, key and argument types.

#include "tavro/internal/clang/messages/BaseMsgID.hpp"

#include <cstddef>
#include <string>

#define TAVRO_MESSAGE_NO_ARGS(Class, Component, Key)                                               \
    class TAVRO_CLANG_API Class : public resource_core::BaseMsgID {                                \
    public:                                                                                        \
        Class() : BaseMsgID(Component, Key, 0) {}                                                  \
    }

namespace Tavro::FE {

TAVRO_MESSAGE_NO_ARGS(ClangUnavailable, "Tavro:FE", "ClangUnavailable");

/// The tooling library's exception text, UTF-8.
class TAVRO_CLANG_API LLVMException : public resource_core::BaseMsgID {
public:
    explicit LLVMException(std::string const& what) : BaseMsgID("Tavro:FE", "LLVMException", 1) {
        setArgument(0, what);
    }
};

} // namespace Tavro::FE

namespace lattix::messages {

/// The name of the primitive type looked up.
class TAVRO_CLANG_API NoSuchType : public resource_core::BaseMsgID {
public:
    template <std::size_t N>
    explicit NoSuchType(char16_t const (&typeName)[N])
        : BaseMsgID("lattix:messages", "NoSuchType", 1) {
        setArgument(0, typeName);
    }
};

/// The property's name (empty for an empty handle), then the datatype's qualified name.
class TAVRO_CLANG_API NoSuchProperty : public resource_core::BaseMsgID {
public:
    NoSuchProperty(std::u16string const& property, std::u16string const& datatype)
        : BaseMsgID("lattix:messages", "NoSuchProperty", 2) {
        setArgument(0, property);
        setArgument(1, datatype);
    }
};

/// A type's qualified name (UTF-16), or a host class name (UTF-8).
class TAVRO_CLANG_API CannotCastIncompatibleTypes : public resource_core::BaseMsgID {
public:
    explicit CannotCastIncompatibleTypes(std::u16string const& typeName)
        : BaseMsgID("lattix:messages", "CannotCastIncompatibleTypes", 1) {
        setArgument(0, typeName);
    }
    explicit CannotCastIncompatibleTypes(std::string const& hostClassName)
        : BaseMsgID("lattix:messages", "CannotCastIncompatibleTypes", 1) {
        setArgument(0, hostClassName);
    }
};

/// The offered element's class, then the collection's element class (qualified names).
class TAVRO_CLANG_API CannotAddIncompatibleTypes : public resource_core::BaseMsgID {
public:
    CannotAddIncompatibleTypes(std::u16string const& offered, std::u16string const& expected)
        : BaseMsgID("lattix:messages", "CannotAddIncompatibleTypes", 2) {
        setArgument(0, offered);
        setArgument(1, expected);
    }
};

TAVRO_MESSAGE_NO_ARGS(InvalidValue, "lattix:messages", "InvalidValue");
TAVRO_MESSAGE_NO_ARGS(CannotModifyProxy, "lattix:messages", "CannotModifyProxy");
TAVRO_MESSAGE_NO_ARGS(CannotAddSecondObject, "lattix:messages", "CannotAddSecondObject");
TAVRO_MESSAGE_NO_ARGS(CannotAddNonExistentObject, "lattix:messages", "CannotAddNonExistentObject");
TAVRO_MESSAGE_NO_ARGS(UniquenessConstraint, "lattix:messages", "UniquenessConstraint");
TAVRO_MESSAGE_NO_ARGS(CannotCreateCrossModelAssociation, "lattix:messages",
                      "CannotCreateCrossModelAssociation");
TAVRO_MESSAGE_NO_ARGS(CannotCreateWithoutModel, "lattix:messages", "CannotCreateWithoutModel");
/// Member access through an empty handle or to a destroyed element.
TAVRO_MESSAGE_NO_ARGS(InvalidHandle, "lattix:messages", "InvalidHandle");

} // namespace lattix::messages

namespace component_Hostlang::catalog_class {

TAVRO_MESSAGE_NO_ARGS(key_InvalidHandle, "Hostlang:class", "InvalidHandle");

} // namespace component_Hostlang::catalog_class

#undef TAVRO_MESSAGE_NO_ARGS
