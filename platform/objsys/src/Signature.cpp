#include "Detail.hpp"

#include "objsys/Signature.hpp"

namespace objsys {

OBSMethodSignaturePtr OBSMethodSignature::createMethodSignature() {
    return OBSMethodSignaturePtr(new OBSMethodSignature);
}

OBSMethodSignature::~OBSMethodSignature() = default;

void OBSMethodSignature::addInputType(OBSInternedBase const& type) {
    m_inputs.push_back(type);
}

void OBSMethodSignature::addOutputType(OBSInternedBase const& type) {
    m_outputs.push_back(type);
}

void OBSMethodSignature::setNumberOfOptionalInputs(int count) {
    if (count < 0 || static_cast<std::size_t>(count) > m_inputs.size()) {
        fail("objsys:BadSignature", std::to_string(count) + " optional inputs of " +
                                        std::to_string(m_inputs.size()) + " inputs");
    }
    m_optional = count;
}

void OBSMethodSignature::setInputNames(std::vector<std::string> names) {
    if (!names.empty() && names.size() != m_inputs.size()) {
        fail("objsys:BadSignature", std::to_string(names.size()) + " names for " +
                                        std::to_string(m_inputs.size()) + " inputs");
    }
    m_names = std::move(names);
}

} // namespace objsys
