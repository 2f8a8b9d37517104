/*
 * Implements what the value classes have in common. define installs the constructor, the
 * properties and the comparisons on a class builder; later calls from the host arrive in
 * constructValue and compareValues, which find the native value behind a host object by the
 * interned class name.
 */
#include "tavro/internal/clang/hostbind/ValueClass.hpp"

#include <objsys/Interface.hpp>
#include <objsys/factory/detail/StringTypes.hpp>
#include <objsys/factory/impl/Invoker.hpp>

namespace tavro::internal::clang::hostif {

template <class T>
void ValueClass<T>::constructValue(Constructor::Call const&, objsys::OBSClient const*, int& nOut,
                                   objsys::OBSValue* out, int, objsys::OBSValue const*) {
    if (out == nullptr)
        refuseInvalidValue();
    objsys::OBSInterface* object = obsiGetArrayElement(out[0].asArray(), 0);
    auto* value = static_cast<T*>(object->getNativeObject(valueClassName<T>()));
    // Owns a newly made value until the binding is announced, so an exception on the way frees it.
    // It stays empty when the object already had a value, which is then reset in place.
    std::unique_ptr<T> made;
    if (value == nullptr) {
        made = std::make_unique<T>();
        value = made.get();
    }
    *value = T();
    objsys::factory::basic::BindingRegistry::announceForConstructor(value, valueClassName<T>(),
                                                                    out[0], false);
    // The binding has taken over the value; for a reused value this does nothing.
    made.release();
    // A call that asks for no outputs still reports the constructed object.
    if (nOut == 0)
        nOut = 1;
}

template <class T>
void ValueClass<T>::compareValues(typename CompareMethod::Call const& call,
                                  objsys::OBSClient const*, int& nOut, objsys::OBSValue* out,
                                  int nIn, objsys::OBSValue const* in) {
    auto const* self =
        static_cast<T const*>(firstNative(inputArray(nIn, in, 0), valueClassName<T>()));
    auto const* other =
        static_cast<T const*>(firstNative(inputArray(nIn, in, 1), valueClassName<T>()));
    // Must come before the body is called through self, as firstNative can yield null.
    objsys::factory::impl::validateSelfPointer(self, call);
    if (other == nullptr)
        refuseIncompatible(ValueHostClass<T>::name);
    bool const result = (self->*call.body)(*other);
    setFirstOutput(nOut, out, objsys::OBSValue::fromRaw(result ? 1 : 0));
}

template <class T>
void ValueClass<T>::define(objsys::OBSClassBuilder* builder,
                           std::initializer_list<PropertyRow> properties) {
    char const* const X = ValueHostClass<T>::name;
    objsys::factory::detail::initStringDataTypes();
    addMethod(builder,
              std::make_unique<Constructor>(builder->getClassName(),
                                            objsys::factory::MethodAttributes(0), &constructValue),
              "", X);
    addProperties(builder, properties);
    struct Comparison {
        char const* name;
        Compare body;
    };
    // Compare is a pointer to a const member, so each T must declare these operators as members
    // and not as free functions.
    for (Comparison c : {Comparison{"eq", &T::operator==}, Comparison{"ne", &T::operator!=},
                         Comparison{"lt", &T::operator<}})
        addMethod(builder,
                  std::make_unique<CompareMethod>(c.name, objsys::factory::MethodAttributes(0),
                                                  &compareValues, c.body),
                  "", "logical scalar", X, X);
}

// The template bodies are visible only here, so a further value type needs an instantiation here
// and an extern declaration in the header.
template class ValueClass<CodeLocation>;
template class ValueClass<UnalignedCodeLocation>;
template class ValueClass<CodeLocationPair>;

} // namespace tavro::internal::clang::hostif
