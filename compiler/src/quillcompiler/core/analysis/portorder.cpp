// The stable order of ports by owner DataID, then by port index.
#include "quillcompiler/core/analysis/portorder.h"

#include <cstddef>
#include <functional>

#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

namespace {

// ComparePorts compares the owner first and the rank second. A key left at its defaults, with no
// owner, is what an operator port without an operator gets.
struct PortKey {
    const Data* mOwner = nullptr;
    // 0 for the datum itself, 1 + index for an operator's port.
    std::size_t mRank = 0;
};

PortKey KeyOf(const Port* in_pPort) {
    if (const Data* lData = AsA<Data>(in_pPort))
        return {lData, 0};
    const auto* lPort = static_cast<const OperatorPort*>(in_pPort);
    if (lPort->GetOperator() == nullptr)
        return {};
    // Adding 1 keeps rank 0 for the operator as a datum: its port at index 0 gets rank 1 and so
    // sorts right after it.
    return {lPort->GetOperator(), 1 + lPort->GetOperator()->GetPortIndex(lPort)};
}

} // namespace

int ComparePorts(const Port* in_pA, const Port* in_pB) {
    if (in_pA == in_pB)
        return 0;
    if (in_pA == nullptr || in_pB == nullptr)
        return in_pA == nullptr ? -1 : 1;
    const PortKey lA = KeyOf(in_pA);
    const PortKey lB = KeyOf(in_pB);
    if ((lA.mOwner == nullptr) != (lB.mOwner == nullptr))
        return lA.mOwner == nullptr ? -1 : 1;
    // Different owners whose names compare equal are not told apart here; the rank and then the
    // address decide.
    if (lA.mOwner != nullptr && lA.mOwner != lB.mOwner) {
        const int lNames = lA.mOwner->GetName().Compare(lB.mOwner->GetName());
        if (lNames != 0)
            return lNames;
    }
    if (lA.mRank != lB.mRank)
        return lA.mRank < lB.mRank ? -1 : 1;
    // std::less orders unrelated pointers totally, which the built-in operator does not promise.
    return std::less<const Port*>()(in_pA, in_pB) ? -1 : 1;
}

} // namespace quill::compiler::core
