#include "tavro/internal/clang/model/bridge/Conversions.hpp"

#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"

#include <cstdint>
#include <string>

namespace tavro::internal::clang {

namespace {

// Tooling ordinal by model value minus 1; -1 (C90 itself) and every index outside the
// table give 0, as do the values between the groups.
// clang-format off
constexpr std::int8_t LANGUAGE_ORDINALS[60] = {
    /*  1.. 9 */  1,  2,  3,  0,  0,  0,  0,  0,  0,
    /* 10..19 */  4,  5,  6,  7,  0,  0,  0,  0,  0,  0,
    /* 20..29 */  8,  9, 10, 11,  0,  0,  0,  0,  0,  0,
    /* 30..39 */ 12, 13, 14, 15,  0,  0,  0,  0,  0,  0,
    /* 40..49 */ 16, 17, 18, 19,  0,  0,  0,  0,  0,  0,
    /* 50..59 */ 20, 21, 22, 23,  0,  0,  0,  0,  0,  0,
    /* 60     */ 24,
};
// clang-format on

} // namespace

// For example, value 10 gives index 9 and ordinal 4, value 60 gives index 59 and ordinal 24, and
// value 0 gives index -1 and so C90.
tooling::LanguageStandard toClangLanguageStandard(LanguageStandard const& language) {
    // Widened first: the subtraction must not overflow for the smallest value.
    std::int64_t const index = static_cast<std::int64_t>(static_cast<std::int32_t>(language)) - 1;
    // The size in bytes equals the number of entries only because each entry is one byte wide; a
    // wider element type would let the index run past the table.
    if (index < 0 || index >= static_cast<std::int64_t>(sizeof LANGUAGE_ORDINALS))
        return tooling::LanguageStandard::C90;
    return static_cast<tooling::LanguageStandard>(LANGUAGE_ORDINALS[index]);
}

tooling::Define toClangDefine(Define define) {
    if (!define.getImpl())
        lattix::reportException(lattix::messages::InvalidValue());
    boost::optional<std::u16string> const& value = define->getValue();
    if (!value)
        return tooling::Define(define->getKey());
    return tooling::Define(define->getKey(), *value);
}

// Order and duplicates are kept, and one unusable define makes the whole conversion fail.
std::vector<tooling::Define> toClangDefines(std::vector<Define> const& defines) {
    std::vector<tooling::Define> result;
    result.reserve(defines.size());
    for (Define const& define : defines)
        result.push_back(toClangDefine(define));
    return result;
}

tooling::CompileCommand toClangCompileCommand(CompileCommand const& command) {
    if (!command)
        lattix::reportException(lattix::messages::InvalidValue());
    // From here on the values are read from the Impl itself, so the check above has to come first.
    CompileCommand::Impl const& impl = *command.getImpl();
    tooling::LanguageStandard const language = toClangLanguageStandard(impl.getLanguage());
    std::vector<Define> const& defines = impl.getDefines().getValues();
    auto const& includeSequence = impl.getIncludeDirs();
    // The model's sequence is copied into an ordinary vector, which can then be moved into the
    // record without touching the model.
    std::vector<std::u16string> includeDirs(includeSequence.begin(), includeSequence.end());
    return tooling::CompileCommand(impl.getSrcFile(), impl.getWorkingDir(), language,
                                   std::move(includeDirs), toClangDefines(defines));
}

std::vector<tooling::CompileCommand>
toClangCompileCommands(std::vector<CompileCommand> const& commands) {
    std::vector<tooling::CompileCommand> result;
    result.reserve(commands.size());
    for (CompileCommand const& command : commands)
        result.push_back(toClangCompileCommand(command));
    return result;
}

// All six numbers are carried over as they are, with no shift of base or of the end position.
CodeLocation toLattixCodeLocation(tooling::CodeLocation const& location) {
    CodeLocation result{};
    result.setStartOffset(location.StartOffset)
        .setEndOffset(location.EndOffset)
        .setStartLine(location.StartLine)
        .setStartColumn(location.StartColumn)
        .setEndLine(location.EndLine)
        .setEndColumn(location.EndColumn);
    return result;
}

UnalignedCodeLocation
toLattixUnalignedCodeLocation(tooling::UnalignedCodeLocation const& location) {
    UnalignedCodeLocation result{};
    result.setLine(location.Line).setColumn(location.Column);
    return result;
}

CodeLocationPair toLattixCodeLocationPair(tooling::UnalignedCodeLocation const& unaligned,
                                          tooling::CodeLocation const& aligned) {
    CodeLocationPair result{};
    result.setUnalignedLocation(toLattixUnalignedCodeLocation(unaligned))
        .setAlignedLocation(toLattixCodeLocation(aligned));
    return result;
}

} // namespace tavro::internal::clang
