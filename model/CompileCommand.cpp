/*
 * Implements a model element that describes one compiler call: source file, working directory,
 * language standard, include directories and child Define elements. One table of rows ties each
 * own property to its field, saved field and builder functions, and most slots hand their work to
 * that table together with a lambda that reaches the base class. A builder gathers values and
 * child builders, the Impl constructor takes over the values, and cascadeCreation follows for the
 * children. Storage keeps earlier values, from which copyStateFromStorage puts a changed element
 * back.
 */
#include "tavro/internal/clang/CompileCommand.hpp"

#include "tavro/internal/clang/model/PropertyTable.hpp"

#include <atomic>

namespace tavro::internal::clang {

namespace {

/// Collections of the element (owner set) or of a saved copy (no owner).
CompileCommand::Impl::IncludeDirsCollection
makeIncludeDirs(lattix::ModelElement::Impl* owner, lattix::meta::Property const& property) {
    return CompileCommand::Impl::IncludeDirsCollection(lattix::ModelElement::CollectionPrivateTag(),
                                                       owner, property.getImpl());
}

// Takes the same two arguments as makeIncludeDirs, so that both can stand as the maker in a table
// row. The owner is null for a saved copy.
CompileCommand::Impl::DefinesCollection makeDefines(lattix::ModelElement::Impl* owner,
                                                    lattix::meta::Property const& property) {
    return CompileCommand::Impl::DefinesCollection(owner, false, property.getImpl(), nullptr);
}

} // namespace

/// The own properties in index order: as meta-package members, and as rows (index, field,
/// saved field, typed setter or collection maker, builder setter, builder getter).
template <> struct model::Properties<CompileCommand> : model::RowNames<CompileCommand> {
    // The sequence must match the rows below and the index constants of Impl. A new property needs
    // an entry in both lists at the same position.
    static constexpr PropertyMember members[] = {
        &MetaPackage::tavro_internal_clang_CompileCommand_SrcFile,
        &MetaPackage::tavro_internal_clang_CompileCommand_WorkingDir,
        &MetaPackage::tavro_internal_clang_CompileCommand_Language,
        &MetaPackage::tavro_internal_clang_CompileCommand_IncludeDirs,
        &MetaPackage::tavro_internal_clang_CompileCommand_Defines,
    };
    // Three kinds of row: value for a single field, values for a list of plain values, and
    // elements for a list of child elements. The last two name a maker and a builder getter,
    // because a collection has to be constructed with its owner and is filled from what the
    // builder gathered. doAddIncludeDirs is overloaded, so the parameter type of values() decides
    // which overload the row refers to.
    static constexpr auto rows = std::make_tuple(
        value<CompileCommand>(I::SRC_FILE, &I::m_SrcFile, &S::m_SrcFile, &I::setSrcFile,
                              &B::doSetSrcFile),
        value<CompileCommand>(I::WORKING_DIR, &I::m_WorkingDir, &S::m_WorkingDir, &I::setWorkingDir,
                              &B::doSetWorkingDir),
        value<CompileCommand>(I::LANGUAGE, &I::m_Language, &S::m_Language, &I::setLanguage,
                              &B::doSetLanguage),
        values<CompileCommand>(I::INCLUDE_DIRS, &I::m_IncludeDirs, &S::m_IncludeDirs,
                               &makeIncludeDirs, &B::doAddIncludeDirs, &B::getIncludeDirs),
        elements<CompileCommand>(I::DEFINES, &I::m_Defines, &S::m_Defines, &makeDefines,
                                 &B::doAddDefines, &B::getDefines));
};

namespace {

using model::MetaPackage;
using Table = model::PropertyTable<CompileCommand>;
// Evaluated while compiling, so a mismatch that the check detects stops the build instead of
// showing up at run time.
static_assert(Table::checked());

} // namespace

// --- Handle --------------------------------------------------------------------------------

CompileCommand::CompileCommand(Impl* impl) : lattix::ModelElement(impl) {}

lattix::meta::Class const& CompileCommand::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_CompileCommand;
}

// The address of the static serves as the type's identity. The value stored there has no meaning.
void const* CompileCommand::Uuid() {
    static char const tag = 0;
    return &tag;
}

CompileCommand CompileCommand::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<CompileCommand>(model, id);
}

// Built once, on the first call, and shared by later callers. The property is looked up at that
// moment too, so the meta package is not needed during static initialization. The empty first
// argument ties it to no instance, unlike the members of Constrainables, which attach to their own
// object.
CompileCommand::Attribute<std::u16string, false>& CompileCommand::srcFile() {
    static Attribute<std::u16string, false> constrainable({}, Table::propertyAt(Impl::SRC_FILE));
    return constrainable;
}

CompileCommand::Attribute<std::u16string, false>& CompileCommand::workingDir() {
    static Attribute<std::u16string, false> constrainable({}, Table::propertyAt(Impl::WORKING_DIR));
    return constrainable;
}

CompileCommand::Attribute<LanguageStandard, false>& CompileCommand::language() {
    static Attribute<LanguageStandard, false> constrainable({}, Table::propertyAt(Impl::LANGUAGE));
    return constrainable;
}

// A Relation and not an Attribute, because the property leads to other elements instead of holding
// a plain value.
CompileCommand::Relation<Define>& CompileCommand::defines() {
    static Relation<Define> constrainable({}, Table::propertyAt(Impl::DEFINES));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

CompileCommand::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id),
      m_IncludeDirs(Table::makeCollection<INCLUDE_DIRS>(this)),
      m_Defines(Table::makeCollection<DEFINES>(this)) {}

// The three single values come through the builder's getters, which supply a default for what was
// not set. With just setSrcFile called, the element starts with that file, an empty working
// directory and C90.
CompileCommand::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id), m_SrcFile(builder.getSrcFile()),
      m_WorkingDir(builder.getWorkingDir()), m_Language(builder.getLanguage()),
      m_IncludeDirs(Table::makeCollection<INCLUDE_DIRS>(this)),
      m_Defines(Table::makeCollection<DEFINES>(this)) {
    // Has to run in the body: by then both collections have been constructed with this element as
    // their owner and can take entries.
    Table::fillFromBuilder(*this, builder);
}

CompileCommand CompileCommand::Impl::This() const {
    return CompileCommand(const_cast<Impl*>(this));
}

// --- Impl: typed accessors -----------------------------------------------------------------

void CompileCommand::Impl::setSrcFile(std::u16string const& srcFile) {
    // Goes through assignProperty, which is given the element and the property index as well as
    // the field. Writing m_SrcFile directly would bypass that helper.
    model::assignProperty(*this, SRC_FILE, m_SrcFile, srcFile);
}

void CompileCommand::Impl::setWorkingDir(std::u16string const& workingDir) {
    model::assignProperty(*this, WORKING_DIR, m_WorkingDir, workingDir);
}

void CompileCommand::Impl::setLanguage(LanguageStandard const& language) {
    model::assignProperty(*this, LANGUAGE, m_Language, language);
}

CompileCommand::Impl::DefinesCollection const& CompileCommand::Impl::getDefines() const {
    // Comes before the reference is handed out, since the caller can use the collection freely
    // afterwards. The mutable getter does the same.
    model::refuseProxy(*this);
    return m_Defines;
}

CompileCommand::Impl::DefinesCollection& CompileCommand::Impl::getDefinesMutable() {
    model::refuseProxy(*this);
    return m_Defines;
}

// Passes the new Define to a lambda that appends it, so making the child and linking it to this
// element form one operation. The append goes through getDefinesMutable and so includes the proxy
// check. The lambda captures this and must not be kept beyond the call.
Define CompileCommand::Impl::createIntoDefines(Define::BuilderWrapper wrapper,
                                               boost::uuids::uuid const& id) {
    return model::createInto(*this, wrapper, id, [this](Define const& define) {
        getDefinesMutable().push_back(define);
    });
}

// Separate from the constructor, which receives the same builder: child elements are a second
// step, taken on an Impl that is fully constructed.
void CompileCommand::Impl::cascadeCreation(BuilderImpl& builder) {
    Table::cascadeCreation(*this, builder);
}

// --- Impl: virtual slots -------------------------------------------------------------------

CompileCommand::Impl::~Impl() {
    // The collections go after this body, Defines first.
    m_refCount.store(REFCOUNT_DELETING);
    // Orders the mark above before the memory accesses made while the collections and the base are
    // destroyed.
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& CompileCommand::Impl::getMetaClass() const {
    return CompileCommand::metaClass();
}

// The own properties are handled first, while the base part is still valid, and the base follows.
// doDestroy keeps the same order.
void CompileCommand::Impl::invalidate() {
    Table::invalidate(*this);
    lattix::ModelElement::Impl::invalidate();
}

// The lambda is the way to the base for a property that has no row in the table. The tag is passed
// to the base alone, whereas getPropertyValue gives it to the table as well.
bool CompileCommand::Impl::hasPropertyValue(P property, Tag tag) const {
    return Table::hasPropertyValue(*this, property, [&] {
        return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
    });
}

lattix::Value CompileCommand::Impl::getPropertyValue(P property, Tag tag) const {
    return Table::getPropertyValue(*this, property, tag, [&] {
        return lattix::ModelElement::Impl::getPropertyValue(property, tag);
    });
}

// A property with a row has its typed setter there, so generic writes can take the same path as
// setSrcFile and its siblings.
void CompileCommand::Impl::setPropertyValue(P property, V value, Tag tag) {
    Table::setPropertyValue(*this, property, value, tag, [&] {
        lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
    });
}

void CompileCommand::Impl::doDestroy(bool a, bool b) {
    Table::doDestroy(*this, a, b);
    lattix::ModelElement::Impl::doDestroy(a, b);
}

// Called with the element at the other end of a link. The table gets the first look, since Defines
// is an own property that links to elements, and the lambda covers links known to the base.
void CompileCommand::Impl::inverseAdd(E element, P property) {
    Table::inverseAdd(*this, element, property,
                      [&] { lattix::ModelElement::Impl::inverseAdd(element, property); });
}

void CompileCommand::Impl::inverseRemove(E element, P property) {
    Table::inverseRemove(*this, element, property,
                         [&] { lattix::ModelElement::Impl::inverseRemove(element, property); });
}

// The table is not consulted here; the base answers alone.
bool CompileCommand::Impl::inverseContainsProxyTo(E element, P property) const {
    return lattix::ModelElement::Impl::inverseContainsProxyTo(element, property);
}

void CompileCommand::Impl::disassociateIncoming() {}

void CompileCommand::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

// Unlike the two empty slots above, this one has work to do because the class owns collections.
// The base version is not called from here.
void CompileCommand::Impl::basicDisassociateAll() {
    Table::basicDisassociateAll(*this);
}

lattix::ModelElement::Impl::Changes* CompileCommand::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

// The count is one more than createChanges passes. Storage is the type that the casts in copyValue
// and copyStateFromStorage rely on.
lattix::ModelElement::Impl::Storage* CompileCommand::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void CompileCommand::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                     unsigned long index) const {
    // The cast is unchecked: storage must be the CompileCommand Storage that createStorage makes.
    // One belonging to another class would be undefined behaviour.
    Table::copyValue(*this, *static_cast<Storage*>(storage), index,
                     [&] { lattix::ModelElement::Impl::copyValue(storage, index); });
}

void CompileCommand::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Held for the whole restore, as in every class that restores values: emptying and
    // refilling a collection or map reaches the model's change log through this element.
    lattix::Model const keep = getModel();
    // Own values go back first and the base finishes the restore. The handle above lives until
    // both calls have returned.
    Table::copyStateFromStorage(*this, *static_cast<Storage*>(storage));
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

// Maps an index back to its property, the reverse of the lookup the other slots make. Indices
// outside the table are left to the base.
lattix::meta::Property CompileCommand::Impl::getPropertyByIndex(unsigned long index) const {
    return Table::getPropertyByIndex(
        index, [&] { return lattix::ModelElement::Impl::getPropertyByIndex(index); });
}

// --- Storage -------------------------------------------------------------------------------

CompileCommand::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                       lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

CompileCommand::Impl::Storage::~Storage() = default;

bool CompileCommand::Impl::Storage::changed(unsigned long index) const {
    return model::changed(*this, index);
}

// Compares the saved values with the element's current ones, so that a property that was changed
// and then changed back no longer counts as changed. The element must be a CompileCommand::Impl
// and is read through a const pointer. The own part comes first because the base's answer is the
// one returned.
bool CompileCommand::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    Table::revertUnchanged(*this, *static_cast<CompileCommand::Impl const*>(element));
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value CompileCommand::Impl::Storage::getOldValue(P property, Tag tag) const {
    return Table::getOldValue(*this, property, [&] {
        return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
    });
}

// --- Builders ------------------------------------------------------------------------------

CompileCommand::Impl::BuilderImpl::~BuilderImpl() = default;

bool CompileCommand::Impl::BuilderImpl::isSet(unsigned long index) const {
    return model::isSet(*this, index);
}

// Asks the set bit and not the field, so an unset property gives an empty string. The result is a
// copy, independent of the builder.
std::u16string CompileCommand::Impl::BuilderImpl::getSrcFile() const {
    return isSet(SRC_FILE) ? m_SrcFile : std::u16string();
}

std::u16string CompileCommand::Impl::BuilderImpl::getWorkingDir() const {
    return isSet(WORKING_DIR) ? m_WorkingDir : std::u16string();
}

// C90 stands in when no language was set. An element built that way cannot be told from one where
// C90 was chosen explicitly.
LanguageStandard CompileCommand::Impl::BuilderImpl::getLanguage() const {
    return isSet(LANGUAGE) ? m_Language : LanguageStandard::C90;
}

// Appends without looking for duplicates, so order and repeats stay as given.
void CompileCommand::Impl::BuilderImpl::doAddIncludeDirs(std::u16string const& includeDir) {
    m_IncludeDirs.push_back(includeDir);
}

void CompileCommand::Impl::BuilderImpl::doAddIncludeDirs(
    std::initializer_list<std::u16string> includeDirs) {
    // Grows once for the whole list: with 3 entries held and 2 added, room for 5 is reserved
    // before the insert. An empty list changes nothing.
    m_IncludeDirs.reserve(m_IncludeDirs.size() + includeDirs.size());
    m_IncludeDirs.insert(m_IncludeDirs.end(), includeDirs.begin(), includeDirs.end());
}

// Takes the child builder by value, so ownership moves into this builder, which keeps it until the
// children are created.
void CompileCommand::Impl::BuilderImpl::doAddDefines(
    std::unique_ptr<lattix::ModelElement::Builder> define) {
    m_Defines.push_back(std::move(define));
}

unsigned long CompileCommand::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                            lattix::Value const& value) {
    return Table::doSetOrAdd(*this, property, value);
}

// The child is passed on by reference. The lambda supplies NOT_SERVED as the answer when no own
// property accepts it, since there is no further builder part to ask here.
unsigned long CompileCommand::Impl::BuilderImpl::doSetOrAdd(
    lattix::meta::Property const& property, std::unique_ptr<lattix::ModelElement::Builder>& child) {
    return Table::doSetOrAdd(*this, property, child, [] { return model::NOT_SERVED; });
}

CompileCommand::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

CompileCommand::Builder::Builder() = default;

lattix::meta::Class const& CompileCommand::Builder::getMetaClass() const {
    return CompileCommand::metaClass();
}

CompileCommand::Builder& CompileCommand::Builder::setSrcFile(std::u16string const& srcFile) {
    // The mark is what makes getSrcFile return the value. Without it the text would be stored but
    // the element would start with an empty string.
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
    // Needed even when the value equals the default, since the bit records that a choice was made.
    markSet(Impl::LANGUAGE);
    doSetLanguage(language);
    return *this;
}

// --- Constrainables ------------------------------------------------------------------------

CompileCommand::Constrainables::Constrainables(lattix::query::AbstractQuery& query,
                                               lattix::meta::Class const& metaClass,
                                               lattix::query::SearchClassMatchMode mode)
    : lattix::ModelElement::Constrainables(query, metaClass, mode),
      srcFile(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::SRC_FILE)),
      workingDir(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::WORKING_DIR)),
      language(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::LANGUAGE)),
      defines(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::DEFINES)) {}

// Delegates to the constructor above, which also attaches the four constrainable members to this
// object. The query is used by reference and must outlive whatever uses it through here.
CompileCommand::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, CompileCommand::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
