/*
 * Builds the readable text of the library's exceptions. what() asks the virtual ToUstringImpl()
 * for UTF-16 text and keeps its UTF-8 form; for user exceptions that call looks for a message
 * identity and, if there is one, has the text put together from component, key and arguments.
 */
#include "bedrock/core/except/IException.hpp"

#include "br/i18n/Convert.hpp"
#include "tavro/internal/clang/messages/BaseMsgID.hpp"

#include <type_traits>

namespace bedrock::core::except {

IException::~IException() noexcept = default;

char const* IException::what() const noexcept {
    // An empty text counts as not built yet, so an exception without text is asked again on each
    // call.
    if (whatText_.empty()) {
        try {
            whatText_ = br::i18n::ustring_to_utf8(ToUstringImpl());
        } catch (...) {
            // what() is noexcept, so an exception escaping from the conversion would end the
            // program; a literal needs no allocation.
            return "exception (its text could not be built)";
        }
    }
    return whatText_.c_str();
}

std::u16string IException::convert_str(std::u16string const& text) const {
    return text;
}

std::u16string IException::convert_str(std::string const& text) const {
    return br::i18n::utf8_to_ustring(text);
}

IUserException::~IUserException() noexcept = default;

std::u16string IUserException::convert_str(std::u16string const& text) const {
    return IException::convert_str(text);
}

std::u16string IUserException::convert_str(std::string const& text) const {
    return IException::convert_str(text);
}

std::u16string IUserException::ToUstringImpl() const {
    // The cast goes from base to derived at run time, so it must not run while the object is still
    // under construction.
    if (auto const* withId = dynamic_cast<IMsgIDException const*>(this)) {
        return convert_str(withId->GetUnicodeMessageTxt());
    }
    return {};
}

IMsgIDException::~IMsgIDException() noexcept = default;

std::u16string IMsgIDException::GetUnicodeMessageTxt() const {
    resource_core::BaseMsgID const& msg = GetBaseMsgIDObj();
    std::u16string text = br::i18n::utf8_to_ustring(get_error_id(msg));
    auto const& arguments = msg.getArguments();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Integers appear bare and texts in quotes: arguments 3 and a give (3, "a"), and no
        // arguments give no parentheses.
        text += i == 0 ? u"(" : u", ";
        std::visit(
            [&text](auto const& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::int64_t>) {
                    text += br::i18n::utf8_to_ustring(std::to_string(value));
                } else if constexpr (std::is_same_v<T, std::string>) {
                    text += u'"' + br::i18n::utf8_to_ustring(value) + u'"';
                } else {
                    text += u'"' + value + u'"';
                }
            },
            arguments[i]);
    }
    if (!arguments.empty()) {
        text += u')';
    }
    return text;
}

std::string IMsgIDException::get_error_id(resource_core::BaseMsgID const& msg) const {
    return msg.getComponent() + ":" + msg.getKey();
}

IInternalException::~IInternalException() noexcept = default;

} // namespace bedrock::core::except
