#pragma once

// The exception interfaces of the base library. Every exception derives from
// IException; user-facing ones from IUserException, those that carry a message
// identity from IMsgIDException; internal errors from IInternalException.

#include "bedrock/core/except/Export.hpp"

#include <boost/exception/exception.hpp>

#include <string>

namespace resource_core {
class BaseMsgID;
}

namespace bedrock::core::except {

class BR_API IException : public boost::exception_detail::clone_base, public boost::exception {
public:
    ~IException() noexcept override;

    /// UTF-8 form of `ToUstringImpl()`, built on first use and kept for the
    /// exception's lifetime.
    virtual char const* what() const noexcept;
    /// A UTF-16 text as it is to be shown.
    virtual std::u16string convert_str(std::u16string const& text) const;
    /// A UTF-8 text converted to UTF-16.
    virtual std::u16string convert_str(std::string const& text) const;
    /// The exception's text.
    virtual std::u16string ToUstringImpl() const = 0;

protected:
    IException() = default;
    IException(IException const&) = default;
    IException& operator=(IException const&) = default;

private:
    mutable std::string whatText_;
};

class BR_API IUserException : public IException {
public:
    ~IUserException() noexcept override;

    std::u16string convert_str(std::u16string const& text) const override;
    std::u16string convert_str(std::string const& text) const override;
    /// The message text when the exception carries a message identity, else empty.
    std::u16string ToUstringImpl() const override;

protected:
    IUserException() = default;
    IUserException(IUserException const&) = default;
};

class BR_API IMsgIDException : public IUserException {
public:
    ~IMsgIDException() noexcept override;

    /// The stored error identity.
    virtual std::string GetID() const = 0;
    /// Component, key and arguments in readable form, e.g.
    /// `Tavro:FE:LLVMException("no compiler")`.
    virtual std::u16string GetUnicodeMessageTxt() const;
    virtual resource_core::BaseMsgID const& GetBaseMsgIDObj() const = 0;

    /// The error identity of `msg`, "component:key". Reads only its argument, so
    /// it may run on an exception under construction.
    std::string get_error_id(resource_core::BaseMsgID const& msg) const;

protected:
    IMsgIDException() = default;
    IMsgIDException(IMsgIDException const&) = default;
};

class BR_API IInternalException : public IException {
public:
    ~IInternalException() noexcept override;

protected:
    IInternalException() = default;
    IInternalException(IInternalException const&) = default;
};

} // namespace bedrock::core::except
