// BindOperator: yields a functor that evaluates a compound graph with one binding per parameter.
#pragma once

#include <cstdint>

#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

// Binds a compound graph: yields a functor that evaluates the graph connected to its "compound"
// port with one binding per parameter of it. Ports, in index order: 0 "compound" In, 1 "functor"
// Out, 2 "memberdata" InOut, 3 "weaklyconstant" InOut, 4 "debugdata" Out (2 to 4 optional), then
// the "_precondition" In ports, then the binding ports from GetFirstBindingIndex on.
class BindOperator : public CRTTIHierarchyClass<BindOperator, Operator> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::BindOperator";

    static constexpr std::uint64_t kNoResultBinding = ~std::uint64_t(0);
    static constexpr std::uint64_t kFixedPortCount = 5;

    // The five fixed ports: 1 of the functor type, the others of the owner graph's type.
    BindOperator(const DataID& in_rName, const Type& in_rFunctorType, Graph* in_pOwner);
    BindOperator(const BindOperator& in_rOther) = default;

    BindOperator* Clone() const override;
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }

    // Refused ("false"): bindings are added with AppendPort or InsertBindingPort.
    bool AddPort(OperatorPort* in_pPort) override;
    bool InsertPort(PortPosition in_position, OperatorPort* in_pPort) override;
    // The fixed ports cannot be removed: "*portit != GetGraphPort()", "*portit !=
    // GetTargetFunctorPort()", and "idx >= 5" for ports 2 to 4. Removing a precondition port
    // lowers the count; removing a binding before the result binding moves it down by one,
    // removing the result binding itself clears it.
    PortPosition RemovePort(PortPosition in_position) override;

    OperatorPort* GetGraphPort() const { return GetPorts()[0]; }
    OperatorPort* GetTargetFunctorPort() const { return GetPorts()[1]; }
    std::uint64_t GetPreconditionCount() const { return mPreconditionCount; }
    std::uint64_t GetFirstBindingIndex() const { return kFixedPortCount + mPreconditionCount; }
    std::uint64_t GetNbBindings() const { return GetPorts().size() - GetFirstBindingIndex(); }
    PortPosition GetBindings_end() const { return GetPorts().end(); }

    bool IsCallFlagSet() const { return mCall; }
    void SetCallFlag(bool in_bValue) { mCall = in_bValue; }
    bool IsControllerFlagSet() const { return mController; }
    void SetControllerFlag(bool in_bValue) { mController = in_bValue; }
    // Owned by the code generators: the binding table must not be a temporary.
    bool IsGeneratorFlagSet() const { return mGenerator; }
    void SetGeneratorFlag(bool in_bValue) { mGenerator = in_bValue; }

    // The graph the "compound" port is connected to, through chains of external references; null
    // when it is not connected or not to a graph. A controller raises "!IsControllerFlagSet()".
    Graph* GetBoundGraph() const;

    // Stored unchecked; the index counts from the first binding.
    void SetResultBinding(std::uint64_t in_uIndex, const TypePath& in_rPath);
    bool HasResultBinding() const { return mResultBinding != kNoResultBinding; }
    std::uint64_t GetResultBinding() const { return mResultBinding; }
    TypePath GetResultPath() const { return mResultPath; }

    // Inserts a binding port before the position, which must not lie before the first binding
    // ("idx >= GetFirstBindingIndex()"); the result binding keeps naming the same port.
    void InsertBindingPort(PortPosition in_position, OperatorPort* in_pPort);
    // A "_precondition" In port of the datum's type after the existing ones, connected to the
    // datum at the root path; false when one is connected to the datum already. A null datum
    // raises "in_pData != nullptr".
    bool AddPreconditionPort(Data* in_pData);
    // Disconnects and removes the first precondition port connected to the datum; false when
    // there is none.
    bool RemovePrecondition(Data* in_pData);
    // Replaces the unconnected "functor" port ("GetTargetFunctorPort()->empty()") by a new one of
    // the given type at index 1.
    bool ResetTargetFunctorPort(const Type& in_rFunctorType);

private:
    // The first precondition port connected to the datum, or the end.
    PortPosition FindPrecondition(const Data* in_pData) const;

    std::uint64_t mPreconditionCount = 0;
    std::uint64_t mResultBinding = kNoResultBinding;
    TypePath mResultPath;
    bool mCall = false;
    bool mController = false;
    bool mGenerator = false;
};

} // namespace quill::compiler::core
