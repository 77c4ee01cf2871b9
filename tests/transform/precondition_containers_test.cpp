// Tests of container scope conversion: which runtime calls replace each converter, named and placed how.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillcompiler/core/analysis/executionconditionevaluator.h"
#include "quillcompiler/core/analysis/simdcontextevaluator.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "transform/preconditionfixture.h"

namespace {

using namespace preconditiontest;
using graphtest::Connectors;

class ContainerConversion : public PreconditionFixture {
protected:
    core::SIMDScopeConverter* Converter(const char* in_pName, core::Data* in_pFrom, core::Data* in_pTo, bool in_bToContainer,
                                        bool in_bFirst, bool in_bMatch) {
        core::Data* lContainer = in_bToContainer ? in_pTo : in_pFrom;
        auto* lConverter = new core::SIMDScopeConverter(graphtest::Id(in_pName), lContainer->GetType().GetAsSIMDContainer(),
                                                        in_pFrom->GetType(), in_pTo->GetType(), in_bToContainer, in_bFirst,
                                                        in_bMatch, G());
        lConverter->SetScopeChange(in_bToContainer ? core::EContainerScopeChange_Coarsen
                                                   : core::EContainerScopeChange_Refine);
        link(lConverter, in_bToContainer ? "element" : "container", in_pFrom);
        link(lConverter, in_bToContainer ? "container" : "output", in_pTo);
        return lConverter;
    }

    // The SIMD-context evaluation's map of the graph as it stands.
    void Evaluate(core::SIMDContextResult& out_rResult) {
        core::OperatorExecutionConditionMap lOperators;
        core::ExecutionConditionMap lPorts;
        core::CExecutionEvaluator lExecution(nullptr, nullptr);
        ASSERT_EQ(lExecution.Evaluate(G(), lOperators, lPorts), 0);
        out_rResult.m_pPool = &mPool;
        core::CSIMDContextEvaluator lContexts(nullptr, nullptr);
        ASSERT_EQ(lContexts.Evaluate(G(), lPorts, out_rResult), 0);
    }

    // Evaluates and converts.
    void Convert() {
        core::SIMDContextResult lResult;
        Evaluate(lResult);
        EXPECT_EQ(MakePreconditioner()->ConvertContainerAccesses(lResult, G()), 0);
    }

    // "tag: function text" of every solver call, in DataID order, and "tag: get %resource" for
    // the resource fetches.
    std::string Calls() const {
        std::string lText;
        for (const auto& [lName, lData] : mGraph->GetContainedData()) {
            if (const auto* lFetch = core::AsA<core::GetResourceOperator>(lData))
                lText += Tag(lData) + ": get " + static_cast<const std::string&>(lFetch->GetResource()->GetName()) + "\n";
            else if (const auto* lCall = core::AsA<core::CallSolverOperator>(lData))
                lText += Tag(lData) + ": " + lCall->GetFunctionName() + " [" + lCall->GetRequiredModule() + "]\n";
        }
        return lText;
    }

    // "name:type" of each port of the datum of that tag, joined by " ".
    std::string Ports(const std::string& in_tag) const {
        for (const auto& [lName, lData] : mGraph->GetContainedData()) {
            const auto* lOperator = core::AsA<core::Operator>(lData);
            if (lOperator == nullptr || Tag(lData) != in_tag)
                continue;
            std::string lText;
            for (const core::OperatorPort* lPort : lOperator->GetPorts())
                lText += (lText.empty() ? "" : " ") + lPort->GetName() + ":" + lPort->GetType().GetName();
            return lText;
        }
        return "none";
    }

    core::Data* Find(const std::string& in_tag) const {
        for (const auto& [lName, lData] : mGraph->GetContainedData())
            if (Tag(lData) == in_tag)
                return lData;
        return nullptr;
    }

    core::SIMDContextSetPool mPool;
};

// Access, element-wise work and a fill of a container accessed by element: the refining side
// reads the current element through the iterator, the coarsening side writes it through a glue
// datum that the per-element functor returns.
TEST_F(ContainerConversion, AnElementWiseScopeBecomesElementAccessAndAPerElementFunctor) {
    core::ParameterData* lIn = InputOf("in", "FloatCloud");
    core::Data* lElement = MakeData("e", "Float");
    Converter("a", lIn, lElement, false, true, true);
    core::Data* lDone = MakeData("d", "Float");
    Plain("p", {lElement}, lDone);
    core::Data* lOut = MakeData("c", "FloatCloud");
    Converter("f", lDone, lOut, true, true, true);
    Plain("after", {lOut}, OutputOf("out", "FloatCloud"));

    Convert();

    // In DataID order: the instance numbers follow the order of creation.
    EXPECT_EQ(Calls(), "f_init: c@FloatCloud::initTemporaryData [kestrelcore]\n"
                       "f_init: c@FloatCloud::deleteTemporaryData [kestrelcore]\n"
                       "f_getit: get %CurrentFltIterator\n"
                       "f_accesselem: ctfip3@::setElement [kestrelcore]\n"
                       "f_set: ct@::forEachElementValue [kestrelcore]\n"
                       "a_getit: get %CurrentFltIterator\n"
                       "a_accesselem: ctp2@::getElement [kestrelcore]\n");
    // The temporary is made before, and deleted after, every other access of the container; the
    // set call stands where the converter stood.
    EXPECT_EQ(Connectors(lOut), "f_init.container@* | f_set.container@* | after.in0@* | f_init.container@*");
    EXPECT_EQ(Connectors(lIn), "f_init.example@* | a_accesselem.container@*");
    EXPECT_EQ(Connectors(Find("a_id")), "a_getit.value@* | a_accesselem.elemid@m_id");
    EXPECT_EQ(Connectors(Find("f_id")), "f_getit.value@* | f_accesselem.container@m_parentContainer | "
                                        "f_accesselem.elemid@m_id");
    EXPECT_EQ(Connectors(lElement), "a_accesselem.value@* | p.in0@*");
    EXPECT_EQ(Connectors(lDone), "p.out@* | f_accesselem.value@*");
    EXPECT_EQ(Connectors(Find("f_glue")), "f_accesselem.exec@* | f_set.value@*");
    EXPECT_EQ(Ports("a_accesselem"), "container:FloatCloud elemid:UInt32 value:Float");
    EXPECT_EQ(Ports("f_accesselem"), "container:UInt32 elemid:UInt32 value:Float exec:DefaultExecute");
    const core::Data* lSet = Find("f_set");
    ASSERT_NE(lSet, nullptr);
    const core::FunctorType lPerElement = core::AsA<core::Operator>(lSet)->GetPorts()[1]->GetType().GetAsFunctor();
    ASSERT_TRUE(lPerElement.IsValid());
    EXPECT_EQ(lPerElement.GetReturnType().GetName(), "DefaultExecute");
    ASSERT_EQ(lPerElement.GetParameterCount(), 1u);
    EXPECT_EQ(lPerElement.GetParameterName(0), "%CurrentFltIterator");
    EXPECT_EQ(LeftOvers(G()), "");
}

// Without the temporary and without writing elements, a fill becomes one per-element call of the
// element datum; a fill whose element scope nothing opened becomes "::createFromElement" under
// the converter's own name, where the converter's connections were.
TEST_F(ContainerConversion, FillsWithoutTemporaryOrWithoutAccess) {
    core::ParameterData* lIn = InputOf("in", "FloatCloud");
    core::Data* lElement = MakeData("e", "Float");
    Converter("a", lIn, lElement, false, false, true);
    core::Data* lOut = MakeData("c", "FloatCloud");
    Plain("before", {}, lOut)->mRequired = true;
    Converter("f", lElement, lOut, true, false, false);
    Plain("after", {lOut}, OutputOf("out", "FloatCloud"));
    core::ParameterData* lValue = InputOf("v", "Float");
    core::ParameterData* lSingle = OutputOf("single", "FloatCloud");
    Converter("g", lValue, lSingle, true, false, false);

    Convert();

    EXPECT_EQ(Calls(), "f_set: ct@::forEachElementValue [kestrelcore]\n"
                       "g: ct@::createFromElement [kestrelcore]\n"
                       "a_getit: get %CurrentFltIterator\n"
                       "a_accesselem: ctp2@::getElement [kestrelcore]\n");
    EXPECT_EQ(Connectors(lOut), "before.out@* | f_set.container@* | after.in0@*");
    EXPECT_EQ(Connectors(lElement), "a_accesselem.value@* | f_set.value@*");
    EXPECT_EQ(Connectors(lValue), "g.element@*");
    EXPECT_EQ(Connectors(lSingle), "g.container@*");
    EXPECT_EQ(Ports("g"), "container:FloatCloud element:Float");
}

// A container accessed as a whole value: the fill sets the whole value; the access reads it
// through the runtime, also into another type than the value's (a copy would take the container
// instance, which has no bytes of its own, for the value), and copies it only where the copy reads
// and writes one type.
TEST_F(ContainerConversion, AWholeValueContainerIsSetAndReadWhole) {
    core::ParameterData* lIn = InputOf("in", "WholeCloud");
    core::Data* lWhole = MakeData("w", "Floats");
    Converter("read", lIn, lWhole, false, false, false);
    core::ParameterData* lIn2 = InputOf("in2", "WholeCloud");
    core::Data* lElement = MakeData("e", "Float");
    Converter("other", lIn2, lElement, false, false, false);
    core::ParameterData* lIn3 = InputOf("in3", "WholeCloud");
    core::Data* lSame = MakeData("s", "WholeCloud");
    Converter("copied", lIn3, lSame, false, false, false);
    core::Data* lDone = MakeData("d", "Float");
    Plain("p", {lElement, lWhole, lSame}, lDone);
    core::ParameterData* lOut = OutputOf("out", "WholeCloud");
    Converter("f", lDone, lOut, true, true, true);

    Convert();

    EXPECT_EQ(Calls(), "f_init: c@WholeCloud::initTemporaryData [kestrelcore]\n"
                       "f_init: c@WholeCloud::deleteTemporaryData [kestrelcore]\n"
                       "f_set: ct@::setContainerValue [kestrelcore]\n"
                       "read_getcontvalue: cp1@::getContainerValue [kestrelcore]\n"
                       "other_getcontvalue: cp1@::getContainerValue [kestrelcore]\n");
    // The fill's first refining point gives the temporary its example.
    EXPECT_EQ(Connectors(lIn), "f_init.example@* | read_getcontvalue.container@*");
    EXPECT_EQ(Connectors(lWhole), "read_getcontvalue.value@* | p.in1@*");
    EXPECT_EQ(Connectors(lIn2), "other_getcontvalue.container@*");
    EXPECT_EQ(Connectors(lElement), "other_getcontvalue.value@* | p.in0@*");
    EXPECT_EQ(Ports("other_getcontvalue"), "container:WholeCloud value:Float");
    EXPECT_EQ(Connectors(lIn3), "copied_copy.read@*");
    EXPECT_EQ(Connectors(lSame), "copied_copy.write@* | p.in2@*");
    EXPECT_EQ(Ports("copied_copy"), "read:WholeCloud write:WholeCloud");
    EXPECT_EQ(Connectors(lOut), "f_init.container@* | f_set.container@* | f_init.container@*");
    EXPECT_EQ(Connectors(lDone), "p.out@* | f_set.value@*");
    EXPECT_EQ(Ports("f_set"), "container:WholeCloud value:Float");
    EXPECT_EQ(LeftOvers(G()), "");
}

// Entries made by hand: a coarsening point that is no converter stays while the refining
// converters it lists are replaced; a refining converter listed under two points is replaced
// once, with the iterator of the later point.
TEST_F(ContainerConversion, EachRefiningConverterOnceWithTheIteratorOfTheLastPoint) {
    core::ParameterData* lIn = InputOf("in", "FloatCloud");
    core::Data* lElement = MakeData("e", "Float");
    core::SIMDScopeConverter* lAccess = Converter("a", lIn, lElement, false, false, true);
    graphtest::TestOperator* lSolverFill =
        MakeOperator("s", {graphtest::In("e", "Float"), graphtest::InOut("c", "FloatCloud")});
    link(lSolverFill, "e", lElement);
    link(lSolverFill, "c", OutputOf("out", "FloatCloud"));
    core::Data* lWholeDone = MakeData("w", "Float");
    Plain("p", {lElement}, lWholeDone);
    core::SIMDScopeConverter* lFill = Converter("z", lWholeDone, OutputOf("out2", "WholeCloud"), true, false, false);

    core::SIMDContextResult lResult;
    const core::SIMDContextEntry lRefining{lAccess, lAccess->GetPorts()[0], core::TypePath::kRootPath,
                                           lAccess->GetContainerType()};
    lResult.mContainerAccessMap[{lSolverFill, lSolverFill->GetPorts()[1], core::TypePath::kRootPath,
                                 lAccess->GetContainerType()}] = {lRefining};
    lResult.mContainerAccessMap[{lFill, lFill->GetPorts()[1], core::TypePath::kRootPath, lFill->GetContainerType()}] = {
        lRefining};
    EXPECT_EQ(MakePreconditioner()->ConvertContainerAccesses(lResult, G()), 0);

    EXPECT_EQ(Calls(), "z_set: ct@::setContainerValue [kestrelcore]\n"
                       "a_getit: get %CurrentFltIterator\n"
                       "a_accesselem: ctp2@::getElement [kestrelcore]\n");
    EXPECT_NE(Find("s"), nullptr);
    EXPECT_EQ(Find("a"), nullptr);
    ASSERT_NE(Find("a_id"), nullptr);
    EXPECT_EQ(Find("a_id")->GetType().GetName(), "WholeIter");
    EXPECT_EQ(Ports("a_accesselem"), "container:FloatCloud elemid:UInt64 value:Float");
}

// The element identifier is the iterator's "m_id": an iterator type without it raises the path
// error of the type.
TEST_F(ContainerConversion, AnIteratorWithoutAnIdRaises) {
    core::Data* lElement = MakeData("e", "Float");
    core::SIMDScopeConverter* lAccess = Converter("a", InputOf("in", "FloatCloud"), lElement, false, false, true);
    Plain("p", {lElement}, OutputOf("out", "Float"));
    const core::SIMDContextEntry lEntry{lAccess, lAccess->GetPorts()[0], core::TypePath::kRootPath,
                                        lAccess->GetContainerType()};
    EXPECT_TRUE(coretypetest::RaisesBadlyFormedPath(
        [&] { MakePreconditioner()->ConvertRefiningScope(lEntry, T("Vec2"), G()); }));
}

} // namespace
