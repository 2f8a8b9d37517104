/*
 * Answers the yes/no and numeric questions of a class description with fixed values, so that a
 * derived description need not spell them out. Four answers come from a PlainAnswers passed at
 * construction and copied into the object; the others are constants in the overrides. Nothing here
 * changes an answer later, so each instance replies the same way for its whole life.
 */
#pragma once

// For the stand-ins' own host classes and for test fixtures: a class description with
// the plain answers of a class that is nobody's product class. The four answers in
// which such classes differ are given at construction.

#include <objsys/ClassInfo.hpp>

namespace objsys::ext {

// Each flag left out stays false. The fields can be filled by position, so `{true, true}` sets
// factoryClass and handle; reordering them would silently change such initializers.
struct PlainAnswers {
    bool factoryClass = false;
    bool handle = false;
    bool childrenSaved = false;
    bool idConsistent = false;
};

class PlainClassInfo : public OBSClassInfo {
public:
    explicit PlainClassInfo(PlainAnswers answers) : m_answers(answers) {}

    void updateInstance(OBSInterface*) override {}
    bool isFactoryClass() const override { return m_answers.factoryClass; }
    bool isHidden() const override { return false; }
    bool isCompatibleInexactProperties() const override { return false; }
    bool isFullNameDisplayed() const override { return false; }
    // Independent of isHandleCompatible, which stays false even when this answers true.
    bool isHandle() const override { return m_answers.handle; }
    bool isHandleCompatible() const override { return false; }
    int getConnectAccess() const override { return 0; }
    int getConnectivity() const override { return 0; }
    bool areChildrenSaved() const override { return m_answers.childrenSaved; }
    bool isAbstract() const override { return false; }
    bool useClassDefaultsOnLoad() const override { return false; }
    bool isSealed() const override { return false; }
    bool isPropertyTruncationAllowed() const override { return false; }
    bool arePropertiesCaseInsensitive() const override { return false; }
    // This answer and the next two are the only fixed ones that are true.
    bool isInstanceLeaf() const override { return true; }
    bool isDestructible() const override { return true; }
    bool isLocked() const override { return true; }
    void* getModule() const override { return nullptr; }
    bool areClassFunctionsAllowed() const override { return false; }
    bool areExtensionMethodsAllowed() const override { return false; }
    bool usesRootRecords() const override { return false; }
    bool doEventsHaveSeparateNamespace() const override { return false; }
    bool doesInexactPropertyNameIssueWarning() const override { return false; }
    bool usesCustomChildrenList() const override { return false; }
    int getArrayNature() const override { return 0; }
    void classIsAbstract() override {}
    // Agrees with updateInstance, whose body does nothing.
    bool allowInstanceUpdates() const override { return false; }
    bool isIDConsistent() const override { return m_answers.idConsistent; }

private:
    PlainAnswers m_answers;
};

} // namespace objsys::ext
