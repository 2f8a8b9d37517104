#include "../Detail.hpp"

#include <algorithm>

namespace lattix {

using Code = FrameworkError::Code;

meta::Class const& ModelElement::metaClass() {
    return detail::metaClasses().modelElement;
}
meta::Class const& Model::metaClass() {
    return detail::metaClasses().model;
}

namespace meta {

// Handles

#define LATTIX_META_HANDLE(X, Base, member)                                                        \
    X::X(Impl* impl) : Base(impl) {}                                                               \
    X::Impl* X::getImpl() const {                                                                  \
        return static_cast<Impl*>(m_impl);                                                         \
    }                                                                                              \
    Class const& X::metaClass() {                                                                  \
        return detail::metaClasses().member;                                                       \
    }

// The generated getImpl casts statically, so a handle must only ever be given an Impl of its own
// kind; nothing verifies this at run time.
LATTIX_META_HANDLE(Type, ModelElement, type)
LATTIX_META_HANDLE(StructuredType, Type, structuredType)
LATTIX_META_HANDLE(TypedElement, ModelElement, typedElement)
LATTIX_META_HANDLE(Package, ModelElement, package)
LATTIX_META_HANDLE(Class, StructuredType, cls)
LATTIX_META_HANDLE(DataType, StructuredType, dataType)
LATTIX_META_HANDLE(Property, TypedElement, property)
LATTIX_META_HANDLE(Operation, TypedElement, operation)
LATTIX_META_HANDLE(Argument, TypedElement, argument)
LATTIX_META_HANDLE(PrimitiveType, Type, primitiveType)
LATTIX_META_HANDLE(Enum, Type, enumType)
LATTIX_META_HANDLE(EnumLiteral, ModelElement, enumLiteral)

#undef LATTIX_META_HANDLE

namespace {

template <class H> void removeFrom(std::vector<H>& list, ModelElement const& e) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](H const& h) { return h.getImpl() == e.getImpl(); }),
               list.end());
}

template <class H> void addOnce(std::vector<H>& list, H const& h) {
    if (std::find(list.begin(), list.end(), h) == list.end())
        list.push_back(h);
}

template <class H> void destroyAll(std::vector<H> const& list, bool a, bool b) {
    std::vector<H> copy = list;
    for (auto const& h : copy)
        if (h.getImpl())
            h.getImpl()->destroyRecursively(a, false, b);
}

} // namespace

Package Package::create(Model const& model, boost::uuids::uuid const& id) {
    test::checkFailure(test::Kind::CreateMeta);
    Package p(new Impl(model, id));
    detail::Note(test::Kind::CreateMeta)
        .model(model.getImpl())
        .element(p.getImpl())
        .text("Package");
    return p;
}

PrimitiveType PrimitiveType::create(Model const& model, boost::uuids::uuid const& id) {
    test::checkFailure(test::Kind::CreateMeta);
    PrimitiveType p(new Impl(model, id));
    detail::Note(test::Kind::CreateMeta)
        .model(model.getImpl())
        .element(p.getImpl())
        .text("PrimitiveType");
    return p;
}

// MetaElementImpl

MetaElementImpl::MetaElementImpl(Model const& model, boost::uuids::uuid const& id)
    : ModelElement::Impl(model, id) {}

void MetaElementImpl::setName(std::u16string const& name) {
    checkWritable();
    m_name = name;
}

void MetaElementImpl::checkWritable() const {
    Model m = getModel();
    if (m.getImpl())
        m->checkWritable("metamodel setter");
}

// Package

Package::Impl::Impl(Model const& model, boost::uuids::uuid const& id)
    : MetaElementImpl(model, id) {}

Class const& Package::Impl::getMetaClass() const {
    return Package::metaClass();
}

void Package::Impl::doDestroy(bool a, bool b) {
    destroyAll(m_subPackages, a, b);
    destroyAll(m_ownedTypes, a, b);
    MetaElementImpl::doDestroy(a, b);
}

void Package::Impl::setUri(std::u16string const& uri) {
    checkWritable();
    m_uri = uri;
}

void Package::Impl::setParentPackage(Package const& parent) {
    checkWritable();
    Package self(this);
    if (m_parent.getImpl())
        removeFrom(m_parent->m_subPackages, self);
    m_parent = parent;
    if (parent.getImpl())
        addOnce(parent->m_subPackages, self);
}

void Package::Impl::addOwnedType(Type const& type) {
    addOnce(m_ownedTypes, type);
}
void Package::Impl::removeOwnedType(Type const& type) {
    removeFrom(m_ownedTypes, type);
}

// Type

Type::Impl::Impl(Model const& model, boost::uuids::uuid const& id) : MetaElementImpl(model, id) {
    if (model.getImpl() && model.getImpl() == detail::registryModel())
        detail::noteRegistryType(this);
}

Class const& Type::Impl::getMetaClass() const {
    return Type::metaClass();
}

void Type::Impl::setOwningPackage(Package const& package) {
    checkWritable();
    Type self(this);
    if (m_owningPackage.getImpl())
        m_owningPackage->removeOwnedType(self);
    m_owningPackage = package;
    if (package.getImpl())
        package->addOwnedType(self);
}

std::u16string Type::Impl::getQualifiedName() const {
    if (!m_givenQualifiedName.empty())
        return m_givenQualifiedName;
    std::u16string result = m_name;
    for (Package p = m_owningPackage; p.getImpl(); p = p->getParentPackage())
        if (!p->getName().empty())
            result = p->getName() + u"." + result;
    return result;
}

std::string Type::Impl::getHostClassName() const {
    return m_hostClassName.empty() ? detail::utf8(getQualifiedName()) : m_hostClassName;
}

// StructuredType

void StructuredType::Impl::doDestroy(bool a, bool b) {
    destroyAll(m_properties, a, b);
    destroyAll(m_operations, a, b);
    Type::Impl::doDestroy(a, b);
}

Property StructuredType::Impl::findProperty(std::u16string const& name) const {
    for (auto const& p : m_properties)
        if (p->getName() == name)
            return p;
    if (auto const* c = dynamic_cast<Class::Impl const*>(this))
        if (c->getSuperclass().getImpl())
            return c->getSuperclass()->findProperty(name);
    return Property();
}

void StructuredType::Impl::addOwnedProperty(Property const& property) {
    addOnce(m_properties, property);
}
void StructuredType::Impl::removeOwnedProperty(Property const& property) {
    removeFrom(m_properties, property);
}
void StructuredType::Impl::addOwnedOperation(Operation const& operation) {
    addOnce(m_operations, operation);
}
void StructuredType::Impl::removeOwnedOperation(Operation const& operation) {
    removeFrom(m_operations, operation);
}

// Class

Class::Impl::Impl(Model const& model, boost::uuids::uuid const& id, bool isAbstract)
    : StructuredType::Impl(model, id), m_isAbstract(isAbstract) {}

Class const& Class::Impl::getMetaClass() const {
    return Class::metaClass();
}

void Class::Impl::setSuperclass(Class const& superclass) {
    checkWritable();
    m_superclass = superclass;
}

bool Class::Impl::conformsTo(Type const& type) const {
    if (!type.getImpl())
        return false;
    for (Class::Impl const* c = this; c; c = c->m_superclass.getImpl())
        if (static_cast<ModelElement::Impl const*>(c) == type.getImpl())
            return true;
    return false;
}

std::unique_ptr<ModelElement::Builder> Class::Impl::instantiateBuilder(Model const& model) const {
    MetaRegistry::BuilderFactory factory =
        MetaRegistry::getInstance().getBuilderFactory(Class(const_cast<Impl*>(this)));
    if (!factory)
        detail::fail(Code::NoBuilderFactory, detail::utf8(getQualifiedName()));
    return factory(model);
}

Class const& DataType::Impl::getMetaClass() const {
    return DataType::metaClass();
}
Class const& PrimitiveType::Impl::getMetaClass() const {
    return PrimitiveType::metaClass();
}

// Enum

EnumLiteral EnumLiteralMap::operator[](std::u16string const& name) const {
    auto it = m_map.find(name);
    return it == m_map.end() ? EnumLiteral() : it->second;
}

void EnumLiteralMap::insert(std::u16string const& name, EnumLiteral const& literal) {
    m_map[name] = literal;
}
void EnumLiteralMap::erase(std::u16string const& name) {
    m_map.erase(name);
}

Class const& Enum::Impl::getMetaClass() const {
    return Enum::metaClass();
}

void Enum::Impl::doDestroy(bool a, bool b) {
    destroyAll(m_ordered, a, b);
    Type::Impl::doDestroy(a, b);
}

void Enum::Impl::setUnderlyingType(Type const& type) {
    checkWritable();
    m_underlying = type;
}

EnumLiteral Enum::Impl::getLiteralByValue(std::int32_t value) const {
    for (auto const& l : m_ordered)
        if (l->getValue() == value)
            return l;
    return EnumLiteral();
}

EnumLiteral Enum::Impl::getLiteralByPublicId(std::u16string const& id) const {
    for (auto const& l : m_ordered)
        if (l->getPublicId() && *l->getPublicId() == id)
            return l;
    for (auto const& l : m_ordered)
        if (!l->getPublicId() && l->getName() == id)
            return l;
    return EnumLiteral();
}

void Enum::Impl::addLiteral(EnumLiteral const& literal) {
    addOnce(m_ordered, literal);
    m_literals.insert(literal->getName(), literal);
}

void Enum::Impl::removeLiteral(EnumLiteral const& literal) {
    removeFrom(m_ordered, literal);
    if (m_literals[literal->getName()] == literal)
        m_literals.erase(literal->getName());
}

// TypedElement

void TypedElement::Impl::setType(Type const& type) {
    checkWritable();
    m_type = type;
}

void TypedElement::Impl::setLower(std::uint32_t lower) {
    checkWritable();
    m_lower = lower;
}

void TypedElement::Impl::setUpper(std::uint32_t upper) {
    checkWritable();
    m_upper = upper;
}

void TypedElement::Impl::setIsOrdered(bool ordered) {
    checkWritable();
    m_ordered = ordered;
}

void TypedElement::Impl::setIsUnique(bool unique) {
    checkWritable();
    m_unique = unique;
}

// Property

Property::Impl::Impl(Model const& model, boost::uuids::uuid const& id, ValueFlags flags,
                     bool contained)
    : TypedElement::Impl(model, id), m_flags(flags), m_contained(contained) {
    m_lower = (flags.bits & VF_REQUIRED) ? 1 : 0;
    m_upper = (flags.bits & VF_MANY) ? 0xFFFFFFFFu : 1;
}

Class const& Property::Impl::getMetaClass() const {
    return Property::metaClass();
}

void Property::Impl::setOwningType(StructuredType const& owner) {
    checkWritable();
    Property self(this);
    if (m_owningType.getImpl())
        m_owningType->removeOwnedProperty(self);
    m_owningType = owner;
    if (owner.getImpl())
        owner->addOwnedProperty(self);
}

void Property::Impl::setQualifiedBy(Property const& key) {
    checkWritable();
    m_qualifiedBy = key;
}

void Property::Impl::setIsQualificationUnique(bool unique) {
    checkWritable();
    m_qualificationUnique = unique;
}

void Property::Impl::setDefaultValue(boost::optional<std::u16string> const& value) {
    checkWritable();
    m_default = value;
}

// Operation

Operation::Impl::Impl(Model const& model, boost::uuids::uuid const& id)
    : TypedElement::Impl(model, id) {}

Operation::Impl::~Impl() = default;

Class const& Operation::Impl::getMetaClass() const {
    return Operation::metaClass();
}

void Operation::Impl::doDestroy(bool a, bool b) {
    destroyAll(m_arguments, a, b);
    TypedElement::Impl::doDestroy(a, b);
}

void Operation::Impl::setOwningType(StructuredType const& owner) {
    checkWritable();
    Operation self(this);
    if (m_owningType.getImpl())
        m_owningType->removeOwnedOperation(self);
    m_owningType = owner;
    if (owner.getImpl())
        owner->addOwnedOperation(self);
}

void Operation::Impl::setIsAbstract(bool value) {
    checkWritable();
    m_isAbstract = value;
}

void Operation::Impl::setIsStatic(bool value) {
    checkWritable();
    m_isStatic = value;
}

void Operation::Impl::setIsPublic(bool value) {
    checkWritable();
    m_isPublic = value;
}

void Operation::Impl::setIsEvent(bool value) {
    checkWritable();
    m_isEvent = value;
}

void Operation::Impl::setInvoker(AbstractMethodInvoker* invoker) {
    m_invoker.reset(invoker);
}
void Operation::Impl::addArgument(Argument const& argument) {
    addOnce(m_arguments, argument);
}
void Operation::Impl::removeArgument(Argument const& argument) {
    removeFrom(m_arguments, argument);
}

// Argument

Class const& Argument::Impl::getMetaClass() const {
    return Argument::metaClass();
}

void Argument::Impl::setIsInput(bool input) {
    checkWritable();
    m_isInput = input;
}

void Argument::Impl::setOperation(Operation const& operation) {
    checkWritable();
    Argument self(this);
    if (m_operation.getImpl())
        m_operation->removeArgument(self);
    m_operation = operation;
    if (operation.getImpl())
        operation->addArgument(self);
}

// EnumLiteral

EnumLiteral::Impl::Impl(Model const& model, boost::uuids::uuid const& id, std::int32_t value)
    : MetaElementImpl(model, id), m_value(value) {}

Class const& EnumLiteral::Impl::getMetaClass() const {
    return EnumLiteral::metaClass();
}

void EnumLiteral::Impl::setParentEnum(Enum const& parent) {
    checkWritable();
    EnumLiteral self(this);
    if (m_parent.getImpl())
        m_parent->removeLiteral(self);
    m_parent = parent;
    if (parent.getImpl())
        parent->addLiteral(self);
}

AbstractMethodInvoker::~AbstractMethodInvoker() = default;

// Standard types

PrimitiveType StandardTypes::integerMeta;
PrimitiveType StandardTypes::uinteger64Meta;
PrimitiveType StandardTypes::stringMeta;

namespace internal {
PrimitiveType getPrimitiveTypeFromMetaRegistry(std::u16string const& name) {
    return MetaRegistry::getInstance().getPrimitiveType(name);
}
PrimitiveType getPrimitiveTypeFromMetaRegistry(std::string const& name) {
    return getPrimitiveTypeFromMetaRegistry(detail::utf16(name));
}
} // namespace internal

} // namespace meta

namespace internal {
bool isEnumType(meta::Type const& type) {
    return dynamic_cast<meta::Enum::Impl const*>(type.getImpl()) != nullptr;
}
} // namespace internal

} // namespace lattix
