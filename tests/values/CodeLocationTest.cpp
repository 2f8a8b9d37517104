#include <cstdint>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tavro/internal/clang/CodeLocationPair.hpp"
#include "tests/values/ValuePrinters.hpp"

using tavro::internal::clang::CodeLocation;
using tavro::internal::clang::CodeLocationPair;
using tavro::internal::clang::UnalignedCodeLocation;

namespace {

// Only the top bit is set, so a comparison that treated the fields as signed would sort this below
// 1.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

template <class T> void expectOrder(T const& a, T const& b, int expected) {
    EXPECT_EQ(a.compareWith(b), expected);
    EXPECT_EQ(b.compareWith(a), -expected);
    EXPECT_EQ(a < b, expected < 0);
    EXPECT_EQ((b < a), (expected > 0));
    EXPECT_EQ(a == b, expected == 0);
    EXPECT_EQ(a != b, expected != 0);
}

TEST(CodeLocationOrder, FieldsInDeclaredOrderUnsigned) {
    struct Case {
        CodeLocation a, b;
        int expected;
    };
    std::vector<Case> cases = {
        {{}, {}, 0},
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 0},
        {{kTop, 0, 0, 0, 0, 0}, {1, 9, 9, 9, 9, 9}, 1}, // unsigned: 2^63 is large
        {{1, 9, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}, -1},   // earlier field decides
        {{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0}, 1},    // last field still counts
        {{5, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1},    // end before start is fine
        {{0, 0, 0, 7, 0, 0}, {0, 0, 0, 8, 0, 0}, -1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start offset " << c.a.startOffset << " vs "
                                          << c.b.startOffset << ", expected " << c.expected);
        expectOrder(c.a, c.b, c.expected);
    }
}

TEST(CodeLocationOrder, UnalignedAndPair) {
    expectOrder(UnalignedCodeLocation{1, 5}, UnalignedCodeLocation{2, 1}, -1);
    expectOrder(UnalignedCodeLocation{kTop, 0}, UnalignedCodeLocation{1, 0}, 1);
    expectOrder(UnalignedCodeLocation{3, 3}, UnalignedCodeLocation{3, 3}, 0);

    // Equal unaligned parts: the aligned part decides.
    expectOrder(CodeLocationPair{{1, 1}, {0, 0, 0, 0, 0, 1}},
                CodeLocationPair{{1, 1}, {0, 0, 0, 0, 0, 2}}, -1);
    // Different unaligned parts decide alone.
    expectOrder(CodeLocationPair{{1, 1}, {9, 9, 9, 9, 9, 9}}, CodeLocationPair{{1, 2}, {}}, -1);
    // The first field decides, 2 against 1, although everything after it is larger on the other
    // side.
    expectOrder(CodeLocationPair{{2, 0}, {}}, CodeLocationPair{{1, 9}, {9, 9, 9, 9, 9, 9}}, 1);
    expectOrder(CodeLocationPair{{1, 2}, {1, 2, 3, 4, 5, 6}},
                CodeLocationPair{{1, 2}, {1, 2, 3, 4, 5, 6}}, 0);
}

// The repeated {2, 1} is dropped because neither copy is less than the other, so four entries
// become three.
TEST(CodeLocationOrder, StdSetUsesTheOrder) {
    std::set<UnalignedCodeLocation> s{{2, 1}, {1, 5}, {2, 1}, {1, 4}};
    std::vector<UnalignedCodeLocation> got(s.begin(), s.end());
    std::vector<UnalignedCodeLocation> want{{1, 4}, {1, 5}, {2, 1}};
    EXPECT_EQ(got, want);
}

// These numbers tie the hash to its exact mixing and field order, so changing either means
// changing them. They need a 64-bit std::size_t.
TEST(CodeLocationHash, GoldenValues) {
    CodeLocation zero{};
    CodeLocation aligned{1, 2, 3, 4, 5, 6};
    UnalignedCodeLocation unaligned{1, 2};
    EXPECT_EQ(std::hash<CodeLocation>()(zero), 0x7603833878549f88ULL);
    EXPECT_EQ(std::hash<CodeLocation>()(aligned), 0x2e3f29f8660a16e3ULL);
    EXPECT_EQ(std::hash<UnalignedCodeLocation>()(unaligned), 0x2ec71ff6f0486f3cULL);
    EXPECT_EQ(std::hash<CodeLocationPair>()(CodeLocationPair{unaligned, aligned}),
              0xbf61c5fbfd920e40ULL);
}

TEST(CodeLocationHash, EqualValuesEqualHashesAndFieldOrderMatters) {
    EXPECT_EQ(std::hash<CodeLocation>()(CodeLocation{}),
              std::hash<CodeLocation>()(CodeLocation{0, 0, 0, 0, 0, 0}));
    // Both sides hold the same numbers, so a plain sum or xor of the fields would collide here.
    EXPECT_NE(std::hash<UnalignedCodeLocation>()({3, 7}),
              std::hash<UnalignedCodeLocation>()({7, 3}));
    EXPECT_NE(std::hash<CodeLocationPair>()({{1, 2}, {}}),
              std::hash<CodeLocationPair>()({{2, 1}, {}}));
}

// Setters return the object itself by reference; if they returned copies, only the first call in a
// chain would reach the variable.
TEST(CodeLocationSetters, ChainOnTheSameValue) {
    UnalignedCodeLocation u{};
    u.setLine(3).setColumn(7);
    EXPECT_EQ(u.getLine(), 3u);
    EXPECT_EQ(u.getColumn(), 7u);

    CodeLocation c{};
    c.setStartOffset(1)
        .setEndOffset(2)
        .setStartLine(3)
        .setStartColumn(4)
        .setEndLine(5)
        .setEndColumn(6);
    EXPECT_EQ(c, (CodeLocation{1, 2, 3, 4, 5, 6}));

    CodeLocationPair p{};
    p.setUnalignedLocation(u).setAlignedLocation(c);
    // Comparing addresses shows that the getter returns the member itself and not a copy.
    EXPECT_EQ(&p.getUnalignedLocation(), &p.unalignedLocation);
    EXPECT_EQ(p, (CodeLocationPair{{3, 7}, {1, 2, 3, 4, 5, 6}}));
}

} // namespace
