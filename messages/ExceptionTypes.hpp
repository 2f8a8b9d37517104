#pragma once

// The library's exception classes on top of the base library's interfaces: the
// message exception (one instance per message class), the internal exceptions
// without a message identity, and the out-of-memory exception.

#include "bedrock/core/except/IException.hpp"
#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/messages/BaseMsgID.hpp"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace bedrock::core::except {

/// The exception that carries a message `Msg`: a copy of the message and its
/// error identity, fixed at construction.
template <class Msg, class Std = std::exception, class = void>
class TAVRO_CLANG_API Exception : public IMsgIDException, public Std {
public:
    explicit Exception(Msg const& msg) : msg_(msg), id_(get_error_id(msg)) {}
    Exception(Exception const&) = default;
    ~Exception() noexcept override = default;

    boost::exception_detail::clone_base const* clone() const override {
        return new Exception(*this);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    char const* what() const noexcept override { return IException::what(); }
    std::string GetID() const override { return id_; }
    resource_core::BaseMsgID const& GetBaseMsgIDObj() const override { return msg_; }

private:
    Msg msg_;
    std::string id_;
};

/// An internal error seen as the standard exception `Std`; its text is `Std`'s.
/// Abstract: `clone` and `rethrow` belong to the concrete class.
template <class Std>
class TAVRO_CLANG_API Exception<IInternalException, Std, void> : public IInternalException,
                                                                 public Std {
public:
    char const* what() const noexcept override { return IException::what(); }
    std::u16string ToUstringImpl() const override { return convert_str(std::string(Std::what())); }

protected:
    Exception() = default;
    explicit Exception(Std const& standard) : Std(standard) {}
    Exception(Exception const&) = default;
    ~Exception() noexcept override = default;
};

namespace detail {

/// An internal error without a message identity. For `std::exception` it carries
/// no text of the failure; for `std::runtime_error` it keeps the given text.
template <class Std>
class TAVRO_CLANG_API AnonymousInternalException : public Exception<IInternalException, Std, void> {
    using Base = Exception<IInternalException, Std, void>;

public:
    AnonymousInternalException() = default;
    explicit AnonymousInternalException(Std const& standard) : Base(standard) {}
    AnonymousInternalException(AnonymousInternalException const&) = default;
    ~AnonymousInternalException() noexcept override = default;

    boost::exception_detail::clone_base const* clone() const override {
        return new AnonymousInternalException(*this);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
};

/// The out-of-memory error. It is a `std::bad_alloc`, not an `IException`: the
/// base library's exception lives in the member `internal`.
class TAVRO_CLANG_API bad_alloc_impl : public std::bad_alloc {
public:
    /// Defined by the base library; its text needs no allocation.
    class BR_API internal : public Exception<IInternalException, std::bad_alloc, void> {
    public:
        internal();
        internal(internal const& other);
        ~internal() noexcept override;

        boost::exception_detail::clone_base const* clone() const override;
        [[noreturn]] void rethrow() const override;
        char const* what() const noexcept override;
    };

    bad_alloc_impl() = default;
    bad_alloc_impl(bad_alloc_impl const&) = default;
    ~bad_alloc_impl() noexcept override = default;

    char const* what() const noexcept override { return internal.what(); }

    bad_alloc_impl::internal internal;
};

} // namespace detail
} // namespace bedrock::core::except
