// Small graphs and checks for the tests of the transformations.
// Graphs of their own bound by bind operators, boolean and integer constants, solver calls, and
// the checks every transformation must pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/graphfixture.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graphchecks.h"
#include "quillcompiler/core/graph/validation.h"
#include "rho4/database.h"
#include "rho4/datamodelmgr.h"
#include "rho4/uids.h"
#include "rho4/values.h"

namespace transformtest {

namespace core = quill::compiler::core;
using graphtest::Any;
using graphtest::Connectors;
using graphtest::Id;
using graphtest::In;
using graphtest::InOut;
using graphtest::Out;
using graphtest::Tag;

class TransformFixture : public graphtest::GraphFixture {
protected:
    // Graphs of their own refer to each other: all are emptied before any goes.
    void TearDown() override {
        for (const auto& lGraph : mGraphs)
            lGraph->Clear();
        if (mGraph)
            mGraph->Clear();
        mGraphs.clear();
        GraphFixture::TearDown();
    }

    // A graph of its own (not contained in another), owned by the fixture.
    core::Graph* NewGraph(const char* in_pName) {
        mGraphs.push_back(std::make_unique<core::Graph>(Id(in_pName), T("Job")));
        return mGraphs.back().get();
    }

    // A bind operator in in_pOwner as the front end makes them: its "compound" port reads a
    // reference to in_pBound, "functor" writes a datum, the three memory blocks are instances of
    // the bound graph; then one binding per given port.
    core::BindOperator* Bind(core::Graph* in_pOwner, core::Graph* in_pBound, bool in_bController = false,
                             std::initializer_list<graphtest::PortSpec> in_bindings = {}, const char* in_pName = "bind") {
        auto* lBind = new core::BindOperator(Id(in_pName), T("Fn"), in_pOwner);
        lBind->SetControllerFlag(in_bController);
        for (const graphtest::PortSpec& lSpec : in_bindings)
            lBind->AppendPort(MakePort(lSpec));
        auto* lReference = new core::ExternalDataReference(Id("ref"), in_pBound, in_pOwner);
        link(lBind, "compound", lReference);
        link(lBind, "functor", MakeData("functor", "Fn", in_pOwner));
        const struct {
            const char* mPort;
            core::EGraphMemoryKind mKind;
            bool mMember;
        } kBlocks[] = {{"memberdata", core::EGraphMemoryKind_MemberData, true},
                       {"weaklyconstant", core::EGraphMemoryKind_WeaklyConstant, true},
                       {"debugdata", core::EGraphMemoryKind_DebugData, false}};
        for (const auto& lBlock : kBlocks) {
            auto* lInstance = new core::GraphDataInstance(Id(lBlock.mPort), in_pBound, lBlock.mKind, in_pOwner);
            lInstance->SetMemberData(lBlock.mMember);
            lInstance->SetWeaklyConstant(lBlock.mKind == core::EGraphMemoryKind_WeaklyConstant);
            link(lBind, lBlock.mPort, lInstance);
        }
        return lBind;
    }

    core::DataValue BoolValue(bool in_bValue) {
        auto lValue = Database().CreateValue(rho4::UID_BoolType);
        rho4::DynamicPtrCast<rho4::INumericVal<bool>>(lValue)->SetValue(in_bValue);
        return core::DataValue(lValue.Get());
    }
    core::DataValue Int32Value(std::int32_t in_value) {
        auto lValue = Database().CreateValue(rho4::UID_Int32Type);
        rho4::DynamicPtrCast<rho4::INumericVal<std::int32_t>>(lValue)->SetValue(in_value);
        return core::DataValue(lValue.Get());
    }

    // A solver call with the given ports.
    core::CallSolverOperator* Solver(const char* in_pName, const std::string& in_function,
                                     std::initializer_list<graphtest::PortSpec> in_ports, bool in_bDeterministic = true,
                                     core::Graph* in_pOwner = nullptr) {
        auto* lCall = new core::CallSolverOperator(Id(in_pName), in_bDeterministic, false, false, in_function, "",
                                                   in_pOwner != nullptr ? in_pOwner : G());
        for (const graphtest::PortSpec& lSpec : in_ports)
            lCall->AppendPort(MakePort(lSpec));
        return lCall;
    }

    // Written from outside (an input) or read from outside (an output), whole.
    core::ParameterData* Input(const char* in_pName, const std::string& in_type, core::Graph* in_pOwner = nullptr) {
        return MakeParameter(in_pName, in_type, "{}", "{(root)}", in_pOwner);
    }
    core::ParameterData* Output(const char* in_pName, const std::string& in_type, core::Graph* in_pOwner = nullptr) {
        return MakeParameter(in_pName, in_type, "{(root)}", "{}", in_pOwner);
    }

    // No connection leaves its graph, and every datum read is supplied first.
    static void ExpectValid(core::Graph* in_pGraph) {
        EXPECT_NO_THROW(core::CheckNoCrossGraphConnections(*in_pGraph));
        EXPECT_EQ(core::ValidateAllDataInitialized(*in_pGraph, nullptr, nullptr), 0);
    }

    // The contained datum whose tag is given (the first in DataID order); null when none.
    static core::Data* Find(const core::Graph* in_pGraph, const std::string& in_tag) {
        for (const auto& [lName, lData] : in_pGraph->GetContainedData())
            if (Tag(lData) == in_tag)
                return lData;
        return nullptr;
    }
    // How many contained data carry the tag.
    static std::size_t Count(const core::Graph* in_pGraph, const std::string& in_tag) {
        std::size_t lCount = 0;
        for (const auto& [lName, lData] : in_pGraph->GetContainedData())
            lCount += Tag(lData) == in_tag ? 1 : 0;
        return lCount;
    }

    std::vector<std::unique_ptr<core::Graph>> mGraphs;

private:
    rho4::Database& Database() { return mLibrary->GetAccessor().GetDataModelMgr()->GetDatabase(); }
};

} // namespace transformtest
