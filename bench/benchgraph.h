// Core graphs of three shapes built without the front end, for the benchmarks.
// A chain, a fan-out of one datum to many readers, and a static array written element by element
// (two rows of N/2 elements, as one static array holds at most 65536).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/typedescriptor.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/values/typetable.h"

namespace quill::bench {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;

// A plain operator with whatever ports it is given.
class BenchOperator : public core::CRTTIHierarchyClass<BenchOperator, core::Operator> {
public:
    static constexpr char kClassName[] = "quill::bench::BenchOperator";

    // The flag is what IsRequired answers. The fan-out passes true, as its results go to data that
    // nothing reads; the chain passes false, as its last result reaches an output parameter.
    BenchOperator(const core::DataID& in_rName, core::Graph* in_pOwner, bool in_bRequired)
        : CRTTIHierarchyClass(in_rName, in_pOwner), mRequired(in_bRequired) {}
    BenchOperator(const BenchOperator&) = default;

    // The copy constructor carries over the base part and the flag; the caller receives a new
    // object through a raw pointer.
    BenchOperator* Clone() const override { return new BenchOperator(*this); }
    // Constant answers: the same inputs give the same result and nothing outside the graph is
    // written. That leaves IsRequired as the one property that differs between shapes.
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }
    bool IsRequired() const override { return mRequired; }

private:
    bool mRequired;
};

// bench_transform.cpp has an EShape of its own in which the array is 3, where here it is 2, so
// callers must pass the qualified name and not convert the number.
enum EShape { EShape_Chain, EShape_FanOut, EShape_Array };

// The operator counts of every shape.
constexpr std::int64_t kSizes[] = {1000, 10000, 100000};
// The array shape writes two rows of N/2 elements.
constexpr std::int64_t kRows = 2;

// Both names derive from the total count: 1000 gives Floats500 and Rows1000. The constructor uses
// them to declare the types and again to look them up, so the two uses cannot drift apart.
inline std::string RowTypeName(std::int64_t in_count) { return "Floats" + std::to_string(in_count / kRows); }
inline std::string ArrayTypeName(std::int64_t in_count) { return "Rows" + std::to_string(in_count); }

// One graph of the shape with N operators, with its library and type table.
class BenchGraph {
public:
    // The library and the table come first because T() needs both, and the graph comes before any
    // parameter or operator because the helpers create theirs in mGraph.
    BenchGraph(EShape in_shape, std::int64_t in_count) {
        dm::LibraryBuilder lBuilder;
        lBuilder.Functor("Job", "DefaultExecute");
        // The array types of this size (any even count up to two full rows).
        if (in_shape == EShape_Array) {
            // The row type is added before the array type that names it. At 100000 elements this
            // gives two rows of 50000, each below the limit of 65536 that a single array of all
            // elements would exceed.
            lBuilder.StaticArray(RowTypeName(in_count), "Float", static_cast<std::uint64_t>(in_count / kRows));
            lBuilder.StaticArray(ArrayTypeName(in_count), RowTypeName(in_count), static_cast<std::uint64_t>(kRows));
        }
        auto lResult = lBuilder.Build();
        if (!lResult)
            throw std::runtime_error(lResult.mError.ToString());
        mLibrary = std::move(lResult.mLibrary);
        mTable = std::make_unique<core::TypeTable>();
        mGraph = std::make_unique<core::Graph>(Name("g", 0), T("Job"));
        const core::Type lFloat = T("Float");
        switch (in_shape) {
        case EShape_Chain: {
            core::Data* lPrevious = Parameter("in", lFloat, false);
            for (std::int64_t i = 0; i < in_count; ++i) {
                // The last operator writes the output parameter, the others a fresh temporary:
                // with a count of 3 the data run in, d0, d1, out.
                core::Data* lNext = i + 1 == in_count ? Parameter("out", lFloat, true)
                                                      : new core::Data(Name("d", i), lFloat, mGraph.get());
                Plain(Name("p", i), lPrevious, lNext, false);
                lPrevious = lNext;
            }
            break;
        }
        // One input with as many readers as the count. The operators are marked required since no
        // output parameter depends on them.
        case EShape_FanOut: {
            core::Data* lShared = Parameter("in", lFloat, false);
            for (std::int64_t i = 0; i < in_count; ++i)
                Plain(Name("p", i), lShared, new core::Data(Name("d", i), lFloat, mGraph.get()), true);
            break;
        }
        case EShape_Array: {
            // All copies share one source and one target, so the number of connections on both
            // data equals the count, and each copy writes a different element.
            const core::Type lArray = T(ArrayTypeName(in_count));
            core::Data* lSource = Parameter("in", lFloat, false);
            core::Data* lTarget = Parameter("out", lArray, true);
            for (std::int64_t i = 0; i < in_count; ++i) {
                // Typed as the element, Float, and not as the array, since each copy moves a
                // single value.
                auto* lCopy = new core::CopyOperator(Name("c", i), lFloat, mGraph.get());
                Connect(lCopy->GetPorts()[0], lSource, core::TypePath::kRootPath);
                // The quotient is the row and the remainder the column. At 1000 a row holds 500: i
                // = 499 gives [0][499], i = 500 gives [1][0] and i = 999 gives [1][499]. The count
                // must be even and at least 2, or the row index leaves the array or the division
                // is by zero.
                const std::string lPath =
                    "[" + std::to_string(i / (in_count / kRows)) + "][" + std::to_string(i % (in_count / kRows)) + "]";
                // The path is parsed against the array type and narrows the connection to one
                // element; the source side uses the root path because the whole Float is read.
                Connect(lCopy->GetPorts()[1], lTarget, lArray.ParsePath(lPath.c_str()));
            }
            break;
        }
        }
    }
    // Empties the graph while the type table and the library still exist.
    ~BenchGraph() { mGraph->Clear(); }

    // The pointer is borrowed: it is valid as long as this BenchGraph lives.
    core::Graph* Get() { return mGraph.get(); }

private:
    static core::DataID Name(const char* in_pTag, std::int64_t in_index) {
        core::DataID lName{core::sharedstring(in_pTag)};
        lName.SetInstanceNumber(static_cast<std::uint64_t>(in_index + 1));
        return lName;
    }
    // Can be called only once mLibrary and mTable are set, as it finds the descriptor in the one
    // and has the other make the Type.
    core::Type T(const std::string& in_name) {
        const dm::ItemID lID = mLibrary->FindTypeID(in_name);
        return mTable->GetType(dm::LowLevelTypeDescriptorAccessor(mLibrary->GetAccessor().GetModel(lID)));
    }
    // Written from outside (an input) or read from outside (an output), whole.
    core::ParameterData* Parameter(const char* in_pName, const core::Type& in_rType, bool in_bOutput) {
        const core::Mask lWhole(in_rType, true);
        const core::Mask lNone(in_rType);
        auto* lParameter = new core::ParameterData(Name(in_pName, 0), in_pName,
                                                   in_bOutput ? std::make_pair(lWhole, lNone) : std::make_pair(lNone, lWhole),
                                                   in_rType, mGraph.get());
        mGraph->AddParameter(lParameter);
        return lParameter;
    }
    // Each port takes the type of its datum, so one helper serves data of any type. Both ports are
    // added to the operator before they are connected.
    void Plain(const core::DataID& in_rName, core::Data* in_pIn, core::Data* in_pOut, bool in_bRequired) {
        auto* lOperator = new BenchOperator(in_rName, mGraph.get(), in_bRequired);
        auto* lIn = new core::OperatorInputPort("in", in_pIn->GetType());
        auto* lOut = new core::OperatorOutputPort("out", in_pOut->GetType());
        lOperator->AddPort(lIn);
        lOperator->AddPort(lOut);
        Connect(lIn, in_pIn, core::TypePath::kRootPath);
        Connect(lOut, in_pOut, core::TypePath::kRootPath);
    }
    // Makes a new Connection for each edge; in_rPath says which part of the datum the port
    // touches, the root path meaning all of it.
    static void Connect(core::OperatorPort* in_pPort, core::Data* in_pData, const core::TypePath& in_rPath) {
        core::Connection::Connect(new core::Connection(), in_pPort, in_pData, in_rPath);
    }

    // The order sets the destruction: graph first, then the table its types came from, then the
    // library behind the table.
    std::unique_ptr<dm::ItemLibrary> mLibrary;
    std::unique_ptr<core::TypeTable> mTable;
    std::unique_ptr<core::Graph> mGraph;
};

} // namespace quill::bench
