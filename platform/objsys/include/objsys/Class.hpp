#pragma once

#include "objsys/Export.hpp"
#include "objsys/Fwd.hpp"
#include "objsys/Interface.hpp"
#include "objsys/Interned.hpp"
#include "objsys/Value.hpp"

#include <memory>
#include <string>
#include <vector>

namespace objsys {

/// Walks interfaces; `nextElement` answers null at the end. The interfaces are
/// borrowed and live as long as the iterator.
class OBJSYS_API OBSIterator {
public:
    virtual ~OBSIterator();
    virtual OBSInterface* nextElement() = 0;
};
using OBSIteratorPtr = std::unique_ptr<OBSIterator>;

/// Records one class's definition while its definer runs; one per class, alive
/// as long as the class. The add operations own their object once they return.
class OBJSYS_API OBSClassBuilder {
public:
    struct Superclass {
        OBSInternedBase name;
        int a, b, c;
    };

    virtual ~OBSClassBuilder();
    /// Records a superclass; names resolve when asked (unknown names match nothing).
    virtual void addSuperclass(OBSInternedBase const& name, int a, int b, int c);
    virtual void addProperty(OBSPropInfo* property);
    virtual void addMethod(OBSMethodInfo* method);
    virtual void addEnumerationValue(OBSEnumInfo* literal);
    /// The short name of the class; every constructor is the method of that name.
    virtual char const* getClassName() const;
    /// The interned full name of the class.
    virtual OBSInternedBase getInternedName() const;
    /// Runs a superclass constructor on `self`. For the built-in "int32"
    /// constructor the host writes in[0]'s number into self's int32 content;
    /// otherwise it invokes `superCtor` with the cells.
    virtual void callSuperclassConstructor(OBSInterfacePtr self, int nSuper,
                                           OBSInternedBase const* superNames,
                                           OBSMethodInfo* superCtor, int nOut, OBSValue* out,
                                           int nIn, OBSValue const* in, int flags);

    /// Readers.
    std::vector<Superclass> const& getSuperclasses() const noexcept { return m_superclasses; }
    std::vector<OBSPropInfo*> const& getProperties() const noexcept { return m_properties; }
    std::vector<OBSMethodInfo*> const& getMethods() const noexcept { return m_methods; }
    std::vector<OBSEnumInfo*> const& getEnumerationValues() const noexcept { return m_literals; }

    OBSClassBuilder(OBSClassBuilder const&) = delete;
    OBSClassBuilder& operator=(OBSClassBuilder const&) = delete;

private:
    friend class OBSClass;
    friend struct Registry;
    explicit OBSClassBuilder(OBSClass* cls) noexcept : m_class(cls) {}
    /// Destroys every member (a definer that threw, or a reset).
    void clear() noexcept;

    OBSClass* m_class;
    std::vector<Superclass> m_superclasses;
    std::vector<OBSPropInfo*> m_properties;
    std::vector<OBSMethodInfo*> m_methods;
    std::vector<OBSEnumInfo*> m_literals;
};

/// A registered host class.
class OBJSYS_API OBSClass {
public:
    /// The class of this full name, or null.
    static OBSClass* getClass(OBSInternedBase const& fullName, OBSClient const* client);

    virtual ~OBSClass();
    /// Every member (properties, methods, literals, in that order); defines the
    /// class first.
    virtual OBSIteratorPtr getMemberIterator();
    /// The methods of this name, this class's own first, then each superclass's;
    /// defines the class first.
    virtual OBSIteratorPtr findMethods(OBSInternedBase const& name);

    OBSInternedBase getInternedName() const noexcept { return m_name; }
    std::string const& getShortName() const noexcept { return m_shortName; }
    OBSClassInfo* getClassInfo() const noexcept { return m_info; }
    OBSPackage* getPackage() const noexcept { return m_package; }

    /// Runs the definer once (`defineClass(builder, defaultClient())`). A
    /// definer that throws leaves the class undefined, the members it added
    /// destroyed, and the error passes; the next trigger retries.
    void define();
    bool isDefined() const noexcept { return m_defined; }
    OBSClassBuilder const& getBuilder() const noexcept { return m_builder; }
    /// The known superclasses, in order (defines the class).
    std::vector<OBSClass*> getSuperclasses();
    /// True when `name` is this class or a superclass, at any depth.
    bool isA(OBSInternedBase const& name);
    /// The first method of this name here or in a superclass, or null.
    OBSMethodInfo* findMethod(OBSInternedBase const& name);
    /// The first property of this name here or in a superclass, or null.
    OBSPropInfo* findProperty(OBSInternedBase const& name);
    /// The literal of this name, or null.
    OBSEnumInfo* findEnumerationValue(OBSInternedBase const& name);

    OBSClass(OBSClass const&) = delete;
    OBSClass& operator=(OBSClass const&) = delete;

private:
    friend struct Registry;
    OBSClass(OBSClassInfo* info, OBSInternedBase name, std::string shortName, OBSPackage* package);

    OBSClassInfo* m_info;
    OBSInternedBase m_name;
    std::string m_shortName;
    OBSPackage* m_package;
    OBSClassBuilder m_builder;
    bool m_defined = false;
    bool m_defining = false;
};

/// The method held by a member interface, or null.
OBJSYS_API OBSMethodInfo* obsiToMethod(OBSInterface* member) noexcept;

} // namespace objsys

using objsys::obsiToMethod;
