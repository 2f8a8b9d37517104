// The anchors of several units: which occurrence anchors an entity, and that folding the
// units as they arrive gives the same anchors in any order.

#include "clang/Merge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using namespace tavro::tooling::compiler;

class AnchorMerge : public ::testing::Test {
protected:
    // A range refers to its path and text through interned entries, so m_table has to outlive each
    // range made here. As a fixture member it outlasts the locals of a test body.
    Range range(char const* path, std::uint32_t start, std::uint32_t end, char const* text) {
        return {m_table.intern(path), start, end, m_table.intern(text)};
    }
    Occurrence occurrence(std::uint64_t symbol, Role role, Range r) { return {symbol, role, r}; }

    /// Entities: 1 is defined in units 1 and 2, 2 declared in unit 0 and defined in unit
    /// 2, 3 only referred to, 4 and 5 defined at one range (5 met first), 6 declared twice.
    std::vector<UnitResult> units() {
        // Entities 4 and 5 are both defined at this one range, so the sink alone can't tell their
        // anchors apart. Unit 0 lists 5 before 4, hence 5 gets discriminator 0 and 4 gets 1.
        Range const shared = range("/p/m.h", 30, 35, "M");
        std::vector<UnitResult> u(4);
        // The reference to entity 1 at a.c 10 is listed twice, yet must come out as one source.
        // Entity 3 has no declaration or definition in any unit, so it yields no anchor.
        u[0].occurrences = {occurrence(1, Role::Reference, range("/p/a.c", 10, 10, "A")),
                            occurrence(2, Role::Declaration, range("/p/m.h", 1, 1, "B")),
                            occurrence(3, Role::Reference, range("/p/m.h", 2, 2, "C")),
                            occurrence(5, Role::Definition, shared),
                            occurrence(4, Role::Definition, shared),
                            occurrence(1, Role::Reference, range("/p/a.c", 10, 10, "A"))};
        // Of two definitions in one unit the first listed wins: 5 becomes the sink of entity 1,
        // and 50 is kept as a source.
        u[1].occurrences = {occurrence(1, Role::Definition, range("/p/b.c", 5, 5, "A")),
                            occurrence(1, Role::Definition, range("/p/b.c", 50, 50, "A")),
                            occurrence(2, Role::Reference, range("/p/b.c", 8, 8, "B")),
                            occurrence(4, Role::Reference, range("/p/b.c", 9, 9, "M"))};
        // The definition of entity 2 here outranks the declaration that unit 0 gave earlier, which
        // turns into a source.
        u[2].occurrences = {occurrence(1, Role::Definition, range("/p/z.c", 7, 7, "A")),
                            occurrence(2, Role::Definition, range("/p/z.c", 3, 3, "B")),
                            occurrence(2, Role::Reference, range("/p/a.c", 10, 10, "B"))};
        // Entity 6 has declarations only, so the first listed one, at 1, is its sink although the
        // other starts lower, at 0. The reference to 5 lies on its own sink and is therefore not a
        // source.
        u[3].occurrences = {occurrence(4, Role::Definition, shared),
                            occurrence(5, Role::Reference, shared),
                            occurrence(6, Role::Declaration, range("/p/a.c", 1, 1, "F")),
                            occurrence(6, Role::Declaration, range("/p/a.c", 0, 0, "F"))};
        return u;
    }

    PathTable m_table;
};

struct Expected {
    Range sink;
    std::uint32_t discriminator;
    std::vector<Range> sources;
};

// Compares position by position, so the order of anchors and of sources counts too. The size check
// must be fatal, because the loop indexes both vectors by the same i.
void expectAnchors(std::vector<Anchor> const& anchors, std::vector<Expected> const& expected) {
    ASSERT_EQ(anchors.size(), expected.size());
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        SCOPED_TRACE("anchor " + std::to_string(i));
        EXPECT_EQ(anchors[i].sink, expected[i].sink);
        EXPECT_EQ(anchors[i].discriminator, expected[i].discriminator);
        EXPECT_EQ(anchors[i].sources, expected[i].sources);
    }
}

TEST_F(AnchorMerge, FirstDefinitionInCommandOrderAnchorsEachEntity) {
    std::vector<UnitResult> const all = units();
    // Holds pointers into `all`, which must stay alive and unresized while the list is used.
    std::vector<UnitResult const*> list;
    for (UnitResult const& unit : all)
        list.push_back(&unit);
    Range const shared = range("/p/m.h", 30, 35, "M");
    // Anchors are expected sorted by path, start and then discriminator, and sources by path and
    // start, not in the order of the symbols.
    expectAnchors(
        mergeAnchors(list),
        {{range("/p/a.c", 1, 1, "F"), 0, {range("/p/a.c", 0, 0, "F")}},
         {range("/p/b.c", 5, 5, "A"),
          0,
          {range("/p/a.c", 10, 10, "A"), range("/p/b.c", 50, 50, "A"), range("/p/z.c", 7, 7, "A")}},
         {shared, 0, {}},
         {shared, 1, {range("/p/b.c", 9, 9, "M")}},
         {range("/p/z.c", 3, 3, "B"),
          0,
          {range("/p/a.c", 10, 10, "B"), range("/p/b.c", 8, 8, "B"), range("/p/m.h", 1, 1, "B")}}});
}

TEST_F(AnchorMerge, FoldingInAnyOrderGivesTheAnchorsOfCommandOrder) {
    std::vector<UnitResult> const all = units();
    std::vector<UnitResult const*> list;
    for (UnitResult const& unit : all)
        list.push_back(&unit);
    std::vector<Anchor> const inOrder = mergeAnchors(list);
    std::vector<Expected> expected;
    for (Anchor const& anchor : inOrder)
        expected.push_back({anchor.sink, anchor.discriminator, anchor.sources});
    std::vector<std::size_t> order(all.size());
    // next_permutation visits all 24 orders only when it starts from the ascending one; it returns
    // false after the last.
    std::iota(order.begin(), order.end(), 0);
    do {
        SCOPED_TRACE("first unit " + std::to_string(order[0]));
        AnchorFold fold;
        // The fold gets each unit's place in the command order, i, not its turn of arrival. With
        // order 2, 0, 1, 3 the definition of entity 1 in z.c arrives first, but the one from unit
        // 1 at b.c 5 must still end up as the sink.
        for (std::size_t i : order)
            fold.add(i, all[i].occurrences);
        expectAnchors(fold.finish(), expected);
        EXPECT_TRUE(fold.finish().empty()) << "finish leaves the fold empty";
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(AnchorMerge, ManyEntitiesKeepTheirOwnOccurrences) {
    // Enough entities to grow the fold's table several times; symbols that share their
    // low bits.
    std::vector<Occurrence> occurrences;
    for (std::uint32_t i = 0; i < 5000; ++i) {
        // Widening comes before the shift, since shifting a 32-bit value by 40 is undefined. The
        // largest index, 4999, needs 13 bits, so no symbol loses bits.
        std::uint64_t const symbol = std::uint64_t(i) << 40;
        // Definitions start at 2 * i and references at i, so a mix-up shows: entity 3 must pair
        // a.c 6 with b.c 3.
        occurrences.push_back(
            occurrence(symbol, Role::Definition, range("/p/a.c", 2 * i, 2 * i, "x")));
        occurrences.push_back(occurrence(symbol, Role::Reference, range("/p/b.c", i, i, "x")));
    }
    AnchorFold fold;
    fold.add(0, occurrences);
    std::vector<Anchor> const anchors = fold.finish();
    ASSERT_EQ(anchors.size(), 5000u);
    // Sinks come back ordered by start, which makes anchors[i] the anchor of entity i.
    for (std::uint32_t i = 0; i < 5000; ++i) {
        EXPECT_EQ(anchors[i].sink.start, 2 * i);
        ASSERT_EQ(anchors[i].sources.size(), 1u);
        EXPECT_EQ(anchors[i].sources[0], range("/p/b.c", i, i, "x"));
    }
}

} // namespace
