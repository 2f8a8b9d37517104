#pragma once

// The method objects of the package's three static model operations.

#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysMethod.hpp"

namespace tavro::internal::clang::hostif {

/// A static operation, the body in `invoke`.
class StaticOperation : public objsys::factory::ObjsysMethod {
public:
    explicit StaticOperation(char const* name)
        : ObjsysMethod(
              name, objsys::factory::MethodAttributes(objsys::factory::MethodAttributes::Static)) {}
};

/// "runAnalyses": both lists converted in the host's element order, then refused with
/// "InvalidHandle" when an entry has no live element, before the service is asked; an
/// array not of the expected class is refused so before any of its elements is read.
class RunAnalysesMethod final : public StaticOperation {
public:
    using StaticOperation::StaticOperation;
    void invoke(objsys::OBSClient const* client, int& nOut, objsys::OBSValue* out, int nIn,
                objsys::OBSValue const* in) override;
};

/// "runFormat": the whole texts of a string vector or of a cell array of char arrays.
class RunFormatMethod final : public StaticOperation {
public:
    using StaticOperation::StaticOperation;
    void invoke(objsys::OBSClient const* client, int& nOut, objsys::OBSValue* out, int nIn,
                objsys::OBSValue const* in) override;
};

/// "isClangToolingAvailable": one logical output.
class IsClangToolingAvailableMethod final : public StaticOperation {
public:
    using StaticOperation::StaticOperation;
    void invoke(objsys::OBSClient const* client, int& nOut, objsys::OBSValue* out, int nIn,
                objsys::OBSValue const* in) override;
};

} // namespace tavro::internal::clang::hostif
