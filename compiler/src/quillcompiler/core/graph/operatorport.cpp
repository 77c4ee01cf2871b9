// Operator ports: connector insertion, completeness, hashes and the connected datum.
#include "quillcompiler/core/graph/operatorport.h"

#include <algorithm>
#include <vector>

#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/values/structuralhash.h"

namespace quill::compiler::core {

namespace {

constexpr std::uint32_t kPortHashSeed = 199;

} // namespace

OperatorPort::OperatorPort(const char* in_pName, const Type& in_rType)
    : CRTTIHierarchyClass(in_rType), mName(in_pName != nullptr ? in_pName : "") {}

OperatorPort::OperatorPort(const OperatorPort& in_rOther)
    : CRTTIHierarchyClass(in_rOther), mName(in_rOther.mName), mOptional(in_rOther.mOptional) {}

OperatorPort::~OperatorPort() = default;

Port::iterator OperatorPort::InsertConnector(iterator in_position, Connector* in_pConnector, const TypePath& in_rPath) {
    return Port::InsertConnector(in_position, in_pConnector, in_rPath);
}

bool OperatorPort::IsComplete() const {
    if (mOperator == nullptr)
        return false;
    std::vector<TypePath> lSeen;
    for (const Connector* lConnector : *this) {
        const Connector* lFar = lConnector->GetOppositeConnector();
        if (lFar == nullptr || !lFar->IsAttached())
            return false;
        for (const TypePath& lPath : lSeen)
            if (lPath.Overlaps(lConnector->GetPath()))
                return false;
        lSeen.push_back(lConnector->GetPath());
        const Graph* lGraph = static_cast<const Data*>(lFar->GetPort())->GetGraph();
        if (lGraph == nullptr || lGraph != mOperator->GetGraph())
            return false;
    }
    return true;
}

EAccessLevel OperatorPort::GetThirdAccessLevel() const { return EAccessLevel_None; }

std::uint32_t OperatorPort::GetHash() const {
    const std::uint32_t lCount = HashKey(size(), 0, kPortHashSeed);
    const std::uint32_t lName = HashText(mName, kPortHashSeed);
    const std::uint32_t lBoth = HashKey(lName, lCount, kPortHashSeed);
    return HashKey(mOptional ? 1 : 0, lBoth, kPortHashSeed);
}

Data* OperatorPort::GetConnectedData() const {
    if (empty())
        return nullptr;
    const Connector* lFar = (*begin())->GetOppositeConnector();
    return lFar != nullptr ? static_cast<Data*>(lFar->GetPort()) : nullptr;
}

DataConnector* OperatorPort::GetFirstDataConnector() const {
    if (empty())
        return nullptr;
    return static_cast<DataConnector*>((*begin())->GetOppositeConnector());
}

OperatorPortVector::const_iterator FindByName(const OperatorPortVector& in_rPorts, const std::string& in_rName) {
    return std::find_if(in_rPorts.begin(), in_rPorts.end(),
                        [&](const OperatorPort* in_pPort) { return in_pPort->GetName() == in_rName; });
}

} // namespace quill::compiler::core
