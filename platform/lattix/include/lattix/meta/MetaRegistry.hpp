#pragma once

// The process-wide registry of metamodel types.

#include "lattix/Builder.hpp"
#include "lattix/Model.hpp"
#include "lattix/meta/Handles.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lattix {
namespace meta {

class LATTIX_API MetaRegistry {
public:
    /// Recursive; records its depth; a failed lock throws std::system_error.
    class LATTIX_API Mutex {
    public:
        void lock();
        void unlock();
        bool try_lock();
        int depth() const { return m_depth; }
        int maxDepth() const { return m_maxDepth; }
        void resetMaxDepth() { m_maxDepth = m_depth; }

    private:
        std::recursive_mutex m_mutex;
        int m_depth = 0;
        int m_maxDepth = 0;
    };

    using CollectionFactory = AbstractOwnedCollection* (*)(ModelElement const&, Property const&);
    using BuilderFactory = std::unique_ptr<ModelElement::Builder> (*)(Model const&);

    struct TypeNames {
        std::string nativeName;
        std::string qualifiedName;
        std::string typeIdName;
    };

    /// Never deleted; safe at library load.
    static MetaRegistry& getInstance();

    Model getModel() const;
    Model::Freezer& getFreezer();
    Mutex& getMutex();

    /// Empty when missing or removed.
    PrimitiveType getPrimitiveType(std::u16string const& name) const;
    /// Alive types only, the newest when several match.
    Type getType(std::u16string const& qualifiedName) const;

    /// Null factories allowed; a repeat replaces.
    void registerType(Type const& type, CollectionFactory collections, BuilderFactory builders);
    void registerTypeNames(Type const& type, std::string const& nativeName,
                           std::string const& qualifiedName, std::string const& typeIdName);
    /// That type registered with that non-empty type-identity name.
    bool isCorrectTypeForTypeId(PrimitiveType const& type, std::string const& typeIdName) const;

    CollectionFactory getCollectionFactory(Type const& type) const;
    BuilderFactory getBuilderFactory(Type const& type) const;
    /// Empty names when none were registered.
    TypeNames getTypeNames(Type const& type) const;
    std::vector<Package> getRootPackages() const;

    // Root bookkeeping used by AbstractMetaPackage.
    void addRootPackage(std::u16string const& key, Package const& package);
    /// False for an unknown key.
    bool removeRootPackage(std::u16string const& key);

    // Standard types; the test hooks remove and restore them.
    void removeStandardType(std::u16string const& name);
    void restoreStandardTypes();

    struct State;

private:
    MetaRegistry();
    ~MetaRegistry() = delete;

    Model m_model;
    Mutex m_mutex;
    State* m_state;
};

} // namespace meta
} // namespace lattix
