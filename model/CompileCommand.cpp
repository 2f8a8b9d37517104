#include "tavro/internal/clang/CompileCommand.hpp"

#include "tavro/internal/clang/model/ElementSupport.hpp"

#include <boost/uuid/nil_generator.hpp>

#include <atomic>

namespace tavro::internal::clang {

namespace {

using model::MetaPackage;

/// The own properties in index order.
constexpr model::PropertyMember PROPERTIES[] = {
    &MetaPackage::tavro_internal_clang_CompileCommand_SrcFile,
    &MetaPackage::tavro_internal_clang_CompileCommand_WorkingDir,
    &MetaPackage::tavro_internal_clang_CompileCommand_Language,
    &MetaPackage::tavro_internal_clang_CompileCommand_IncludeDirs,
    &MetaPackage::tavro_internal_clang_CompileCommand_Defines,
};
static_assert(std::size(PROPERTIES) == CompileCommand::Impl::PROPERTY_COUNT);

unsigned long indexOf(lattix::meta::Property const& property) {
    return model::ownIndex(property, PROPERTIES);
}

lattix::meta::Property const& propertyAt(unsigned long index) {
    return model::ownProperty(index, PROPERTIES);
}

/// Collections of the element (owner set) or of a saved copy (no owner).
std::unique_ptr<CompileCommand::Impl::IncludeDirsCollection>
makeIncludeDirs(lattix::ModelElement::Impl* owner) {
    return std::make_unique<CompileCommand::Impl::IncludeDirsCollection>(
        lattix::ModelElement::CollectionPrivateTag(), owner,
        propertyAt(CompileCommand::Impl::INCLUDE_DIRS).getImpl());
}

std::unique_ptr<CompileCommand::Impl::DefinesCollection>
makeDefines(lattix::ModelElement::Impl* owner) {
    return std::make_unique<CompileCommand::Impl::DefinesCollection>(
        owner, false, propertyAt(CompileCommand::Impl::DEFINES).getImpl(), nullptr);
}

} // namespace

// --- Handle --------------------------------------------------------------------------------

CompileCommand::CompileCommand(Impl* impl) : lattix::ModelElement(impl) {}

lattix::meta::Class const& CompileCommand::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_CompileCommand;
}

void const* CompileCommand::Uuid() {
    static char const tag = 0;
    return &tag;
}

CompileCommand CompileCommand::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<CompileCommand>(model, id);
}

CompileCommand::Attribute<std::u16string, false>& CompileCommand::srcFile() {
    static Attribute<std::u16string, false> constrainable({}, propertyAt(Impl::SRC_FILE));
    return constrainable;
}

CompileCommand::Attribute<std::u16string, false>& CompileCommand::workingDir() {
    static Attribute<std::u16string, false> constrainable({}, propertyAt(Impl::WORKING_DIR));
    return constrainable;
}

CompileCommand::Attribute<LanguageStandard, false>& CompileCommand::language() {
    static Attribute<LanguageStandard, false> constrainable({}, propertyAt(Impl::LANGUAGE));
    return constrainable;
}

CompileCommand::Relation<Define>& CompileCommand::defines() {
    static Relation<Define> constrainable({}, propertyAt(Impl::DEFINES));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

CompileCommand::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id) {
    makeCollections();
}

CompileCommand::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id), m_SrcFile(builder.getSrcFile()),
      m_WorkingDir(builder.getWorkingDir()), m_Language(builder.getLanguage()) {
    makeCollections();
    if (builder.isSet(INCLUDE_DIRS)) {
        m_IncludeDirs->reserve(builder.getIncludeDirs().size());
        for (std::u16string const& includeDir : builder.getIncludeDirs())
            m_IncludeDirs->push_back(includeDir);
    }
}

void CompileCommand::Impl::makeCollections() {
    m_IncludeDirs = makeIncludeDirs(this);
    m_Defines = makeDefines(this);
}

CompileCommand CompileCommand::Impl::This() const {
    return CompileCommand(const_cast<Impl*>(this));
}

// --- Impl: typed accessors -----------------------------------------------------------------

void CompileCommand::Impl::setSrcFile(std::u16string const& srcFile) {
    model::assignProperty(*this, SRC_FILE, m_SrcFile, srcFile);
}

void CompileCommand::Impl::setWorkingDir(std::u16string const& workingDir) {
    model::assignProperty(*this, WORKING_DIR, m_WorkingDir, workingDir);
}

void CompileCommand::Impl::setLanguage(LanguageStandard const& language) {
    model::assignProperty(*this, LANGUAGE, m_Language, language);
}

CompileCommand::Impl::DefinesCollection const& CompileCommand::Impl::getDefines() const {
    model::refuseProxy(*this);
    return *m_Defines;
}

CompileCommand::Impl::DefinesCollection& CompileCommand::Impl::getDefinesMutable() {
    model::refuseProxy(*this);
    return *m_Defines;
}

Define CompileCommand::Impl::createIntoDefines(Define::BuilderWrapper wrapper,
                                               boost::uuids::uuid const& id) {
    return model::createInto(*this, wrapper, id, [this](Define const& define) {
        getDefinesMutable().push_back(define);
    });
}

void CompileCommand::Impl::cascadeCreation(BuilderImpl& builder) {
    if (!builder.isSet(DEFINES))
        return;
    lattix::ModelElement::Builder::Orchestrator* const orchestrator =
        builder.builder().activeOrchestrator();
    m_Defines->reserve(m_Defines->size() + builder.getDefines().size());
    for (auto const& child : builder.getDefines()) {
        if (orchestrator)
            orchestrator->addBuilder(*child);
        Define const define(child->create(boost::uuids::nil_uuid()));
        m_Defines->push_back(define);
    }
}

// --- Impl: virtual slots -------------------------------------------------------------------

CompileCommand::Impl::~Impl() {
    // The collections go after this body, Defines first.
    m_refCount.store(REFCOUNT_DELETING);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& CompileCommand::Impl::getMetaClass() const {
    return CompileCommand::metaClass();
}

void CompileCommand::Impl::invalidate() {
    if (ElementImpl::m_callback) {
        ElementImpl::m_callback(this, m_IncludeDirs.get());
        ElementImpl::m_callback(this, m_Defines.get());
    }
    lattix::ModelElement::Impl::invalidate();
}

bool CompileCommand::Impl::hasPropertyValue(P property, Tag tag) const {
    switch (indexOf(property)) {
    case SRC_FILE:
    case WORKING_DIR:
    case LANGUAGE:
        return true;
    case INCLUDE_DIRS:
        return hasIncludeDirs();
    case DEFINES:
        return hasDefines();
    default:
        return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
    }
}

lattix::Value CompileCommand::Impl::getPropertyValue(P property, Tag tag) const {
    switch (indexOf(property)) {
    case SRC_FILE:
        return model::boxString(property, m_SrcFile);
    case WORKING_DIR:
        return model::boxString(property, m_WorkingDir);
    case LANGUAGE:
        return model::boxEnum(property, m_Language);
    case INCLUDE_DIRS:
        return model::referTo(property, m_IncludeDirs.get());
    case DEFINES:
        if (model::resolvesProxies(tag))
            m_Defines->resolveAll();
        return model::referTo(property, m_Defines.get());
    default:
        return lattix::ModelElement::Impl::getPropertyValue(property, tag);
    }
}

void CompileCommand::Impl::setPropertyValue(P property, V value, Tag tag) {
    switch (indexOf(property)) {
    case SRC_FILE:
        setSrcFile(value.getValue<std::u16string>());
        return;
    case WORKING_DIR:
        setWorkingDir(value.getValue<std::u16string>());
        return;
    case LANGUAGE:
        setLanguage(values::readEnumCell<LanguageStandard>(value));
        return;
    default:
        // The collections are never replaced.
        lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
    }
}

void CompileCommand::Impl::doDestroy(bool a, bool b) {
    model::destroyContained(*this, m_Defines.get(), a, b);
    lattix::ModelElement::Impl::doDestroy(a, b);
}

void CompileCommand::Impl::inverseAdd(E element, P property) {
    if (indexOf(property) == DEFINES) {
        notifyModifying(DEFINES);
        _basicAdd(m_Defines.get(), element);
        return;
    }
    lattix::ModelElement::Impl::inverseAdd(element, property);
}

void CompileCommand::Impl::inverseRemove(E element, P property) {
    if (indexOf(property) == DEFINES) {
        _basicRemove(m_Defines.get(), element);
        return;
    }
    lattix::ModelElement::Impl::inverseRemove(element, property);
}

bool CompileCommand::Impl::inverseContainsProxyTo(E element, P property) const {
    return lattix::ModelElement::Impl::inverseContainsProxyTo(element, property);
}

void CompileCommand::Impl::disassociateIncoming() {}

void CompileCommand::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void CompileCommand::Impl::basicDisassociateAll() {
    if (m_Defines)
        _basicClear(m_Defines.get());
}

lattix::ModelElement::Impl::Changes* CompileCommand::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* CompileCommand::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void CompileCommand::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                     unsigned long index) const {
    auto* const saved = static_cast<Storage*>(storage);
    switch (index) {
    case SRC_FILE:
        saved->m_SrcFile = m_SrcFile;
        return;
    case WORKING_DIR:
        saved->m_WorkingDir = m_WorkingDir;
        return;
    case LANGUAGE:
        saved->m_Language = m_Language;
        return;
    case INCLUDE_DIRS:
        // An empty list saves nothing; a list saved earlier stays.
        if (hasIncludeDirs()) {
            auto copy = makeIncludeDirs(nullptr);
            copy->copyValues(*m_IncludeDirs);
            saved->m_IncludeDirs = std::move(copy);
        }
        return;
    case DEFINES:
        if (hasDefines()) {
            auto copy = makeDefines(nullptr);
            const_cast<Impl*>(this)->_basicCopyValues(copy.get(), m_Defines.get());
            saved->m_Defines = std::move(copy);
        }
        return;
    default:
        lattix::ModelElement::Impl::copyValue(storage, index);
    }
}

void CompileCommand::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Held for the whole restore, as in every class that restores values: emptying and
    // refilling a collection or map reaches the model's change log through this element.
    lattix::Model const keep = getModel();
    auto* const saved = static_cast<Storage*>(storage);
    if (saved->changed(SRC_FILE))
        m_SrcFile = saved->m_SrcFile;
    if (saved->changed(WORKING_DIR))
        m_WorkingDir = saved->m_WorkingDir;
    if (saved->changed(LANGUAGE))
        m_Language = saved->m_Language;
    if (saved->changed(INCLUDE_DIRS) && m_IncludeDirs) {
        m_IncludeDirs->clear();
        if (saved->m_IncludeDirs)
            m_IncludeDirs->copyValues(*saved->m_IncludeDirs);
    }
    if (saved->changed(DEFINES))
        _basicCopyValues(m_Defines.get(), saved->m_Defines.get());
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property CompileCommand::Impl::getPropertyByIndex(unsigned long index) const {
    if (index >= 1 && index <= PROPERTY_COUNT)
        return propertyAt(index);
    return lattix::ModelElement::Impl::getPropertyByIndex(index);
}

// --- Storage -------------------------------------------------------------------------------

CompileCommand::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                       lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

CompileCommand::Impl::Storage::~Storage() = default;

bool CompileCommand::Impl::Storage::changed(unsigned long index) const {
    auto& bits = const_cast<Storage*>(this)->changedBits();
    return index < bits.size() && bits.test(index);
}

bool CompileCommand::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    auto const* const current = static_cast<CompileCommand::Impl const*>(element);
    if (changed(SRC_FILE) && m_SrcFile == current->m_SrcFile)
        changedBits().reset(SRC_FILE);
    if (changed(WORKING_DIR) && m_WorkingDir == current->m_WorkingDir)
        changedBits().reset(WORKING_DIR);
    if (changed(LANGUAGE) && m_Language == current->m_Language)
        changedBits().reset(LANGUAGE);
    // A saved list is never compared.
    if (changed(INCLUDE_DIRS) && !m_IncludeDirs && !current->hasIncludeDirs())
        changedBits().reset(INCLUDE_DIRS);
    if (changed(DEFINES)) {
        bool unchanged = false;
        if (!m_Defines) {
            unchanged = !current->hasDefines();
        } else if (m_Defines->size() == 1 && current->m_Defines &&
                   current->m_Defines->size() == 1) {
            unchanged = m_Defines->derefResolvedCopy(m_Defines->begin()).getImpl() ==
                        current->m_Defines->getValues().front().getImpl();
        }
        if (unchanged)
            changedBits().reset(DEFINES);
    }
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value CompileCommand::Impl::Storage::getOldValue(P property, Tag tag) const {
    unsigned long const index = indexOf(property);
    if (index != 0 && changed(index)) {
        switch (index) {
        case SRC_FILE:
            return model::boxString(property, m_SrcFile);
        case WORKING_DIR:
            return model::boxString(property, m_WorkingDir);
        case LANGUAGE:
            return model::boxEnum(property, m_Language);
        case INCLUDE_DIRS:
            if (!m_IncludeDirs)
                m_IncludeDirs = makeIncludeDirs(nullptr);
            return model::referTo(property, m_IncludeDirs.get());
        case DEFINES:
            if (!m_Defines)
                m_Defines = makeDefines(nullptr);
            return model::referTo(property, m_Defines.get());
        }
    }
    return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
}

// --- Builders ------------------------------------------------------------------------------

CompileCommand::Impl::BuilderImpl::~BuilderImpl() = default;

bool CompileCommand::Impl::BuilderImpl::isSet(unsigned long index) const {
    auto& bits = m_builder.setBits();
    return index < bits.size() && bits.test(index);
}

std::u16string CompileCommand::Impl::BuilderImpl::getSrcFile() const {
    return isSet(SRC_FILE) ? m_SrcFile : std::u16string();
}

std::u16string CompileCommand::Impl::BuilderImpl::getWorkingDir() const {
    return isSet(WORKING_DIR) ? m_WorkingDir : std::u16string();
}

LanguageStandard CompileCommand::Impl::BuilderImpl::getLanguage() const {
    return isSet(LANGUAGE) ? m_Language : LanguageStandard::C90;
}

void CompileCommand::Impl::BuilderImpl::doAddIncludeDirs(std::u16string const& includeDir) {
    m_IncludeDirs.push_back(includeDir);
}

void CompileCommand::Impl::BuilderImpl::doAddIncludeDirs(
    std::initializer_list<std::u16string> includeDirs) {
    m_IncludeDirs.reserve(m_IncludeDirs.size() + includeDirs.size());
    m_IncludeDirs.insert(m_IncludeDirs.end(), includeDirs.begin(), includeDirs.end());
}

void CompileCommand::Impl::BuilderImpl::doAddDefines(
    std::unique_ptr<lattix::ModelElement::Builder> define) {
    m_Defines.push_back(std::move(define));
}

unsigned long CompileCommand::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                            lattix::Value const& value) {
    switch (indexOf(property)) {
    case SRC_FILE:
        doSetSrcFile(value.getValue<std::u16string>());
        return SRC_FILE;
    case WORKING_DIR:
        doSetWorkingDir(value.getValue<std::u16string>());
        return WORKING_DIR;
    case LANGUAGE:
        doSetLanguage(values::readEnumCell<LanguageStandard>(value));
        return LANGUAGE;
    case INCLUDE_DIRS:
        doAddIncludeDirs(value.getValue<std::u16string>());
        return INCLUDE_DIRS;
    default:
        // Defines takes child builders only.
        return model::NOT_SERVED;
    }
}

unsigned long CompileCommand::Impl::BuilderImpl::doSetOrAdd(
    lattix::meta::Property const& property, std::unique_ptr<lattix::ModelElement::Builder>& child) {
    if (indexOf(property) != DEFINES || !child)
        return model::NOT_SERVED;
    if (!child->getMetaClass()->conformsTo(property->getType()))
        return model::NOT_SERVED;
    doAddDefines(std::move(child));
    return DEFINES;
}

CompileCommand::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

CompileCommand::Builder::Builder() = default;

lattix::meta::Class const& CompileCommand::Builder::getMetaClass() const {
    return CompileCommand::metaClass();
}

CompileCommand::Builder& CompileCommand::Builder::setSrcFile(std::u16string const& srcFile) {
    markSet(Impl::SRC_FILE);
    doSetSrcFile(srcFile);
    return *this;
}

CompileCommand::Builder& CompileCommand::Builder::setWorkingDir(std::u16string const& workingDir) {
    markSet(Impl::WORKING_DIR);
    doSetWorkingDir(workingDir);
    return *this;
}

CompileCommand::Builder& CompileCommand::Builder::setLanguage(LanguageStandard const& language) {
    markSet(Impl::LANGUAGE);
    doSetLanguage(language);
    return *this;
}

// --- Constrainables ------------------------------------------------------------------------

CompileCommand::Constrainables::Constrainables(lattix::query::AbstractQuery& query,
                                               lattix::meta::Class const& metaClass,
                                               lattix::query::SearchClassMatchMode mode)
    : lattix::ModelElement::Constrainables(query, metaClass, mode),
      srcFile(lattix::query::InstanceAttachment(*this), propertyAt(Impl::SRC_FILE)),
      workingDir(lattix::query::InstanceAttachment(*this), propertyAt(Impl::WORKING_DIR)),
      language(lattix::query::InstanceAttachment(*this), propertyAt(Impl::LANGUAGE)),
      defines(lattix::query::InstanceAttachment(*this), propertyAt(Impl::DEFINES)) {}

CompileCommand::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, CompileCommand::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
