#include "tavro/tooling/Records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace tavro::tooling;

// Both ends get the same path, so a range from one file into another has to be built by hand.
SourceRange range(std::u16string path, std::uint64_t start, std::uint64_t end,
                  std::u16string text = u"x") {
    return SourceRange(SourceLocation(path, start), SourceLocation(path, end), std::move(text));
}

TEST(ToolingRecords, PathsCompareAsExactText) {
    // Four entries leave three: only the exact repeat collapses. The ./ prefix and the upper-case
    // folder stay separate, so paths are neither normalised nor case-folded.
    PathSet allowed{Path(u"src/a.c"), Path(u"src/a.c"), Path(u"./src/a.c"), Path(u"SRC/a.c")};
    EXPECT_EQ(allowed.size(), 3u);
    EXPECT_EQ(allowed.count(Path(u"src/a.c")), 1u);
    EXPECT_EQ(allowed.count(Path(u"src/a.c ")), 0u);
    EXPECT_EQ(Path(u"src/a.c").getPath(), u"src/a.c");
    EXPECT_NE(Path(u"a.c"), Path(u"b.c"));
}

TEST(ToolingRecords, RangesDifferingInAnyPartAreDistinctKeys) {
    SourceRangeSet set{range(u"a.c", 1, 2),
                       range(u"a.c", 1, 2),
                       range(u"a.c", 1, 3),
                       range(u"a.c", 0, 2),
                       range(u"b.c", 1, 2),
                       range(u"a.c", 1, 2, u"y"),
                       SourceRange(SourceLocation(u"a.c", 1), SourceLocation(u"b.c", 2), u"x"),
                       SourceRange(SourceLocation(u"a.c", 1), SourceLocation(u"a.c", 2), u"x", 1),
                       SourceRange(SourceLocation(u"a.c", 1), SourceLocation(u"a.c", 2), u"x", 0)};
    EXPECT_EQ(set.size(), 7u);
    // Without a discriminator a range hashes as its start, end and text alone.
    SourceRange const plain = range(u"a.c", 1, 2);
    SourceLocation::Hasher location;
    std::size_t seed = detail::hashCombine(location(plain.getStart()), location(plain.getEnd()));
    EXPECT_EQ(SourceRange::Hasher()(plain),
              detail::hashCombine(seed, std::hash<std::u16string>()(plain.getText())));
}

TEST(ToolingRecords, LocationsSharingAPathEqualThoseHoldingTheirOwn) {
    auto const shared = std::make_shared<std::u16string const>(u"src/a.c");
    SourceLocation const own(u"src/a.c", 4);
    SourceLocation const viaShared(shared, 4);
    SourceLocation::Hasher const hash;
    EXPECT_EQ(viaShared, own);
    EXPECT_EQ(hash(viaShared), hash(own));
    EXPECT_EQ(viaShared.getPath().data(), shared->data()) << "the text is not copied";
    EXPECT_NE(SourceLocation(shared, 5), own);
    EXPECT_NE(SourceLocation(std::make_shared<std::u16string const>(u"src/b.c"), 4), own);
    // No path at all reads as the empty one.
    EXPECT_EQ(SourceLocation(SourceLocation::SharedPath(), 0), SourceLocation());
    EXPECT_EQ(SourceLocation(), SourceLocation(u"", 0));
    EXPECT_EQ(SourceLocation().getPath(), u"");
}

TEST(ToolingRecords, RangesSharingATextEqualThoseHoldingTheirOwn) {
    SourceLocation const start(u"a.c", 1), end(u"a.c", 3);
    auto const shared = std::make_shared<std::u16string const>(u"abc");
    SourceRange const own(start, end, u"abc");
    SourceRange const viaShared(start, end, shared);
    SourceRange::Hasher const hash;
    EXPECT_EQ(viaShared, own);
    EXPECT_EQ(hash(viaShared), hash(own));
    EXPECT_EQ(viaShared.getText().data(), shared->data()) << "the text is not copied";
    EXPECT_EQ(SourceRange(viaShared).getText().data(), shared->data());
    EXPECT_NE(SourceRange(start, end, std::make_shared<std::u16string const>(u"abd")), own);
    EXPECT_NE(SourceRange(start, end, shared, 1), own);
    // No text at all reads as the empty one.
    SourceRange const none(start, end, SourceRange::SharedText());
    EXPECT_EQ(none, SourceRange(start, end, std::u16string()));
    EXPECT_EQ(hash(none), hash(SourceRange(start, end, std::u16string())));
    EXPECT_EQ(SourceRange().getText(), u"");
}

TEST(ToolingRecords, NavLinksMapEachAnchorToItsReferences) {
    NavLinks nav;
    SourceRange const anchor = range(u"a.h", 10, 14);
    SourceRange const lonely = range(u"a.h", 20, 20);
    nav.add(range(u"a.c", 1, 5), anchor);
    nav.add(range(u"b.c", 7, 11), anchor);
    nav.add(range(u"b.c", 7, 11), anchor);
    nav.addSink(lonely);

    Links links(nav);
    SourceRangeSet const sinks = links.getNavLinks().getAllSinks();
    EXPECT_EQ(sinks, (SourceRangeSet{anchor, lonely}));
    EXPECT_EQ(nav.getSources(anchor), (SourceRangeSet{range(u"a.c", 1, 5), range(u"b.c", 7, 11)}));
    EXPECT_TRUE(nav.getSources(lonely).empty());
    EXPECT_TRUE(nav.getSources(range(u"a.c", 1, 5)).empty());

    // Copies and moves answer alike once the original is gone.
    NavLinks assigned;
    assigned.addSink(range(u"z.c", 0, 0));
    {
        NavLinks original = nav;
        assigned = original;
        nav = std::move(original);
    }
    for (NavLinks const* n : {&links.getNavLinks(), &assigned, &nav}) {
        EXPECT_EQ(n->getAllSinks(), (SourceRangeSet{anchor, lonely}));
        EXPECT_EQ(n->getSources(anchor),
                  (SourceRangeSet{range(u"a.c", 1, 5), range(u"b.c", 7, 11)}));
        EXPECT_TRUE(n->getSources(lonely).empty());
        // Every anchor in the order of getAllSinks, with the sources getSources gives.
        std::vector<SourceRange> visited;
        n->forEachAnchor([&](SourceRange const& sink, SourceRangeSet const& sources) {
            visited.push_back(sink);
            EXPECT_EQ(sources, n->getSources(sink));
        });
        EXPECT_EQ(visited,
                  std::vector<SourceRange>(n->getAllSinks().begin(), n->getAllSinks().end()));
    }
}

TEST(ToolingRecords, TraceLinksKeepOneOfEqualLinks) {
    TraceLinkSet set;
    set.add(TraceLink(range(u"a.c", 1, 2), u"s", 3, 4));
    set.add(TraceLink(range(u"a.c", 1, 2), u"s", 3, 4));
    // The two numbers are not interchangeable: 4, 3 is another link than 3, 4.
    set.add(TraceLink(range(u"a.c", 1, 2), u"s", 4, 3));
    set.add(TraceLink(range(u"a.c", 1, 2), u"t", 3, 4));
    ASSERT_EQ(set.getLinks().size(), 3u);
    EXPECT_EQ(set.getLinks().count(TraceLink(range(u"a.c", 1, 2), u"s", 4, 3)), 1u);
}

TEST(ToolingRecords, DiagnosticsAsStringIsOneLineEachInOrder) {
    DiagnosticResults results;
    EXPECT_EQ(results.getDiagnosticsAsString(), u"");
    results.add(Diagnostic(2, u"note: here"));
    results.add(Diagnostic(0, u"error: \u00e9"));
    // The phase is left out of the string, and the last line ends in a newline too.
    EXPECT_EQ(results.getDiagnosticsAsString(), u"note: here\nerror: \u00e9\n");
    ASSERT_EQ(results.getDiagnostics().size(), 2u);
    EXPECT_EQ(results.getDiagnostics()[0].getPhase(), 2);
}

TEST(ToolingRecords, DefineValueIsUnsetOnlyInTheOneArgumentForm) {
    EXPECT_FALSE(Define(u"K").getValue());
    // An empty text still counts as a value, so the two forms are unequal.
    ASSERT_TRUE(Define(u"K", u"").getValue());
    EXPECT_EQ(*Define(u"K", u"").getValue(), u"");
    EXPECT_NE(Define(u"K"), Define(u"K", u""));
}

TEST(ToolingRecords, PositionMapsKeyOnLineAndColumn) {
    TraceAnalysis::Output::LocationMap map;
    map[{1, 2}] = CodeLocation{0, 3, 1, 2, 1, 5};
    map[{2, 1}] = CodeLocation{};
    map[{1, 2}].EndOffset = 4;
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at({1, 2}), (CodeLocation{0, 4, 1, 2, 1, 5}));
    EXPECT_EQ(map.count({2, 1}), 1u);
    EXPECT_EQ(map.count({2, 2}), 0u);
    EXPECT_EQ(map.find({3, 1}), map.end());
    EXPECT_THROW(map.at({3, 1}), std::out_of_range);
    EXPECT_FALSE(map.try_emplace({2, 1}, CodeLocation{9, 9, 9, 9, 9, 9}).second);
    EXPECT_EQ(map.at({2, 1}), CodeLocation{});
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> keysOf(PositionMap const& map) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> keys;
    for (auto const& [key, range] : map)
        keys.emplace_back(key.Line, key.Column);
    return keys;
}

TEST(ToolingRecords, PositionMapIteratesInLineThenColumnOrderHoweverFilled) {
    std::uint64_t const far = ~std::uint64_t(0);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> const sorted = {
        {1, 0}, {1, 9}, {1, 10}, {2, 1}, {2, far}, {far, 0}};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> const shuffled = {
        {2, far}, {1, 10}, {far, 0}, {1, 0}, {2, 1}, {1, 9}};
    for (auto const* order : {&sorted, &shuffled}) {
        PositionMap inserted;
        std::vector<PositionMap::value_type> pairs;
        for (auto const& [line, column] : *order) {
            inserted.emplace({line, column}, CodeLocation{line, column, 0, 0, 0, 0});
            pairs.push_back({{line, column}, CodeLocation{line, column, 0, 0, 0, 0}});
        }
        PositionMap const built(std::move(pairs));
        EXPECT_EQ(keysOf(inserted), sorted);
        EXPECT_EQ(built, inserted);
        EXPECT_EQ(built.at({2, far}).StartOffset, 2u);
    }
}

TEST(ToolingRecords, PositionMapBuiltFromPairsKeepsTheFirstOfEqualKeys) {
    std::vector<PositionMap::value_type> pairs = {
        {{3, 1}, CodeLocation{1, 0, 0, 0, 0, 0}}, {{1, 1}, CodeLocation{2, 0, 0, 0, 0, 0}},
        {{3, 1}, CodeLocation{3, 0, 0, 0, 0, 0}}, {{1, 1}, CodeLocation{4, 0, 0, 0, 0, 0}},
        {{2, 5}, CodeLocation{5, 0, 0, 0, 0, 0}}, {{3, 1}, CodeLocation{6, 0, 0, 0, 0, 0}}};
    PositionMap const map(std::move(pairs));
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at({1, 1}).StartOffset, 2u);
    EXPECT_EQ(map.at({2, 5}).StartOffset, 5u);
    EXPECT_EQ(map.at({3, 1}).StartOffset, 1u);
    EXPECT_NE(map, PositionMap());
}

} // namespace
