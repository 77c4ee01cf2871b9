// Data: a named value of a graph, owned by the graph that contains it.
#pragma once

#include <cstdint>

#include "quillcompiler/core/graph/accesslevel.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/graph/rtti.h"
#include "quillcompiler/core/graph/traversalmarks.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::core {

class Connector;
class Graph;

// A named value of a graph. With an owner, the name gets the owner's next instance number and the
// datum joins the owner's contained data, which owns it from then on.
class Data : public CRTTIHierarchyClass<Data, Port> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::Data";

    // Tells which connectors of a datum belong to a group (one graph's accesses, for example).
    class CHomogenizingRule {
    public:
        virtual ~CHomogenizingRule();
        virtual bool Accepts(const Connector* in_pConnector) const = 0;
    };

    Data(const DataID& in_rName, const Type& in_rType, Graph* in_pOwner = nullptr);
    // Type, name and both flags; no connections, no owner, reference count 0.
    Data(const Data& in_rOther);
    // The datum must no longer be contained (checked in debug builds; a contained datum is taken
    // out of its graph first, so the graph never keeps a deleted datum).
    ~Data() override;

    Data* Clone() const override;
    EAccessLevel GetThirdAccessLevel() const override;
    // MurmurHashNeutral2 of {u64 connector count, u32 0}, seed 0.
    std::uint32_t GetHash() const override;

    // How much of the datum is written (read) from outside the graph.
    virtual EAccessLevel GetExternalWriteLevel() const;
    virtual EAccessLevel GetExternalReadLevel() const;
    virtual const Mask& GetExternalWriteMask(Mask& io_rScratch) const;
    virtual const Mask& GetExternalReadMask(Mask& io_rScratch) const;
    // The portions that initialise themselves: the sub-paths with a construction function, then
    // those with the third lifespan function.
    virtual const Mask& GetSpecialKindMask(Mask& io_rScratch) const;
    virtual bool IsMemberData() const;
    virtual bool IsWeaklyConstant() const;

    bool HasExternalWritePortions() const { return GetExternalWriteLevel() != EAccessLevel_None; }

    Graph* GetGraph() const { return mGraph; }
    const DataID& GetName() const { return mName; }
    // Only on an uncontained datum ("GetGraph() == NULL").
    void SetDataID(const DataID& in_rName);
    void SetMemberData(bool in_bValue) { mIsMemberData = in_bValue; }
    void SetWeaklyConstant(bool in_bValue) { mIsWeaklyConstant = in_bValue; }

    // Count of the references and graph instances made with this datum as their target.
    std::uint64_t GetReferenceCount() const { return mReferenceCount; }
    void IncreaseReferenceCount() { ++mReferenceCount; }
    // Raises "mReferenceCount > 0" at 0.
    void DecreaseReferenceCount();

    // Some connected operator port reads (writes) a part of the datum.
    bool HasReaders() const;
    bool HasWriters() const;
    // out_rMask becomes the simplified mask of the data-end paths of every connector; answers
    // what the simplification answers.
    bool GetConnectedMask(Mask& out_rMask) const;
    // The nearest earlier connector that alone writes all of the portion; null when the nearest
    // write supplies only part of it, when none does, and always for a constant.
    Connector* IsWrittenBefore(Port::const_iterator in_position, const Mask& in_rPortion) const;

    // Scratch colour for later phases; not set by the graph.
    std::uint64_t mColor = 0;

    // The datum's number among its graph's data, written by a walk that keeps per-datum state in
    // arrays; meaningful only to that walk, while the graph does not change.
    std::uint32_t GetDenseIndex() const { return mDenseIndex; }
    void SetDenseIndex(std::uint32_t in_uIndex) { mDenseIndex = in_uIndex; }

private:
    friend class Graph;

    static DataID MakeName(const DataID& in_rName, Graph* in_pOwner);

    Graph* mGraph = nullptr;
    DataID mName;
    std::uint64_t mReferenceCount = 0;
    bool mIsMemberData = false;
    bool mIsWeaklyConstant = false;
    std::uint32_t mDenseIndex = 0;
};

} // namespace quill::compiler::core
