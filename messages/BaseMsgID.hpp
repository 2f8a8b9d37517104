#pragma once

#include "tavro/internal/clang/Export.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace resource_core {

/// The identity of a message: catalog component, key inside the catalog and the
/// values of the message's placeholders. The texts live in catalogs elsewhere.
class TAVRO_CLANG_API BaseMsgID {
public:
    /// One placeholder value; the alternative's index is part of the identity
    /// (0 integer, 1 UTF-8 text, 2 UTF-16 text).
    using Argument = std::variant<std::int64_t, std::string, std::u16string>;

    /// `count` arguments, each the integer 0, to be filled by the message class.
    BaseMsgID(std::string_view component, std::string_view key, std::uint32_t count)
        : arguments_(count, Argument(std::int64_t{0})), component_(component), key_(key) {}

    // Arguments are copied by value, never with the variant's own copy
    // constructor: that one, when copying a string fails for lack of memory,
    // destroys a variant that holds no alternative (undefined behaviour in the
    // standard library we build with). Building a variant from a value is safe.
    BaseMsgID(BaseMsgID const& other) : component_(other.component_), key_(other.key_) {
        arguments_.reserve(other.arguments_.size());
        for (Argument const& argument : other.arguments_) {
            arguments_.push_back(
                std::visit([](auto const& value) { return Argument(value); }, argument));
        }
    }
    BaseMsgID(BaseMsgID&&) noexcept = default;
    BaseMsgID& operator=(BaseMsgID const& other) {
        BaseMsgID copy(other);
        *this = std::move(copy);
        return *this;
    }
    BaseMsgID& operator=(BaseMsgID&&) noexcept = default;
    ~BaseMsgID() = default;

    std::vector<Argument> const& getArguments() const noexcept { return arguments_; }
    std::string const& getComponent() const noexcept { return component_; }
    std::string const& getKey() const noexcept { return key_; }

protected:
    void setArgument(std::size_t slot, std::string const& text) { arguments_[slot] = text; }
    void setArgument(std::size_t slot, std::u16string const& text) { arguments_[slot] = text; }
    /// A UTF-16 literal: the characters before the first NUL.
    template <std::size_t N> void setArgument(std::size_t slot, char16_t const (&text)[N]) {
        std::u16string_view chars(text, N);
        arguments_[slot] = std::u16string(chars.substr(0, chars.find(u'\0')));
    }

private:
    std::vector<Argument> arguments_;
    std::string component_;
    std::string key_;
};

} // namespace resource_core
