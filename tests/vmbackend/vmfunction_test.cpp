// Tests of VM functions and classes: address resolution, setstacks and function name registration.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/typefixture.h"
#include "quillcompiler/backend/textheader.h"
#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/vmclass.h"
#include "quillcompiler/backend/vmbackend/vmfunction.h"
#include "vmbackend/vmtestsupport.h"

namespace {

using namespace quill::compiler::backend::vmbackend;
using coretypetest::RuntimeErrorText;
using quill::compiler::TargetPlatform;
using quill::compiler::backend::FUNCTION_TYPE_EVALUATE;
using quill::compiler::backend::FUNCTION_TYPE_INIT;
using quill::compiler::backend::FUNCTION_TYPE_TERM;
using quill::compiler::core::DataID;
using quill::compiler::core::Type;
using quill::compiler::vmtest::NameOf;
using quill::compiler::vmtest::Origin;
using quill::quillvm::Address;
using quill::quillvm::SDataReq;

// The record of the instruction at index in_index.
const std::uint8_t* RecordAt(const Function& in_rFunction, std::size_t in_index) {
    auto lIt = in_rFunction.mInstructions.begin();
    for (std::size_t i = 0; i < in_index; ++i)
        ++lIt;
    return (*lIt).mRecord;
}

// A graph with one parameter: a 24-byte temporary t, an 8-byte static s and a 16-byte parameter p.
class ResolveFunctionAddressesTest : public ::testing::Test {
protected:
    ResolveFunctionAddressesTest() : mClass(Origin("g"), TargetPlatform(), 1) {
        MemoryCompiler& lMemory = mClass.GetMemoryCompiler();
        lMemory.DeclareNamedVirtual(mTemporary, Origin("t"), lMemory.AddBlock(Address::ETemporary, 24, 16), Type());
        lMemory.DeclareNamedVirtual(mStatic, Origin("s"), lMemory.AddBlock(Address::EStatic, 8, 16), Type());
        lMemory.DeclareNamedVirtual(mParameter, Origin("p"), lMemory.AddBlock(Address::EParamBase, 16, 16), Type());
        mFunction = mClass.AddFunction(std::make_unique<Function>(Origin("g_EVALUATE"), FUNCTION_TYPE_EVALUATE));
        mFunction->AppendSetStack();
    }

    void Resolve() {
        SCompiledMemory lCompiled;
        mClass.GetMemoryCompiler().Compile(lCompiled);
        ResolveFunctionAddresses(*mFunction, lCompiled);
    }

    Class mClass;
    Function* mFunction = nullptr;
    Address mTemporary, mStatic, mParameter;
};

TEST_F(ResolveFunctionAddressesTest, ResolvesDataAndLeavesFunctionReferencesAndZero) {
    const Address kFunctionReference = Address::Make(Address::EVirtual, 2);
    mFunction->mInstructions.Append(Origin("move"), MakeMove(AddOffset(mTemporary, 4), mStatic, 4));
    InstructionRecord lFunctor(VMOpcode::Functor);
    lFunctor.Set(FieldId::Function, SDataReq{kFunctionReference, 0})
        .Set(FieldId::Destination, AddOffset(mParameter, 8))
        .Set(FieldId::ParameterRegisters, ByteQuad{8, 255, 255, 255});
    mFunction->mInstructions.Append(Origin("functor"), lFunctor);
    mFunction->mInstructions.Append(Origin("again"), MakeSetStack(0));
    mFunction->mInstructions.Append(Origin("return"), MakeReturn());

    VMProgramDatabase& lDatabase = mFunction->GetProgramDatabase();
    lDatabase.AddReferenceToConstant(Origin("s"), mStatic);
    lDatabase.AddDebugAddressForSolverCall(Origin("job"), AddOffset(mTemporary, 8));
    lDatabase.AddReferenceToSolver(Origin("job"), AddOffset(mTemporary, 8), Address::Make(Address::EConstant, 64));
    Resolve();

    EXPECT_EQ(GetField(RecordAt(*mFunction, 0), FieldId::StackSize), 24);
    EXPECT_EQ(GetAddressField(RecordAt(*mFunction, 1), FieldId::In), Address::Make(Address::ETemporary, 4));
    EXPECT_EQ(GetAddressField(RecordAt(*mFunction, 1), FieldId::Out), Address::Make(Address::EStatic, 0));
    EXPECT_EQ(GetAddressField(RecordAt(*mFunction, 2), FieldId::Function), kFunctionReference);
    EXPECT_EQ(GetAddressField(RecordAt(*mFunction, 2), FieldId::Destination), Address::MakeParameter(0, 8));
    EXPECT_EQ(GetAddressField(RecordAt(*mFunction, 2), FieldId::Result), Address(0));
    EXPECT_EQ(GetField(RecordAt(*mFunction, 3), FieldId::StackSize), 0); // only the first setstack

    // The database's data addresses are resolved, its call tables are not.
    EXPECT_EQ(lDatabase.GetConstantReferences().at(Origin("s")),
              std::vector<Address>{Address::Make(Address::EStatic, 0)});
    EXPECT_EQ(lDatabase.GetSolverCallDebugAddresses().at(Origin("job")),
              std::vector<Address>{Address::Make(Address::ETemporary, 8)});
    EXPECT_EQ(lDatabase.GetSolverCalls().at(Origin("job")).mDebugAddress, AddOffset(mTemporary, 8));
}

TEST_F(ResolveFunctionAddressesTest, TakesTheRegisterLayoutAndCountsParametersFromKindEight) {
    Resolve();
    EXPECT_EQ(mFunction->mRegisterSizes, (std::vector<std::uint64_t>{0, 0, 0, 0, 8, 0, 24, 0, 16}));
    EXPECT_EQ(mFunction->mRegisterAlignments, (std::vector<std::uint64_t>{4, 4, 4, 4, 16, 4, 16, 4, 16}));
    EXPECT_EQ(mFunction->GetHighestRegisterKind(), 8u);
    EXPECT_EQ(mFunction->GetParameterCount(), 1u);
    EXPECT_EQ(mFunction->GetParameterSize(0), 16u);

    const std::string lHeader = quill::compiler::backend::ComposeBinaryTextHeader(
        "g", Origin("g_EVALUATE"), quill::compute::QuillBinaryKind::VMProgram, mClass.GetFunctions(), 44, 37,
        TargetPlatform());
    EXPECT_NE(lHeader.find("Exported function: main, 1, 16\n"), std::string::npos) << lHeader;
}

TEST(VMFunction, KeepsSetStackZeroWithoutTemporaries) {
    Class lClass(Origin("h"), TargetPlatform(), 0);
    MemoryCompiler& lMemory = lClass.GetMemoryCompiler();
    Address lStatic;
    lMemory.DeclareNamedVirtual(lStatic, Origin("s"), lMemory.AddBlock(Address::EStatic, 4, 4), Type());
    Function* lFunction = lClass.AddFunction(std::make_unique<Function>(Origin("h_INIT"), FUNCTION_TYPE_INIT));
    lFunction->AppendSetStack();
    lFunction->mInstructions.Append(Origin("dirty"), InstructionRecord(VMOpcode::Dirty).Set(FieldId::Target, lStatic));
    SCompiledMemory lCompiled;
    lMemory.Compile(lCompiled);
    ResolveFunctionAddresses(*lFunction, lCompiled);
    EXPECT_EQ(GetField(RecordAt(*lFunction, 0), FieldId::StackSize), 0);
    EXPECT_EQ(GetAddressField(RecordAt(*lFunction, 1), FieldId::Target), Address::Make(Address::EStatic, 0));
    EXPECT_EQ(lFunction->GetParameterCount(), 0u);
}

TEST_F(ResolveFunctionAddressesTest, RefusesOperandsThatAreNotVirtual) {
    mFunction->mInstructions.Append(Origin("move"), MakeMove(Address::Make(Address::EConstant, 16), mStatic, 4));
    EXPECT_EQ(RuntimeErrorText([&] { Resolve(); }),
              "io_rAddress.GetRegister() == quillvm::Address::EUser || io_rAddress.GetRegister() == "
              "quillvm::Address::EVirtual");
}

TEST_F(ResolveFunctionAddressesTest, NeedsASetStackForTemporaries) {
    Function* lBare = mClass.AddFunction(std::make_unique<Function>(Origin("g_TERM"), FUNCTION_TYPE_TERM));
    lBare->mInstructions.Append(Origin("return"), MakeReturn());
    SCompiledMemory lCompiled;
    mClass.GetMemoryCompiler().Compile(lCompiled);
    EXPECT_EQ(RuntimeErrorText([&] { ResolveFunctionAddresses(*lBare, lCompiled); }),
              "lSetStack != lInstructions.end()");
}

TEST(VMClass, RegistersEachFunctionNameOnceInOrder) {
    Class lClass(Origin("g"), TargetPlatform(), 3);
    EXPECT_EQ(lClass.GetMemoryCompiler().GetRegisterCount(), 11u);
    EXPECT_EQ(NameOf(lClass.GetName()), "g");

    Function* lInit = lClass.AddFunction(std::make_unique<Function>(Origin("g_INIT"), FUNCTION_TYPE_INIT));
    Function* lEvaluate =
        lClass.AddFunction(std::make_unique<Function>(Origin("g_EVALUATE"), FUNCTION_TYPE_EVALUATE));
    ASSERT_NE(lInit, nullptr);
    ASSERT_NE(lEvaluate, nullptr);
    EXPECT_EQ(lClass.AddFunction(std::make_unique<Function>(Origin("g_INIT"), FUNCTION_TYPE_TERM)), nullptr);
    EXPECT_EQ(lClass.AddFunction(nullptr), nullptr);

    EXPECT_EQ(lClass.GetFunctions().GetItems(), (std::vector<Function*>{lInit, lEvaluate}));
    EXPECT_EQ(lClass.FindFunction(Origin("g_EVALUATE")), lEvaluate);
    EXPECT_EQ(lClass.FindFunction(Origin("g_TERM")), nullptr);
    EXPECT_EQ(lInit->GetFunctionKind(), FUNCTION_TYPE_INIT);
}

TEST(VMFunction, StartsWithOneSetStackOfSizeZero) {
    Function lFunction(Origin("f_EVALUATE"), FUNCTION_TYPE_EVALUATE);
    EXPECT_TRUE(lFunction.mInstructions.empty());
    EXPECT_EQ(lFunction.GetParameterCount(), 0u);
    lFunction.AppendSetStack();
    ASSERT_EQ(lFunction.mInstructions.GetInstructionCount(), 1u);
    const auto lFirst = *lFunction.mInstructions.begin();
    EXPECT_EQ(lFirst.GetOpcode(), ToU32(VMOpcode::SetStack));
    EXPECT_EQ(GetField(lFirst.mRecord, FieldId::StackSize), 0);
    EXPECT_EQ(NameOf(*lFirst.mOrigin), "f_EVALUATE");
}

} // namespace
