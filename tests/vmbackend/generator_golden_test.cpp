// Hand-built graphs compiled to VM outputs: golden disassemblies, the program verifier, identical
// bytes on every compile, and the same program in both byte orders.
//
// After an intended change of the text, regenerate the files of golden/generated/ with
//     QUILL_UPDATE_GOLDEN=1 ./build/tests/vmbackend/test_vmbackend --gtest_filter='GeneratedPrograms*'
// and review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "quillcompiler/backend/crc32.h"
#include "quillcompiler/backend/vmbackend/vmprogram.h"
#include "quillcompiler/backend/vmbackend/vmprogramformat.h"
#include "vmbackend/generatorfixture.h"
#include "vmbackend/programverifier.h"

namespace quill::compiler::generatortest {
namespace {

// Built from the path of this source file as the compiler saw it, so golden files are read and
// written in the source tree, not in the build directory. A binary run after the sources have
// moved will not find them.
const std::filesystem::path kGoldenDirectory = std::filesystem::path(__FILE__).parent_path() / "golden" / "generated";

// Binary mode keeps line ends as they are on each platform. A file that cannot be opened gives an
// empty string, so a missing golden file shows up as a text mismatch and not as a read error.
std::string ReadFile(const std::filesystem::path& in_path) {
    std::ifstream lIn(in_path, std::ios::binary);
    std::ostringstream lText;
    lText << lIn.rdbuf();
    return lText.str();
}

// The disassembly without the lines that name the byte order or depend on it.
std::string WithoutByteOrder(const std::string& in_text) {
    // The checksums must go along with the endianness line: they are taken over bytes whose order
    // differs, even when the program is the same.
    std::istringstream lLines(in_text);
    std::string lKept;
    for (std::string lLine; std::getline(lLines, lLine);) {
        // Searching backwards from position 0 can match only at 0, so each condition tests whether
        // the line starts with the text.
        if (lLine.rfind("# Platform endianness", 0) == 0 || lLine.rfind("# Constant checksum", 0) == 0 ||
            lLine.rfind("# Code checksum", 0) == 0)
            continue;
        // Each kept line gets a line end, even a last one that had none. Both texts compared go
        // through here, so the result is not affected.
        lKept += lLine + "\n";
    }
    return lKept;
}

// Holds one builder per kind of graph and one way to compile them. Each builder makes a new graph
// at every call, so a test can compile the same shape many times without reusing a graph that was
// already compiled.
class GeneratedPrograms : public GeneratorFixture {
protected:
    // The output of one compile.
    struct Compiled {
        // Stays -1 when the compile stops with an error before it returns, so the caller's check
        // for 0 catches that case too.
        int mResult = -1;
        backend::DataStorage mOutput;
        VMProgramDatabase mDatabase;
        std::string mText;
    };

    // Runs one whole compile and disassembles its output. The defaults are platform 2, which is
    // little-endian, with the post-bytecode optimisation on.
    std::unique_ptr<Compiled> Compile(core::Graph* in_pRoot, std::uint32_t in_platform = 2,
                                      bool in_bPostBytecode = true) {
        auto lCompiled = std::make_unique<Compiled>();
        OptimizationSettings lSettings;
        lSettings.SetPostBytecodeEnabled(in_bPostBytecode);
        const TargetPlatform lPlatform(Qlw::PlatformDescription{in_platform});
        // ErrorOf turns an error into text, so that a failing shape is reported under its graph's
        // name.
        const std::string lError = ErrorOf([&] {
            lCompiled->mResult =
                CompileVMProgram(in_pRoot, T("Bool"), lPlatform, lSettings, &mFrontEnd, &mReporter,
                                 QlwUID(nullptr, false), QlwUID(nullptr, false), lCompiled->mOutput, lCompiled->mDatabase);
        });
        // An ASSERT is not possible in a function that returns a value. The failure is recorded
        // here and the caller stops on mResult.
        EXPECT_EQ(lError, "<none>") << TagOf(in_pRoot->GetName());
        lCompiled->mDatabase.Disassemble(&lCompiled->mOutput, {}, lCompiled->mText, false, false);
        return lCompiled;
    }

    // A binding port without connection.
    static void OpenBinding(core::BindOperator* io_pBind, const char* in_pName, const core::Type& in_rType) {
        io_pBind->AppendPort(new core::OperatorInputPort(in_pName, in_rType));
    }

    // A callee with state, its parameter and a result, called twice.
    core::Graph* Calls() {
        core::Graph* lCallee = NewGraph("step");
        core::Data* lIn = Input(lCallee, "x", "Float");
        core::Data* lOut = Output(lCallee, "y", "Float");
        core::Data* lState = Member(lCallee, "state", "Float");
        // The state is read and written by the one job, so it is both an input and an output of
        // the same call.
        Call(lCallee, "integrate", "Integrate", {In("x", lIn), InOut("s", lState), Out("y", lOut)});
        core::Graph* lRoot = NewGraph("root");
        core::Data* lValue = Input(lRoot, "value", "Float");
        core::Data* lMiddle = Datum(lRoot, "middle", "Float");
        core::Data* lResult = Output(lRoot, "result", "Float");
        // The middle datum is the output of the first call and the input of the second: value,
        // a_first, middle, b_second, result. This fixes the order of the calls by data and not
        // only by name.
        const std::tuple<const char*, core::Data*, core::Data*> kCalls[] = {{"a_first", lValue, lMiddle},
                                                                            {"b_second", lMiddle, lResult}};
        for (const auto& [lName, lFrom, lTo] : kCalls) {
            core::BindOperator* lBind = Bind(lRoot, lName, lCallee);
            Connect(lBind, In("x", lFrom));
            Connect(lBind, Out("y", lTo));
        }
        return lRoot;
    }

    // Solver calls through temporaries and constants, with their modules.
    core::Graph* Solvers() {
        core::Graph* lRoot = NewGraph("root");
        core::Data* lA = Input(lRoot, "a", "Vec2");
        core::Data* lSum = Datum(lRoot, "sum", "Float");
        core::Data* lScaled = Datum(lRoot, "scaled", "Vec2");
        // Two ports read single components of the same Vec2 input. The sum then feeds b_scale,
        // whose result feeds the copy, so the three operators form a chain.
        Call(lRoot, "a_add", "Add", {In("a", lA, "x"), In("b", lA, "y"), Out("r", lSum)}, "quillmath");
        Call(lRoot, "b_scale", "Scale",
             {In("v", lA), In("k", lSum), In("c", Constant(lRoot, "two", "Float", Float(2.0f))), Out("r", lScaled)},
             "quillmath");
        Copy(lRoot, "c_out", lScaled, Output(lRoot, "out", "Vec2"));
        return lRoot;
    }

    // Managed state set up on the first evaluation and released at termination.
    core::Graph* Sections() {
        core::Graph* lRoot = NewGraph("root");
        core::Data* lState = Member(lRoot, "state", "Managed");
        core::Data* lOut = Output(lRoot, "out", "Float");
        // One state passes through all three kinds of operator: the init-only call writes it, the
        // plain call updates it, and the term-only call takes it last. The program therefore needs
        // the guards in EVALUATE and TERM as well as the flag store.
        Call(lRoot, "a_open", "Open", {Out("s", lState)})->SetInitOnly(true);
        Call(lRoot, "b_step", "Step", {InOut("s", lState), Out("r", lOut)});
        Call(lRoot, "c_close", "Close", {InOut("s", lState)})->SetTermOnly(true);
        return lRoot;
    }

    // An If over functors, a Switch over functors and serialised steps.
    core::Graph* Conditionals() {
        core::Graph* lRoot = NewGraph("root");
        // The name matters: TheVerifierFindsWhatIsBroken expects a conditional jump as the second
        // instruction of EVALUATE. An operator placed ahead of this one would move it.
        auto* lIf = new core::IfOperator(Id("a_if"), T("Bool"), T("FnMakeManaged"), T("Managed"), lRoot);
        // Ports are linked by position: condition, then, else and finally the result. The other
        // operators here have their result at port 0 or 1.
        Link(lIf->GetPorts()[0], Input(lRoot, "condition", "Bool"));
        Link(lIf->GetPorts()[1], Input(lRoot, "then", "FnMakeManaged"));
        Link(lIf->GetPorts()[2], Input(lRoot, "else", "FnMakeManaged"));
        Link(lIf->GetPorts()[3], Output(lRoot, "chosen", "Managed"));
        auto* lSwitch = new core::SwitchOperator(Id("b_switch"), T("Int32"), T("Fn"), T("Float"), lRoot);
        // The case values have a gap between them, so a case's value cannot stand in for its
        // position.
        lSwitch->AddCasePort(1);
        lSwitch->AddCasePort(7);
        Link(lSwitch->GetPorts()[0], Input(lRoot, "selector", "Int32"));
        Link(lSwitch->GetPorts()[1], Output(lRoot, "picked", "Float"));
        // Ports 0 and 1 are the selector and the result; all the rest take a functor. Running to
        // the port count covers them without a fixed number, with inputs named f2, f3 and so on.
        for (std::size_t i = 2; i < lSwitch->GetPorts().size(); ++i)
            Link(lSwitch->GetPorts()[i], Input(lRoot, "f" + std::to_string(i), "Fn"));
        auto* lSteps = new core::SerializeExecuteOperator(Id("c_steps"), T("Bool"), T("Job"), 2, lRoot);
        Link(lSteps->GetPorts()[0], Output(lRoot, "done", "Bool"));
        Link(lSteps->GetPorts()[1], Input(lRoot, "first", "Job"));
        Link(lSteps->GetPorts()[2], Input(lRoot, "second", "Job"));
        return lRoot;
    }

    // A functor bound, reinterpreted, evaluated and passed out of the graph.
    core::Graph* Functors() {
        core::Graph* lRoot = NewGraph("root");
        core::Data* lFunctor = Datum(lRoot, "functor", "Fn");
        core::Data* lSame = Datum(lRoot, "same", "Fn");
        // The functor goes from a_bind to b_reinterpret and on to c_eval as well as d_leave. One
        // value, %scale, is bound here, while %t stays open.
        auto* lBind = new core::BindOperator(Id("a_bind"), T("Fn"), lRoot);
        Link(lBind->GetPorts()[1], lFunctor);
        Connect(lBind, In("%scale", Input(lRoot, "scale", "Float")));
        OpenBinding(lBind, "%t", T("Float"));
        auto* lReinterpret = new core::ReinterpretFunctorOperator(Id("b_reinterpret"), F("Fn"), F("Fn"), T("FloatRef"), lRoot);
        // Port 0 is the result and port 1 the source, the reverse of reading from left to right.
        Link(lReinterpret->GetPorts()[0], lSame);
        Link(lReinterpret->GetPorts()[1], lFunctor);
        auto* lEval = new core::EvalFunctorOperator(Id("c_eval"), F("Fn"), T("Float"), lRoot);
        Link(lEval->GetPorts()[0], lSame);
        Link(lEval->GetPorts()[1], Output(lRoot, "result", "Float"));
        Link(lEval->GetPorts()[2], Input(lRoot, "t", "Float"));
        // The functor has a second reader besides c_eval, so it must still be alive after its
        // evaluation.
        Copy(lRoot, "d_leave", lSame, Output(lRoot, "made", "Fn"));
        return lRoot;
    }

    // Blackboard entries, a reference and a copy of a managed value.
    core::Graph* Blackboard() {
        core::Graph* lRoot = NewGraph("root");
        auto* lGet = new core::GetDataOperator(Id("a_get"), "Speed", T("Float"), lRoot);
        core::Data* lSpeed = Datum(lRoot, "speed", "Float");
        // The value read has two further users: b_ref takes a reference to it and c_set writes it
        // back under the same entry name.
        Link(lGet->GetPorts()[0], lSpeed);
        Link(lGet->GetPorts()[1], Constant(lRoot, "fallback", "Float", Float(1.0f)));
        auto* lReference = new core::GetReferenceOperator(Id("b_ref"), T("Float"), T("FloatRef"), lRoot);
        Link(lReference->GetPorts()[0], lSpeed);
        Link(lReference->GetPorts()[1], Output(lRoot, "ref", "FloatRef"));
        auto* lSet = new core::SetDataOperator(Id("c_set"), "Speed", T("Float"), T("Bool"), lRoot);
        Link(lSet->GetPorts()[0], Output(lRoot, "written", "Bool"));
        Link(lSet->GetPorts()[1], lSpeed);
        // Shares no data with the operators above; it adds a managed value that is copied from an
        // input to an output.
        Copy(lRoot, "d_copy", Input(lRoot, "managed", "Managed"), Output(lRoot, "copied", "Managed"));
        return lRoot;
    }

    // Pairs a builder with a name that serves both as the stem of the golden file and as the label
    // in failure messages.
    struct Shape {
        const char* mName;
        core::Graph* (GeneratedPrograms::*mBuild)();
    };
    // Four tests walk this table, so a new entry is verified, compiled twice and built in both
    // byte orders without further code. It also needs a golden file.
    static constexpr Shape kShapes[] = {{"blackboard", &GeneratedPrograms::Blackboard},
                                        {"calls", &GeneratedPrograms::Calls},
                                        {"conditionals", &GeneratedPrograms::Conditionals},
                                        {"functors", &GeneratedPrograms::Functors},
                                        {"sections", &GeneratedPrograms::Sections},
                                        {"solvers", &GeneratedPrograms::Solvers}};

    // The builders are non-static members, so the pointer has to be called on this fixture, which
    // owns the helpers they use.
    core::Graph* Build(const Shape& in_rShape) { return (this->*in_rShape.mBuild)(); }
};

TEST_F(GeneratedPrograms, DisassembliesMatchTheGoldenFiles) {
    const char* lUpdate = std::getenv("QUILL_UPDATE_GOLDEN");
    // Only the exact value 1 switches to writing; unset, empty or any other value compares as
    // usual.
    const bool lUpdating = lUpdate != nullptr && std::string(lUpdate) == "1";
    for (const Shape& rShape : kShapes) {
        const auto lCompiled = Compile(Build(rShape));
        // Stops before the write below, so a failed compile cannot replace a good golden file.
        ASSERT_EQ(lCompiled->mResult, 0) << rShape.mName;
        const std::filesystem::path lPath = kGoldenDirectory / (std::string(rShape.mName) + ".txt");
        if (lUpdating) {
            std::filesystem::create_directories(kGoldenDirectory);
            // The stream is a temporary and closes at the end of the statement. Nothing is
            // compared in this mode, so only a second run without the variable checks the new
            // files.
            std::ofstream(lPath, std::ios::binary) << lCompiled->mText;
            continue;
        }
        EXPECT_EQ(lCompiled->mText, ReadFile(lPath))
            << rShape.mName << ": regenerate with QUILL_UPDATE_GOLDEN=1 if the change is intended";
    }
}

TEST_F(GeneratedPrograms, EveryProgramPassesTheVerifierWithAndWithoutPostBytecodeOptimisation) {
    for (const Shape& rShape : kShapes) {
        for (const bool lPostBytecode : {true, false}) {
            // Platform 2 is little-endian and 15 big-endian. With six shapes, two settings and
            // three platforms, this makes 36 compiles.
            for (const std::uint32_t lPlatform : {2u, 6u, 15u}) {
                const auto lCompiled = Compile(Build(rShape), lPlatform, lPostBytecode);
                ASSERT_EQ(lCompiled->mResult, 0) << rShape.mName;
                // Comparing with an empty list, not just its size, makes gtest print the problems
                // found.
                EXPECT_EQ(vmverify::VerifyVMProgram(lCompiled->mOutput, lCompiled->mDatabase),
                          std::vector<std::string>{})
                    << rShape.mName << (lPostBytecode ? " optimised" : "") << " on platform " << lPlatform;
            }
        }
    }
}

// The verifier itself: a program whose bytes were changed is not sound.
TEST_F(GeneratedPrograms, TheVerifierFindsWhatIsBroken) {
    const auto lCompiled = Compile(Conditionals());
    ASSERT_EQ(lCompiled->mResult, 0);
    backend::DataStorage& rOutput = lCompiled->mOutput;
    // The program starts after the storage's own header and the container's header. The pointer
    // leads into the output buffer itself, so each store below changes what the verifier reads
    // next.
    std::uint8_t* lProgram = rOutput.GetBuffer(rOutput.GetHeaderSize() + vmverify::kContainerHeaderSize);
    // The format constants are word indices, not byte offsets, hence the factor of four.
    const auto lWord = [&](std::uint32_t in_index) { return LoadU32(lProgram + 4 * in_index); };
    const std::uint32_t lCodeStart = lWord(programformat::kCodeStart);
    // The stored size counts from the end of the header, so the header size is added to get an
    // offset from the start of the program, like lCodeStart. The checksum covers the bytes between
    // the two.
    const std::uint32_t lNamesEnd = programformat::kHeaderSize + lWord(programformat::kSizeAfterHeader);
    // The checksum sees every byte; then, checksums mended, each rule sees its own fault.
    const auto lMend = [&] {
        StoreU32(lProgram + 4 * programformat::kCodeChecksum,
                 backend::Crc32(backend::Crc32Table, lProgram + lCodeStart, lNamesEnd - lCodeStart));
    };
    const auto lProblems = [&] { return vmverify::VerifyVMProgram(rOutput, lCompiled->mDatabase); };
    // The first guard of EVALUATE: its target at +4, its flag at +12.
    const std::uint32_t lEvaluate = Address(lWord(programformat::kEvaluateAddress)).GetOffset();
    // The setstack before the guard takes eight bytes. The opcode check below stops the test if
    // that layout changes, before wrong bytes are overwritten.
    std::uint8_t* lGuard = lProgram + lEvaluate + 8;
    ASSERT_EQ(GetOpcode(lGuard), ToU32(VMOpcode::JumpIfFalse));
    // Two bytes further lies inside an instruction. The checksum is left stale on purpose, so two
    // rules report at once; after mending, only the jump remains.
    StoreU32(lGuard + 4, LoadU32(lGuard + 4) + 2);
    EXPECT_EQ(lProblems().size(), 2u) << "checksum and jump";
    lMend();
    // Must stop the test when the count is wrong, because the next line reads the first element.
    ASSERT_EQ(lProblems().size(), 1u);
    EXPECT_NE(lProblems()[0].find("no instruction start"), std::string::npos) << lProblems()[0];
    // The target goes back to its old value before the flag is changed, so that the next check
    // again sees a single fault.
    StoreU32(lGuard + 4, LoadU32(lGuard + 4) - 2);
    StoreU32(lGuard + 12, Address::MakeParameter(0, 64).GetValue());
    lMend();
    ASSERT_EQ(lProblems().size(), 1u);
    EXPECT_NE(lProblems()[0].find("outside its register"), std::string::npos) << lProblems()[0];
    // Overwrites the same word as the previous fault, so nothing has to be restored first.
    StoreU32(lGuard + 12, Address::Make(Address::EVirtual, 1).GetValue());
    lMend();
    ASSERT_EQ(lProblems().size(), 1u);
    EXPECT_NE(lProblems()[0].find("unlinked function reference"), std::string::npos) << lProblems()[0];
}

// A bind table may list its bound values in any order after the code address (the post-bytecode
// optimiser moves a merged value into its group's first slot); a register bound twice, or a code
// address after another value, is a fault.
TEST_F(GeneratedPrograms, TheVerifierTakesBoundValuesInAnyOrderAfterTheCode) {
    // The post-bytecode optimiser may reorder the table, so it is switched off to start from the
    // plain order that the swaps below count on.
    const auto lCompiled = Compile(Calls(), 2, false);
    ASSERT_EQ(lCompiled->mResult, 0);
    backend::DataStorage& rOutput = lCompiled->mOutput;
    std::uint8_t* lProgram = rOutput.GetBuffer(rOutput.GetHeaderSize() + vmverify::kContainerHeaderSize);
    const auto lWord = [&](std::uint32_t in_index) { return LoadU32(lProgram + 4 * in_index); };
    const std::uint32_t lCodeStart = lWord(programformat::kCodeStart);
    const std::uint32_t lNamesEnd = programformat::kHeaderSize + lWord(programformat::kSizeAfterHeader);
    // Mends the checksum before each run, so the edits to the table show up only through the bind
    // rules.
    const auto lProblems = [&] {
        StoreU32(lProgram + 4 * programformat::kCodeChecksum,
                 backend::Crc32(backend::Crc32Table, lProgram + lCodeStart, lNamesEnd - lCodeStart));
        return vmverify::VerifyVMProgram(rOutput, lCompiled->mDatabase);
    };
    // The untouched program must pass first, otherwise the later counts of one would prove
    // nothing.
    ASSERT_EQ(lProblems(), std::vector<std::string>{});
    // The first bind of EVALUATE: code, d, s and one binding.
    const std::uint32_t lEvaluate = Address(lWord(programformat::kEvaluateAddress)).GetOffset();
    CInstructionTable lTable(lProgram + lEvaluate, lWord(programformat::kEvaluateSize), false);
    std::uint8_t* lBind = nullptr;
    // Instruction positions count from the start of EVALUATE, so its offset is added to reach the
    // bytes. Only the first Bind is kept.
    for (const CInstructionTable::Instruction rInstruction : lTable)
        if (lBind == nullptr && rInstruction.GetOpcode() == ToU32(VMOpcode::Bind))
            lBind = lProgram + lEvaluate + rInstruction.mPosition;
    ASSERT_NE(lBind, nullptr);
    ASSERT_EQ(GetBindCounts(lBind).mValues, 4u);
    const auto lKind = [&](std::size_t i) { return GetField(lBind, FieldId::BoundValueKind, i); };
    // Exchanges the kind and the address of two slots together, so each value stays with its
    // register. The old values of slot i are saved first, because it is overwritten before slot j.
    const auto lSwap = [&](std::size_t i, std::size_t j) {
        const std::int64_t lKindI = lKind(i);
        const Address lValueI = GetAddressField(lBind, FieldId::BoundValue, i);
        SetField(lBind, FieldId::BoundValueKind, lKind(j), i);
        SetAddressField(lBind, FieldId::BoundValue, GetAddressField(lBind, FieldId::BoundValue, j), i);
        SetField(lBind, FieldId::BoundValueKind, lKindI, j);
        SetAddressField(lBind, FieldId::BoundValue, lValueI, j);
    };
    // Kind 0 marks the code address, which must sit in the first slot.
    ASSERT_EQ(lKind(0), 0);
    // The order changes from code, d, s, binding to code, binding, s, d.
    lSwap(1, 3);
    EXPECT_EQ(lProblems(), std::vector<std::string>{}) << "the binding before d and s";
    // Kept so that the table can be put back after the next fault.
    const std::int64_t lSecond = lKind(2);
    // Slot 2 now names the same register as slot 1, while its address stays as it was.
    SetField(lBind, FieldId::BoundValueKind, lKind(1), 2);
    ASSERT_EQ(lProblems().size(), 1u);
    EXPECT_NE(lProblems()[0].find("twice"), std::string::npos) << lProblems()[0];
    SetField(lBind, FieldId::BoundValueKind, lSecond, 2);
    // Puts the binding in slot 0 and the code address in slot 1, with each register again bound
    // once.
    lSwap(0, 1);
    ASSERT_EQ(lProblems().size(), 1u);
    EXPECT_NE(lProblems()[0].find("not the first"), std::string::npos) << lProblems()[0];
}

// Each shape is built twice as separate graphs, so output that depended on pointer values or on
// the order of addresses would show as a difference.
TEST_F(GeneratedPrograms, TheSameGraphsGiveTheSameBytes) {
    for (const Shape& rShape : kShapes) {
        const auto lFirst = Compile(Build(rShape));
        const auto lSecond = Compile(Build(rShape));
        // Equal sizes are a precondition of the comparison below, which reads the first program's
        // length from both buffers.
        ASSERT_EQ(lFirst->mOutput.GetNeededSize(), lSecond->mOutput.GetNeededSize()) << rShape.mName;
        EXPECT_EQ(std::memcmp(lFirst->mOutput.GetBuffer(0), lSecond->mOutput.GetBuffer(0),
                              lFirst->mOutput.GetNeededSize()),
                  0)
            << rShape.mName;
    }
}

TEST_F(GeneratedPrograms, BothByteOrdersHoldTheSameProgram) {
    for (const Shape& rShape : kShapes) {
        const auto lLittle = Compile(Build(rShape), 2);
        // MacOSX32_PowerPC: big-endian, with the alignments of Win64.
        const auto lBig = Compile(Build(rShape), 15);
        // The full texts must differ, which shows that the platform had an effect; otherwise the
        // filtered comparison would hold trivially.
        EXPECT_NE(lLittle->mText, lBig->mText) << rShape.mName;
        // With the byte-order lines removed, instructions, addresses and constants must read the
        // same. This relies on both platforms sharing their alignments, since other alignments
        // could move the offsets.
        EXPECT_EQ(WithoutByteOrder(lLittle->mText), WithoutByteOrder(lBig->mText)) << rShape.mName;
    }
}

} // namespace
} // namespace quill::compiler::generatortest
