#include "../Detail.hpp"

#include <boost/uuid/string_generator.hpp>

namespace lattix {
namespace meta {

using test::Kind;

namespace {

Model registryModel() { return MetaRegistry::getInstance().getModel(); }

void noteCreate(char const* kind, std::u16string const& name) {
  test::checkFailure(Kind::CreateMeta);
  detail::Note(Kind::CreateMeta).model(detail::registryModel()).text(std::string(kind) + " " + detail::utf8(name));
}

boost::uuids::uuid parse(std::string const& text) { return boost::uuids::string_generator()(text); }

template <class H> H named(H handle, std::u16string const& name) {
  handle->setName(name);
  return handle;
}

} // namespace

Package AbstractMetaPackage::createPackage(std::u16string const& name, std::u16string const& uri) const {
  noteCreate("Package", name);
  Package p(new Package::Impl(registryModel(), boost::uuids::uuid()));
  p->setName(name);
  p->setUri(uri);
  return p;
}

Class AbstractMetaPackage::createClass(std::u16string const& name, std::string const& qualifiedName, bool isAbstract,
                                       std::string const& uuidText) const {
  noteCreate("Class", name);
  Class c = named(Class(new Class::Impl(registryModel(), parse(uuidText), isAbstract)), name);
  if (!qualifiedName.empty())
    c->setGivenQualifiedName(detail::utf16(qualifiedName));
  return c;
}

DataType AbstractMetaPackage::createDataType(std::u16string const& name, std::string const& qualifiedName,
                                             std::string const& uuidText) const {
  noteCreate("DataType", name);
  DataType d = named(DataType(new DataType::Impl(registryModel(), parse(uuidText))), name);
  if (!qualifiedName.empty())
    d->setGivenQualifiedName(detail::utf16(qualifiedName));
  return d;
}

Property AbstractMetaPackage::createProperty(std::u16string const& name, ValueFlags flags, bool contained,
                                             std::string const& uuidText) const {
  noteCreate("Property", name);
  return named(Property(new Property::Impl(registryModel(), parse(uuidText), flags, contained)), name);
}

void AbstractMetaPackage::setPropertyIndex(Property const& property, std::int32_t index) const {
  property->setPropertyIndex(index);
}

Operation AbstractMetaPackage::createOperation(std::u16string const& name, boost::uuids::uuid const& id) const {
  noteCreate("Operation", name);
  return named(Operation(new Operation::Impl(registryModel(), id)), name);
}

Argument AbstractMetaPackage::createArgument(std::u16string const& name, boost::uuids::uuid const& id) const {
  noteCreate("Argument", name);
  return named(Argument(new Argument::Impl(registryModel(), id)), name);
}

Enum AbstractMetaPackage::createEnum(std::u16string const& name, std::string const& uuidText) const {
  noteCreate("Enum", name);
  return named(Enum(new Enum::Impl(registryModel(), parse(uuidText))), name);
}

EnumLiteral AbstractMetaPackage::createEnumLiteral(std::u16string const& name, std::int32_t value,
                                                   std::string const& uuidText) const {
  noteCreate("EnumLiteral", name);
  return named(EnumLiteral(new EnumLiteral::Impl(registryModel(), parse(uuidText), value)), name);
}

void AbstractMetaPackage::setInvoker(Operation const& operation, AbstractMethodInvoker* invoker) const {
  test::checkFailure(Kind::SetInvoker);
  detail::Note(Kind::SetInvoker).element(operation.getImpl());
  operation->setInvoker(invoker);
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
