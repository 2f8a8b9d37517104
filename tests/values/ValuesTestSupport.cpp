/*
 * Runs a callable and turns the library message it raises into plain data for comparison.
 */
#include "tests/values/ValuesTestSupport.hpp"

#include "bedrock/core/except/IException.hpp"
#include "tavro/internal/clang/messages/BaseMsgID.hpp"

namespace values_test {

Raised catchMessage(std::function<void()> const& f) {
    Raised r;
    try {
        // An exception of another type passes through to the caller; a normal return leaves raised
        // false.
        f();
    } catch (bedrock::core::except::IMsgIDException const& e) {
        resource_core::BaseMsgID const& id = e.GetBaseMsgIDObj();
        r.raised = true;
        r.component = id.getComponent();
        r.key = id.getKey();
        for (auto const& a : id.getArguments()) {
            if (auto const* s = std::get_if<std::u16string>(&a)) {
                r.arguments.push_back(*s);
            } else {
                // The marker keeps later arguments at their original positions.
                r.arguments.push_back(u"<not UTF-16>");
            }
        }
    }
    return r;
}

} // namespace values_test
