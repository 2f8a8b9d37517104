#pragma once

// Raising the library's messages: `lattix::reportException` for the model
// framework's rules, `hxErrMsgId` for messages that go through the host's error
// path first.

#include "bedrock/core/except/BadAlloc.hpp"
#include "hx/matrix/detail/HxError.hpp"
#include "tavro/internal/clang/messages/ExceptionTypes.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"

namespace lattix {

/// Throws `msg` as `Exception<Msg, std::exception, void>`; never returns.
template <class Msg> [[noreturn]] TAVRO_CLANG_API void reportException(Msg const& msg) {
    throw bedrock::core::except::Exception<Msg, std::exception, void>(msg);
}

} // namespace lattix

/// Hands `msg` to the host's error path and, when that returns, throws it as
/// `Exception<Msg, std::exception, void>`; never returns.
template <class Msg> [[noreturn]] TAVRO_CLANG_API void hxErrMsgId(Msg const& msg) {
    bedrock::core::except::Exception<Msg, std::exception, void> const error(msg);
    matrix::detail::do_legacy_hx_error(error);
    throw error;
}

// The instances of the library's messages live in the library.
#define TAVRO_MESSAGE_EXCEPTION(Msg)                                                               \
    extern template class bedrock::core::except::Exception<Msg, std::exception, void>
#define TAVRO_REPORTED_MESSAGE(Msg)                                                                \
    TAVRO_MESSAGE_EXCEPTION(Msg);                                                                  \
    extern template void lattix::reportException<Msg>(Msg const&)
#include "tavro/internal/clang/messages/MessageList.inc"
extern template void hxErrMsgId<component_Hostlang::catalog_class::key_InvalidHandle>(
    component_Hostlang::catalog_class::key_InvalidHandle const&);
#undef TAVRO_REPORTED_MESSAGE
#undef TAVRO_MESSAGE_EXCEPTION
