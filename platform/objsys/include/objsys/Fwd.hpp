/*
 * Declares the class-system types by name alone, so headers can pass pointers and references to
 * them without including one another.
 */
#pragma once

namespace objsys {

class OBSClient;
class OBSInternedBase;
class OBSPackageInfo;
class OBSPackage;
class OBSClassInfo;
class OBSClassBuilder;
class OBSClass;
class OBSMethodInfo;
class OBSPropInfo;
class OBSEnumInfo;
class OBSEventInfo;
class OBSMethodSignature;
class OBSInterface;
class OBSInterfacePtr;
class OBSIterator;
class OBSTypeConversion;
class OBSTypeRepository;
struct OBSValue;
struct OBSAccessRecord;

} // namespace objsys
