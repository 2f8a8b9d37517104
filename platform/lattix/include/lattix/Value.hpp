#pragma once

// The framework's boxed value. Its copy, move and destruction are compiled here;
// the member templates are declared only (deduced return types): the library defines
// them for its types.

#include "lattix/meta/Handles.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lattix {

/// The type part of a Value.
struct LATTIX_API ValueMeta {
    static constexpr std::int32_t KIND_NONE = 0;
    static constexpr std::int32_t KIND_SINGLE = 1;
    static constexpr std::int32_t KIND_SEQUENCE = 2;
    static constexpr std::int32_t KIND_SET = 3;

    ValueMeta() = default;
    /// The property's type and the property; kind sequence for an ordered
    /// multi-valued property, set for another multi-valued one, else single.
    explicit ValueMeta(meta::Property const& property);

    /// Clears the managed flag (a plain container payload).
    void setUnmanaged() { managed = false; }

    // Member order fixes the release order of the implicit destructor:
    // property, then second type, then type.
    meta::Type type;
    meta::Type secondType;
    meta::Property property;
    std::int32_t kind = KIND_NONE;
    bool reflective = false;
    bool managed = true;
};

/// A value of any metamodel type, its payload owned through the stored functions.
struct LATTIX_API Value : ValueMeta {
    using Deleter = void (*)(void*);
    using Cloner = void* (*)(void const*);
    using Comparator = bool (*)(void const*, void const*);
    using Extractor = std::vector<Value> (*)(Value const&);
    using Hasher = std::size_t (*)(void const*);

    /// The empty Value: no type, kind none, no payload.
    Value();
    explicit Value(ValueMeta const& meta);
    /// Clones the payload through the cloner; without one the pointer itself is
    /// copied (collection references).
    Value(Value const& other);
    /// Steals; the source keeps no payload and no functions.
    Value(Value&& other) noexcept;
    Value& operator=(Value const& other);
    Value& operator=(Value&& other) noexcept;
    /// Frees the payload when both the payload and the deleter are set.
    ~Value();

    void* payload = nullptr;
    Deleter deleter = nullptr;
    Cloner cloner = nullptr;
    Comparator comparator = nullptr;
    Extractor extractor = nullptr;
    Hasher hasher = nullptr;

    // Defined by the library for its own types. The deduced return types make any use
    // before the library's definitions are in view a compile error.
    template <class T> auto checkCompatible() const;
    template <class T> auto getValue() const;
    template <class T> static auto genericDeleter(void* payload);
    template <class T> static auto genericCloner(void const* payload);
    template <class T> static auto genericComparator(void const* a, void const* b);
    template <class T> static auto genericHasher(void const* payload);
    template <class C> static auto typeMapperBasedExtractor(Value const& value);
    template <class X> static auto isSingleOfType(ValueMeta const& meta);
    template <class X> static auto extractPayload(void const* payload, ValueMeta const& meta);

private:
    void release() noexcept;
};

} // namespace lattix
