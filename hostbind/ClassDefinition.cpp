/*
 * Builds property and method objects for a host class definer and passes them to the class
 * builder. Each object stays in a unique_ptr until the builder's add call has returned, and only
 * then is it released. An exception on the way therefore destroys the object here, while members
 * added earlier stay with the builder.
 */
#include "tavro/internal/clang/hostbind/ClassDefinition.hpp"

#include <new>

namespace tavro::internal::clang::hostif {

std::unique_ptr<objsys::factory::impl::PropertyImpl>
makePropertyImpl(char const* name, std::uint32_t attributes,
                 std::unique_ptr<objsys::factory::impl::Getter> getter,
                 std::unique_ptr<objsys::factory::impl::Setter> setter) {
    using objsys::factory::impl::PropertyImpl;
    // The property owns getter and setter from its constructor's call on, so the memory
    // comes first: a failed allocation leaves them with us.
    void* memory = ::operator new(sizeof(PropertyImpl));
    try {
        // Placement new frees nothing when the constructor throws, so the catch block has to
        // return the raw memory itself. It must not delete getter or setter, which were released
        // for this call.
        return std::unique_ptr<PropertyImpl>(
            new (memory) PropertyImpl(name, "", attributes, getter.release(), setter.release()));
    } catch (...) {
        ::operator delete(memory);
        throw;
    }
}

void addProperties(objsys::OBSClassBuilder* builder, std::initializer_list<PropertyRow> rows) {
    for (auto const& row : rows) {
        auto property = row();
        builder->addProperty(property.get());
        property.release();
    }
}

void addMethod(objsys::OBSClassBuilder* builder,
               std::unique_ptr<objsys::factory::ObjsysMethod> method, char const* names,
               char const* result, char const* type1, char const* type2, char const* type3,
               std::optional<int> optionalInputs) {
    objsys::factory::impl::Invoker::createSignature(names, result, type1, type2, type3,
                                                    method->signature());
    // An explicit 0 is still passed on; only an absent count leaves the signature's own setting
    // untouched.
    if (optionalInputs)
        method->signature()->setNumberOfOptionalInputs(*optionalInputs);
    builder->addMethod(method.get());
    method.release();
}

} // namespace tavro::internal::clang::hostif
