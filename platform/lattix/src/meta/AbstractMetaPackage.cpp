#include "../Detail.hpp"

#include <boost/uuid/string_generator.hpp>

#include <memory>

namespace lattix {
namespace meta {

using test::Kind;

namespace {

Model registryModel() {
    return MetaRegistry::getInstance().getModel();
}

/// Records a creation once it is done; the failure check comes first.
template <class H> H created(char const* kind, H handle) {
    detail::Note note(Kind::CreateMeta);
    note.model(detail::registryModel()).element(handle.getImpl());
    if (note.on())
        note.text(std::string(kind) + " " + detail::utf8(handle->getName()));
    return handle;
}

boost::uuids::uuid parse(std::string const& text) {
    return boost::uuids::string_generator()(text);
}

template <class H> H named(H handle, std::u16string const& name) {
    handle->setName(name);
    return handle;
}

void checkCreate() {
    test::checkFailure(Kind::CreateMeta);
}

} // namespace

Package AbstractMetaPackage::createPackage(std::u16string const& name,
                                           std::u16string const& uri) const {
    checkCreate();
    Package p(new Package::Impl(registryModel(), boost::uuids::uuid()));
    p->setName(name);
    p->setUri(uri);
    return created("Package", p);
}

Class AbstractMetaPackage::createClass(std::u16string const& name, std::string const& qualifiedName,
                                       bool isAbstract, std::string const& uuidText) const {
    checkCreate();
    Class c = named(Class(new Class::Impl(registryModel(), parse(uuidText), isAbstract)), name);
    if (!qualifiedName.empty())
        c->setGivenQualifiedName(detail::utf16(qualifiedName));
    return created("Class", c);
}

DataType AbstractMetaPackage::createDataType(std::u16string const& name,
                                             std::string const& qualifiedName,
                                             std::string const& uuidText) const {
    checkCreate();
    DataType d = named(DataType(new DataType::Impl(registryModel(), parse(uuidText))), name);
    if (!qualifiedName.empty())
        d->setGivenQualifiedName(detail::utf16(qualifiedName));
    return created("DataType", d);
}

Property AbstractMetaPackage::createProperty(std::u16string const& name, ValueFlags flags,
                                             bool contained, std::string const& uuidText) const {
    checkCreate();
    return created("Property", named(Property(new Property::Impl(registryModel(), parse(uuidText),
                                                                 flags, contained)),
                                     name));
}

void AbstractMetaPackage::setPropertyIndex(Property const& property, std::int32_t index) const {
    property->setPropertyIndex(index);
}

Operation AbstractMetaPackage::createOperation(std::u16string const& name,
                                               boost::uuids::uuid const& id) const {
    checkCreate();
    return created("Operation", named(Operation(new Operation::Impl(registryModel(), id)), name));
}

Argument AbstractMetaPackage::createArgument(std::u16string const& name,
                                             boost::uuids::uuid const& id) const {
    checkCreate();
    return created("Argument", named(Argument(new Argument::Impl(registryModel(), id)), name));
}

Enum AbstractMetaPackage::createEnum(std::u16string const& name,
                                     std::string const& uuidText) const {
    checkCreate();
    return created("Enum", named(Enum(new Enum::Impl(registryModel(), parse(uuidText))), name));
}

EnumLiteral AbstractMetaPackage::createEnumLiteral(std::u16string const& name, std::int32_t value,
                                                   std::string const& uuidText) const {
    checkCreate();
    return created(
        "EnumLiteral",
        named(EnumLiteral(new EnumLiteral::Impl(registryModel(), parse(uuidText), value)), name));
}

void AbstractMetaPackage::setInvoker(Operation const& operation,
                                     AbstractMethodInvoker* invoker) const {
    // Owned from the call on, also when the call fails.
    std::unique_ptr<AbstractMethodInvoker> owned(invoker);
    test::checkFailure(Kind::SetInvoker);
    detail::Note(Kind::SetInvoker).element(operation.getImpl());
    operation->setInvoker(owned.release());
}

void AbstractMetaPackage::registerRootPackage(Package const& package) const {
    test::checkFailure(Kind::RegisterRoot);
    std::u16string key = package->getUri();
    detail::Note(Kind::RegisterRoot).element(package.getImpl()).text(detail::utf8(key));
    package->setRootKey(key);
    MetaRegistry::getInstance().addRootPackage(key, package);
}

void AbstractMetaPackage::unregisterRootPackage(std::u16string const& key) const {
    test::checkFailure(Kind::UnregisterRoot);
    bool found = MetaRegistry::getInstance().removeRootPackage(key);
    detail::Note(Kind::UnregisterRoot).text(detail::utf8(key)).flag(found);
}

} // namespace meta
} // namespace lattix
