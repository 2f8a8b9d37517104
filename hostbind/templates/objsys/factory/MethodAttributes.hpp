#pragma once

// The attribute bits of a host method object and what the host reads from them.

#include <cstdint>

namespace objsys::factory {

/// A method's 32-bit attribute set. The method object answers its attribute queries
/// from here.
class MethodAttributes {
public:
    static constexpr std::uint32_t Unlocked = 0x1;
    static constexpr std::uint32_t Hidden = 0x2;
    static constexpr std::uint32_t Sealed = 0x4;
    static constexpr std::uint32_t Static = 0x8;
    static constexpr std::uint32_t Abstract = 0x10;
    static constexpr std::uint32_t Destructible = 0x20;
    static constexpr std::uint32_t AccessFive = 0x40;
    static constexpr std::uint32_t AccessOne = 0x80;
    static constexpr std::uint32_t AccessTwo = 0x100;
    static constexpr std::uint32_t OverridesAllSignatures = 0x200;
    /// Read (or cleared) only when a stored-call method is built.
    static constexpr std::uint32_t Instance = 0x1000;

    explicit MethodAttributes(std::uint32_t bits = 0) : bits_(bits) {}
    virtual ~MethodAttributes();
    MethodAttributes(MethodAttributes const&) = default;
    MethodAttributes& operator=(MethodAttributes const&) = default;

    std::uint32_t bits() const { return bits_; }
    bool has(std::uint32_t bit) const { return (bits_ & bit) != 0; }

    bool isLocked() const { return !has(Unlocked); }
    bool isVisible() const { return !has(Hidden); }
    bool isSealed() const { return has(Sealed); }
    bool isStatic() const { return has(Static); }
    bool isAbstract() const { return has(Abstract); }
    bool isDestructible() const { return has(Destructible); }
    bool doesMethodOverrideAllSignatures() const { return has(OverridesAllSignatures); }

    /// 1, 2 or 5 by the access bits (0x80 over 0x100 over 0x40); 0 without one.
    int getMemberAccess() const {
        if (has(AccessOne))
            return 1;
        if (has(AccessTwo))
            return 2;
        if (has(AccessFive))
            return 5;
        return 0;
    }

private:
    std::uint32_t bits_;
};

} // namespace objsys::factory
