/*
 * Answers the "StaticMetaClass" method that HandleClass::define adds to a class: the stored
 * metaClass function is called and the class it returns becomes the first output.
 */
#include "tavro/internal/clang/hostbind/HandleClass.hpp"

namespace tavro::internal::clang::hostif {

void invokeStaticMetaClass(objsys::factory::impl::StoredCall<MetaClassBody> const& call,
                           objsys::OBSClient const*, int& nOut, objsys::OBSValue* out, int,
                           objsys::OBSValue const*) {
    lattix::meta::Class const& cls = call.body();
    // With a null `out` nothing is converted or stored.
    if (out != nullptr)
        out[0] =
            objsys::OBSValue::fromArray(announceElement(cls, lattix::meta::Class::metaClass()));
    if (nOut == 0)
        nOut = 1;
}

} // namespace tavro::internal::clang::hostif
