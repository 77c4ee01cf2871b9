// Tests of the VM program database: call records, constants by address, debug addresses, definitions.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillcompiler/backend/vmbackend/memorycompiler.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "vmbackend/vmtestsupport.h"

namespace {

using namespace quill::compiler::backend::vmbackend;
using quill::compiler::TargetPlatform;
using quill::compiler::core::DataID;
using quill::compiler::core::Type;
using quill::compiler::vmtest::NameOf;
using quill::compiler::vmtest::Origin;
using quill::quillvm::Address;
using quill::quillvm::SDataReq;
using Addresses = std::vector<Address>;

Address S(std::uint32_t in_offset) { return Address::Make(Address::EStatic, in_offset); }
Address D(std::uint32_t in_offset) { return Address::Make(Address::EDebug, in_offset); }
Address C(std::uint32_t in_offset) { return Address::Make(Address::EConstant, in_offset); }

// "none" when nothing is found, else the name and the offset.
std::string ConstantAt(const VMProgramDatabase& in_rDatabase, Address in_address) {
    DataID lFound;
    std::uint64_t lOffset = 0;
    if (!in_rDatabase.FindConstantAtAddress(in_address, lFound, &lOffset))
        return "none";
    return NameOf(lFound) + "+" + std::to_string(lOffset);
}

TEST(VMProgramDatabase, KeepsTheFirstCallRecordAndMapsEveryAddress) {
    VMProgramDatabase lDatabase;
    lDatabase.AddReferenceToFunction(Origin("call"), C(16));
    lDatabase.AddReferenceToFunction(Origin("call"), C(48));
    lDatabase.AddReferenceToSolver(Origin("job"), D(8), C(80));
    lDatabase.AddReferenceToSolver(Origin("job"), D(24), C(96));
    lDatabase.AddReferenceToSolver(Origin("other"), D(0), C(16)); // an address already taken

    Address lAddress;
    ASSERT_TRUE(lDatabase.FindAddressOfCall(Origin("call"), lAddress));
    EXPECT_EQ(lAddress, C(16));
    ASSERT_TRUE(lDatabase.FindAddressOfCall(Origin("job"), lAddress));
    EXPECT_EQ(lAddress, C(80));
    EXPECT_EQ(lDatabase.GetSolverCalls().at(Origin("job")).mDebugAddress, D(8));

    const std::pair<Address, const char*> kCallsAt[] = {{C(16), "call"}, {C(48), "call"}, {C(80), "job"},
                                                        {C(96), "job"}};
    for (const auto& [lCodeAddress, lName] : kCallsAt) {
        DataID lFound;
        ASSERT_TRUE(lDatabase.FindCallAtAddress(lCodeAddress, lFound)) << lCodeAddress.GetValue();
        EXPECT_EQ(NameOf(lFound), lName);
    }
    DataID lUnchanged = Origin("before");
    EXPECT_FALSE(lDatabase.FindCallAtAddress(C(17), lUnchanged));
    EXPECT_EQ(NameOf(lUnchanged), "before");
}

TEST(VMProgramDatabase, DebugAddressOfAFunctionCallIsZero) {
    VMProgramDatabase lDatabase;
    lDatabase.AddReferenceToFunction(Origin("call"), C(16));
    lDatabase.AddReferenceToSolver(Origin("job"), D(40), C(32));
    lDatabase.AddReferenceToFunction(Origin("both"), C(64));
    lDatabase.AddReferenceToSolver(Origin("both"), D(8), C(72));

    struct Case {
        const char* mName;
        bool mFound;
        Address mDebug;
    };
    const Case kCases[] = {
        {"call", true, Address(0)}, {"job", true, D(40)}, {"both", true, Address(0)}, {"unknown", false, C(1)}};
    for (const Case& lCase : kCases) {
        Address lAddress = C(1);
        EXPECT_EQ(lDatabase.FindAbsoluteDebugAddressOfCall(Origin(lCase.mName), lAddress), lCase.mFound)
            << lCase.mName;
        EXPECT_EQ(lAddress, lCase.mDebug) << lCase.mName;
    }
}

TEST(VMProgramDatabase, FindsConstantsAtOrBelowAnAddressOfTheSameKind) {
    VMProgramDatabase lDatabase;
    lDatabase.AddReferenceToConstant(Origin("a"), S(16));
    lDatabase.AddReferenceToConstant(Origin("b"), S(32));
    lDatabase.AddReferenceToConstant(Origin("c"), Address::Make(Address::ETemporary, 0));
    lDatabase.AddReferenceToConstant(Origin("d"), S(32)); // a later DataID wins an address

    const std::pair<Address, const char*> kCases[] = {
        {Address(5), "none"},                                    // below everything
        {S(8), "none"},                                          // below everything of its kind
        {S(16), "a+0"},
        {S(24), "a+8"},                                          // 8 bytes after a constant
        {S(40), "d+8"},
        {S(1000), "d+968"},                                      // no upper limit
        {Address::Make(Address::EWeaklyConstant, 4), "none"},    // not across register kinds
        {Address::Make(Address::ETemporary, 4), "c+4"},
        {Address::MakeParameter(0, 0), "none"},
    };
    for (const auto& [lAddress, lExpected] : kCases)
        EXPECT_EQ(ConstantAt(lDatabase, lAddress), lExpected) << lAddress.GetValue();

    DataID lFound;
    EXPECT_THROW(lDatabase.FindConstantAtAddress(S(16), lFound, nullptr), std::invalid_argument);
}

// After a lookup, a new constant reference stays unseen until the inverted table is discarded.
TEST(VMProgramDatabase, InvertedTableIsStaleUntilDiscarded) {
    MemoryCompiler lMemory{TargetPlatform()};
    lMemory.Reset(0);
    Address lVirtual;
    lMemory.DeclareNamedVirtual(lVirtual, Origin("block"), lMemory.AddBlock(Address::EStatic, 16, 16), Type());
    SCompiledMemory lCompiled;
    lMemory.Compile(lCompiled);

    struct Case {
        const char* mName;
        std::function<void(VMProgramDatabase&)> mDiscard;
        Address mQuery;
        const char* mExpected;
    };
    const Case kCases[] = {
        {"Clear", [](VMProgramDatabase& io_rDatabase) { io_rDatabase.Clear(); }, Address(9), "none"},
        {"IntegrateConstants",
         [](VMProgramDatabase& io_rDatabase) { io_rDatabase.IntegrateConstants(VMProgramDatabase(), {}); },
         Address(9), "b+0"},
        {"ResolveVirtualAddresses",
         [&](VMProgramDatabase& io_rDatabase) { io_rDatabase.ResolveVirtualAddresses(lCompiled); }, S(8), "b+0"},
    };
    for (const Case& lCase : kCases) {
        VMProgramDatabase lDatabase;
        lDatabase.AddReferenceToConstant(Origin("a"), Address(1));
        EXPECT_EQ(ConstantAt(lDatabase, Address(9)), "a+8") << lCase.mName;
        lDatabase.AddReferenceToConstant(Origin("b"), Address(9));
        EXPECT_EQ(ConstantAt(lDatabase, Address(9)), "a+8") << lCase.mName;
        const VMProgramDatabase lCopy = lDatabase; // the copy carries the stale table along
        EXPECT_EQ(ConstantAt(lCopy, Address(9)), "a+8") << lCase.mName;
        lCase.mDiscard(lDatabase);
        EXPECT_EQ(ConstantAt(lDatabase, lCase.mQuery), lCase.mExpected) << lCase.mName;
    }
}

TEST(VMProgramDatabase, ClearEmptiesOnlyFunctionCallsAndConstantReferences) {
    VMProgramDatabase lDatabase;
    lDatabase.GetWatchTags().emplace(7, VMProgramDatabase::WatchTagInfo(Origin("watched")));
    lDatabase.AddReferenceToFunction(Origin("call"), C(16));
    lDatabase.AddReferenceToSolver(Origin("job"), D(8), C(32));
    lDatabase.AddReferenceToConstant(Origin("k"), S(0));
    lDatabase.AddFunctionDefinition(Origin("f_EVALUATE"), SDataReq{C(96), 40});
    lDatabase.AddDebugAddressForSolverCall(Origin("job"), D(8));
    lDatabase.SetTargetPlatform(TargetPlatform(Qlw::PlatformDescription{6}));
    lDatabase.Clear();

    EXPECT_TRUE(lDatabase.GetFunctionCalls().empty());
    EXPECT_TRUE(lDatabase.GetConstantReferences().empty());
    EXPECT_EQ(NameOf(lDatabase.GetWatchTags().at(7).mDataID), "watched");
    EXPECT_EQ(lDatabase.GetSolverCalls().size(), 1u);
    EXPECT_EQ(lDatabase.GetCallsAtAddress().size(), 2u); // the function call's address stays too
    EXPECT_EQ(lDatabase.GetFunctionDefinitions().at(C(96)).mSize, 40u);
    EXPECT_EQ(lDatabase.GetSolverCallDebugAddresses().at(Origin("job")), Addresses{D(8)});
    EXPECT_EQ(lDatabase.GetTargetPlatform().mPlatform.mCode, 6u);

    Address lAddress;
    EXPECT_FALSE(lDatabase.FindAddressOfCall(Origin("call"), lAddress));
    EXPECT_TRUE(lDatabase.FindAddressOfCall(Origin("job"), lAddress));
    DataID lFound;
    EXPECT_TRUE(lDatabase.FindCallAtAddress(C(16), lFound));
}

TEST(VMProgramDatabase, BreakpointIsTheLastAddressAndTheFirstDebugAddress) {
    VMProgramDatabase lDatabase;
    lDatabase.AddReferenceToConstant(Origin("job"), C(16));
    lDatabase.AddReferenceToConstant(Origin("job"), C(72));
    lDatabase.AddDebugAddressForSolverCall(Origin("job"), D(8));
    lDatabase.AddDebugAddressForSolverCall(Origin("job"), D(24));
    lDatabase.AddReferenceToConstant(Origin("plain"), C(40));

    struct Case {
        const char* mName;
        bool mFound;
        Address mFirst;
        Address mSecond;
    };
    const Case kCases[] = {
        {"job", true, C(72), D(8)},
        {"plain", false, C(40), S(1)},  // the first address is written all the same
        {"unknown", false, S(1), S(1)}, // nothing is written
    };
    for (const Case& lCase : kCases) {
        Address lFirst = S(1), lSecond = S(1);
        EXPECT_EQ(lDatabase.FindBreakpointInformation(Origin(lCase.mName), lFirst, lSecond), lCase.mFound)
            << lCase.mName;
        EXPECT_EQ(lFirst, lCase.mFirst) << lCase.mName;
        EXPECT_EQ(lSecond, lCase.mSecond) << lCase.mName;
    }
}

TEST(VMProgramDatabase, PromotesDebugAddressesIntoTheBaseKindWithTheBaseOffset) {
    VMProgramDatabase lCallee;
    lCallee.AddDebugAddressForSolverCall(Origin("x"), D(8));
    lCallee.AddDebugAddressForSolverCall(Origin("x"), Address::Make(Address::ETemporary, 16));
    lCallee.AddDebugAddressForSolverCall(Origin("y"), S(4));

    struct Case {
        Address mBase;
        Addresses mX;
        Addresses mY;
    };
    const Case kCases[] = {
        {Address(0x03000000), {D(0), D(8), D(16)}, {D(4)}}, // only the kind changes
        {D(32), {D(0), D(40), D(48)}, {D(36)}},
        {S(Address::kOffsetMask - 7), {D(0), S(0), S(8)}, {S(Address::kOffsetMask - 3)}}, // wraps in 24 bits
    };
    for (const Case& lCase : kCases) {
        VMProgramDatabase lCaller;
        lCaller.AddDebugAddressForSolverCall(Origin("x"), D(0));
        lCaller.PromoteSolverCallsDebugAddresses(lCallee, lCase.mBase);
        EXPECT_EQ(lCaller.GetSolverCallDebugAddresses().at(Origin("x")), lCase.mX) << lCase.mBase.GetValue();
        EXPECT_EQ(lCaller.GetSolverCallDebugAddresses().at(Origin("y")), lCase.mY) << lCase.mBase.GetValue();
    }

    // Into itself: every list is read as it was before.
    lCallee.PromoteSolverCallsDebugAddresses(lCallee, D(0));
    EXPECT_EQ(lCallee.GetSolverCallDebugAddresses().at(Origin("x")),
              (Addresses{D(8), Address::Make(Address::ETemporary, 16), D(8), D(16)}));
}

TEST(VMProgramDatabase, IntegratesOnlyRelocatedConstants) {
    VMProgramDatabase lOther;
    lOther.AddReferenceToConstant(Origin("x"), C(0));
    lOther.AddReferenceToConstant(Origin("x"), C(4));
    lOther.AddReferenceToConstant(Origin("y"), C(8));
    const VMProgramDatabase::AddressRelocationMap kRelocation{{C(0), C(100)}, {C(8), C(200)}};

    VMProgramDatabase lDatabase;
    lDatabase.AddReferenceToConstant(Origin("x"), C(1));
    lDatabase.IntegrateConstants(lOther, kRelocation);
    EXPECT_EQ(lDatabase.GetConstantReferences().at(Origin("x")), (Addresses{C(1), C(100)}));
    EXPECT_EQ(lDatabase.GetConstantReferences().at(Origin("y")), Addresses{C(200)});

    lOther.IntegrateConstants(lOther, kRelocation);
    EXPECT_EQ(lOther.GetConstantReferences().at(Origin("x")), (Addresses{C(0), C(4), C(100)}));
}

TEST(VMProgramDatabase, RecordsDefinitionsAndAddressListsInOrder) {
    VMProgramDatabase lDatabase;
    lDatabase.AddFunctionDefinition(Origin("f"), SDataReq{C(96), 40});
    lDatabase.AddFunctionDefinition(Origin("g"), SDataReq{C(96), 24}); // replaces f
    DataID lFound;
    ASSERT_TRUE(lDatabase.FindFunctionDefinitionAtAddress(C(96), lFound));
    EXPECT_EQ(NameOf(lFound), "g");
    EXPECT_EQ(lDatabase.GetFunctionDefinitions().at(C(96)).mSize, 24u);
    EXPECT_FALSE(lDatabase.FindFunctionDefinitionAtAddress(C(97), lFound));

    lDatabase.AddReferenceToConstant(Origin("k"), S(0));
    lDatabase.AddReferenceToConstant(Origin("k"), S(8));
    Addresses lOut{D(1)};
    ASSERT_TRUE(lDatabase.FindBinAddressesOfConstant(Origin("k"), lOut));
    EXPECT_EQ(lOut, (Addresses{S(0), S(8), D(1)})); // inserted at the front
    EXPECT_FALSE(lDatabase.FindBinAddressesOfConstant(Origin("none"), lOut));
    EXPECT_EQ(lOut.size(), 3u);

    VMProgramDatabase::FunctionDefinition lA(Origin("a"), 1), lB(Origin("b"), 2);
    lA.swap(lB);
    EXPECT_EQ(NameOf(lA.mDataID), "b");
    EXPECT_EQ(lA.mSize, 2u);
    EXPECT_EQ(NameOf(lB.mDataID), "a");
}

} // namespace
