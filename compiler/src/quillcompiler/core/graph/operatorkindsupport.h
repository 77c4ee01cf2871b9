// Support for operator kinds: argument checks and the fixed-ports level.
#pragma once

#include "quillcompiler/core/graph/operator.h"

namespace quill::compiler::core {

class Graph;

// Raises the runtime error in_pText unless in_bCondition holds, else returns the owner. Operator
// kinds check their arguments with it in their base-initialiser list, so that a refused operator
// never joins its graph.
Graph* OwnerIfValid(bool in_bCondition, const char* in_pText, Graph* in_pOwner);

// The level between an operator kind with fixed ports and its base: the virtual AddPort,
// InsertPort and RemovePort raise "false". Builders that must add a port anyway use the base's
// AppendPort or Operator::InsertPort.
template <class Base>
class FixedPortsOperator : public Base {
public:
    using Base::Base;

    bool AddPort(OperatorPort*) override { Operator::RefusePortChange(); }
    bool InsertPort(Operator::PortPosition, OperatorPort*) override { Operator::RefusePortChange(); }
    Operator::PortPosition RemovePort(Operator::PortPosition) override { Operator::RefusePortChange(); }
};

} // namespace quill::compiler::core
