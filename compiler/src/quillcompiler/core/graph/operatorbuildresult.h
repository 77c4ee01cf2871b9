// OperatorBuildResult: an operator being built, with the port descriptions and defaults it uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::core {

// Sub-path texts: a list equal to {"full"} stands for the whole value and {"empty"} for nothing;
// any other list is parsed text by text.
using PathTexts = std::vector<std::string>;

const PathTexts& FullPathTexts();
const PathTexts& EmptyPathTexts();

// One constant copied into a port's datum.
struct PortDefaultValue {
    enum EKind : std::uint32_t {
        EKind_Int32 = 0,
        EKind_UInt32 = 1,
        EKind_Float = 2,
        EKind_Bool = 3,
        EKind_Enum = 4, // an unsigned 64-bit value typed like the whole datum
        EKind_String = 5,
    };

    std::uint32_t mKind = EKind_Int32;
    std::int32_t mInt32 = 0;
    std::uint32_t mUInt32 = 0;
    float mFloat = 0.0f;
    bool mBool = false;
    std::uint64_t mUInt64 = 0;
    std::string mText;
    // The sub-element of the datum that receives the constant.
    TypePath mPath;
};

// The front end's description of one input, output or working-space port of a call.
struct CallPortSpec {
    DataID mName;
    Type mType;
    PathTexts mReadPaths;
    PathTexts mWritePaths;
    // Inputs and outputs only.
    std::vector<PortDefaultValue> mDefaults;
};

// An operator being built and the context it is built in. Copies keep the context and the
// operator only: the data lists are the working storage of the builder that fills them.
class OperatorBuildResult {
public:
    OperatorBuildResult() = default;
    OperatorBuildResult(const HOperator& in_operator, const GraphBuildContext* in_pOwner);
    OperatorBuildResult(const OperatorBuildResult& in_rOther);
    OperatorBuildResult& operator=(const OperatorBuildResult& in_rOther);

    // A new port over the datum (at in_rDataPath) with the given masks, connected: through a
    // private copy of the datum with in_bFunctorAvoidance, by a plain appended connection without
    // a type check with in_bDirect, otherwise by ConnectPort. Null, nothing made, without an
    // operator or datum (or, for functor avoidance, without a graph).
    HOperatorPort AddPort(const char* in_pName, const HData& in_data, const Mask& in_rRead, const Mask& in_rWrite,
                          const Mask& in_rThird, bool in_bOptional, bool in_bFunctorAvoidance, bool in_bDirect,
                          const TypePath& in_rDataPath);
    // AddPort at the root path with masks made from path texts; an optional port reads the whole
    // datum and writes nothing, whatever the lists say.
    HOperatorPort AddPortFromPaths(const char* in_pName, const HData& in_data, const PathTexts& in_rRead,
                                   const PathTexts& in_rWrite, const PathTexts& in_rThird, bool in_bOptional);
    // A new datum of the owner graph with a port over it ("InputPort", "OutputPort",
    // "WorkSpacePort"); null without an owner context.
    HData AddInputPort(const DataID& in_rName, const Type& in_rType, const PathTexts& in_rRead,
                       const PathTexts& in_rWrite);
    HData AddOutputPort(const DataID& in_rName, const Type& in_rType, const PathTexts& in_rRead,
                        const PathTexts& in_rWrite);
    HData AddWorkSpacePort(const DataID& in_rName, const Type& in_rType, const PathTexts& in_rRead,
                           const PathTexts& in_rWrite);

    HOperator GetOperator() const { return mOperator; }
    // The caller knows the operator is a BindOperator.
    HBindOperator GetBindOperator() const;
    const GraphBuildContext& GetOwner() const { return mOwner; }
    bool HasOwner() const { return mOwner.mGraph != nullptr; }
    const std::vector<HData>& GetInputs() const { return mInputs; }
    const std::vector<HData>& GetOutputs() const { return mOutputs; }
    const std::vector<HData>& GetWorkspaces() const { return mWorkspaces; }

private:
    HData AddDataPort(const char* in_pPortName, std::vector<HData>& io_rList, const DataID& in_rName,
                      const Type& in_rType, const PathTexts& in_rRead, const PathTexts& in_rWrite);

    GraphBuildContext mOwner;
    HOperator mOperator;
    std::vector<HData> mInputs;
    std::vector<HData> mOutputs;
    std::vector<HData> mWorkspaces;
};

} // namespace quill::compiler::core
