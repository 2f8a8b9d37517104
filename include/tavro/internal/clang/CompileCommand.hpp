#pragma once

// How one source file is compiled: source file, working directory, language standard,
// include directories and the contained defines.

#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/LanguageStandard.hpp"
#include "tavro/internal/clang/collections/Constrainables.hpp"
#include "tavro/internal/clang/collections/ElementSequence.hpp"
#include "tavro/internal/clang/model/ElementSkeleton.hpp"
#include "tavro/internal/clang/model/LiveHandle.hpp"
#include "tavro/internal/clang/values/PrimitiveSequence.hpp"

#include <lattix/Builder.hpp>
#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/Value.hpp>
#include <lattix/meta/Handles.hpp>
#include <lattix/query/Query.hpp>

#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavro::internal::clang {

/// A counted reference to a compile command.
class TAVRO_CLANG_API CompileCommand : public lattix::ModelElement {
public:
    class Impl;
    class Builder;
    class Constrainables;
    using BuilderWrapper = model::BuilderWrapper<CompileCommand>;

    template <class V, bool O>
    using Attribute = lattix::query::ConstrainableWithAttachment<
        V, lattix::query::MetaclassAttachment<CompileCommand>, O>;
    template <class T>
    using Relation = lattix::query::ConstrainableRelationWithAttachment<
        T, lattix::query::MetaclassAttachment<CompileCommand>>;

    CompileCommand() noexcept = default;
    /// Adds a reference to the element.
    explicit CompileCommand(Impl* impl);
    /// Takes over the element of a generic handle; no type test.
    explicit CompileCommand(lattix::ModelElement const& element) : lattix::ModelElement(element) {}

    /// The element, null for an empty handle; no liveness check.
    Impl* getImpl() const;
    /// The live element, for the typed accessors; an empty handle or a destroyed element raises
    /// "InvalidHandle".
    Impl* operator->() const;

    static lattix::meta::Class const& metaClass();
    /// The class's tag object; nothing writes it.
    static void const* Uuid();
    /// A new compile command with its initial values in the model, as one change that can be
    /// undone; an empty or destroyed model raises "CannotCreateWithoutModel".
    static CompileCommand create(lattix::Model const& model, boost::uuids::uuid const& id);

    // Query accessors: one constrainable per property, made on first use.
    static Attribute<std::u16string, false>& srcFile();
    static Attribute<std::u16string, false>& workingDir();
    static Attribute<LanguageStandard, false>& language();
    static Relation<Define>& defines();
};

/// The element itself, reached through the handle's `->`. Each setter is one change
/// (none for an equal value) and raises "CannotModifyProxy" on an
/// unresolved proxy.
class TAVRO_CLANG_API CompileCommand::Impl : public lattix::ModelElement::Impl {
public:
    class Storage;
    class BuilderImpl;
    template <class B> using BuilderBase = model::BuilderBase<CompileCommand, B>;

    using IncludeDirsCollection = lattix::PrimitiveSequence<std::u16string>;
    using DefinesCollection = lattix::ElementSequence<Define>;

    static constexpr unsigned long PROPERTY_COUNT = 5;
    enum : unsigned long {
        SRC_FILE = 1,
        WORKING_DIR = 2,
        LANGUAGE = 3,
        INCLUDE_DIRS = 4,
        DEFINES = 5
    };

    Impl(lattix::Model const& model, boost::uuids::uuid const& id);
    Impl(BuilderImpl& builder, boost::uuids::uuid const& id);

    CompileCommand This() const;

    std::u16string const& getSrcFile() const { return m_SrcFile; }
    void setSrcFile(std::u16string const& srcFile);
    std::u16string const& getWorkingDir() const { return m_WorkingDir; }
    void setWorkingDir(std::u16string const& workingDir);
    /// C90 unless set, whatever the file's extension.
    LanguageStandard getLanguage() const { return m_Language; }
    void setLanguage(LanguageStandard const& language);

    IncludeDirsCollection const& getIncludeDirs() const { return m_IncludeDirs; }
    IncludeDirsCollection& getIncludeDirsMutable() { return m_IncludeDirs; }
    bool hasIncludeDirs() const { return !m_IncludeDirs.empty(); }

    /// The defines, in order; both raise "CannotModifyProxy" on an unresolved proxy.
    DefinesCollection const& getDefines() const;
    DefinesCollection& getDefinesMutable();
    bool hasDefines() const { return !m_Defines.empty(); }
    /// A new define in this element's model, made from the wrapper's builder, appended to
    /// Defines; raises "CannotModifyProxy" on an unresolved proxy.
    Define createIntoDefines(Define::BuilderWrapper wrapper, boost::uuids::uuid const& id);

    /// Makes the defines of the builder's child builders, once this element is announced.
    void cascadeCreation(BuilderImpl& builder);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Impl() override;
    lattix::meta::Class const& getMetaClass() const override;
    void invalidate() override;
    bool hasPropertyValue(P property, Tag tag) const override;
    lattix::Value getPropertyValue(P property, Tag tag) const override;
    void setPropertyValue(P property, V value, Tag tag) override;
    void doDestroy(bool a, bool b) override;
    void inverseAdd(E element, P property) override;
    void inverseRemove(E element, P property) override;
    bool inverseContainsProxyTo(E element, P property) const override;
    void disassociateIncoming() override;
    void convertReferencesToProxies(bool flag, boost::optional<lattix::ProxyId>& id) override;
    void basicDisassociateAll() override;
    Changes* createChanges() const override;
    lattix::ModelElement::Impl::Storage* createStorage() const override;
    void copyValue(lattix::ModelElement::Impl::Storage* storage,
                   unsigned long index) const override;
    void copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) override;
    lattix::meta::Property getPropertyByIndex(unsigned long index) const override;

private:
    friend struct model::Properties<CompileCommand>;

    std::u16string m_SrcFile;
    std::u16string m_WorkingDir;
    LanguageStandard m_Language = LanguageStandard::C90;
    IncludeDirsCollection m_IncludeDirs;
    DefinesCollection m_Defines;
};

/// The saved old values of one compile command; saved collections have no owner.
class TAVRO_CLANG_API CompileCommand::Impl::Storage : public lattix::ModelElement::Impl::Storage {
public:
    Storage(boost::uuids::uuid const& id, lattix::Model const& model,
            lattix::meta::Class const& metaClass, unsigned long count);

    // The framework's slots, in order (reflection, undo, destruction; not for callers).
    ~Storage() override;
    bool revertUnchanged(lattix::ModelElement::Impl* element) override;
    lattix::Value getOldValue(P property, Tag tag) const override;

private:
    friend struct model::Properties<CompileCommand>;

    /// Whether a value is saved for the property index (model::changed).
    bool changed(unsigned long index) const;

    std::u16string m_SrcFile;
    std::u16string m_WorkingDir;
    LanguageStandard m_Language = LanguageStandard::C90;
    // Made by getOldValue when it is asked for a collection nothing was saved of.
    mutable std::unique_ptr<IncludeDirsCollection> m_IncludeDirs;
    mutable std::unique_ptr<DefinesCollection> m_Defines;
};

/// The pending values of a compile command builder; a value counts only when its bit is
/// set. The builder owns its define builders until it is destroyed.
class TAVRO_CLANG_API CompileCommand::Impl::BuilderImpl {
public:
    explicit BuilderImpl(lattix::ModelElement::Builder& builder) : m_builder(builder) {}
    virtual ~BuilderImpl();

    lattix::ModelElement::Builder& builder() const { return m_builder; }
    /// Whether a value is set for the property index (model::isSet).
    bool isSet(unsigned long index) const;

    void doSetSrcFile(std::u16string const& srcFile) { m_SrcFile = srcFile; }
    std::u16string getSrcFile() const;
    void doSetWorkingDir(std::u16string const& workingDir) { m_WorkingDir = workingDir; }
    std::u16string getWorkingDir() const;
    void doSetLanguage(LanguageStandard const& language) { m_Language = language; }
    LanguageStandard getLanguage() const;

    void doAddIncludeDirs(std::u16string const& includeDir);
    void doAddIncludeDirs(std::initializer_list<std::u16string> includeDirs);
    void doClearIncludeDirs() { m_IncludeDirs.clear(); }
    std::vector<std::u16string> const& getIncludeDirs() const { return m_IncludeDirs; }

    void doAddDefines(std::unique_ptr<lattix::ModelElement::Builder> define);
    void doClearDefines() { m_Defines.clear(); }
    std::vector<std::unique_ptr<lattix::ModelElement::Builder>> const& getDefines() const {
        return m_Defines;
    }

    /// The index of the property served, or NOT_SERVED.
    unsigned long doSetOrAdd(lattix::meta::Property const& property, lattix::Value const& value);
    unsigned long doSetOrAdd(lattix::meta::Property const& property,
                             std::unique_ptr<lattix::ModelElement::Builder>& child);

private:
    lattix::ModelElement::Builder& m_builder;
    std::u16string m_SrcFile;
    std::u16string m_WorkingDir;
    LanguageStandard m_Language = LanguageStandard::C90;
    std::vector<std::u16string> m_IncludeDirs;
    std::vector<std::unique_ptr<lattix::ModelElement::Builder>> m_Defines;
};

class TAVRO_CLANG_API CompileCommand::Builder
    : public CompileCommand::Impl::BuilderBase<CompileCommand::Builder> {
public:
    explicit Builder(lattix::Model const& model);
    /// The model is given later (setModel).
    Builder();

    lattix::meta::Class const& getMetaClass() const override;

    // Typed setters: the bit and the pending value.
    Builder& setSrcFile(std::u16string const& srcFile);
    Builder& setWorkingDir(std::u16string const& workingDir);
    Builder& setLanguage(LanguageStandard const& language);
};

/// The constrainables of one query over compile commands.
class TAVRO_CLANG_API CompileCommand::Constrainables : public lattix::ModelElement::Constrainables {
public:
    template <class V, bool O>
    using Attribute =
        lattix::query::ConstrainableWithAttachment<V, lattix::query::InstanceAttachment, O>;
    template <class T>
    using Relation =
        lattix::query::ConstrainableRelationWithAttachment<T, lattix::query::InstanceAttachment>;

    Constrainables(lattix::query::AbstractQuery& query, lattix::meta::Class const& metaClass,
                   lattix::query::SearchClassMatchMode mode);
    explicit Constrainables(
        std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
            queryAndMode);

    Attribute<std::u16string, false> srcFile;
    Attribute<std::u16string, false> workingDir;
    Attribute<LanguageStandard, false> language;
    Relation<Define> defines;
};

inline CompileCommand::Impl* CompileCommand::getImpl() const {
    return static_cast<Impl*>(m_impl);
}
inline CompileCommand::Impl* CompileCommand::operator->() const {
    model::requireLive(m_impl);
    return getImpl();
}

} // namespace tavro::internal::clang
