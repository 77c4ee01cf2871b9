// Tests of the instruction table: bind layout, appending, removing, prepending, serializing, views.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/instructionswap.h"
#include "quillcompiler/backend/vmbackend/instructiontable.h"
#include "vmbackend/vmtestsupport.h"

namespace {

using namespace quill::compiler::backend::vmbackend;
using quill::compiler::vmtest::NameOf;
using quill::compiler::vmtest::Origin;
using quill::quillvm::Address;
using quill::quillvm::SDataReq;

using Bytes = std::vector<std::uint8_t>;

// Holds a copy of what one step of the iteration shows, with the origin's name as a string, so the
// list stays usable after the table changes. The position is a byte offset into the table, not an
// index.
struct Walked {
    std::size_t position;
    std::uint32_t opcode;
    std::string origin;
};

// Instructions of a view have no origin, so mOrigin is null there and the entry gets "-". On code
// that is cut inside a record the loop throws std::out_of_range and no list is returned.
std::vector<Walked> Walk(const CInstructionTable& in_rTable) {
    std::vector<Walked> lResult;
    for (const CInstructionTable::ConstInstruction lInstruction : in_rTable) {
        lResult.push_back({lInstruction.mPosition, lInstruction.GetOpcode(),
                           lInstruction.mOrigin != nullptr ? NameOf(*lInstruction.mOrigin) : std::string("-")});
    }
    return lResult;
}

// Fills in the fixed part of a bind. The value count is left out because AppendBind takes only the
// first 36 bytes from the head and writes everything behind them itself.
InstructionRecord BindHead(VMOpcode in_opcode) {
    InstructionRecord lHead(in_opcode);
    lHead.Set(FieldId::Target, SDataReq{Address::Make(Address::EStatic, 64), 56})
        .Set(FieldId::Function, SDataReq{Address::Make(Address::EVirtual, 3), 0})
        .Set(FieldId::Destination, Address::Make(Address::EStatic, 8))
        .Set(FieldId::ParameterRegisters, ByteQuad{8, 9, 255, 255})
        .Set(FieldId::BindPreconditionCount, 1)
        .Set(FieldId::FirstFreeParameter, 10)
        .Set(FieldId::ControllerFlag, 1);
    return lHead;
}

// A bind with two bound values and one precondition, appended after a setstack, then a return.
CInstructionTable TableWithBind() {
    // The setstack lies at 0, the bind at 8 and the return at 67. The bind takes 40 + 2 * 5 + 9 =
    // 59 bytes, which makes 71 in all. Tests below use these offsets as plain numbers, so a change
    // here has to be carried into them.
    CInstructionTable lTable;
    lTable.Append(Origin("setstack"), MakeSetStack(32));
    const CInstructionTable::BoundValue lValues[] = {{0, Address::Make(Address::EVirtual, 5)},
                                                     {9, Address::Make(Address::EStatic, 40)}};
    const CInstructionTable::PreconditionEntry lPreconditions[] = {
        {7, Address::Make(Address::EStatic, 96), {8, 255, 255, 255}}};
    lTable.AppendBind(Origin("bind"), BindHead(VMOpcode::Bind).GetBytes(), lValues, lPreconditions);
    lTable.Append(Origin("return"), MakeReturn());
    return lTable;
}

TEST(InstructionTable, AppendBindLaysOutTheTable) {
    const CInstructionTable lTable = TableWithBind();
    ASSERT_EQ(lTable.size(), 8u + 59u + 4u);
    const std::uint8_t* lBind = lTable.Data() + 8;
    const InstructionRecord lHead = BindHead(VMOpcode::Bind);
    EXPECT_TRUE(std::equal(lBind, lBind + 36, lHead.GetData()));
    // From here on the bytes come from AppendBind: the value count at 36, the fill byte at 37 and
    // the precondition count in two bytes at 38.
    EXPECT_EQ(lBind[36], 2);
    EXPECT_EQ(lBind[37], 0xDE);
    EXPECT_EQ(LoadU16(lBind + 38), 1);
    // An address has its class in the top byte and its offset below, so static 40 becomes
    // 0x04000028. The two kinds follow both addresses and do not sit beside their own value.
    EXPECT_EQ(LoadU32(lBind + 40), 0x02000005u);
    EXPECT_EQ(LoadU32(lBind + 44), 0x04000028u);
    EXPECT_EQ(lBind[48], 0);
    EXPECT_EQ(lBind[49], 9);
    EXPECT_EQ(LoadU32(lBind + 50), 0x04000060u);
    EXPECT_EQ(Bytes(lBind + 54, lBind + 58), (Bytes{8, 255, 255, 255}));
    EXPECT_EQ(lBind[58], 7);
    const std::vector<Walked> lWalked = Walk(lTable);
    ASSERT_EQ(lWalked.size(), 3u);
    EXPECT_EQ(lWalked[1].position, 8u);
    EXPECT_EQ(lWalked[2].position, 67u) << "the record after a bind is not aligned";
    EXPECT_EQ(lWalked[2].origin, "return");
}

// The three refusals are an opcode other than bind or rebind, a head of 35 bytes where 36 are
// needed, and 256 values, one more than the count byte can hold. Each must happen before anything
// is added: a leftover origin would put later instructions out of step with their origins.
TEST(InstructionTable, AppendBindRejectsOtherOpcodesAndOversizedTables) {
    CInstructionTable lTable;
    EXPECT_THROW(lTable.AppendBind(Origin("x"), MakeReturn().GetBytes(), {}, {}), std::invalid_argument);
    const InstructionRecord lHead = BindHead(VMOpcode::Rebind);
    EXPECT_THROW(lTable.AppendBind(Origin("x"), lHead.GetBytes().first(35), {}, {}), std::invalid_argument);
    const std::vector<CInstructionTable::BoundValue> lTooMany(256);
    EXPECT_THROW(lTable.AppendBind(Origin("x"), lHead.GetBytes(), lTooMany, {}), std::length_error);
    EXPECT_TRUE(lTable.empty());
    EXPECT_TRUE(lTable.GetOrigins().empty());
}

TEST(InstructionTable, AppendTakesOnlyCompleteRecords) {
    CInstructionTable lTable;
    const InstructionRecord lMove = MakeMove(Address::Make(4, 0), Address::Make(6, 0), 8);
    // A move is 24 bytes long. If 23 were accepted, the first byte of the next record would be
    // read as the end of this one.
    EXPECT_THROW(lTable.Append(Origin("x"), lMove.GetBytes().first(23)), std::invalid_argument);
    lTable.Append(Origin("x"), lMove);
    EXPECT_EQ(lTable.size(), 24u);
}

TEST(InstructionTable, RemoveOnlyAtTheStartOfAnInstruction) {
    CInstructionTable lTable = TableWithBind();
    const Bytes lBefore(lTable.Data(), lTable.Data() + lTable.size());
    // Instructions start at 0, 8 and 67. The positions tried lie inside each of the three, at the
    // end of the table (71) and far beyond it. Remove answers false and leaves both bytes and
    // origins alone.
    for (std::size_t lInside : {1u, 7u, 9u, 66u, 68u, 71u, 500u})
        EXPECT_FALSE(lTable.Remove(lInside)) << lInside;
    EXPECT_EQ(Bytes(lTable.Data(), lTable.Data() + lTable.size()), lBefore);
    EXPECT_EQ(lTable.GetOrigins().size(), 3u);

    // The bind's origin has to go together with its 59 bytes; otherwise the return, now at 8,
    // would be reported as "bind".
    EXPECT_TRUE(lTable.Remove(8));
    const std::vector<Walked> lWalked = Walk(lTable);
    ASSERT_EQ(lWalked.size(), 2u);
    EXPECT_EQ(lWalked[1].position, 8u);
    EXPECT_EQ(lWalked[1].origin, "return");
    EXPECT_EQ(lTable.size(), 12u);
}

TEST(InstructionTable, PrependKeepsEachInstructionWithItsOrigin) {
    CInstructionTable lTable;
    lTable.Append(Origin("move"), MakeMove(Address::Make(4, 0), Address::Make(6, 0), 8));
    lTable.Append(Origin("return"), MakeReturn());
    // Bytes and origins must both make room at the front. If only the bytes moved, the setstack
    // would be reported as "move".
    lTable.Prepend(Origin("setstack"), MakeSetStack(0).GetBytes());
    const std::vector<Walked> lWalked = Walk(lTable);
    ASSERT_EQ(lWalked.size(), 3u);
    const std::pair<std::uint32_t, const char*> lExpected[] = {{30, "setstack"}, {7, "move"}, {6, "return"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lWalked[i].opcode, lExpected[i].first);
        EXPECT_EQ(lWalked[i].origin, lExpected[i].second);
    }
    EXPECT_EQ(lWalked[1].position, 8u);
}

TEST(InstructionTable, SerializeCopiesOrSwapsEachRecord) {
    const CInstructionTable lTable = TableWithBind();
    const Bytes lHost(lTable.Data(), lTable.Data() + lTable.size());
    // The target may be larger than the table. The first spare byte must keep its 0x55, which
    // shows that writing stops at the end of the code.
    Bytes lPlain(lTable.size() + 3, 0x55);
    lTable.Serialize(lPlain, false);
    EXPECT_EQ(Bytes(lPlain.begin(), lPlain.begin() + 71), lHost);
    EXPECT_EQ(lPlain[71], 0x55);

    Bytes lSwapped(lTable.size());
    lTable.Serialize(lSwapped, true);
    Bytes lExpected = lHost;
    // The table is swapped record by record, as each opcode has its own fields; 0, 8 and 67 are
    // the starts of the three records.
    SwapInstructionBytes(lExpected.data());
    SwapInstructionBytes(lExpected.data() + 8);
    SwapInstructionBytes(lExpected.data() + 67);
    EXPECT_EQ(lSwapped, lExpected);
    // In the bind only b, the bound values and the precondition functor change.
    for (std::size_t i = 12; i < 67; ++i) {
        // Turns a table offset into an offset within the bind, which starts at 8. The loop begins
        // at 12 because the bind's opcode, at 8 to 11, does change.
        const std::size_t lOffset = i - 8;
        const bool lChanges = lOffset == 38 || lOffset == 39 || (lOffset >= 40 && lOffset < 48) ||
                              (lOffset >= 50 && lOffset < 54);
        if (!lChanges) {
            EXPECT_EQ(lSwapped[i], lHost[i]) << "bind byte " << lOffset;
        }
    }
    Bytes lTooSmall(lTable.size() - 1);
    EXPECT_THROW(lTable.Serialize(lTooSmall, true), std::invalid_argument);
}

TEST(InstructionTable, ViewOfSwappedCodeReadsAsTheOriginal) {
    const CInstructionTable lTable = TableWithBind();
    Bytes lStored(lTable.size());
    lTable.Serialize(lStored, true);
    // With the last argument true, the constructor turns the caller's buffer into host order and
    // keeps using it. The buffer must therefore be writable and must outlive the view.
    const CInstructionTable lView(lStored.data(), lStored.size(), true);
    EXPECT_TRUE(lView.IsView());
    EXPECT_EQ(lView.size(), lTable.size());
    EXPECT_EQ(lStored, Bytes(lTable.Data(), lTable.Data() + lTable.size())) << "converted in place";
    const std::vector<Walked> lWalked = Walk(lView);
    ASSERT_EQ(lWalked.size(), 3u);
    EXPECT_EQ(lWalked[2].position, 67u);
    EXPECT_EQ(lWalked[2].origin, "-");
    EXPECT_EQ(lView.GetInstructionCount(), 3u);
}

TEST(InstructionTable, ViewCannotChangeItsSize) {
    Bytes lCode = {6, 0, 0, 0};
    CInstructionTable lView(lCode.data(), lCode.size(), false);
    EXPECT_THROW(lView.Append(Origin("x"), MakeReturn()), std::logic_error);
    // Position 0 is a valid start, so the exception is due to the table being a view. On a table
    // that owns its code, a wrong position only gives false.
    EXPECT_THROW(lView.Remove(0), std::logic_error);
    EXPECT_EQ(lView.size(), 4u);
}

// Code cut inside a record: walking stops with an error instead of reading beyond the bytes.
TEST(InstructionTable, MalformedViewStopsWithAnError) {
    const CInstructionTable lTable = TableWithBind();
    // The cuts fall inside the first opcode (2), one byte into the bind (9), inside its head (40),
    // one byte before its end (66) and inside the opcode of the return (69).
    for (std::size_t lCut : {2u, 9u, 40u, 66u, 69u}) {
        Bytes lCode(lTable.Data(), lTable.Data() + lCut);
        // Host-order code is not checked when the view is made; the error comes when the walk
        // reaches the cut record.
        const CInstructionTable lView(lCode.data(), lCode.size(), false);
        EXPECT_THROW(
            {
                for (const auto lInstruction : lView)
                    (void)lInstruction;
            },
            std::out_of_range)
            << "cut at " << lCut;
        Bytes lSwapped(lTable.size());
        lTable.Serialize(lSwapped, true);
        lSwapped.resize(lCut);
        const Bytes lUntouched = lSwapped;
        // Swapped code is checked as a whole before any of it is converted. From the cut at 9
        // onwards the setstack is complete, so converting record by record until the error would
        // leave the buffer half in one order and half in the other.
        EXPECT_THROW(CInstructionTable(lSwapped.data(), lSwapped.size(), true), std::out_of_range);
        EXPECT_EQ(lSwapped, lUntouched);
    }
    // A bind whose count b claims far more entries than there are bytes.
    Bytes lLying(lTable.Data() + 8, lTable.Data() + 67);
    // With two values, b = 65535 asks for 40 + 10 + 9 * 65535 = 589865 bytes where 59 exist. The
    // broken record is the first one, so begin() already throws.
    StoreU16(lLying.data() + kBindPreconditionCountOffset, 0xFFFF);
    const CInstructionTable lView(lLying.data(), lLying.size(), false);
    EXPECT_THROW(lView.begin(), std::out_of_range);
}

// Kinds 8 to 11 and offsets 100 to 103 rise together, so a kind left with the wrong address after
// the removal would show up.
TEST(InstructionTable, ShrinkBindTableRemovesARangeOfValues) {
    CInstructionTable lTable;
    lTable.Append(Origin("setstack"), MakeSetStack(0));
    std::vector<CInstructionTable::BoundValue> lValues;
    for (std::uint8_t i = 0; i < 4; ++i)
        lValues.push_back({static_cast<std::uint8_t>(8 + i), Address::Make(Address::EStatic, 100u + i)});
    const CInstructionTable::PreconditionEntry lPreconditions[] = {
        {3, Address::Make(Address::EStatic, 200), {8, 9, 255, 255}}};
    lTable.AppendBind(Origin("bind"), BindHead(VMOpcode::Rebind).GetBytes(), lValues, lPreconditions);
    lTable.Append(Origin("return"), MakeReturn());
    const std::size_t lSizeBefore = lTable.size();

    // Removes two values from index 1 on. This closes two gaps, 8 bytes in the address array and 2
    // in the kind array, hence the result 10. Values 0 and 3 remain as 100 with kind 8 and 103
    // with kind 11, and the preconditions and the return move up behind them.
    EXPECT_EQ(CInstructionTable::ShrinkBindTable(lTable, lTable.Data() + 8, 1, 2), 10u);
    EXPECT_EQ(lTable.size(), lSizeBefore - 10);
    const std::uint8_t* lBind = lTable.Data() + 8;
    EXPECT_EQ(GetBindCounts(lBind).mValues, 2u);
    EXPECT_EQ(GetAddressField(lBind, FieldId::BoundValue, 0), Address::Make(Address::EStatic, 100));
    EXPECT_EQ(GetAddressField(lBind, FieldId::BoundValue, 1), Address::Make(Address::EStatic, 103));
    EXPECT_EQ(GetField(lBind, FieldId::BoundValueKind, 0), 8);
    EXPECT_EQ(GetField(lBind, FieldId::BoundValueKind, 1), 11);
    EXPECT_EQ(GetAddressField(lBind, FieldId::PreconditionFunctor, 0), Address::Make(Address::EStatic, 200));
    EXPECT_EQ(GetByteQuadField(lBind, FieldId::PreconditionParameters, 0), (ByteQuad{8, 9, 255, 255}));
    EXPECT_EQ(GetField(lBind, FieldId::PreconditionId, 0), 3);
    EXPECT_EQ(lBind[kBindFillOffset], 0xDE);
    const std::vector<Walked> lWalked = Walk(lTable);
    ASSERT_EQ(lWalked.size(), 3u);
    EXPECT_EQ(lWalked[2].opcode, 6u);

    // Only two values are left, so two from index 1 run past the end. The next two calls point at
    // the setstack and one byte into the bind, and neither is the start of a bind.
    EXPECT_THROW(CInstructionTable::ShrinkBindTable(lTable, lTable.Data() + 8, 1, 2), std::invalid_argument);
    EXPECT_THROW(CInstructionTable::ShrinkBindTable(lTable, lTable.Data(), 0, 1), std::invalid_argument);
    EXPECT_THROW(CInstructionTable::ShrinkBindTable(lTable, lTable.Data() + 9, 0, 1), std::invalid_argument);
    // An empty range just behind the last value is accepted and removes nothing.
    EXPECT_EQ(CInstructionTable::ShrinkBindTable(lTable, lTable.Data() + 8, 2, 0), 0u);
}

} // namespace
