// OperatorPort: a named end of an operator through which it reads and/or writes a datum.
#pragma once

#include <string>
#include <vector>

#include "quillcompiler/core/graph/accesslevel.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/graph/port.h"

namespace quill::compiler::core {

class Data;
class DataConnector;
class Operator;

// A named end of an operator through which it reads and/or writes one datum or a part of it.
// Each kind states its accesses as levels and as masks over the port's type.
class OperatorPort : public CRTTIHierarchyClass<OperatorPort, Port> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::OperatorPort";

    // No owner, not optional, no connectors.
    OperatorPort(const char* in_pName, const Type& in_rType);
    // Name, type and optional flag; no owner, no connectors.
    OperatorPort(const OperatorPort& in_rOther);
    ~OperatorPort() override;

    OperatorPort* Clone() const override = 0;
    iterator InsertConnector(iterator in_position, Connector* in_pConnector, const TypePath& in_rPath) override;
    // False without an owner, or when a connection leads nowhere, leaves the operator's graph, or
    // addresses a sub-path equal to or nested with that of an earlier connection of this port.
    bool IsComplete() const override;
    // None, an empty mask: the plain kinds have no third access.
    EAccessLevel GetThirdAccessLevel() const override;
    // Seed 199: {u64 connector count, u32 0}, the name's bytes, then the optional flag; the type
    // and masks take no part.
    std::uint32_t GetHash() const override;

    virtual EAccessLevel GetReadLevel() const = 0;
    virtual EAccessLevel GetWriteLevel() const = 0;
    virtual EAccessLevel GetReadWriteLevel() const = 0;
    virtual EAccessLevel GetWriteOnlyLevel() const = 0;
    virtual EAccessLevel GetReadOnlyLevel() const = 0;
    virtual const Mask& GetReadMask(Mask& io_rScratch) const = 0;
    virtual const Mask& GetWriteMask(Mask& io_rScratch) const = 0;
    // What the port reads and writes (read ∩ write).
    virtual const Mask& GetReadWriteMask(Mask& io_rScratch) const = 0;
    // What it writes without reading (write − read).
    virtual const Mask& GetWriteOnlyMask(Mask& io_rScratch) const = 0;
    // Everything it touches (read ∪ write).
    virtual const Mask& GetAccessedMask(Mask& io_rScratch) const = 0;

    const std::string& GetName() const { return mName; }
    Operator* GetOperator() const { return mOperator; }
    bool IsOptional() const { return mOptional; }
    void SetOptional(bool in_bValue) { mOptional = in_bValue; }

    // The datum at the other end of the first connection; null without one (or when that end is
    // detached).
    Data* GetConnectedData() const;
    // The data end of the first connection; null without one.
    DataConnector* GetFirstDataConnector() const;

private:
    friend class Operator;

    std::string mName;
    Operator* mOperator = nullptr;
    bool mOptional = false;
};

using OperatorPortVector = std::vector<OperatorPort*>;

// The first port of that name, or in_rPorts.end().
OperatorPortVector::const_iterator FindByName(const OperatorPortVector& in_rPorts, const std::string& in_rName);

} // namespace quill::compiler::core
