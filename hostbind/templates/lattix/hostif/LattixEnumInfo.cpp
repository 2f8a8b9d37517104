/*
 * Builds enumeration host classes on top of a numeric host class. defineEnumerationBase declares
 * the superclass and a constructor; when the host runs that constructor, invoke passes the
 * incoming value on to the superclass constructor for the same object. constructEnumerationObject
 * starts from the other end, wrapping a number in an array and asking the host to construct the
 * named class from it. The constructor borrows the underlying class name as a raw pointer, so the
 * caller's string must outlive it and stay unmodified.
 */
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixEnumInfo.hpp"

#include "tavro/internal/clang/hostbind/HostSupport.hpp"

#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <objsys/Functions.hpp>

#include <memory>

namespace lattix::hostif::detail {

namespace api = matrix::detail::noninlined::hx_array_api;
using tavro::internal::clang::hostif::internClassName;

std::string underlyingClassOf(std::string const& typeString) {
    static std::string const suffix = " scalar";
    // The length test comes first, so the subtraction cannot wrap: "int32" has 5 characters
    // against the suffix's 7 and is returned unchanged, while "int32 scalar" loses its last 7 of
    // 12.
    if (typeString.size() >= suffix.size() &&
        typeString.compare(typeString.size() - suffix.size(), suffix.size(), suffix) == 0)
        return typeString.substr(0, typeString.size() - suffix.size());
    return typeString;
}

EnumConstructor::~EnumConstructor() = default;

void EnumConstructor::invoke(objsys::OBSClient const*, int&, objsys::OBSValue* out, int nIn,
                             objsys::OBSValue const* in) {
    // Checked before any lookup, since out[0] and in are used without further tests below.
    if (nIn < 1 || in == nullptr || out == nullptr)
        tavro::internal::clang::hostif::refuseInvalidValue();
    objsys::OBSInternedBase const superName = internClassName(underlyingClassName_);
    objsys::OBSClass* super = objsys::OBSClass::getClass(superName, nullptr);
    if (super == nullptr)
        tavro::internal::clang::hostif::raiseMissingHostClass(underlyingClassName_);
    objsys::OBSMethodInfo* superConstructor = nullptr;
    {
        // A constructor carries its class's name, so searching the superclass's methods for that
        // same name finds it; the first match is taken.
        objsys::OBSIteratorPtr methods = super->findMethods(superName);
        objsys::OBSInterface* first = methods ? methods->nextElement() : nullptr;
        superConstructor = first != nullptr ? objsys::obsiToMethod(first) : nullptr;
    }
    // Covers both a null iterator and one without elements, as either leaves the pointer null.
    if (superConstructor == nullptr)
        tavro::internal::clang::hostif::raiseMissingHostClass(
            (std::string(underlyingClassName_) + " constructor").c_str());
    objsys::OBSInterfacePtr self = obGetArrayElement(out[0].asArray(), 0);
    // The superclass constructor fills the object already in out[0] instead of making another;
    // just the first input is forwarded, even when nIn is larger.
    classBuilder_->callSuperclassConstructor(self, /*nSuper=*/1, &superName, superConstructor,
                                             /*nOut=*/1, out, /*nIn=*/1, in, /*flags=*/0);
}

void defineEnumerationBase(objsys::OBSClassBuilder* builder, std::string& underlyingClassName,
                           EnumConstructor* (*makeConstructor)(objsys::OBSClassBuilder*,
                                                               char const*)) {
    // A repeated definition leaves the text untouched, so the pointer held by an earlier
    // constructor stays valid.
    if (underlyingClassName.empty())
        underlyingClassName = underlyingClassOf("int32 scalar");
    tavro::internal::clang::hostif::addSuperclass(
        builder, underlyingClassName.c_str(),
        tavro::internal::clang::hostif::enumerationSuperclass);
    // The factory function lets each enumeration supply its own Ctor type while these steps stay
    // shared.
    std::unique_ptr<EnumConstructor> constructor(
        makeConstructor(builder, underlyingClassName.c_str()));
    constructor->signature() = objsys::OBSMethodSignature::createMethodSignature();
    constructor->signature()->addInputType(internClassName("any"));
    constructor->signature()->addOutputType(builder->getInternedName());
    builder->addMethod(constructor.get());
    // Ownership is given up only once addMethod has returned; if it throws, the constructor is
    // still freed here.
    constructor.release();
}

// The caller owns the returned array; LattixEnumValueInfo keeps it in a unique_hx.
hxArray_tag* constructEnumerationObject(objsys::OBSInternedBase const& className,
                                        std::int32_t value, objsys::OBSClient const* client) {
    matrix::unique_hx scalar(api::hxCreateNumericScalar(api::hxINT32_CLASS, api::hxREAL));
    // The array has one element, so index 0 is the whole content: for EXCLUDE_TRACE_LINKS it holds
    // 1.
    api::hxGetInt32s(scalar.get())[0] = value;
    // The argument list only borrows the scalar, which is freed on return, whether or not
    // construction succeeds.
    hxArray_tag* arguments[] = {scalar.get()};
    return obConstructObjectWithClient(className, 1, arguments, client);
}

} // namespace lattix::hostif::detail
