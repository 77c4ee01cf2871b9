// Golden disassemblies: each file of golden/ holds a hand-written program (the "== program"
// section) and the disassembly text the binary builder and the disassembler make of it (the
// "== disassembly" section). After an intended change of the text, regenerate the expected
// sections with
//     QUILL_UPDATE_GOLDEN=1 ./build/tests/vmbackend/test_vmbackend --gtest_filter='VMGolden*'
// and review the diff.
//
// Program lines:
//   platform CODE                       target platform (default 2, Win64); first line only
//   class NAME [PARAMETERS]             a graph; the first one is the root
//   constant NAME Int32|Int64 VALUE     a constant of the current class
//   datum NAME REGISTER SIZE            REGISTER: s, k, t, d or pN (parameter N)
//   function POSTFIX                    _INIT, _EVALUATE or _TERM of the current class
//   label NAME                          the position of the next instruction
//   MNEMONIC FIELD=VALUE ...            an instruction of the current function
// Mnemonics and field names are the instruction table's, with "_" for spaces. Values: numbers;
// addresses NAME, NAME+N, fn:INDEX (a function reference), null; regions ADDRESS:SIZE; jump
// targets @LABEL; byte quads A,B,C,D. A job takes name=SIGNATURE and its arguments; a bind or
// rebind takes value=KIND/ADDRESS and pre=ID/ADDRESS/A,B,C,D entries.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "vmbackend/vmbinary_testprogram.h"

namespace {

using namespace quill::compiler::vmbinarytest;
using quill::compiler::backend::FUNCTION_TYPE_EVALUATE;
using quill::compiler::backend::FUNCTION_TYPE_INIT;
using quill::compiler::backend::FUNCTION_TYPE_TERM;

// Turns each golden file into a VM program, disassembles it and compares the text with the one
// stored in the same file. GoldenProgram reads the program section line by line into a
// TestProgram, with a current class and a current function that the following lines add to. Jumps
// to labels are left open while reading and filled in after the last line, so a label may come
// after its use. Bad input throws, which fails the test of that file. The directory is found from
// this source file's path, so the sources must still be in place when the tests run.
const std::filesystem::path kGoldenDirectory = std::filesystem::path(__FILE__).parent_path() / "golden";
// Both marks include their newline, so the position behind a mark is the first character of its
// section.
constexpr std::string_view kProgramMark = "== program\n";
constexpr std::string_view kDisassemblyMark = "== disassembly\n";

std::string Underscored(std::string in_text) {
    for (char& lChar : in_text)
        lChar = lChar == ' ' ? '_' : lChar;
    return in_text;
}

// Empty parts are dropped, so indentation, repeated spaces and blank lines do not matter: "a  b"
// split at a space gives a and b. Callers that need a fixed number of parts have to check it.
std::vector<std::string> Split(const std::string& in_text, char in_separator) {
    std::vector<std::string> lParts;
    std::istringstream lIn(in_text);
    for (std::string lPart; std::getline(lIn, lPart, in_separator);) {
        if (!lPart.empty())
            lParts.push_back(lPart);
    }
    return lParts;
}

// Base 0 lets the prefix choose the base: 16, 0x10 and 020 are the same number. The length check
// refuses text with a tail such as 12x, which stoll alone would read as 12. Empty text makes stoll
// itself throw.
std::int64_t Number(const std::string& in_text) {
    std::size_t lUsed = 0;
    const std::int64_t lValue = std::stoll(in_text, &lUsed, 0);
    if (lUsed != in_text.size())
        throw std::invalid_argument("not a number: " + in_text);
    return lValue;
}

// Compares with spaces turned into underscores, because a program line is split at spaces and a
// mnemonic must stay one word.
const InstructionInfo& InfoOf(const std::string& in_mnemonic) {
    for (const InstructionInfo& lInfo : instructiontable::kInstructionSet) {
        if (Underscored(lInfo.mMnemonic) == in_mnemonic)
            return lInfo;
    }
    throw std::invalid_argument("unknown mnemonic " + in_mnemonic);
}

// Tries the ids from 0 up to StackSize, so StackSize has to remain the last field id; one added
// behind it would not be found by name.
FieldId FieldOf(const std::string& in_name) {
    for (std::uint32_t i = 0; i <= static_cast<std::uint32_t>(FieldId::StackSize); ++i) {
        if (Underscored(GetFieldName(static_cast<FieldId>(i))) == in_name)
            return static_cast<FieldId>(i);
    }
    throw std::invalid_argument("unknown field " + in_name);
}

// Builds the program of a golden file.
class GoldenProgram {
public:
    // The platform is needed to create the TestProgram, so it is read ahead of the loop, from the
    // first line that is not blank. Parse later passes over that line.
    explicit GoldenProgram(const std::string& in_text) : mLines(Split(in_text, '\n')) {
        std::uint32_t lPlatform = 2;
        if (!mLines.empty() && mLines.front().starts_with("platform "))
            lPlatform = static_cast<std::uint32_t>(Number(mLines.front().substr(9)));
        mProgram = std::make_unique<TestProgram>(lPlatform);
        for (const std::string& lLine : mLines) {
            // Adds the text of the line to the message. This also covers a missing word, where
            // at() throws, and a number that stoll refuses.
            try {
                Parse(Split(lLine, ' '));
            } catch (const std::exception& lError) {
                throw std::invalid_argument("line \"" + lLine + "\": " + lError.what());
            }
        }
        // Runs after the last line, when the labels are all known. The record is found again from
        // its function and position, so instructions appended since then do not matter.
        for (const Fixup& lFixup : mFixups)
            SetField(lFixup.mFunction->mInstructions.Data() + lFixup.mPosition, lFixup.mField, Label(lFixup));
    }

    // A program that cannot be built gives a fixed text, which a golden file can expect like a
    // listing. The result of the disassembly is not looked at, since a failure shows in the text
    // and is compared with it.
    std::string Disassemble() {
        DataStorage lOutput;
        VMProgramDatabase lDatabase;
        if (!mProgram->Build(lOutput, &lDatabase))
            return "<no binary>";
        std::string lText;
        lDatabase.Disassemble(&lOutput, {}, lText, false, false);
        return lText;
    }

private:
    // A jump field still to be filled: the function, the byte position of the instruction in it,
    // the field, and the label without its @.
    struct Fixup {
        Function* mFunction;
        std::size_t mPosition;
        FieldId mField;
        std::string mLabel;
    };

    // Looks in the jump's own function only, so two functions may use the same label name and a
    // jump cannot leave its function.
    std::int64_t Label(const Fixup& in_rFixup) const {
        const auto lLabel = mLabels.find({in_rFixup.mFunction, in_rFixup.mLabel});
        if (lLabel == mLabels.end())
            throw std::invalid_argument("unknown label " + in_rFixup.mLabel);
        return static_cast<std::int64_t>(lLabel->second);
    }

    // The words null and fn: are tested first, so they win over a datum of that name. Without a
    // plus sign, substr takes the whole text and the offset is 0; with one, flag+4 is the address
    // of flag moved by 4.
    Address AddressOf(const std::string& in_text) const {
        if (in_text == "null")
            return Address();
        if (in_text.starts_with("fn:"))
            return Address::Make(Address::EVirtual, static_cast<std::uint32_t>(Number(in_text.substr(3))));
        const std::size_t lPlus = in_text.find('+');
        const auto lName = mNames.find(in_text.substr(0, lPlus));
        if (lName == mNames.end())
            throw std::invalid_argument("unknown name " + in_text);
        return AddOffset(lName->second, lPlus == std::string::npos ? 0 : Number(in_text.substr(lPlus + 1)));
    }
    SDataReq DataReqOf(const std::string& in_text) const {
        if (in_text == "null")
            return {};
        // Searches from the end because the address may hold a colon itself: fn:3:8 is the address
        // fn:3 with size 8. A name without a size fails in Number, which then gets the whole text.
        const std::size_t lColon = in_text.rfind(':');
        return {AddressOf(in_text.substr(0, lColon)), static_cast<std::uint32_t>(Number(in_text.substr(lColon + 1)))};
    }
    static ByteQuad QuadOf(const std::string& in_text) {
        const std::vector<std::string> lParts = Split(in_text, ',');
        if (lParts.size() != 4)
            throw std::invalid_argument("not four bytes: " + in_text);
        ByteQuad lQuad;
        // Each number is cut to its low 8 bits, so 255 is the largest that is kept as written.
        for (std::size_t i = 0; i < 4; ++i)
            lQuad[i] = static_cast<std::uint8_t>(Number(lParts[i]));
        return lQuad;
    }
    static std::uint32_t RegisterOf(const std::string& in_text) {
        if (in_text == "s")
            return Address::EStatic;
        if (in_text == "k")
            return Address::EWeaklyConstant;
        if (in_text == "t")
            return Address::ETemporary;
        if (in_text == "d")
            return Address::EDebug;
        // The parameter registers follow EParamBase, so p0 is the base itself and p2 is two above
        // it. A lone p throws in Number.
        if (in_text.starts_with("p"))
            return Address::EParamBase + static_cast<std::uint32_t>(Number(in_text.substr(1)));
        throw std::invalid_argument("unknown register " + in_text);
    }

    // Sets one field of a fixed-size record or of a bind head. The field's type in the instruction
    // table decides how the value is read, so the same text rules hold for each mnemonic. FieldOf
    // only shows that the name exists somewhere; FindField then checks that this instruction has
    // it.
    void SetGeneric(InstructionRecord& io_rRecord, const InstructionInfo& in_rInfo, const std::string& in_key,
                    const std::string& in_value) {
        const FieldId lId = FieldOf(in_key);
        const InstructionField* lField = FindField(in_rInfo, lId);
        if (lField == nullptr)
            throw std::invalid_argument("no field " + in_key);
        switch (lField->mType) {
        case FieldType::Address:
            io_rRecord.Set(lId, AddressOf(in_value));
            break;
        case FieldType::DataReq:
            io_rRecord.Set(lId, DataReqOf(in_value));
            break;
        case FieldType::ParameterRegisters:
        case FieldType::ParameterMapping:
            io_rRecord.Set(lId, QuadOf(in_value));
            break;
        case FieldType::Jump:
            if (in_value.starts_with("@")) {
                // The record has not been appended yet, so the position is 0 for now. Instruction
                // puts in the real one.
                mPendingLabels.push_back({mFunction, 0, lId, in_value.substr(1)});
                break;
            }
            // A jump target without @ is a plain number and is stored like other numeric fields.
            [[fallthrough]];
        default:
            io_rRecord.Set(lId, Number(in_value));
        }
    }

    // Handles one line already split into words. The order of lines matters: mClass and mFunction
    // start out null, so a class line must come before constants, data and functions, and a
    // function line before labels and instructions. A word that is none of the keywords is taken
    // as a mnemonic.
    void Parse(const std::vector<std::string>& in_words) {
        if (in_words.empty() || in_words[0].starts_with("#") || in_words[0] == "platform")
            return;
        const std::string& lWord = in_words[0];
        if (lWord == "class") {
            mClass = &mProgram->AddClass(in_words.at(1), in_words.size() > 2 ? Number(in_words[2]) : 0);
        } else if (lWord == "constant") {
            const std::int64_t lValue = Number(in_words.at(3));
            const bool lWide = in_words.at(2) == "Int64";
            // Names are shared by the classes of a file. A name used a second time stands for the
            // newer address from then on.
            mNames[in_words.at(1)] = mProgram->AddConstant(
                *mClass, in_words[1],
                lWide ? mProgram->Int64(lValue) : mProgram->Int32(static_cast<std::int32_t>(lValue)), lWide ? 8 : 4);
        } else if (lWord == "datum") {
            mNames[in_words.at(1)] = mProgram->AddDatum(*mClass, in_words[1], RegisterOf(in_words.at(2)),
                                                        static_cast<std::uint64_t>(Number(in_words.at(3))));
        } else if (lWord == "function") {
            const std::string& lPostfix = in_words.at(1);
            // A postfix other than _INIT and _TERM gives an evaluate function. The false leaves
            // out the leading setstack, so a golden file has to write its own and label positions
            // count just the instructions it lists.
            mFunction = &mProgram->AddFunction(*mClass, lPostfix,
                                               lPostfix == "_INIT"   ? FUNCTION_TYPE_INIT
                                               : lPostfix == "_TERM" ? FUNCTION_TYPE_TERM
                                                                     : FUNCTION_TYPE_EVALUATE,
                                               false);
        } else if (lWord == "label") {
            // The size so far is the byte position where the next instruction will go. A label
            // after the last instruction therefore marks the end of the function.
            mLabels[{mFunction, in_words.at(1)}] = mFunction->mInstructions.size();
        } else {
            Instruction(in_words);
        }
    }

    void Instruction(const std::vector<std::string>& in_words) {
        const InstructionInfo& lInfo = InfoOf(in_words[0]);
        std::vector<std::pair<std::string, std::string>> lFields;
        for (std::size_t i = 1; i < in_words.size(); ++i) {
            // Cuts at the first equals sign, so a value may contain more of them. It cannot
            // contain a space, as the line was split there: a job signature is written without
            // any.
            const std::size_t lEquals = in_words[i].find('=');
            if (lEquals == std::string::npos)
                throw std::invalid_argument("not FIELD=VALUE: " + in_words[i]);
            lFields.emplace_back(in_words[i].substr(0, lEquals), in_words[i].substr(lEquals + 1));
        }
        const DataID lOrigin = mFunction->GetName();
        // Taken before the append, so it is where this instruction will start. The fixups below
        // need it.
        const std::size_t lPosition = mFunction->mInstructions.size();
        // SetGeneric collects the labels of one instruction here, so the list has to start empty
        // or older jumps would get this position.
        mPendingLabels.clear();

        if (lInfo.mGroup == InstructionGroup::Job) {
            // Stays 0 for a job without a name field, which is the offset of the #NOFCT#() entry
            // in the symbol table.
            std::uint32_t lName = 0;
            std::vector<SDataReq> lArguments;
            Address lDebug;
            // Stays empty when the line has no result_port, which keeps that case apart from port
            // 0.
            std::optional<std::uint16_t> lResultPort;
            // Arguments are taken in the order they are written. The number behind argument_ is
            // not read, so argument_1 written before argument_0 becomes the first argument.
            for (const auto& [lKey, lValue] : lFields) {
                if (lKey == "name")
                    lName = mProgram->mJobNames.GetOrAdd(lValue);
                else if (lKey.starts_with("argument_"))
                    lArguments.push_back(DataReqOf(lValue));
                else if (lKey == "debug")
                    lDebug = AddressOf(lValue);
                else if (lKey == "result_port")
                    lResultPort = static_cast<std::uint16_t>(Number(lValue));
                else
                    throw std::invalid_argument("unknown job field " + lKey);
            }
            mFunction->mInstructions.Append(lOrigin, MakeJob(lName, lArguments, lDebug, lResultPort));
        } else if (lInfo.mGroup == InstructionGroup::Bind) {
            InstructionRecord lHead(lInfo.mOpcode);
            std::vector<CInstructionTable::BoundValue> lValues;
            std::vector<CInstructionTable::PreconditionEntry> lPreconditions;
            for (const auto& [lKey, lValue] : lFields) {
                // For example, value=8/t gives kind 8 and the address of t, and pre=1/t/0,1,2,3
                // gives an id, an address and four bytes. Too few parts make at() throw. Other
                // keys are fields of the bind's head.
                const std::vector<std::string> lParts = Split(lValue, '/');
                if (lKey == "value") {
                    lValues.push_back({static_cast<std::uint8_t>(Number(lParts.at(0))), AddressOf(lParts.at(1))});
                } else if (lKey == "pre") {
                    lPreconditions.push_back(
                        {static_cast<std::uint8_t>(Number(lParts.at(0))), AddressOf(lParts.at(1)), QuadOf(lParts.at(2))});
                } else {
                    SetGeneric(lHead, lInfo, lKey, lValue);
                }
            }
            // The head is passed with its fixed size and the two lists follow separately, because
            // the length of a bind depends on its entries.
            mFunction->mInstructions.AppendBind(lOrigin, {lHead.GetData(), kBindHeadSize}, lValues, lPreconditions);
        } else {
            InstructionRecord lRecord(lInfo.mOpcode);
            for (const auto& [lKey, lValue] : lFields)
                SetGeneric(lRecord, lInfo, lKey, lValue);
            mFunction->mInstructions.Append(lOrigin, lRecord);
        }
        // Now that the instruction is in place, its open jumps get their position and wait in
        // mFixups for the end of the file.
        for (Fixup lFixup : mPendingLabels) {
            lFixup.mPosition = lPosition;
            mFixups.push_back(lFixup);
        }
    }

    std::vector<std::string> mLines;
    // Held by pointer because the platform has to be read from the text before the program can be
    // created.
    std::unique_ptr<TestProgram> mProgram;
    Class* mClass = nullptr;
    // Also part of the label keys and kept in fixups, so functions must stay at their addresses
    // while more are added.
    Function* mFunction = nullptr;
    std::map<std::string, Address> mNames;
    std::map<std::pair<Function*, std::string>, std::size_t> mLabels;
    std::vector<Fixup> mPendingLabels;
    std::vector<Fixup> mFixups;
};

// Binary mode keeps line ends as they are in the file, so the comparison is exact. A file that
// cannot be opened gives an empty text, and the test then stops at the missing mark.
std::string ReadFile(const std::filesystem::path& in_path) {
    std::ifstream lIn(in_path, std::ios::binary);
    std::ostringstream lText;
    lText << lIn.rdbuf();
    return lText.str();
}

class VMGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(VMGolden, DisassemblyMatches) {
    const std::filesystem::path lPath = kGoldenDirectory / GetParam();
    const std::string lFile = ReadFile(lPath);
    const std::size_t lProgram = lFile.find(kProgramMark);
    const std::size_t lDisassembly = lFile.find(kDisassemblyMark);
    ASSERT_NE(lProgram, std::string::npos) << lPath;
    ASSERT_NE(lDisassembly, std::string::npos) << lPath;
    // With the marks in the wrong order, the length computed below would wrap around, as the
    // positions are unsigned.
    ASSERT_LT(lProgram, lDisassembly);

    const std::size_t lProgramStart = lProgram + kProgramMark.size();
    GoldenProgram lGolden(lFile.substr(lProgramStart, lDisassembly - lProgramStart));
    const std::string lActual = lGolden.Disassemble();
    const std::string lExpected = lFile.substr(lDisassembly + kDisassemblyMark.size());

    const char* lUpdate = std::getenv("QUILL_UPDATE_GOLDEN");
    // Any value but 1 leaves the comparison on. The file was read completely before it is opened
    // for writing, so what stands up to and including the disassembly mark is written back
    // unchanged and only the text behind it is new. Nothing is compared in this mode.
    if (lUpdate != nullptr && std::string(lUpdate) == "1") {
        std::ofstream(lPath, std::ios::binary) << lFile.substr(0, lDisassembly + kDisassemblyMark.size()) << lActual;
        return;
    }
    EXPECT_EQ(lActual, lExpected) << "regenerate with QUILL_UPDATE_GOLDEN=1 if the change is intended";
}

std::vector<std::string> GoldenFiles() {
    std::vector<std::string> lFiles;
    for (const auto& lEntry : std::filesystem::directory_iterator(kGoldenDirectory)) {
        if (lEntry.path().extension() == ".golden")
            lFiles.push_back(lEntry.path().filename().string());
    }
    // A directory is listed in no fixed order; sorting keeps the order of the tests the same
    // between runs and machines.
    std::sort(lFiles.begin(), lFiles.end());
    return lFiles;
}

INSTANTIATE_TEST_SUITE_P(Files, VMGolden, ::testing::ValuesIn(GoldenFiles()),
                         [](const ::testing::TestParamInfo<std::string>& in_info) {
                             // The file name without its extension becomes the test's name.
                             // GoogleTest accepts only letters, digits and underscores there, and
                             // no name twice, so golden files must be named accordingly.
                             return std::filesystem::path(in_info.param).stem().string();
                         });

} // namespace
