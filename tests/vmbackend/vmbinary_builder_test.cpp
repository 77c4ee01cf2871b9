// Tests of building a VM binary: header words, constants, linking, byte order, names, program database.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "quillcompiler/backend/crc32.h"
#include "rho4/binarywriter.h"
#include "quillcompiler/backend/vmbackend/instructionswap.h"
#include "quillcompiler/backend/vmbackend/vmexceptions.h"
#include "quillcompiler/backend/vmbackend/vmprogramformat.h"
#include "vmbackend/vmbinary_testprogram.h"

namespace {

using namespace quill::compiler::vmbinarytest;
namespace pf = quill::compiler::backend::vmbackend::programformat;
using quill::compiler::backend::Crc32;
using quill::compiler::backend::Crc32Table;
using quill::compiler::backend::FUNCTION_TYPE_INIT;
using quill::compiler::backend::FUNCTION_TYPE_TERM;

// Builds small VM programs in memory and compares the bytes and program database that come out
// with values worked out by hand. Most tests go through TwoGraphProgram: its constructor declares
// constants, data and functions in a fixed order, Build turns them into mOutput and mDatabase, and
// its accessors then read header words and function code back from those bytes. The expected
// offsets, such as 80 for the first constant or 8 for the first record after a setstack, depend on
// that order and on the record sizes. Changing the shared program therefore means recomputing the
// numbers in several tests. The remaining tests use a bare TestProgram or a StringTable for
// borderline input.
constexpr Address kConstantBase = Address::Make(Address::EConstant, 0);

// Two graphs: the root reads constants 7 (Int32) and 9, the second graph 7 (Int32) and 7 (Int64);
// the root's _EVALUATE calls two jobs and takes the second graph's _EVALUATE as a functor.
struct TwoGraphProgram {
    // The default platform 2 is little-endian, so tests that read bytes without converting them
    // rely on it. Platform 11 is the big-endian counterpart.
    explicit TwoGraphProgram(std::uint32_t in_platform = 2) : mProgram(in_platform) {
        Class& lRoot = mProgram.AddClass("root");
        Class& lOther = mProgram.AddClass("other");
        // The order of these four calls decides the layout that
        // ConstantsAreWrittenOncePerTypeAndValue expects. The value 7 occurs three times, twice as
        // Int32 in different classes and once as Int64, so both sharing and keeping apart are
        // exercised.
        mRootSeven = mProgram.AddConstant(lRoot, "seven", mProgram.Int32(7), 4);
        mNine = mProgram.AddConstant(lRoot, "nine", mProgram.Int32(9), 4);
        mOtherSeven = mProgram.AddConstant(lOther, "seven2", mProgram.Int32(7), 4);
        mWideSeven = mProgram.AddConstant(lOther, "seven64", mProgram.Int64(7), 8);
        const Address lTemporary = mProgram.AddDatum(lRoot, "t", Address::ETemporary, 16);
        const Address lStatic = mProgram.AddDatum(lRoot, "s", Address::EStatic, 8);
        const Address lDebug = mProgram.AddDatum(lRoot, "d", Address::EDebug, 4);
        const Address lOtherTemporary = mProgram.AddDatum(lOther, "ot", Address::ETemporary, 8);

        Function& lInit = mProgram.AddFunction(lRoot, "_INIT", FUNCTION_TYPE_INIT);
        // This move has to stay the first instruction of _INIT and read mNine: a test finds the
        // written address of 9 in the record 8 bytes into this function.
        lInit.mInstructions.Append(Name("init"), MakeMove(mNine, lStatic, 4));
        lInit.mInstructions.Append(Name("init"), MakeReturn());

        // The pointer is kept for the register size checks and has to stay valid across the
        // AddFunction calls below. It points into mProgram, so a copied TwoGraphProgram would
        // still refer to the function of its source.
        mEvaluate = &mProgram.AddFunction(lRoot, "_EVALUATE");
        Function& lEvaluate = *mEvaluate;
        // The names get their table indexes in this order, which also fixes their order in the
        // names section. The job records first carry these indexes and after linking carry byte
        // offsets.
        const std::uint32_t lSin = mProgram.mJobNames.GetOrAdd("sin(Float)");
        const std::uint32_t lCos = mProgram.mJobNames.GetOrAdd("cos(Float)");
        const SDataReq lArguments[] = {{mRootSeven, 4}, {lTemporary, 4}};
        // The two jobs share their arguments but differ in the optional parts: sin has a debug
        // address and result port 1, cos has neither, which shows up as port 0xFFFF in the linked
        // record.
        lEvaluate.mInstructions.Append(Name("sin"), MakeJob(lSin, lArguments, lDebug, 1));
        lEvaluate.mInstructions.Append(Name("cos"), MakeJob(lCos, lArguments, Address(), std::nullopt));
        // Virtual address 3 is the index of a function in order of creation: _INIT is 0, _EVALUATE
        // 1, _TERM 2 and the other class's _EVALUATE 3. Adding a function before that one would
        // redirect the functor. The size is given as 0 here and is filled in by linking.
        lEvaluate.mInstructions.Append(
            Name("functor"), InstructionRecord(VMOpcode::Functor)
                                 .Set(FieldId::Function, SDataReq{Address::Make(Address::EVirtual, 3), 0})
                                 .Set(FieldId::Destination, lStatic)
                                 .Set(FieldId::ParameterRegisters, ByteQuad{8, 255, 255, 255}));
        lEvaluate.mInstructions.Append(Name("move"), MakeMove(lTemporary, lStatic, 4));
        lEvaluate.mInstructions.Append(Name("return"), MakeReturn());

        Function& lTerm = mProgram.AddFunction(lRoot, "_TERM", FUNCTION_TYPE_TERM);
        lTerm.mInstructions.Append(Name("term"), MakeReturn());

        Function& lOtherEvaluate = mProgram.AddFunction(lOther, "_EVALUATE");
        // The Int32 move comes before the Int64 move, and the constants test reads them at 8 and
        // at 8 + 24, since a move record takes 24 bytes.
        lOtherEvaluate.mInstructions.Append(Name("o1"), MakeMove(mOtherSeven, lOtherTemporary, 4));
        lOtherEvaluate.mInstructions.Append(Name("o2"), MakeMove(mWideSeven, lOtherTemporary, 8));
        lOtherEvaluate.mInstructions.Append(Name("o3"), MakeReturn());

        // Both entries go into the database of this one function. FillsTheProgramDatabase checks
        // that Build carries them over into the database of the whole program.
        lEvaluate.GetProgramDatabase().GetWatchTags().emplace(42, VMProgramDatabase::WatchTagInfo(Name("watched")));
        lEvaluate.GetProgramDatabase().AddDebugAddressForSolverCall(Name("sin"), lDebug);
    }

    // Has to succeed before any accessor below is used, because they all read from mOutput or from
    // the database filled here.
    bool Build() { return mProgram.Build(mOutput, &mDatabase); }
    const std::uint8_t* Program() const { return mProgram.Program(mOutput); }
    bool BigEndian() const { return quill::compiler::IsBigEndianPlatform(mProgram.mPlatform.mPlatform.mCode); }
    // The parameter counts header words, not bytes, and the value is converted from the byte order
    // of the target platform.
    std::uint32_t Word(std::uint32_t in_word) const { return HeaderWord(Program(), in_word, BigEndian()); }

    // The host-order records of the function whose code starts at the address.
    std::vector<std::uint8_t> Code(SDataReq in_entry) const {
        // Works on a copy, so the conversion below leaves the built program as it was written. The
        // entry's offset counts from the start of the program, not from the start of the container
        // stream.
        std::vector<std::uint8_t> lCode(Program() + in_entry.mAddress.GetOffset(),
                                        Program() + in_entry.mAddress.GetOffset() + in_entry.mSize);
        // The table is a temporary that is built only for its effect: with true as its last
        // argument it brings the records in lCode into host order in place. Without it, field
        // reads on platform 11 would see swapped values.
        if (BigEndian())
            CInstructionTable(lCode.data(), lCode.size(), true);
        return lCode;
    }
    // Relies on each entry point's size word directly following its address word in the header.
    SDataReq Entry(std::uint32_t in_addressWord) const {
        return {Address(Word(in_addressWord)), Word(in_addressWord + 1)};
    }

    TestProgram mProgram;
    DataStorage mOutput;
    VMProgramDatabase mDatabase;
    Function* mEvaluate = nullptr;
    Address mRootSeven, mNine, mOtherSeven, mWideSeven;
};

TEST(VMBinaryBuilder, HeaderWordsMatchTheLayout) {
    for (const std::uint32_t lPlatform : {2u, 11u}) {
        SCOPED_TRACE(lPlatform);
        TwoGraphProgram lProgram(lPlatform);
        ASSERT_TRUE(lProgram.Build());
        const std::uint8_t* lBytes = lProgram.Program();

        const std::uint8_t lBigMark[4] = {0, 0, 0, 1};
        const std::uint8_t lLittleMark[4] = {1, 0, 0, 0};
        // Compares raw bytes instead of calling Word, which would convert the value and so hide a
        // wrong byte order.
        EXPECT_EQ(std::memcmp(lBytes, lPlatform == 11 ? lBigMark : lLittleMark, 4), 0);
        const std::uint32_t lCodeStart = lProgram.Word(pf::kCodeStart);
        const std::uint32_t lCodeEnd = lProgram.Word(pf::kCodeEnd);
        // The size word leaves out the header itself, so the header size is added to get an offset
        // from the start of the program. The names are the last part, which makes this the end of
        // the program too.
        const std::uint32_t lNamesEnd = pf::kHeaderSize + lProgram.Word(pf::kSizeAfterHeader);
        EXPECT_EQ(lCodeStart % 16, 0u);
        EXPECT_EQ(lProgram.Word(pf::kConstantsOffset), 0u);
        EXPECT_EQ(lProgram.Word(pf::kDependenciesOffset), 0u);
        EXPECT_EQ(lProgram.Word(pf::kNamesOffset), lCodeEnd);
        // The stream is the container header, the program and the container footer.
        EXPECT_EQ(lProgram.mOutput.GetNeededSize(),
                  lProgram.mProgram.mHeaderEnd + 48 + lNamesEnd + rho4::BinaryWriter::kFooterSize);

        // Names: "#NOFCT#()", "sin(Float)", "cos(Float)", each with its 0.
        const char lNames[] = "#NOFCT#()\0sin(Float)\0cos(Float)";
        // The array holds 10 + 11 + 11 = 32 bytes. Its implicit final 0 serves as the terminator
        // of the last name, so sizeof is the exact length of the section.
        ASSERT_EQ(lNamesEnd - lCodeEnd, sizeof lNames);
        EXPECT_EQ(std::memcmp(lBytes + lCodeEnd, lNames, sizeof lNames), 0);

        // The two checksums meet at the code start: this one covers everything between header and
        // code, the next one the code together with the names. The header words are in neither
        // range.
        EXPECT_EQ(lProgram.Word(pf::kConstantChecksum),
                  Crc32(Crc32Table, lBytes + pf::kHeaderSize, lCodeStart - pf::kHeaderSize));
        EXPECT_EQ(lProgram.Word(pf::kCodeChecksum), Crc32(Crc32Table, lBytes + lCodeStart, lNamesEnd - lCodeStart));

        // Register sizes of the root's _EVALUATE.
        EXPECT_EQ(lProgram.Word(pf::kStaticSpace), lProgram.mEvaluate->GetRegisterSize(Address::EStatic));
        // The 16 bytes are those of the root's datum t. The 8 bytes of the other class's temporary
        // do not add to them.
        EXPECT_EQ(lProgram.Word(pf::kMaxTemporarySize), 16u);
        EXPECT_EQ(lProgram.Word(pf::kDebugBufferSize), lProgram.mEvaluate->GetRegisterSize(Address::EDebug));
        EXPECT_EQ(lProgram.Word(pf::kWeaklyConstantSpace), 0u);

        // Entry points are the functions' definitions; functions start at multiples of 16 in
        // repository order, inside the code section.
        const auto& lDefinitions = lProgram.mDatabase.GetFunctionDefinitions();
        ASSERT_EQ(lDefinitions.size(), 4u);
        // Holds the end of the preceding function, starting with the start of the code section.
        // Comparing each address with it shows that functions neither overlap nor begin before the
        // code.
        std::uint32_t lPrevious = lCodeStart;
        for (const auto& [lAddress, lDefinition] : lDefinitions) {
            EXPECT_EQ(lAddress.GetRegister(), Address::EConstant);
            EXPECT_EQ(lAddress.GetOffset() % 16, 0u);
            EXPECT_GE(lAddress.GetOffset(), lPrevious);
            lPrevious = lAddress.GetOffset() + static_cast<std::uint32_t>(lDefinition.mSize);
        }
        EXPECT_LE(lPrevious, lCodeEnd);
        for (const auto& [lWord, lName] : {std::pair{pf::kInitAddress, "root_INIT"},
                                           std::pair{pf::kEvaluateAddress, "root_EVALUATE"},
                                           std::pair{pf::kTermAddress, "root_TERM"}}) {
            const SDataReq lEntry = lProgram.Entry(lWord);
            // Asserted instead of expected, because the at() calls below would throw for an
            // address that is no function's start.
            ASSERT_TRUE(lDefinitions.count(lEntry.mAddress)) << lName;
            EXPECT_EQ(lDefinitions.at(lEntry.mAddress).mDataID, Name(lName));
            EXPECT_EQ(lDefinitions.at(lEntry.mAddress).mSize, lEntry.mSize);
        }
    }
}

TEST(VMBinaryBuilder, ConstantsAreWrittenOncePerTypeAndValue) {
    TwoGraphProgram lProgram;
    ASSERT_TRUE(lProgram.Build());
    const std::uint8_t* lBytes = lProgram.Program();

    // The operands of every class point at the written copies.
    const SDataReq lInit = lProgram.Entry(pf::kInitAddress);
    const std::vector<std::uint8_t> lInitCode = lProgram.Code(lInit);
    // A setstack of 8 bytes precedes the function's own instructions, so offset 8 is the move that
    // reads the 9.
    const Address lNine = GetAddressField(lInitCode.data() + 8, FieldId::In); // after the setstack
    const std::vector<std::uint8_t> lEvaluate = lProgram.Code(lProgram.Entry(pf::kEvaluateAddress));
    const Address lSeven = GetDataReqField(lEvaluate.data() + 8, FieldId::Argument0).mAddress;

    // The header has entry words for the root's functions only, so the other class's function has
    // to be looked up by name in the database.
    SDataReq lOther{};
    for (const auto& [lAddress, lDefinition] : lProgram.mDatabase.GetFunctionDefinitions()) {
        if (lDefinition.mDataID == Name("other_EVALUATE"))
            lOther = {lAddress, static_cast<std::uint32_t>(lDefinition.mSize)};
    }
    const std::vector<std::uint8_t> lOtherCode = lProgram.Code(lOther);
    const Address lOtherSeven = GetAddressField(lOtherCode.data() + 8, FieldId::In);
    const Address lWideSeven = GetAddressField(lOtherCode.data() + 8 + 24, FieldId::In);

    EXPECT_EQ(lSeven, lOtherSeven);
    EXPECT_NE(lSeven, lWideSeven);
    EXPECT_NE(lSeven, lNine);
    // 4 bytes of 0xAE, then the constants of the root at 16-byte alignment: 7 at 80, 9 at 96;
    // the other class starts at 112 and adds only the Int64 7.
    EXPECT_EQ(lSeven, kConstantBase + 80);
    // The 7 at 80 ends at 84, and the next multiple of 16 is 96. The 9 ends at 100, which puts the
    // next class's constants at 112.
    EXPECT_EQ(lNine, kConstantBase + 96);
    EXPECT_EQ(lWideSeven, kConstantBase + 112);
    EXPECT_EQ(LoadU32(lBytes + 80), 7u);
    EXPECT_EQ(LoadU32(lBytes + 96), 9u);
    std::int64_t lWide;
    std::memcpy(&lWide, lBytes + 112, sizeof lWide);
    EXPECT_EQ(lWide, 7);
    // The Int64 at 112 takes 8 bytes, so the end mark lies at 120. It ends at 124, and rounding up
    // to a multiple of 16 gives the code start of 128.
    EXPECT_EQ(LoadU32(lBytes + 120), pf::kConstantSectionEnd);
    EXPECT_EQ(lProgram.Word(pf::kCodeStart), 128u);
    for (std::uint32_t i = 76; i < 80; ++i)
        EXPECT_EQ(lBytes[i], pf::kClassConstantsFill) << i;
    for (std::uint32_t i = 84; i < 96; ++i)
        EXPECT_EQ(lBytes[i], pf::kConstantFill) << i;
}

TEST(VMBinaryBuilder, ProgramWithoutConstantsJobsOrInitAndTerm) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root");
    lProgram.AddFunction(lRoot, "_EVALUATE").mInstructions.Append(Name("r"), MakeReturn());
    DataStorage lOutput;
    ASSERT_TRUE(lProgram.Build(lOutput));
    const std::uint8_t* lBytes = lProgram.Program(lOutput);

    EXPECT_EQ(HeaderWord(lBytes, pf::kCodeStart), 96u);
    // A program without constants still has a section here: these 20 bytes fill the space from 76
    // up to the code start at 96.
    const std::uint8_t lSection[20] = {0xAE, 0xAE, 0xAE, 0xAE, 0xEE, 0xEE, 0xEE, 0xEE, 0xCA, 0xCA,
                                       0xCA, 0xCA, 0xCA, 0xCA, 0xCA, 0xCA, 0xCA, 0xCA, 0xCA, 0xCA};
    EXPECT_EQ(std::memcmp(lBytes + 76, lSection, sizeof lSection), 0);
    // The run covers address and size of both _INIT and _TERM. The words of _EVALUATE must lie
    // outside it, since they are checked to be nonzero below.
    for (std::uint32_t lWord = pf::kInitAddress; lWord <= pf::kTermSize; ++lWord)
        EXPECT_EQ(HeaderWord(lBytes, lWord), 0u) << lWord;
    // setstack and return.
    EXPECT_EQ(HeaderWord(lBytes, pf::kEvaluateAddress), (kConstantBase + 96).GetValue());
    EXPECT_EQ(HeaderWord(lBytes, pf::kEvaluateSize), 12u);
    const std::uint32_t lCodeEnd = HeaderWord(lBytes, pf::kCodeEnd);
    // The code starts at 96 and takes 12 bytes, 8 for the setstack and 4 for the return. It ends
    // at 108 without being padded to 16, and the names follow directly.
    EXPECT_EQ(lCodeEnd, 108u);
    EXPECT_EQ(HeaderWord(lBytes, pf::kSizeAfterHeader) + pf::kHeaderSize - lCodeEnd, 10u);
    EXPECT_EQ(std::memcmp(lBytes + lCodeEnd, "#NOFCT#()", 10), 0);
}

TEST(VMBinaryBuilder, WithoutEvaluateNothingIsWritten) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root");
    lProgram.AddFunction(lRoot, "_INIT", FUNCTION_TYPE_INIT).mInstructions.Append(Name("r"), MakeReturn());
    lProgram.ResolveMemory();
    DataStorage lOutput;
    // Uses the builder directly to choose the root name: first a class that has only an _INIT,
    // then a name no class has. Both calls return false instead of throwing, and the shared output
    // has to stay empty after them. The database pointer may be null.
    VMBinaryBuilder lBuilder(lProgram.mFunctions, lProgram.mClasses, lProgram.mJobNames, lProgram.mPlatform, nullptr);
    EXPECT_FALSE(lBuilder.Build(lRoot.GetName(), QlwUID(nullptr, false), QlwUID(nullptr, false), lOutput,
                                lProgram.mRootType));
    EXPECT_FALSE(lBuilder.Build(Name("unknown"), QlwUID(nullptr, false), QlwUID(nullptr, false), lOutput,
                                lProgram.mRootType));
    EXPECT_EQ(lOutput.GetNeededSize(), 0u);
}

TEST(VMBinaryBuilder, LinksFunctionReferencesAndJobNames) {
    TwoGraphProgram lProgram;
    ASSERT_TRUE(lProgram.Build());
    const std::vector<std::uint8_t> lCode = lProgram.Code(lProgram.Entry(pf::kEvaluateAddress));
    // The steps follow the record sizes: 8 bytes of setstack, then 56 for each job with two
    // arguments.
    const std::uint8_t* lSin = lCode.data() + 8;
    const std::uint8_t* lCos = lSin + 56;
    const std::uint8_t* lFunctor = lCos + 56;
    // Job names are offsets into the names section.
    EXPECT_EQ(GetField(lSin, FieldId::JobName), 10);
    EXPECT_EQ(GetField(lCos, FieldId::JobName), 21);
    EXPECT_EQ(GetField(lSin, FieldId::ResultPort), 1);
    EXPECT_EQ(GetField(lCos, FieldId::ResultPort), 0xFFFF);
    // The functor's code reference is function 3's whole entry.
    SDataReq lOther{};
    for (const auto& [lAddress, lDefinition] : lProgram.mDatabase.GetFunctionDefinitions()) {
        if (lDefinition.mDataID == Name("other_EVALUATE"))
            lOther = {lAddress, static_cast<std::uint32_t>(lDefinition.mSize)};
    }
    EXPECT_EQ(GetDataReqField(lFunctor, FieldId::Function), lOther);
}

TEST(VMBinaryBuilder, BigEndianRecordsAreSwappedFieldByField) {
    TwoGraphProgram lLittle(2);
    TwoGraphProgram lBig(11); // GCN: big-endian, same alignments
    ASSERT_TRUE(lLittle.Build());
    ASSERT_TRUE(lBig.Build());
    const SDataReq lEntry = lLittle.Entry(pf::kEvaluateAddress);
    // Both programs need the same address and size for the root's _EVALUATE, because the
    // little-endian entry is used below to locate the code in the big-endian program as well.
    ASSERT_EQ(lBig.Entry(pf::kEvaluateAddress), lEntry);
    std::vector<std::uint8_t> lSwapped = lLittle.Code(lEntry);
    CInstructionTable lTable(lSwapped.data(), lSwapped.size(), false);
    // The loop variable is a copy, but its mRecord points into lSwapped, so the bytes compared
    // below are changed in place.
    for (CInstructionTable::Instruction lInstruction : lTable)
        SwapInstructionBytes(lInstruction.mRecord);
    EXPECT_EQ(std::memcmp(lSwapped.data(), lBig.Program() + lEntry.mAddress.GetOffset(), lSwapped.size()), 0);
}

TEST(VMBinaryBuilder, FillsTheProgramDatabase) {
    TwoGraphProgram lProgram;
    // Put in before the build to show that Build drops what the database held earlier instead of
    // adding to it.
    lProgram.mDatabase.AddReferenceToConstant(Name("stale"), Address(5));
    ASSERT_TRUE(lProgram.Build());
    const VMProgramDatabase& lDatabase = lProgram.mDatabase;
    EXPECT_EQ(lDatabase.GetConstantReferences().count(Name("stale")), 0u);

    // Every instruction's address under its origin: the sin job is the second instruction.
    const Address lEvaluate(lProgram.Word(pf::kEvaluateAddress));
    std::vector<Address> lAddresses;
    ASSERT_TRUE(lDatabase.FindBinAddressesOfConstant(Name("sin"), lAddresses));
    EXPECT_EQ(lAddresses, std::vector<Address>{lEvaluate + 8});
    // Emptied so that the next comparison sees only the addresses of the second lookup.
    lAddresses.clear();
    ASSERT_TRUE(lDatabase.FindBinAddressesOfConstant(Name("root_EVALUATE"), lAddresses));
    EXPECT_EQ(lAddresses, std::vector<Address>{lEvaluate}); // its setstack

    // Watch tags and debug addresses of the root's entry functions, moved to the debug register.
    ASSERT_EQ(lDatabase.GetWatchTags().count(42), 1u);
    EXPECT_EQ(lDatabase.GetWatchTags().at(42).mDataID, Name("watched"));
    EXPECT_EQ(lDatabase.GetSolverCallDebugAddresses().at(Name("sin")),
              std::vector<Address>{Address::Make(Address::EDebug, 0)});
}

TEST(VMBinaryBuilder, MissingJobNameIsAnInvalidInstruction) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root");
    Function& lEvaluate = lProgram.AddFunction(lRoot, "_EVALUATE");
    // No job name is added to this program, so index 5 has no entry in the table. Build reports
    // this by throwing, unlike the absent _EVALUATE above, which makes the builder return false.
    lEvaluate.mInstructions.Append(Name("job"), MakeJob(5, {}, Address(), std::nullopt));
    DataStorage lOutput;
    EXPECT_THROW(lProgram.Build(lOutput), InvalidInstruction);
}

TEST(VMBinaryBuilder, NamesSectionPacksTheJobNames) {
    StringTable lNames;
    EXPECT_EQ(lNames.GetOrAdd(""), 0u);
    EXPECT_EQ(lNames.GetOrAdd("a()"), 1u);
    EXPECT_EQ(lNames.GetOrAdd("bc()"), 2u);
    // Adding a known name returns its existing index, so the count below is 3 after four calls and
    // the valid indexes are 0 to 2.
    EXPECT_EQ(lNames.GetOrAdd("a()"), 1u);
    EXPECT_EQ(lNames.GetCount(), 3u);
    EXPECT_TRUE(lNames.IsValidIndex(2));
    EXPECT_FALSE(lNames.IsValidIndex(3));
    EXPECT_EQ(lNames.GetName(0), "#NOFCT#()");
    // Written as try and catch because the index carried by the exception is checked too.
    // ADD_FAILURE is reached only if GetName returns.
    try {
        lNames.GetName(3);
        ADD_FAILURE() << "no InvalidSymbolID";
    } catch (const InvalidSymbolID& lError) {
        EXPECT_EQ(lError.GetIndex(), 3u);
    }

    DataStorage lStorage;
    // Two bytes ahead of the section tell the two kinds of offset apart: the function returns
    // where the section starts in the storage, 2, while the job offsets count from the section's
    // own start.
    lStorage.Append("xy", 2, 1);
    JobNameOffsets lOffsets;
    EXPECT_EQ(WriteNamesSection(lNames, lStorage, lOffsets), 2u);
    // Each name takes its length plus one 0: 10 bytes for index 0 and 4 for "a()", which gives the
    // offsets 0, 10 and 14.
    EXPECT_EQ(lOffsets, (JobNameOffsets{{0, 0}, {1, 10}, {2, 14}}));
    const char lExpected[] = "xy#NOFCT#()\0a()\0bc()";
    ASSERT_EQ(lStorage.GetNeededSize(), sizeof lExpected);
    EXPECT_EQ(std::memcmp(lStorage.GetBuffer(0), lExpected, sizeof lExpected), 0);
}

} // namespace
