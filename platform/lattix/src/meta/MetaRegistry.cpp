#include "../Detail.hpp"

#include <map>
#include <set>
#include <system_error>

namespace lattix {
namespace meta {

using test::Kind;

struct MetaRegistry::State {
    struct Entry {
        Type type;
        CollectionFactory collections = nullptr;
        BuilderFactory builders = nullptr;
        TypeNames names;
    };

    detail::MetaClasses metaClasses;
    /// Every type made in the registry model, oldest first.
    std::vector<Type> types;
    std::map<std::u16string, PrimitiveType> standard;
    std::set<ElementImpl const*> hidden;
    std::map<ElementImpl const*, Entry> entries;
    std::vector<std::pair<std::u16string, Package>> roots;

    bool visible(Type const& t) const {
        return t.getImpl()->isAlive() && !hidden.count(t.getImpl());
    }
};

namespace {
Model::Impl* g_registryModel = nullptr;
MetaRegistry::State* g_state = nullptr;
} // namespace

// Mutex

void MetaRegistry::Mutex::lock() {
    test::checkFailure(Kind::Lock);
    m_mutex.lock();
    ++m_depth;
    if (m_depth > m_maxDepth)
        m_maxDepth = m_depth;
    detail::Note(Kind::Lock).depth(m_depth);
}

bool MetaRegistry::Mutex::try_lock() {
    if (!m_mutex.try_lock())
        return false;
    ++m_depth;
    if (m_depth > m_maxDepth)
        m_maxDepth = m_depth;
    detail::Note(Kind::Lock).depth(m_depth);
    return true;
}

void MetaRegistry::Mutex::unlock() {
    detail::Note(Kind::Unlock).depth(m_depth);
    --m_depth;
    m_mutex.unlock();
}

// Registry

MetaRegistry& MetaRegistry::getInstance() {
    static MetaRegistry* instance = new MetaRegistry;
    return *instance;
}

MetaRegistry::MetaRegistry() : m_state(new State) {
    detail::Quiet quiet;
    auto* impl = new Model::Impl(u"lattix.meta", true);
    m_model = Model(impl);
    g_registryModel = impl;
    impl->m_undoLog = nullptr;
    g_state = m_state;
    Model::Thawer thawer = impl->getFreezer().thaw();

    auto makeClass = [&](std::u16string const& qualified, Class const& superclass) {
        Class c(new Class::Impl(m_model, boost::uuids::uuid(), false));
        c->setName(qualified.substr(qualified.rfind(u'.') + 1));
        c->setGivenQualifiedName(qualified);
        if (superclass.getImpl())
            c->setSuperclass(superclass);
        return c;
    };
    auto& m = m_state->metaClasses;
    m.modelElement = makeClass(u"lattix.ModelElement", Class());
    m.model = makeClass(u"lattix.Model", Class());
    m.type = makeClass(u"lattix.meta.Type", m.modelElement);
    m.structuredType = makeClass(u"lattix.meta.StructuredType", m.type);
    m.cls = makeClass(u"lattix.meta.Class", m.structuredType);
    m.dataType = makeClass(u"lattix.meta.DataType", m.structuredType);
    m.primitiveType = makeClass(u"lattix.meta.PrimitiveType", m.type);
    m.enumType = makeClass(u"lattix.meta.Enum", m.type);
    m.package = makeClass(u"lattix.meta.Package", m.modelElement);
    m.typedElement = makeClass(u"lattix.meta.TypedElement", m.modelElement);
    m.property = makeClass(u"lattix.meta.Property", m.typedElement);
    m.operation = makeClass(u"lattix.meta.Operation", m.typedElement);
    m.argument = makeClass(u"lattix.meta.Argument", m.typedElement);
    m.enumLiteral = makeClass(u"lattix.meta.EnumLiteral", m.modelElement);

    for (char16_t const* name : {u"String", u"UInteger64", u"Boolean", u"Integer"}) {
        PrimitiveType p = PrimitiveType::create(m_model, boost::uuids::uuid());
        p->setName(name);
        m_state->standard[name] = p;
    }
}

Model MetaRegistry::getModel() const {
    return m_model;
}
Model::Freezer& MetaRegistry::getFreezer() {
    return m_model->getFreezer();
}
MetaRegistry::Mutex& MetaRegistry::getMutex() {
    return m_mutex;
}

PrimitiveType MetaRegistry::getPrimitiveType(std::u16string const& name) const {
    for (auto it = m_state->types.rbegin(); it != m_state->types.rend(); ++it) {
        auto* p = dynamic_cast<PrimitiveType::Impl*>(it->getImpl());
        if (p && m_state->visible(*it) && (p->getQualifiedName() == name || p->getName() == name))
            return PrimitiveType(p);
    }
    return PrimitiveType();
}

Type MetaRegistry::getType(std::u16string const& qualifiedName) const {
    for (auto it = m_state->types.rbegin(); it != m_state->types.rend(); ++it)
        if (m_state->visible(*it) && (*it)->getQualifiedName() == qualifiedName)
            return *it;
    return Type();
}

void MetaRegistry::registerType(Type const& type, CollectionFactory collections,
                                BuilderFactory builders) {
    test::checkFailure(Kind::RegisterType);
    detail::Note(Kind::RegisterType).model(m_model.getImpl()).element(type.getImpl());
    auto& entry = m_state->entries[type.getImpl()];
    entry.type = type;
    entry.collections = collections;
    entry.builders = builders;
}

void MetaRegistry::registerTypeNames(Type const& type, std::string const& nativeName,
                                     std::string const& qualifiedName,
                                     std::string const& typeIdName) {
    test::checkFailure(Kind::RegisterTypeNames);
    detail::Note(Kind::RegisterTypeNames)
        .model(m_model.getImpl())
        .element(type.getImpl())
        .text(qualifiedName);
    auto& entry = m_state->entries[type.getImpl()];
    entry.type = type;
    entry.names = TypeNames{nativeName, qualifiedName, typeIdName};
    type->setNativeName(nativeName);
    type->setTypeIdName(typeIdName);
    if (!qualifiedName.empty())
        type->setGivenQualifiedName(detail::utf16(qualifiedName));
}

bool MetaRegistry::isCorrectTypeForTypeId(PrimitiveType const& type,
                                          std::string const& typeIdName) const {
    if (typeIdName.empty())
        return false;
    auto it = m_state->entries.find(type.getImpl());
    return it != m_state->entries.end() && it->second.names.typeIdName == typeIdName;
}

MetaRegistry::CollectionFactory MetaRegistry::getCollectionFactory(Type const& type) const {
    auto it = m_state->entries.find(type.getImpl());
    return it == m_state->entries.end() ? nullptr : it->second.collections;
}

MetaRegistry::BuilderFactory MetaRegistry::getBuilderFactory(Type const& type) const {
    auto it = m_state->entries.find(type.getImpl());
    return it == m_state->entries.end() ? nullptr : it->second.builders;
}

MetaRegistry::TypeNames MetaRegistry::getTypeNames(Type const& type) const {
    auto it = m_state->entries.find(type.getImpl());
    return it == m_state->entries.end() ? TypeNames() : it->second.names;
}

std::vector<Package> MetaRegistry::getRootPackages() const {
    std::vector<Package> out;
    for (auto const& root : m_state->roots)
        out.push_back(root.second);
    return out;
}

void MetaRegistry::addRootPackage(std::u16string const& key, Package const& package) {
    for (auto& root : m_state->roots)
        if (root.first == key) {
            root.second = package;
            return;
        }
    m_state->roots.emplace_back(key, package);
}

bool MetaRegistry::removeRootPackage(std::u16string const& key) {
    for (auto it = m_state->roots.begin(); it != m_state->roots.end(); ++it)
        if (it->first == key) {
            m_state->roots.erase(it);
            return true;
        }
    return false;
}

void MetaRegistry::removeStandardType(std::u16string const& name) {
    auto it = m_state->standard.find(name);
    if (it != m_state->standard.end())
        m_state->hidden.insert(it->second.getImpl());
}

void MetaRegistry::restoreStandardTypes() {
    m_state->hidden.clear();
}

} // namespace meta

namespace detail {

MetaClasses const& metaClasses() {
    meta::MetaRegistry::getInstance();
    return meta::g_state->metaClasses;
}

Model::Impl* registryModel() {
    return meta::g_registryModel;
}

void noteRegistryType(meta::Type::Impl* type) {
    if (meta::g_state)
        meta::g_state->types.push_back(meta::Type(type));
}

} // namespace detail
} // namespace lattix
