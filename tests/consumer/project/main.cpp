/*
 * Throws a library message wrapped in the exception template, catches it through the
 * message-identity interface, and returns 0 only if the identity, the single string argument and
 * the dynamic type all came through the catch unchanged.
 */
#include "messages/Exception.hpp"

#include <cstdio>
#include <string>
#include <variant>

int main() {
    using Raised = bedrock::core::except::Exception<Tavro::FE::LLVMException, std::exception, void>;
    try {
        throw Raised(Tavro::FE::LLVMException("no compiler found"));
    } catch (bedrock::core::except::IMsgIDException const& e) {
        auto const& arguments = e.GetBaseMsgIDObj().getArguments();
        bool const ok = e.GetID() == "Tavro:FE:LLVMException" && arguments.size() == 1 &&
                        std::get<std::string>(arguments[0]) == "no compiler found" &&
                        dynamic_cast<Raised const*>(&e) != nullptr;
        std::printf("%s\n", e.what());
        return ok ? 0 : 1;
    }
    return 1;
}
