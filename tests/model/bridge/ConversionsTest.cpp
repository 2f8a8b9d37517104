// The conversions between model values and elements and the tooling records.

#include "tests/model/bridge/BridgeSupport.hpp"

#include <cstdint>
#include <limits>

namespace bridgetest {
namespace {

using tooling::LanguageStandard;
using Model = tavro::internal::clang::LanguageStandard;

// The table pairs the two enums by name, one row for each of 25 literals, so a shifted or swapped
// value in either enum shows up as a failing row. The number streamed after a failure is the model
// ordinal.
TEST(LanguageStandardTest, EveryLiteralMapsToItsOrdinal) {
    struct Case {
        Model model;
        LanguageStandard tooling;
    };
    Case const cases[] = {
        {Model::C90, LanguageStandard::C90},
        {Model::C99, LanguageStandard::C99},
        {Model::C11, LanguageStandard::C11},
        {Model::C17, LanguageStandard::C17},
        {Model::GNU_C90, LanguageStandard::GNU_C90},
        {Model::GNU_C99, LanguageStandard::GNU_C99},
        {Model::GNU_C11, LanguageStandard::GNU_C11},
        {Model::GNU_C17, LanguageStandard::GNU_C17},
        {Model::CXX03, LanguageStandard::CXX03},
        {Model::CXX11, LanguageStandard::CXX11},
        {Model::CXX14, LanguageStandard::CXX14},
        {Model::CXX17, LanguageStandard::CXX17},
        {Model::GNU_CXX03, LanguageStandard::GNU_CXX03},
        {Model::GNU_CXX11, LanguageStandard::GNU_CXX11},
        {Model::GNU_CXX14, LanguageStandard::GNU_CXX14},
        {Model::GNU_CXX17, LanguageStandard::GNU_CXX17},
        {Model::CUDA_CXX03, LanguageStandard::CUDA_CXX03},
        {Model::CUDA_CXX11, LanguageStandard::CUDA_CXX11},
        {Model::CUDA_CXX14, LanguageStandard::CUDA_CXX14},
        {Model::CUDA_CXX17, LanguageStandard::CUDA_CXX17},
        {Model::CUDA_GNU_CXX03, LanguageStandard::CUDA_GNU_CXX03},
        {Model::CUDA_GNU_CXX11, LanguageStandard::CUDA_GNU_CXX11},
        {Model::CUDA_GNU_CXX14, LanguageStandard::CUDA_GNU_CXX14},
        {Model::CUDA_GNU_CXX17, LanguageStandard::CUDA_GNU_CXX17},
        {Model::CUDA_CUDA, LanguageStandard::CUDA_CUDA},
    };
    for (Case const& c : cases)
        EXPECT_EQ(toClangLanguageStandard(c.model), c.tooling) << static_cast<int>(c.model);
}

// The values that belong to no literal must fall back to C90 and must not reach the tooling as an
// unknown standard.
TEST(LanguageStandardTest, GapsNegativesAndOutOfRangeGiveC90) {
    std::vector<std::int32_t> values{-1, -10, std::numeric_limits<std::int32_t>::min(), 61,
                                     62, 100, std::numeric_limits<std::int32_t>::max()};
    // Walks the unused tail of each block of ten: 4 to 9, 14 to 19, and so on up to 54 to 59,
    // which makes 36 values. The units 0 to 3 are skipped because they are literals, and 60 is a
    // literal too, which is why the fixed list goes on at 61.
    for (std::int32_t group = 0; group < 60; group += 10)
        for (std::int32_t unit = 4; unit <= 9; ++unit)
            values.push_back(group + unit);
    for (std::int32_t v : values)
        EXPECT_EQ(toClangLanguageStandard(static_cast<Model>(v)), LanguageStandard::C90) << v;
}

class DefineConversionTest : public BridgeTest {};

TEST_F(DefineConversionTest, UnsetValueIsTheOneArgumentFormAnEmptyValueIsKept) {
    struct Case {
        boost::optional<std::u16string> value;
        tooling::Define expected;
    };
    // On a compiler command line -DK defines K as 1 while -DK= defines it as nothing, so an unset
    // value and an empty one must not be merged.
    Case const cases[] = {
        {boost::none, tooling::Define(u"K")},
        {std::u16string(), tooling::Define(u"K", u"")},
        {std::u16string(u"v=1"), tooling::Define(u"K", u"v=1")},
    };
    std::vector<Define> defines;
    std::vector<tooling::Define> expected;
    for (Case const& c : cases) {
        Define const d = Define::create(model, boost::uuids::uuid());
        d->setKey(u"K");
        d->setValue(c.value);
        EXPECT_EQ(toClangDefine(d), c.expected);
        defines.push_back(d);
        expected.push_back(c.expected);
    }
    // The list form must agree with the single conversions and keep their order and number, even
    // though the three defines share the key K.
    EXPECT_EQ(toClangDefines(defines), expected);
}

TEST(LocationConversionTest, EveryFieldLandsInItsPlace) {
    // Six different numbers, and 7 and 8 for the unaligned part, make any two swapped fields
    // visible. The order is start offset, end offset, start line, start column, end line, end
    // column.
    tooling::CodeLocation const aligned{1, 2, 3, 4, 5, 6};
    tooling::UnalignedCodeLocation const unaligned{7, 8};
    // The unaligned location comes first in the arguments; the two parameters have different
    // types, so a swapped call does not match them directly.
    CodeLocationPair const pair = toLattixCodeLocationPair(unaligned, aligned);
    CodeLocation const& a = pair.getAlignedLocation();
    EXPECT_EQ((std::vector<std::uint64_t>{a.getStartOffset(), a.getEndOffset(), a.getStartLine(),
                                          a.getStartColumn(), a.getEndLine(), a.getEndColumn()}),
              (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(pair.getUnalignedLocation().getLine(), 7u);
    EXPECT_EQ(pair.getUnalignedLocation().getColumn(), 8u);
    // The single conversions must give the same values as the two halves of the pair.
    EXPECT_EQ(toLattixCodeLocation(aligned), a);
    EXPECT_EQ(toLattixUnalignedCodeLocation(unaligned), pair.getUnalignedLocation());
}

} // namespace
} // namespace bridgetest
