// Operators: their ports, port changes, hashes, scope change and execution flags.
#include "quillcompiler/core/graph/operator.h"

#include <algorithm>
#include <stdexcept>

#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/values/structuralhash.h"

namespace quill::compiler::core {

namespace {

// Implements the part that all operators share: owning an ordered list of ports, hashing and
// disconnecting them, and keeping execution flags. Ports enter through InsertPort, which makes the
// operator their owner, and leave through RemovePort, which deletes them; copying and destruction
// go through the same two. A port's mOperator is set exactly while it is in mPorts, and InsertPort
// relies on this to refuse a port that already has an owner. Broken preconditions raise a
// runtime_error whose text is the failed condition.
Type TypeOfOwner(const Graph* in_pOwner) { return in_pOwner != nullptr ? in_pOwner->GetType() : Type(); }

[[noreturn]] void ThrowNotAPort() { throw std::runtime_error("portit != end()"); }

} // namespace

Operator::Operator(const DataID& in_rName, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, TypeOfOwner(in_pOwner), in_pOwner) {}

Operator::Operator(const Operator& in_rOther)
    : CRTTIHierarchyClass(in_rOther),
      mInitOnly(in_rOther.mInitOnly),
      mTermOnly(in_rOther.mTermOnly),
      mScopeChange(in_rOther.mScopeChange),
      mWatchTag(in_rOther.mWatchTag),
      mInheritedFlag(in_rOther.mInheritedFlag) {
    try {
        // With the capacity reserved, inserting a clone cannot fail on reallocation while nobody
        // owns the clone yet.
        mPorts.reserve(in_rOther.mPorts.size());
        for (const OperatorPort* lPort : in_rOther.mPorts)
            Operator::InsertPort(mPorts.end(), lPort->Clone());
    } catch (...) {
        // The destructor doesn't run when a constructor throws, so the ports cloned so far are
        // deleted here.
        while (!mPorts.empty())
            Operator::RemovePort(mPorts.begin());
        throw;
    }
}

Operator::~Operator() {
    while (!mPorts.empty())
        Operator::RemovePort(mPorts.begin());
}

bool Operator::IsComplete() const {
    // Also true for an operator without ports.
    return std::all_of(mPorts.begin(), mPorts.end(), [](const OperatorPort* in_pPort) { return in_pPort->IsComplete(); });
}

std::uint32_t Operator::GetHash() const {
    const std::uint32_t lSeed = Data::GetHash();
    std::uint32_t lHash = HashKey(mPorts.size(), 0, lSeed);
    // Each step feeds in the previous hash, so port order matters. For two ports: HashKey(2, 0,
    // seed), then the first port's hash with that result, then the second port's hash with the new
    // one.
    for (const OperatorPort* lPort : mPorts)
        lHash = HashKey(lPort->GetHash(), lHash, lSeed);
    return lHash;
}

bool Operator::DisconnectAll() {
    bool lHad = false;
    // The call stands left of the || so that it runs for every port; the other way round, the
    // first true would skip the rest.
    for (OperatorPort* lPort : mPorts)
        lHad = lPort->DisconnectAll() || lHad;
    return lHad;
}

bool Operator::IsRequired() const { return false; }

bool Operator::IsTrivial() const { return false; }

EContainerScopeChange Operator::GetScopeChange() const { return mScopeChange; }

void Operator::SetScopeChange(EContainerScopeChange in_eChange) { mScopeChange = in_eChange; }

bool Operator::AddPort(OperatorPort* in_pPort) { return InsertPort(mPorts.end(), in_pPort); }

bool Operator::InsertPort(PortPosition in_position, OperatorPort* in_pPort) {
    if (in_pPort == nullptr || in_pPort->GetOperator() != nullptr)
        throw std::runtime_error("in_pPort->GetOperator() == nullptr");
    // Inserted before mOperator is set, so a failed insertion leaves the port without an owner.
    // Port positions held by callers may be invalid afterwards.
    mPorts.insert(in_position, in_pPort);
    in_pPort->mOperator = this;
    return true;
}

Operator::PortPosition Operator::RemovePort(PortPosition in_position) {
    if (in_position == mPorts.end())
        ThrowNotAPort();
    OperatorPort* lPort = *in_position;
    const PortPosition lNext = mPorts.erase(in_position);
    lPort->mOperator = nullptr;
    delete lPort;
    return lNext;
}

std::size_t Operator::GetPortIndex(const OperatorPort* in_pPort) const {
    // For a foreign port std::find yields the end position, which the other overload turns into
    // the error.
    return GetPortIndex(std::find(mPorts.begin(), mPorts.end(), in_pPort));
}

std::size_t Operator::GetPortIndex(PortPosition in_position) const {
    if (in_position == mPorts.end())
        ThrowNotAPort();
    return static_cast<std::size_t>(in_position - mPorts.begin());
}

bool Operator::DetachAllPorts() {
    bool lHad = false;
    for (OperatorPort* lPort : mPorts)
        lHad = lPort->DetachConnectors() || lHad;
    return lHad;
}

void Operator::SetInitOnly(bool in_bValue) {
    // Clearing a flag always succeeds, so switching from one to the other means clearing the old
    // one first.
    if (in_bValue && mTermOnly)
        throw std::runtime_error("!in_bValue || !mTermOnly");
    mInitOnly = in_bValue;
}

void Operator::SetTermOnly(bool in_bValue) {
    if (in_bValue && mInitOnly)
        throw std::runtime_error("!in_bValue || !mInitOnly");
    mTermOnly = in_bValue;
}

void Operator::RefusePortChange() { throw std::runtime_error("false"); }

} // namespace quill::compiler::core
