// Data: naming, ownership, reference counts, external access masks and reader/writer queries.
#include "quillcompiler/core/graph/data.h"

#include <cassert>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/constantdata.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/values/structuralhash.h"

namespace quill::compiler::core {

Data::CHomogenizingRule::~CHomogenizingRule() = default;

DataID Data::MakeName(const DataID& in_rName, Graph* in_pOwner) {
    return in_pOwner != nullptr ? in_pOwner->MakeUniqueDataID(in_rName) : in_rName;
}

Data::Data(const DataID& in_rName, const Type& in_rType, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rType), mName(MakeName(in_rName, in_pOwner)) {
    if (in_pOwner != nullptr)
        in_pOwner->AddContainedData(this);
}

Data::Data(const Data& in_rOther)
    : CRTTIHierarchyClass(in_rOther),
      mName(in_rOther.mName),
      mIsMemberData(in_rOther.mIsMemberData),
      mIsWeaklyConstant(in_rOther.mIsWeaklyConstant) {}

Data::~Data() {
    if (mGraph != nullptr) {
        // Only a kind whose constructor failed after the datum joined its graph gets here
        // legitimately; the graph must not keep the pointer either way.
        assert(std::uncaught_exceptions() > 0 && "mGraph == nullptr");
        mGraph->ReleaseContainedData(this);
    }
    mReferenceCount = 0;
}

Data* Data::Clone() const { return new Data(*this); }

EAccessLevel Data::GetThirdAccessLevel() const { return EAccessLevel_None; }

std::uint32_t Data::GetHash() const { return HashKey(size(), 0, 0); }

EAccessLevel Data::GetExternalWriteLevel() const { return EAccessLevel_None; }

EAccessLevel Data::GetExternalReadLevel() const { return EAccessLevel_None; }

const Mask& Data::GetExternalWriteMask(Mask& io_rScratch) const {
    io_rScratch = Mask(GetType());
    return io_rScratch;
}

const Mask& Data::GetExternalReadMask(Mask& io_rScratch) const {
    io_rScratch = Mask(GetType());
    return io_rScratch;
}

const Mask& Data::GetSpecialKindMask(Mask& io_rScratch) const {
    io_rScratch = Mask(GetType());
    if (!GetType().IsDefined())
        return io_rScratch;
    std::vector<std::pair<TypePath, Type>> lPaths;
    GetType().CollectSubPaths(ETypeProperty_Constructor, TypePath::kRootPath, lPaths);
    GetType().CollectSubPaths(ETypeProperty_LifeSpanOther, TypePath::kRootPath, lPaths);
    for (const auto& lPath : lPaths)
        io_rScratch.Add(lPath.first);
    return io_rScratch;
}

bool Data::IsMemberData() const { return mIsMemberData; }

bool Data::IsWeaklyConstant() const { return mIsWeaklyConstant; }

void Data::SetDataID(const DataID& in_rName) {
    if (mGraph != nullptr)
        throw std::runtime_error("GetGraph() == NULL");
    mName = in_rName;
}

void Data::DecreaseReferenceCount() {
    if (mReferenceCount == 0)
        throw std::runtime_error("mReferenceCount > 0");
    --mReferenceCount;
}

namespace {

const OperatorPort* FarPort(const Connector* in_pConnector) {
    return static_cast<const DataConnector*>(in_pConnector)->GetOperatorPort();
}

} // namespace

bool Data::HasReaders() const {
    for (const Connector* lConnector : *this) {
        const OperatorPort* lPort = FarPort(lConnector);
        if (lPort != nullptr && lPort->GetReadLevel() != EAccessLevel_None)
            return true;
    }
    return false;
}

bool Data::HasWriters() const {
    for (const Connector* lConnector : *this) {
        const OperatorPort* lPort = FarPort(lConnector);
        if (lPort != nullptr && lPort->GetWriteLevel() != EAccessLevel_None)
            return true;
    }
    return false;
}

bool Data::GetConnectedMask(Mask& out_rMask) const {
    out_rMask = Mask(GetType());
    for (const Connector* lConnector : *this) {
        out_rMask.Remove(lConnector->GetPath());
        out_rMask.Add(lConnector->GetPath());
    }
    return out_rMask.Simplify();
}

Connector* Data::IsWrittenBefore(Port::const_iterator in_position, const Mask& in_rPortion) const {
    if (IsA<ConstantData>(this))
        return nullptr;
    for (Port::const_iterator lEntry = in_position; lEntry != begin();) {
        --lEntry;
        const OperatorPort* lPort = FarPort(*lEntry);
        if (lPort == nullptr || lPort->GetWriteLevel() == EAccessLevel_None)
            continue;
        const Mask lWritten = Connector::GetWritePortion(static_cast<const DataConnector*>(*lEntry));
        Mask lRest = in_rPortion;
        lRest.Subtract(lWritten);
        if (lRest.empty())
            return *lEntry;
        if (in_rPortion.Intersects(lWritten))
            return nullptr;
    }
    return nullptr;
}

} // namespace quill::compiler::core
