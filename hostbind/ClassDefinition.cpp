#include "tavro/internal/clang/hostbind/ClassDefinition.hpp"

namespace tavro::internal::clang::hostif {

void addProperties(objsys::OBSClassBuilder* builder, std::initializer_list<PropertyRow> rows) {
    for (auto const& row : rows) {
        auto property = row();
        builder->addProperty(property.get());
        property.release();
    }
}

void addMethod(objsys::OBSClassBuilder* builder, std::unique_ptr<objsys::factory::ObjsysMethod> method,
               char const* names, char const* result, char const* type1, char const* type2,
               char const* type3) {
    objsys::factory::impl::Invoker::createSignature(names, result, type1, type2, type3,
                                                    method->signature());
    builder->addMethod(method.get());
    method.release();
}

} // namespace tavro::internal::clang::hostif
