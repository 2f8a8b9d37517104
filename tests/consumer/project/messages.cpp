// Messages raised inside the library are caught here with their identity and arguments.

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/LocationMap.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"

#include <cstdio>
#include <string>
#include <variant>

// Throws one exception directly and gets another from lattix::reportException, catches both
// through base classes, and carries the verdict in one flag to the exit code.
int main() {
    using Raised = bedrock::core::except::Exception<Tavro::FE::LLVMException, std::exception, void>;
    bool ok = false;
    try {
        throw Raised(Tavro::FE::LLVMException("no compiler found"));
    } catch (bedrock::core::except::IMsgIDException const& e) {
        auto const& arguments = e.GetBaseMsgIDObj().getArguments();
        // The size test comes first, so arguments[0] is read only when it exists; an argument of
        // another type makes std::get throw out of main.
        ok = e.GetID() == "Tavro:FE:LLVMException" && arguments.size() == 1 &&
             std::get<std::string>(arguments[0]) == "no compiler found" &&
             dynamic_cast<Raised const*>(&e) != nullptr;
    }
    try {
        lattix::reportException(lattix::messages::InvalidValue());
        // Reached only if reportException returns; without it, the true left by the first check
        // would pass.
        ok = false;
    } catch (std::exception const& e) {
        // The leading ok keeps an earlier failure from being overwritten.
        ok = ok && dynamic_cast<bedrock::core::except::IMsgIDException const&>(e).GetID() ==
                       "lattix:messages:InvalidValue";
    }
    std::printf("messages: %s\n", ok ? "raised and caught with their identities" : "WRONG");
    return ok ? 0 : 1;
}
