/*
 * Gives the library its single compiled copy of each listed message's exception class and throwing
 * function. Messages/Exception.hpp walks the same list with extern declarations, so users of the
 * header link to these copies.
 */
#include "tavro/internal/clang/messages/Exception.hpp"

// The header undefines both macros at its end, so they can take their defining form here.
#define TAVRO_MESSAGE_EXCEPTION(Msg)                                                               \
    template class bedrock::core::except::Exception<Msg, std::exception, void>
#define TAVRO_REPORTED_MESSAGE(Msg)                                                                \
    TAVRO_MESSAGE_EXCEPTION(Msg);                                                                  \
    template void lattix::reportException<Msg>(Msg const&)
#include "tavro/internal/clang/messages/MessageList.inc"
template void hxErrMsgId<component_Hostlang::catalog_class::key_InvalidHandle>(
    component_Hostlang::catalog_class::key_InvalidHandle const&);
