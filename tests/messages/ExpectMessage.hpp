#pragma once

// The one check of the test suite that a call raises a library message: its component,
// its key and every argument with its type, all exactly.

#include "bedrock/core/except/IException.hpp"
#include "tavro/internal/clang/messages/BaseMsgID.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace tavro_test {

using MessageArgument = resource_core::BaseMsgID::Argument;

inline constexpr char LATTIX_MESSAGES[] = "lattix:messages";
inline constexpr char TAVRO_FE[] = "Tavro:FE";

/// An argument as text that shows its type: 5, "UTF-8 text", u"UTF-16 text" (characters
/// outside ASCII as \uXXXX).
inline std::string describeArgument(MessageArgument const& argument) {
    if (auto const* number = std::get_if<std::int64_t>(&argument))
        return std::to_string(*number);
    if (auto const* text = std::get_if<std::string>(&argument))
        return '"' + *text + '"';
    std::string shown = "u\"";
    for (char16_t c : std::get<std::u16string>(argument)) {
        if (c >= 0x20 && c < 0x7f) {
            shown.push_back(static_cast<char>(c));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            shown += escaped;
        }
    }
    return shown + '"';
}

inline std::vector<std::string> describeArguments(std::vector<MessageArgument> const& arguments) {
    std::vector<std::string> shown;
    for (MessageArgument const& argument : arguments)
        shown.push_back(describeArgument(argument));
    return shown;
}

/// Runs `action` and expects it to raise the message `component`/`key` with exactly
/// `arguments`, in order and each of its type. Other exceptions pass.
inline void expectMessage(std::function<void()> const& action, std::string const& component,
                          std::string const& key, std::vector<MessageArgument> const& arguments) {
    try {
        action();
    } catch (bedrock::core::except::IMsgIDException const& e) {
        resource_core::BaseMsgID const& id = e.GetBaseMsgIDObj();
        EXPECT_EQ(id.getComponent(), component);
        EXPECT_EQ(id.getKey(), key);
        EXPECT_EQ(describeArguments(id.getArguments()), describeArguments(arguments));
        return;
    }
    ADD_FAILURE() << "no message raised, expected " << component << " " << key;
}

} // namespace tavro_test
