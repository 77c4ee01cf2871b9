// Builders of constant data copied into a target: typed defaults and plain values.
#include "quillcompiler/core/graph/constants.h"

#include <string>

#include "quill/datamodel/simplevalue.h"
#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/graph/graph.h"

namespace quill::compiler::core {

namespace dm = quill::datamodel;

namespace {

// The constant of the value, copied into the target.
HConstantData MakeConstant(const GraphBuildContext* in_pContext, const DataID& in_rName, dm::CSimpleValue& io_rValue,
                           const Type& in_rType, const HData& in_target, const TypePath& in_rTargetPath) {
    // Repeats the callers' check so that no constant is allocated without a graph to own it or a
    // target to copy into.
    Graph* lGraph = GraphOf(in_pContext);
    if (lGraph == nullptr || !in_target)
        return HConstantData();
    // Resolving has to come before GetInternalValue below, because the callers set only the typed
    // scalar. Without a compile context this step is skipped and the internal value is used as it
    // stands.
    if (in_pContext->mCompileContext != nullptr) {
        // Makes the value's internal value from its typed scalar; the answer is not needed: a
        // value that stays unresolved gives an undefined constant.
        const dm::ItemLibraryAccessor& lLibrary = in_pContext->mCompileContext->GetItemLibraryAccessor();
        lLibrary.ResolveValue(io_rValue);
    }
    // The graph is passed as owner at construction, so the constant belongs to the graph whether
    // or not the copy below succeeds.
    auto* lConstant = new ConstantData(in_rName, DataValue(io_rValue.GetInternalValue().Get()), in_rType, lGraph);
    // The result is ignored on purpose: when the types do not match, no copy operator is made and
    // the caller still gets the constant, unconnected. The whole constant is read, from its root
    // path, and lands at the target's sub-path.
    AddCopyOperator(in_pContext, lConstant, in_target, TypePath::kRootPath, in_rTargetPath, false);
    return HConstantData(lConstant);
}

template <class Setter>
HConstantData MakeNamedTypeConstant(const GraphBuildContext* in_pContext, const DataID& in_rName,
                                    const char* in_pTypeName, Setter&& in_setValue, const HData& in_target,
                                    const TypePath& in_rTargetPath) {
    // Checked before the setter runs and the type is looked up by name, so a call without graph or
    // target does no work at all.
    if (GraphOf(in_pContext) == nullptr || !in_target)
        return HConstantData();
    dm::CSimpleValue lValue;
    // The setter runs right here, before this function returns, which is why the callers' lambdas
    // may capture their arguments by reference.
    in_setValue(lValue);
    return MakeConstant(in_pContext, in_rName, lValue, GetTypeByName(in_pContext, in_pTypeName), in_target,
                        in_rTargetPath);
}

} // namespace

HConstantData AddConstantData(const GraphBuildContext* in_pContext, const DataID& in_rName, std::int32_t in_value,
                              const HData& in_target, const TypePath& in_rTargetPath) {
    // The type name and the setter have to agree: the name picks the constant's type and the
    // setter the scalar stored in the value. The other named overloads follow the same pattern.
    return MakeNamedTypeConstant(
        in_pContext, in_rName, "Int32", [&](dm::CSimpleValue& v) { v.SetInt32Value(in_value); }, in_target,
        in_rTargetPath);
}

HConstantData AddConstantData(const GraphBuildContext* in_pContext, const DataID& in_rName, std::uint32_t in_value,
                              const HData& in_target, const TypePath& in_rTargetPath) {
    return MakeNamedTypeConstant(
        in_pContext, in_rName, "UInt32", [&](dm::CSimpleValue& v) { v.SetUInt32Value(in_value); }, in_target,
        in_rTargetPath);
}

HConstantData AddConstantData(const GraphBuildContext* in_pContext, const DataID& in_rName, float in_value,
                              const HData& in_target, const TypePath& in_rTargetPath) {
    return MakeNamedTypeConstant(
        in_pContext, in_rName, "Float", [&](dm::CSimpleValue& v) { v.SetFloatValue(in_value); }, in_target,
        in_rTargetPath);
}

HConstantData AddConstantData(const GraphBuildContext* in_pContext, const DataID& in_rName, bool in_value,
                              const HData& in_target, const TypePath& in_rTargetPath) {
    return MakeNamedTypeConstant(
        in_pContext, in_rName, "Bool", [&](dm::CSimpleValue& v) { v.SetBoolValue(in_value); }, in_target,
        in_rTargetPath);
}

HConstantData AddConstantData(const GraphBuildContext* in_pContext, const DataID& in_rName, std::uint64_t in_value,
                              const Type& in_rType, const HData& in_target, const TypePath& in_rTargetPath) {
    // This overload gets its type from the caller instead of a name, so it bypasses
    // MakeNamedTypeConstant and needs its own check.
    if (GraphOf(in_pContext) == nullptr || !in_target)
        return HConstantData();
    dm::CSimpleValue lValue;
    lValue.SetUInt64Value(in_value);
    return MakeConstant(in_pContext, in_rName, lValue, in_rType, in_target, in_rTargetPath);
}

HConstantData AddConstantData(const GraphBuildContext* in_pContext, const DataID& in_rName, const char* in_pValue,
                              const HData& in_target, const TypePath& in_rTargetPath) {
    // A null pointer becomes an empty string, so it still yields a constant. The local copy
    // outlives the lambda that refers to it.
    const std::string lText = in_pValue != nullptr ? in_pValue : "";
    return MakeNamedTypeConstant(
        in_pContext, in_rName, "String", [&](dm::CSimpleValue& v) { v.SetStringValue(lText); }, in_target,
        in_rTargetPath);
}

HConstantData AddTypedConstant(const OperatorBuildResult& in_rResult, const DataID& in_rName,
                               const PortDefaultValue& in_rDefault, const HData& in_target) {
    // The context is borrowed from the build result's owner and used only during this call.
    const GraphBuildContext* lContext = &in_rResult.GetOwner();
    const TypePath& lPath = in_rDefault.mPath;
    // The kind says which value field is meaningful; only that field is read, and its type selects
    // the AddConstantData overload. A default of kind Int32 with value 7 and path a thus becomes
    // an "Int32" constant 7 copied to a in the target.
    switch (in_rDefault.mKind) {
    case PortDefaultValue::EKind_Int32:
        return AddConstantData(lContext, in_rName, in_rDefault.mInt32, in_target, lPath);
    case PortDefaultValue::EKind_UInt32:
        return AddConstantData(lContext, in_rName, in_rDefault.mUInt32, in_target, lPath);
    case PortDefaultValue::EKind_Float:
        return AddConstantData(lContext, in_rName, in_rDefault.mFloat, in_target, lPath);
    case PortDefaultValue::EKind_Bool:
        return AddConstantData(lContext, in_rName, in_rDefault.mBool, in_target, lPath);
    case PortDefaultValue::EKind_Enum:
        // An enum default has no type name of its own, so the constant takes the target's type.
        // That type is requested before AddConstantData can run its own check, hence the test
        // here.
        if (!in_target)
            return HConstantData();
        return AddConstantData(lContext, in_rName, in_rDefault.mUInt64, in_target.GetType(), in_target, lPath);
    case PortDefaultValue::EKind_String:
        return AddConstantData(lContext, in_rName, in_rDefault.mText.c_str(), in_target, lPath);
    // An unknown kind makes nothing, and the caller sees it as a null handle.
    default:
        return HConstantData();
    }
}

} // namespace quill::compiler::core
