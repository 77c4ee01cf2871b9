// Tests of the VM disassembler: both byte orders, jump indentation, validation, names from the library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "quillcompiler/backend/vmbackend/vmprogramformat.h"
#include "vmbackend/nodelibrary.h"
#include "vmbackend/vmbinary_testprogram.h"

namespace {

using namespace quill::compiler::vmbinarytest;
namespace pf = quill::compiler::backend::vmbackend::programformat;
using quill::compiler::backend::FUNCTION_TYPE_INIT;

// Lays out small VM programs by hand, disassembles them and compares the text, or parts of it,
// with what is written out here. DisassemblyProgram is the shared sample: its first Disassemble
// call builds the binary and fills the database, and later calls read the same bytes again, so a
// test can damage them in between and see how the disassembler answers. Tests that compare a whole
// listing build a smaller program of their own. In these tests a false result comes with kFailure
// and a reason at the end of the text, except for null input, which leaves the text alone.
const std::string kFailure = "***** Failure during disassembly *****";

// A root graph whose _INIT and _EVALUATE read a constant, call a job, jump and bind.
struct DisassemblyProgram {
    // Platform 2 gives a little-endian program and 11 a big-endian one. The validation cases,
    // which change bytes in place, run on the default.
    explicit DisassemblyProgram(std::uint32_t in_platform = 2) : mProgram(in_platform) {
        Class& lRoot = mProgram.AddClass("root");
        const Address lSeven = mProgram.AddConstant(lRoot, "seven", mProgram.Int32(7), 4);
        const Address lTemporary = mProgram.AddDatum(lRoot, "t", Address::ETemporary, 16);
        const Address lFlag = mProgram.AddDatum(lRoot, "flag", Address::EStatic, 1);
        const Address lFunctor = mProgram.AddDatum(lRoot, "f", Address::EWeaklyConstant, 56);

        Function& lInit = mProgram.AddFunction(lRoot, "_INIT", FUNCTION_TYPE_INIT);
        lInit.mInstructions.Append(Name("init"), MakeMove(lSeven, lTemporary, 4));
        lInit.mInstructions.Append(Name("init"), MakeReturn());

        // AddFunction puts an 8-byte setstack in front unless its last argument is false, so the
        // job appended next starts at position 8, not 0.
        Function& lEvaluate = mProgram.AddFunction(lRoot, "_EVALUATE");
        const SDataReq lArguments[] = {{lSeven, 4}, {lTemporary, 4}};
        lEvaluate.mInstructions.Append(Name("sin"), MakeJob(mProgram.mJobNames.GetOrAdd("sin(Float)"), lArguments,
                                                            Address(), 1));
        // Jumps over the bind to the return: positions 8 + 56 = 64, bind 64 + 40 + 10, return.
        lEvaluate.mInstructions.Append(Name("if"), MakeConditionalJump(VMOpcode::JumpIfFalse, 64 + 20 + 50,
                                                                       SDataReq{lFlag, 1}));
        // The two bound values take the 10 bytes behind the 40-byte bind head, so the whole bind
        // is 50 bytes long. The jump target above counts on this: 64 + 20 + 50 = 134, where the
        // return starts. Another value or a precondition here would move the return and need a new
        // target.
        const CInstructionTable::BoundValue lValues[] = {{8, lTemporary}, {0, Address::Make(Address::EVirtual, 0)}};
        const InstructionRecord lHead = InstructionRecord(VMOpcode::Bind).Set(FieldId::Target, SDataReq{lFunctor, 56});
        lEvaluate.mInstructions.AppendBind(Name("bind"), {lHead.GetData(), kBindHeadSize}, lValues, {});
        lEvaluate.mInstructions.Append(Name("return"), MakeReturn());
    }

    std::string Disassemble(bool in_instructionsOnly = false) {
        // An output that already holds bytes is not built again. The validation cases depend on
        // this, because a rebuild would replace the bytes they have just damaged.
        if (mOutput.GetNeededSize() == 0) {
            EXPECT_TRUE(mProgram.Build(mOutput, &mDatabase));
        }
        std::string lText;
        // The outcome goes into mResult so that the text can be returned for success and failure
        // alike.
        mResult = mDatabase.Disassemble(&mOutput, {}, lText, in_instructionsOnly, false);
        return lText;
    }
    // A byte of the built program, from its header's first byte.
    std::uint8_t* ProgramByte(std::uint64_t in_offset) {
        // The text header ends at mHeaderEnd and the container header follows it, so offset 0 is
        // the first byte of the program header. The pointer leads into mOutput, which has to be
        // built first.
        return mOutput.GetBuffer(mProgram.mHeaderEnd + TestProgram::kContainerHeaderSize + in_offset);
    }
    // Header fields are counted in words of 4 bytes: word 3, for example, is bytes 12 to 15 of the
    // program.
    void SetWord(std::uint32_t in_word, std::uint32_t in_value) { StoreU32(ProgramByte(4 * in_word), in_value); }
    std::uint32_t Word(std::uint32_t in_word) { return LoadU32(ProgramByte(4 * in_word)); }

    TestProgram mProgram;
    DataStorage mOutput;
    VMProgramDatabase mDatabase;
    // Outcome of the latest Disassemble call; the next call overwrites it.
    bool mResult = false;
};

// Splits at newlines and drops them. A final newline adds no empty last entry, but blank lines
// inside the text are kept, so the index of an entry is its line in the text.
std::vector<std::string> Lines(const std::string& in_text) {
    std::vector<std::string> lLines;
    std::istringstream lIn(in_text);
    for (std::string lLine; std::getline(lIn, lLine);)
        lLines.push_back(lLine);
    return lLines;
}

TEST(VMDisassembly, BigEndianProgramReadsLikeTheLittleEndianOne) {
    DisassemblyProgram lLittle(2);
    DisassemblyProgram lBig(11);
    const std::vector<std::string> lLittleLines = Lines(lLittle.Disassemble());
    const std::vector<std::string> lBigLines = Lines(lBig.Disassemble());
    EXPECT_TRUE(lLittle.mResult);
    EXPECT_TRUE(lBig.mResult);
    // Has to stop the test on unequal counts, since the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(lLittleLines.size(), lBigLines.size());
    EXPECT_EQ(lLittleLines[0], "# Platform endianness: little");
    EXPECT_EQ(lBigLines[0], "# Platform endianness: big");
    for (std::size_t i = 1; i < lLittleLines.size(); ++i) {
        // The stored bytes differ between the two orders, and so must the checksums. The other
        // lines show decoded values and have to be equal.
        if (lLittleLines[i].starts_with("# Constant checksum") || lLittleLines[i].starts_with("# Code checksum")) {
            EXPECT_NE(lLittleLines[i], lBigLines[i]);
            continue;
        }
        EXPECT_EQ(lLittleLines[i], lBigLines[i]) << "line " << i;
    }
}

TEST(VMDisassembly, InstructionsOnlyAndFunctionsTheDatabaseKnows) {
    DisassemblyProgram lProgram;
    const std::string lFull = lProgram.Disassemble();
    const std::string lInstructions = lProgram.Disassemble(true);
    EXPECT_TRUE(lProgram.mResult);
    // With a start position of 0, rfind can match only at the front, so this is a prefix check:
    // the short form begins with the first function.
    EXPECT_EQ(lInstructions.rfind("\n#### root_INIT_0 ", 0), 0u) << lInstructions;
    EXPECT_EQ(lInstructions.find("# Platform"), std::string::npos);
    EXPECT_EQ(lInstructions.find("# SYMBOL TABLE"), std::string::npos);
    // The short form must be a verbatim piece of the full text, so both settings have to render
    // instructions in the same way.
    EXPECT_NE(lFull.find(lInstructions), std::string::npos) << lFull;
    // The number before a name is its byte offset in the names section: #NOFCT#() has 9 characters
    // and a closing 0, so sin(Float) starts at 10.
    EXPECT_NE(lFull.find("\n# SYMBOL TABLE\n#    0  #NOFCT#()\n#   10  sin(Float)\n"), std::string::npos);

    // Without definitions: the header, the section titles and the symbol table.
    VMProgramDatabase lEmpty;
    std::string lText;
    // The functions to list come from the database, not from a scan of the code bytes, so an empty
    // database gives no listing and still succeeds.
    EXPECT_TRUE(lEmpty.Disassemble(&lProgram.mOutput, {}, lText, false, false));
    EXPECT_EQ(lText.find("####"), std::string::npos);
    EXPECT_NE(lText.find("# INSTRUCTIONS SECTION\n\n# SYMBOL TABLE\n"), std::string::npos) << lText;

    // Null bytes: false, the text untouched.
    lText = "kept";
    EXPECT_FALSE(lEmpty.Disassemble(static_cast<const void*>(nullptr), 10, {}, lText, false, false));
    EXPECT_FALSE(lEmpty.Disassemble(static_cast<const DataStorage*>(nullptr), {}, lText, false, false));
    EXPECT_EQ(lText, "kept");
}

TEST(VMDisassembly, JumpTargetsIndentTheLinesUntilReached) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root");
    const Address lFlag = lProgram.AddDatum(lRoot, "flag", Address::EStatic, 1);
    // The false leaves out the leading setstack, so the jump stands at position 0. With 20 bytes
    // for the jump, 12 for the setbool and 8 for the setstack, the return starts at 40, the jump's
    // target.
    Function& lEvaluate = lProgram.AddFunction(lRoot, "_EVALUATE", quill::compiler::backend::FUNCTION_TYPE_EVALUATE,
                                               false);
    lEvaluate.mInstructions.Append(Name("j"), MakeJump(40));
    // The value field is left unset, which the listing shows as false.
    lEvaluate.mInstructions.Append(Name("b"), InstructionRecord(VMOpcode::SetBool).Set(FieldId::Target, lFlag));
    lEvaluate.mInstructions.Append(Name("s"), MakeSetStack(0));
    lEvaluate.mInstructions.Append(Name("r"), MakeReturn());
    DataStorage lOutput;
    VMProgramDatabase lDatabase;
    ASSERT_TRUE(lProgram.Build(lOutput, &lDatabase));
    std::string lText;
    ASSERT_TRUE(lDatabase.Disassemble(&lOutput, {}, lText, true, false));
    // The target counts from the start of the function: 0x60 + 40 = 0x88. The two lines between
    // jump and target are indented by two more spaces, and the target line itself is back at the
    // margin. The length is 20 + 12 + 8 + 4 = 44.
    EXPECT_EQ(lText, "\n#### root_EVALUATE_0 #################### (length:44 bytes) \n"
                     "c+0x00000060  jump +40  (c+0x00000088)\n"
                     "c+0x00000074    setbool s+0 (unknown constant) = false;\n"
                     "c+0x00000080    setstack 0\n"
                     "c+0x00000088  return  # root_EVALUATE_0\n");
}

// Each malformed input and the reason the text ends with.
TEST(VMDisassembly, ValidatesWhatItReads) {
    // mBreak gets a program that has been built and read once, and may change its bytes, its whole
    // output or its database. mReason is compared as a prefix of what follows the failure line, so
    // a reason may stop at an opening bracket where the numbers behind it depend on the layout.
    struct Case {
        const char* mName;
        std::function<void(DisassemblyProgram&)> mBreak;
        std::string mReason;
    };
    const Case kCases[] = {
        {"payload shorter than the headers",
         [](DisassemblyProgram& io_rProgram) {
             // Keeps the whole text header and 100 bytes behind it, so the container is still
             // recognized and the failure concerns the payload's length.
             DataStorage lShort;
             lShort.Append(io_rProgram.mOutput.GetBuffer(0), io_rProgram.mProgram.mHeaderEnd + 100, 1);
             io_rProgram.mOutput = lShort;
         },
         "The payload holds 100 bytes, fewer than the container header and the program header (124)."},
        {"size past the payload",
         [](DisassemblyProgram& io_rProgram) { io_rProgram.SetWord(pf::kSizeAfterHeader, 0xFFFFFFF0u); },
         "The program size in the header (4294967280 bytes after the header) runs past the payload."},
        {"code start past the program",
         [](DisassemblyProgram& io_rProgram) { io_rProgram.SetWord(pf::kCodeStart, 100000); },
         "The code start in the header (100000) lies past the end of the program ("},
        {"names offset past the program",
         [](DisassemblyProgram& io_rProgram) { io_rProgram.SetWord(pf::kNamesOffset, 0x7FFFFFFF); },
         "The names offset in the header (2147483647) lies past the end of the program ("},
        {"code start after code end",
         [](DisassemblyProgram& io_rProgram) { io_rProgram.SetWord(pf::kCodeStart, io_rProgram.Word(pf::kCodeEnd) + 4); },
         "The code start in the header lies after the code end."},
        {"function outside the code section",
         [](DisassemblyProgram& io_rProgram) {
             // The right register, but offset 4000 (0xfa0 in the message) lies far behind the
             // code.
             io_rProgram.mDatabase.AddFunctionDefinition(Name("stray"), SDataReq{Address::Make(Address::EConstant, 4000), 8});
         },
         "The function stray_0 at c+0x00000fa0 (length 8) does not lie in the code section ["},
        {"function in another register",
         [](DisassemblyProgram& io_rProgram) {
             // Offset 96 (0x60) would be inside the code section in the constant register, so here
             // the register alone makes the definition invalid.
             io_rProgram.mDatabase.AddFunctionDefinition(Name("stray"), SDataReq{Address::Make(Address::EStatic, 96), 8});
         },
         "The function stray_0 at s+0x00000060 (length 8) does not lie in the code section ["},
        {"instruction past its function",
         [](DisassemblyProgram& io_rProgram) {
             const auto& lDefinitions = io_rProgram.mDatabase.GetFunctionDefinitions();
             // The definitions are ordered by address, and _EVALUATE was laid out after _INIT, so
             // it is the last one.
             const auto lEvaluate = std::prev(lDefinitions.end());
             // A definition at the same address takes the place of the old one. _EVALUATE starts
             // at 0x90 and is 138 bytes long. Cut to 136, it ends inside the 4-byte return at
             // position 134, and 0x90 + 134 is the 0x116 of the message.
             io_rProgram.mDatabase.AddFunctionDefinition(
                 lEvaluate->second.mDataID,
                 SDataReq{lEvaluate->first, static_cast<std::uint32_t>(lEvaluate->second.mSize - 2)});
         },
         "The instruction at c+0x00000116 runs past the end of the function root_EVALUATE_0."},
        {"bind table past its function",
         [](DisassemblyProgram& io_rProgram) {
             // The bind starts at 8 + 56 + 20 = 84, which is 0x90 + 84 = 0xe4 in the message. Its
             // precondition count becomes 256, while only 54 bytes of the function are left from
             // the bind's start.
             const Address lEvaluate(io_rProgram.Word(pf::kEvaluateAddress));
             // setstack 8, job 56, jump 20: the bind's b.
             StoreU16(io_rProgram.ProgramByte(lEvaluate.GetOffset() + 84 + kBindPreconditionCountOffset), 0x100);
         },
         "The instruction at c+0x000000e4 runs past the end of the function root_EVALUATE_0."},
        {"job name past the names section",
         [](DisassemblyProgram& io_rProgram) {
             const Address lEvaluate(io_rProgram.Word(pf::kEvaluateAddress));
             // The job follows the 8-byte setstack and holds its name offset 48 bytes from its own
             // start.
             StoreU32(io_rProgram.ProgramByte(lEvaluate.GetOffset() + 8 + 48), 5000);
         },
         "The name offset 5000 lies past the names section."},
        {"name without its 0",
         [](DisassemblyProgram& io_rProgram) {
             // The size field leaves out the header, so the header size is added to get the
             // program's end. The names come last, which makes the byte before the end the closing
             // 0 of sin(Float), the name at offset 10.
             const std::uint32_t lNamesEnd = pf::kHeaderSize + io_rProgram.Word(pf::kSizeAfterHeader);
             *io_rProgram.ProgramByte(lNamesEnd - 1) = 'x';
         },
         "The name at offset 10 has no terminating 0."},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        DisassemblyProgram lProgram;
        // Builds the program so that mBreak has bytes to change, and shows that it reads well
        // before the damage.
        lProgram.Disassemble();
        ASSERT_TRUE(lProgram.mResult);
        lCase.mBreak(lProgram);
        const std::string lText = lProgram.Disassemble();
        EXPECT_FALSE(lProgram.mResult);
        const std::size_t lFailure = lText.find("\n" + kFailure + "\n");
        ASSERT_NE(lFailure, std::string::npos) << lText;
        // The 2 skips the newlines before and after the failure line, so the comparison starts at
        // the reason.
        EXPECT_EQ(lText.substr(lFailure + kFailure.size() + 2, lCase.mReason.size()), lCase.mReason) << lText;
    }
}

// With an item library, elements are named after its items; without one, by their compiler tags.
TEST(VMDisassembly, NamesElementsAfterTheLibrary) {
    const quill::compiler::vmtest::NodeLibrary lLibrary;
    TestProgram lProgram;
    Class& lMain = lProgram.AddClass(lLibrary.MainID());
    const Address lSeven = lProgram.AddConstant(lMain, Name("seven"), lProgram.Int32(7), 4);
    const Address lTemporary = lProgram.AddDatum(lMain, "t", Address::ETemporary, 4);
    Function& lEvaluate = lProgram.AddFunction(lMain, "_EVALUATE");
    lEvaluate.mInstructions.Append(Name("m"), MakeMove(lSeven, lTemporary, 4));
    lEvaluate.mInstructions.Append(Name("r"), MakeReturn());
    DataStorage lOutput;
    VMProgramDatabase lDatabase;
    ASSERT_TRUE(lProgram.Build(lOutput, &lDatabase));
    // The constant, as a node of Foo inside Bar.
    lDatabase.AddReferenceToConstant(lLibrary.InnerAddID("Bar"), Address::Make(Address::EConstant, 0x50));

    // %1% stands for the constant's name and %2% for the function's. The length is 8 for the
    // setstack, 24 for the move and 4 for the return.
    const std::string lLines = " #################### (length:36 bytes) \n"
                               "c+0x00000060  setstack 4\n"
                               "c+0x00000068  move4 [in]c+0x00000050 ('%1%'), [out]t+0 (unknown constant)\n"
                               "c+0x00000080  return  # %2%\n";
    // The function's name is needed twice, in the heading and behind the return, while the
    // constant's appears once, in the move.
    const auto Expected = [&](const std::string& in_constant, const std::string& in_function) {
        std::string lText = "\n#### " + in_function + lLines;
        lText.replace(lText.find("%1%"), 3, in_constant);
        lText.replace(lText.find("%2%"), 3, in_function);
        return lText;
    };
    std::string lText;
    ASSERT_TRUE(lDatabase.Disassemble(&lOutput, lLibrary.mAccessor, lText, true, false));
    // With the library the function is named by its compound alone. The tag form below is made
    // from the full id, with its _EVALUATE part.
    EXPECT_EQ(lText, Expected("Compounds{Foo}.Nodes{ Add (id=12) }|Compounds{Main}.Nodes{ Bar (id=3) }",
                              "Compounds{Main}"));
    // lText still holds the previous listing. A run replaces the text instead of adding to it, or
    // the comparison below would see both.
    ASSERT_TRUE(lDatabase.Disassemble(&lOutput, {}, lText, true, false));
    const DataID lEvaluateID = lLibrary.MainID() + quill::compiler::core::sharedstring("_EVALUATE");
    EXPECT_EQ(lText, Expected(lLibrary.InnerAddID("Bar").GetCompilerTag("|").c_str(),
                              lEvaluateID.GetCompilerTag("|").c_str()));

    // A name the library cannot make ends the text with the failure and its reason.
    const Address lCode = lDatabase.GetFunctionDefinitions().begin()->first;
    // Stored at the address of the only function, the new name replaces it, so the run fails at
    // the first heading and no instruction text comes before the failure.
    lDatabase.AddFunctionDefinition(Name("x") + Name("y"), SDataReq{lCode, 36});
    EXPECT_FALSE(lDatabase.Disassemble(&lOutput, lLibrary.mAccessor, lText, true, false));
    EXPECT_EQ(lText, "\n" + kFailure + "\nl_node.IsValid() || mRelations->size() == 1 || "
                                      "(l_func.IsValid() && l_func.IsCompound() )\n");
    // Compiler tags need no library lookup, so the same database reads well again once the
    // accessor is left out.
    EXPECT_TRUE(lDatabase.Disassemble(&lOutput, {}, lText, true, false));
}

TEST(VMDisassembly, ContainerFailuresAndOtherKinds) {
    VMProgramDatabase lDatabase;
    std::string lText;
    const std::string lGarbage = "not a binary";
    // An unreadable container still gives true. The explanation is in the text, without the
    // failure line that the validation cases look for.
    EXPECT_TRUE(lDatabase.Disassemble(lGarbage.data(), lGarbage.size(), {}, lText, false, false));
    EXPECT_EQ(lText, "Failure while reading binary.\n"
                     "No text header: the binary does not start with \"Header version: 1\".\n");

    // A complete text header of a different binary type, so the container is accepted and the kind
    // alone decides the answer.
    const std::string lCpp = "Header version: 1\nBinary name: g\nBinary type: C++\nCompiler version: 44\n"
                             "Backend version: 1\nTarget platform: Win64(64 bits)\n<<BEGIN BINARY>>\nint main;";
    EXPECT_TRUE(lDatabase.Disassemble(lCpp.data(), lCpp.size(), {}, lText, false, false));
    EXPECT_EQ(lText, "Cannot disassemble C++\n");
}

} // namespace
