// The stored trace result: the diagnostics and one location map per file.

#include "tests/model/bridge/BridgeSupport.hpp"

#include <cstdint>
#include <map>
#include <utility>
#include <variant>

namespace bridgetest {
namespace {

class TraceResultTest : public BridgeTest {};

/// "file: line:column@startOffset..." per map, files and pairs in stored order.
Lines stored(TraceOutput const& o) {
    Lines r;
    for (auto const& entry : o->getLocationMapByFile()) {
        // Copies each UTF-16 unit into one char, which is right only for ASCII file names.
        std::string line(entry.first.begin(), entry.first.end());
        line += ":";
        for (auto const& pair : entry.second->getLocationMap().values()) {
            CodeLocationPair const& p = pair.second;
            line += " " + std::to_string(p.getUnalignedLocation().getLine()) + ":" +
                    std::to_string(p.getUnalignedLocation().getColumn()) + "@" +
                    std::to_string(p.getAlignedLocation().getStartOffset());
        }
        r.push_back(line);
    }
    return r;
}

TEST_F(TraceResultTest, OneMapPerFileTextWithPairsInPositionOrder) {
    tooling::TraceAnalysis::Output out;
    auto& a = out.locations[u"a.c"];
    // Filled out of order on purpose. The pairs must come back by line and then by column as
    // numbers, so 1:9 stands before 1:10, and the start offsets 19, 110 and 21 show that each pair
    // kept its own location.
    a[{2, 1}] = tooling::CodeLocation{21, 0, 0, 0, 0, 0};
    a[{1, 9}] = tooling::CodeLocation{19, 0, 0, 0, 0, 0};
    a[{1, 10}] = tooling::CodeLocation{110, 0, 0, 0, 0, 0};
    out.locations[u"src/a.c"][{1, 1}] = tooling::CodeLocation{11, 0, 0, 0, 0, 0};
    // The lookup alone creates an entry without locations. Such a file still gets a map, printed
    // as "empty.c:".
    out.locations[u"empty.c"];
    out.diagnostics = diagnostics({{1, u"warn"}});

    TraceAnalysis const t = traceAnalysis();
    t->fromVariantOutput(traceOutput(out));

    TraceOutput const o = t->getOutput();
    EXPECT_EQ(o->getDiags(), u"warn\n");
    // The maps are keyed by the whole path text, so a.c and src/a.c stay separate despite the
    // equal file name.
    EXPECT_EQ(stored(o), (Lines{"a.c: 1:9@19 1:10@110 2:1@21", "empty.c:", "src/a.c: 1:1@11"}));
}

TEST_F(TraceResultTest, EveryPositionKeepsItsRangeWhateverTheSpreadOfLinesAndColumns) {
    // A file's many positions on few lines and columns, and ones far beyond them.
    struct Case {
        char const* name;
        std::uint64_t farLine;
        std::uint64_t farColumn;
    } const cases[] = {
        {"dense", 0, 0},
        {"a far line", std::uint64_t(1) << 40, 1},
        {"a far column", 3, ~std::uint64_t(0)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        tooling::TraceAnalysis::Output out;
        auto& positions = out.locations[u"a.c"];
        for (std::uint64_t i = 0; i < 3000; ++i)
            positions[{1 + (i * 7919) % 300, (i * 31) % 10}] =
                tooling::CodeLocation{i, 0, 0, 0, 0, 0};
        if (c.farLine)
            positions[{c.farLine, c.farColumn}] = tooling::CodeLocation{9, 9, 0, 0, 0, 0};
        std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> expected;
        for (auto const& [position, range] : positions)
            expected[{position.Line, position.Column}] = range.StartOffset + range.EndOffset;

        TraceAnalysis const t = traceAnalysis();
        t->fromVariantOutput(traceOutput(out));

        std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> got;
        for (auto const& entry :
             t->getOutput()->getLocationMapByFile()[u"a.c"]->getLocationMap().values()) {
            UnalignedCodeLocation const& key = entry.second.getUnalignedLocation();
            EXPECT_EQ(entry.first, key);
            CodeLocation const& range = entry.second.getAlignedLocation();
            got[{key.getLine(), key.getColumn()}] = range.getStartOffset() + range.getEndOffset();
        }
        EXPECT_EQ(got, expected);
    }
}

TEST_F(TraceResultTest, EmptyResultHoldsOnlyDiagsASecondRunReplaces) {
    TraceAnalysis const t = traceAnalysis();
    tooling::TraceAnalysis::Output out;
    // Gives the first run one map, so the empty second run can show that nothing is carried over.
    out.locations[u"a.c"][{1, 1}] = {};
    t->fromVariantOutput(traceOutput(out));
    TraceOutput const first = t->getOutput();

    t->fromVariantOutput(traceOutput());
    // The old element is replaced by a new one, not emptied.
    EXPECT_NE(t->getOutput(), first);
    EXPECT_TRUE(stored(t->getOutput()).empty());
    EXPECT_EQ(t->getOutput()->getDiags(), u"");
}

TEST_F(TraceResultTest, WrongAlternativeChangesNothing) {
    TraceAnalysis const t = traceAnalysis();
    // Creating the analysis is itself a change to the model, so the journal is cleared before the
    // refused store.
    lattix::test::Journal::clear();
    EXPECT_THROW(t->fromVariantOutput(linksOutput()), std::bad_variant_access);
    EXPECT_TRUE(changes().empty());
    EXPECT_FALSE(t->hasOutput());
}

} // namespace
} // namespace bridgetest
