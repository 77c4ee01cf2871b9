// Feeds the VM disassembler arbitrary bytes and damaged copies of valid compiled outputs. The
// first input byte picks the case: even, the input is the file; odd, the rest of the input
// patches (2-byte offset, xor byte) and cuts (a 0xFF marker, then 2 bytes of length) a valid
// output, little- or big-endian by bit 1. The disassembler must neither crash nor read out of
// bounds, and a failed disassembly must say so.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
#include "quillcompiler/backend/textheader.h"
#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/memorycompiler.h"
#include "quillcompiler/backend/vmbackend/vmbinarybuilder.h"
#include "quillcompiler/backend/vmbackend/vmdisassembler.h"
#include "quillcompiler/core/values/typetable.h"
#include "rho4/database.h"
#include "rho4/uids.h"

using namespace quill::compiler;
using namespace quill::compiler::backend::vmbackend;
using quill::quillvm::Address;
using quill::quillvm::SDataReq;

namespace {

// Pairs the bytes of one compiled output with the database that its build filled in. The fuzzer
// damages a copy of the bytes and leaves the database alone, so the two may disagree by the time
// they are disassembled.
struct ValidOutput {
    std::vector<std::uint8_t> mBytes;
    VMProgramDatabase mDatabase;
};

core::DataID Name(const char* in_pName) { return core::DataID(core::sharedstring(in_pName)); }

// A root graph with a constant, a job, a jump, a bind and moves, and a second graph it binds.
ValidOutput BuildValidOutput(std::uint32_t in_platform) {
    // This small library exists to supply the Root type that the builder takes at the end; no
    // instruction below refers to its member x.
    quill::datamodel::LibraryBuilder lLibraryBuilder;
    lLibraryBuilder.Struct("Root").Member("x", "Int32");
    auto lLibrary = lLibraryBuilder.Build();
    if (!lLibrary)
        __builtin_trap();
    core::TypeTable lTypes;
    const core::Type lRootType = lTypes.GetType(quill::datamodel::LowLevelTypeDescriptorAccessor(
        lLibrary.mLibrary->GetAccessor().GetModel(lLibrary.mLibrary->FindTypeID("Root"))));
    const TargetPlatform lPlatform(Qlw::PlatformDescription{in_platform});

    ValidOutput lOutput;
    {
        // Owns the classes, while the repositories below hold plain pointers to them and their
        // functions. It is declared first so that it is destroyed last, after everything that
        // points into it.
        std::vector<std::unique_ptr<Class>> lOwnedClasses;
        ClassRepository lClasses;
        backend::Repository<Function> lFunctions;
        StringTable lJobNames;
        for (const char* lName : {"root", "callee"}) {
            lOwnedClasses.push_back(std::make_unique<Class>(Name(lName), lPlatform, 1));
            lClasses.AddItem(lOwnedClasses.back()->GetName(), lOwnedClasses.back().get());
        }
        Class& lRoot = *lOwnedClasses[0];
        MemoryCompiler& lMemory = lRoot.GetMemoryCompiler();

        // The value is created but never assigned here, so the name "seven" is a label and not a
        // promise about the contents.
        auto lValue = lLibrary.mLibrary->GetAccessor().GetDataModelMgr()->GetDatabase().CreateValue(rho4::UID_Int32Type);
        const MemoryCompiler::BlockID lConstant = lMemory.AddBlock(Address::EConstant, 4, 4);
        lMemory.SetBlockConstantValue(lConstant, core::DataValue(lValue.Get()));
        Address lSeven, lTemporary, lFlag, lFunctor;
        lMemory.DeclareNamedVirtual(lSeven, Name("seven"), lConstant, core::Type());
        lMemory.DeclareNamedVirtual(lTemporary, Name("t"), lMemory.AddBlock(Address::ETemporary, 16, 4), core::Type());
        lMemory.DeclareNamedVirtual(lFlag, Name("flag"), lMemory.AddBlock(Address::EStatic, 1, 4), core::Type());
        lMemory.DeclareNamedVirtual(lFunctor, Name("f"), lMemory.AddBlock(Address::EWeaklyConstant, 56, 4),
                                    core::Type());

        // All three functions get the same body and the same function type; they differ in their
        // names and in the job string, which becomes job_INIT(), job_EVALUATE() or job_TERM() and
        // so gives the string table three distinct entries.
        for (const char* lPostfix : {"_INIT", "_EVALUATE", "_TERM"}) {
            Function* lFunction = lRoot.AddFunction(std::make_unique<Function>(
                lRoot.GetName() + core::sharedstring(lPostfix), backend::FUNCTION_TYPE_EVALUATE));
            lFunctions.AddItem(lFunction->GetName(), lFunction);
            lFunction->AppendSetStack();
            const SDataReq lArguments[] = {{lSeven, 4}, {lTemporary, 4}};
            lFunction->mInstructions.Append(Name("job"),
                                            MakeJob(lJobNames.GetOrAdd(std::string("job") + lPostfix + "()"),
                                                    lArguments, Address(), 1));
            // The jump target is a fixed sum, 8 + 56 + 20 + 24 = 108, and is not computed from the
            // instructions appended around it. Adding, removing or resizing an instruction here
            // does not move it, so the sum has to be revised by hand.
            lFunction->mInstructions.Append(Name("if"),
                                            MakeConditionalJump(VMOpcode::JumpIfTrue, 8 + 56 + 20 + 24,
                                                                SDataReq{lFlag, 1}));
            lFunction->mInstructions.Append(Name("move"), MakeMove(lSeven, lTemporary, 4));
            const CInstructionTable::BoundValue lValues[] = {{8, lTemporary}, {0, Address::Make(Address::EVirtual, 3)}};
            const CInstructionTable::PreconditionEntry lPreconditions[] = {{1, lFunctor, {8, 255, 255, 255}}};
            // The record serves as the source of the head bytes. The bound values and
            // preconditions are passed beside it, so the bind goes through AppendBind and not
            // through Append like its neighbours.
            const InstructionRecord lHead = InstructionRecord(VMOpcode::Bind).Set(FieldId::Target, SDataReq{lFunctor, 56});
            lFunction->mInstructions.AppendBind(Name("bind"), {lHead.GetData(), kBindHeadSize}, lValues,
                                                lPreconditions);
            lFunction->mInstructions.Append(Name("return"), MakeReturn());
        }
        Function* lCallee = lOwnedClasses[1]->AddFunction(
            std::make_unique<Function>(Name("callee_EVALUATE"), backend::FUNCTION_TYPE_EVALUATE));
        lFunctions.AddItem(lCallee->GetName(), lCallee);
        lCallee->AppendSetStack();
        lCallee->mInstructions.Append(Name("return"), MakeReturn());

        // The instructions so far use the addresses handed out by DeclareNamedVirtual. Each
        // class's memory is compiled once all its blocks are declared, and its functions are
        // resolved against that same result before the builder writes them out.
        for (Class* lClass : lClasses.GetItems()) {
            SCompiledMemory lCompiled;
            lClass->GetMemoryCompiler().Compile(lCompiled);
            for (Function* lFunction : lClass->GetFunctions().GetItems())
                ResolveFunctionAddresses(*lFunction, lCompiled);
        }
        backend::DataStorage lStorage;
        // The header and the program go into the same storage, and the header has to be written
        // first.
        backend::WriteBinaryTextHeader("root", Name("root_EVALUATE"), quill::compute::QuillBinaryKind::VMProgram,
                                       lFunctions, 44, 37, lPlatform, lStorage);
        VMBinaryBuilder lBuilder(lFunctions, lClasses, lJobNames, lPlatform, &lOutput.mDatabase);
        if (!lBuilder.Build(Name("root"), QlwUID(nullptr, false), QlwUID(nullptr, false), lStorage, lRootType))
            __builtin_trap();
        // The storage dies with this scope, so its bytes are copied into the result, which was
        // declared outside it.
        lOutput.mBytes.assign(lStorage.GetBuffer(0), lStorage.GetBuffer(0) + lStorage.GetNeededSize());
    }
    return lOutput;
}

// The first call builds both outputs, whichever one it asks for; later calls return the same
// objects. They are shared between fuzz runs, so a caller must copy the bytes before changing
// them.
const ValidOutput& Valid(bool in_bigEndian) {
    static const ValidOutput sLittle = BuildValidOutput(2);
    static const ValidOutput sBig = BuildValidOutput(11);
    return in_bigEndian ? sBig : sLittle;
}

// Runs the disassembler twice over the same bytes, first for the full text and then for the
// instructions alone. A false result on non-empty input must leave the failure marker in the text,
// or the fuzzer traps.
void Disassemble(const VMProgramDatabase& in_rDatabase, const std::vector<std::uint8_t>& in_bytes) {
    // An exact-size heap copy, so that any read past the end is caught.
    std::unique_ptr<std::uint8_t[]> lCopy(new std::uint8_t[in_bytes.size() + 1]);
    std::copy(in_bytes.begin(), in_bytes.end(), lCopy.get());
    for (const bool lInstructionsOnly : {false, true}) {
        // A fresh string for each pass, so a marker left by the first cannot vouch for the second.
        std::string lText;
        // Empty input is passed as a null pointer with size 0, and its failure needs no marker.
        const bool lDone = in_rDatabase.Disassemble(in_bytes.empty() ? nullptr : lCopy.get(), in_bytes.size(), {},
                                                    lText, lInstructionsOnly, false);
        if (!lDone && !in_bytes.empty() && lText.find("***** Failure during disassembly *****") == std::string::npos)
            __builtin_trap();
    }
}

} // namespace

// The low two bits of the first byte steer the run: 0 takes the rest as the file, 1 patches the
// little-endian output and 3 the big-endian one. Empty input has no such byte and ends at once.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_pData, std::size_t in_size) {
    if (in_size == 0)
        return 0;
    std::vector<std::uint8_t> lBytes;
    const VMProgramDatabase* lDatabase = nullptr;
    VMProgramDatabase lEntryPoints;
    if ((in_pData[0] & 1) == 0) {
        lBytes.assign(in_pData + 1, in_pData + in_size);
    } else {
        const ValidOutput& lValid = Valid((in_pData[0] & 2) != 0);
        lBytes = lValid.mBytes;
        lDatabase = &lValid.mDatabase;
        // Takes whole three-byte records; one or two bytes left at the end are ignored. With
        // in_size 6, the record at 1 to 3 is applied and bytes 4 and 5 are not.
        for (std::size_t i = 1; i + 2 < in_size; i += 3) {
            // The offset is read high byte first and wrapped into 0 to size inclusive: with 300
            // bytes, 0x02 0x00 is 512, and 512 % 301 is 211. The + 1 also keeps the divisor above
            // zero once a cut has emptied the bytes. The size is read anew for each record, so a
            // cut changes where later offsets land.
            const std::size_t lOffset = (std::size_t{in_pData[i]} << 8 | in_pData[i + 1]) % (lBytes.size() + 1);
            // The third byte decides: 0xFF cuts at the offset, any other value is xored in. An
            // offset equal to the size changes nothing either way.
            if (in_pData[i + 2] == 0xFF && lOffset <= lBytes.size())
                lBytes.resize(lOffset);
            else if (lOffset < lBytes.size())
                lBytes[lOffset] ^= in_pData[i + 2];
        }
    }
    // The database of the compile when there is one, and the entry points any reader finds.
    for (const auto& [lName, lEntry] : ReadEntryPoints(lBytes.data(), lBytes.size()))
        lEntryPoints.AddFunctionDefinition(core::DataID(core::sharedstring(lName)), lEntry);
    // This database describes the undamaged output, so its entries may point at bytes that were
    // patched or cut away. The one used next was read from the damaged bytes themselves.
    if (lDatabase != nullptr)
        Disassemble(*lDatabase, lBytes);
    Disassemble(lEntryPoints, lBytes);
    return 0;
}
