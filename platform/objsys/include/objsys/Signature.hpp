#pragma once

#include "objsys/Export.hpp"
#include "objsys/Interned.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace objsys {

class OBSMethodSignature;
using OBSMethodSignaturePtr = std::unique_ptr<OBSMethodSignature>;

/// Input and output types of a method.
class OBJSYS_API OBSMethodSignature {
public:
    static OBSMethodSignaturePtr createMethodSignature();
    virtual ~OBSMethodSignature();

    void addInputType(OBSInternedBase const& type);
    void addOutputType(OBSInternedBase const& type);
    /// The last `count` inputs may be left out; more than the inputs (or a
    /// negative count) throws "objsys:BadSignature".
    void setNumberOfOptionalInputs(int count);
    /// Names of the inputs: none, or one per input ("objsys:BadSignature" else).
    void setInputNames(std::vector<std::string> names);

    std::vector<OBSInternedBase> const& getInputTypes() const noexcept { return m_inputs; }
    std::vector<OBSInternedBase> const& getOutputTypes() const noexcept { return m_outputs; }
    std::vector<std::string> const& getInputNames() const noexcept { return m_names; }
    int getNumberOfOptionalInputs() const noexcept { return m_optional; }
    int getNumberOfRequiredInputs() const noexcept {
        return static_cast<int>(m_inputs.size()) - m_optional;
    }

protected:
    OBSMethodSignature() = default;

private:
    std::vector<OBSInternedBase> m_inputs;
    std::vector<OBSInternedBase> m_outputs;
    std::vector<std::string> m_names;
    int m_optional = 0;
};

} // namespace objsys
