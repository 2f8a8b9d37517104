// The built-in class "int32" and the stand-in class description behind it.

#include "Detail.hpp"

#include "hx/matrix/detail/noninlined/HxArrayApi.hpp"
#include "objsys/Functions.hpp"
#include "objsys/MethodInfo.hpp"
#include "objsys/Signature.hpp"
#include "objsys/ext/PlainClassInfo.hpp"
#include "objsys/ext/PlainMethodInfo.hpp"

namespace api = matrix::detail::noninlined::hx_array_api;

namespace objsys {

namespace {

/// The constructor "int32": its input must be a real numeric or logical scalar
/// with an integral value in range, or an enumeration object. Given an
/// enumeration object under construction in out[0] it writes the number into
/// it; otherwise out[0] receives a new int32 scalar.
class Int32Constructor final : public ext::PlainMethodInfo {
public:
    Int32Constructor() : m_signature(OBSMethodSignature::createMethodSignature()) {
        m_signature->addInputType(internal::makeInterned("any"));
        m_signature->addOutputType(internal::makeInterned("int32"));
    }
    char const* getName() const override { return "int32"; }
    char const* getDescription() const override { return nullptr; }
    bool isLookupScope() const override { return true; }
    char const* getDetailedDescription() const override { return nullptr; }
    int getMemberAccess() const override { return 0; }
    OBSMethodSignature const* getMethodSignature() const override { return m_signature.get(); }
    void invoke(OBSClient const*, int& nOut, OBSValue* out, int nIn, OBSValue const* in) override {
        if (nIn < 1 || in == nullptr) {
            fail("objsys:InvalidInt32", "no value for the int32 constructor");
        }
        std::int32_t const value = int32From(in[0].asArray());
        nOut = 1;
        if (out == nullptr) {
            return;
        }
        if (hxArray_tag* underlying = obGetUnderlyingArray(out[0].asArray());
            underlying != nullptr && api::hxGetNumberOfElements(underlying) > 0) {
            api::hxGetInt32s(underlying)[0] = value;
            return;
        }
        hxArray_tag* scalar = api::hxCreateNumericScalar(api::hxINT32_CLASS, api::hxREAL);
        api::hxGetInt32s(scalar)[0] = value;
        out[0] = OBSValue::fromArray(scalar);
    }

private:
    OBSMethodSignaturePtr m_signature;
};

/// Description of a built-in class.
class BuiltinClassInfo final : public ext::PlainClassInfo {
public:
    explicit BuiltinClassInfo(std::string name)
        : PlainClassInfo({/*factoryClass*/ false, /*handle*/ false, /*childrenSaved*/ false,
                          /*idConsistent*/ true}),
          m_name(std::move(name)) {}
    char const* getName() const override { return m_name.c_str(); }
    char const* getFullName() const override { return m_name.c_str(); }
    char const* getDisplayName() const override { return m_name.c_str(); }
    int getAccess() const override { return 0; }
    void defineClass(OBSClassBuilder* builder, OBSClient const*) override {
        auto ctor = std::make_unique<Int32Constructor>();
        builder->addMethod(ctor.get());
        ctor.release();
    }
    void* createNativeObject() override { return nullptr; }
    void destroyNativeObject(OBSInterface*, void*) override {}

private:
    std::string m_name;
};

} // namespace

void Registry::addBuiltins() {
    auto info = std::make_unique<BuiltinClassInfo>("int32");
    addClass(info.get(), nullptr, 0);
    info.release();
}

} // namespace objsys
