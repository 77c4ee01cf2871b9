// Builds VM programs and their binaries by hand for the tests, the way the bytecode generator will.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
#include "quillcompiler/backend/repository.h"
#include "quillcompiler/backend/textheader.h"
#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/memorycompiler.h"
#include "quillcompiler/backend/vmbackend/stringtable.h"
#include "quillcompiler/backend/vmbackend/vmbinarybuilder.h"
#include "quillcompiler/backend/vmbackend/vmclass.h"
#include "quillcompiler/backend/vmbackend/vmfunction.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/datavalue.h"
#include "quillcompiler/qlwuid.h"
#include "rho4/database.h"
#include "rho4/uids.h"

// Programs built by hand, the way the bytecode generator will build them: classes with their
// memory, functions with instructions, job names; then the binary.
namespace quill::compiler::vmbinarytest {

using namespace backend::vmbackend;
using backend::DataStorage;
using core::DataID;
using quillvm::Address;
using quillvm::SDataReq;

inline DataID Name(const std::string& in_name) { return DataID(core::sharedstring(in_name)); }

class TestProgram {
public:
    explicit TestProgram(std::uint32_t in_platform = 2) : mPlatform(Qlw::PlatformDescription{in_platform}) {
        datamodel::LibraryBuilder lBuilder;
        lBuilder.Struct("Root").Member("x", "Int32");
        auto lResult = lBuilder.Build();
        EXPECT_TRUE(lResult) << lResult.mError.ToString();
        mLibrary = std::move(lResult.mLibrary);
        mTypes = std::make_unique<core::TypeTable>();
        mRootType = mTypes->GetType(datamodel::LowLevelTypeDescriptorAccessor(
            mLibrary->GetAccessor().GetModel(mLibrary->FindTypeID("Root"))));
    }
    ~TestProgram() {
        mClasses = ClassRepository();
        mOwnedClasses.clear();
        mTypes.reset();
    }

    Class& AddClass(const DataID& in_name, std::uint64_t in_parameters = 0) {
        mOwnedClasses.push_back(std::make_unique<Class>(in_name, mPlatform, in_parameters));
        mClasses.AddItem(in_name, mOwnedClasses.back().get());
        return *mOwnedClasses.back();
    }
    Class& AddClass(const std::string& in_name, std::uint64_t in_parameters = 0) {
        return AddClass(Name(in_name), in_parameters);
    }

    // A function of the class named after it with the postfix ("_EVALUATE", ...), registered in
    // the class and the repository; starts with its setstack unless told otherwise.
    Function& AddFunction(Class& io_rClass, const std::string& in_postfix,
                          backend::TFUNC in_kind = backend::FUNCTION_TYPE_EVALUATE, bool in_setStack = true) {
        Function* lFunction = io_rClass.AddFunction(
            std::make_unique<Function>(io_rClass.GetName() + core::sharedstring(in_postfix), in_kind));
        EXPECT_NE(lFunction, nullptr);
        mFunctions.AddItem(lFunction->GetName(), lFunction);
        if (in_setStack)
            lFunction->AppendSetStack();
        return *lFunction;
    }

    // The virtual address of a new datum of the register.
    Address AddDatum(Class& io_rClass, const std::string& in_name, std::uint32_t in_register, std::uint64_t in_size) {
        MemoryCompiler& lMemory = io_rClass.GetMemoryCompiler();
        Address lAddress;
        lMemory.DeclareNamedVirtual(lAddress, Name(in_name), lMemory.AddBlock(in_register, in_size, 4), core::Type());
        return lAddress;
    }

    // The virtual address of a new constant.
    Address AddConstant(Class& io_rClass, const DataID& in_name, const core::DataValue& in_value,
                        std::uint64_t in_size) {
        MemoryCompiler& lMemory = io_rClass.GetMemoryCompiler();
        const MemoryCompiler::BlockID lBlock = lMemory.AddBlock(Address::EConstant, in_size, 4);
        lMemory.SetBlockConstantValue(lBlock, in_value);
        Address lAddress;
        lMemory.DeclareNamedVirtual(lAddress, in_name, lBlock, core::Type());
        return lAddress;
    }
    Address AddConstant(Class& io_rClass, const std::string& in_name, const core::DataValue& in_value,
                        std::uint64_t in_size) {
        return AddConstant(io_rClass, Name(in_name), in_value, in_size);
    }

    template <class T>
    core::DataValue Value(const rho4::DbObjectId& in_type, T in_value) {
        auto lValue = mLibrary->GetAccessor().GetDataModelMgr()->GetDatabase().CreateValue(in_type);
        rho4::DynamicPtrCast<rho4::INumericVal<T>>(lValue)->SetValue(in_value);
        return core::DataValue(lValue.Get());
    }
    core::DataValue Int32(std::int32_t in_value) { return Value(rho4::UID_Int32Type, in_value); }
    core::DataValue Int64(std::int64_t in_value) { return Value(rho4::UID_Int64Type, in_value); }

    // Lays out every class's memory and resolves its functions' addresses, once.
    void ResolveMemory() {
        if (mMemoryResolved)
            return;
        mMemoryResolved = true;
        for (Class* lClass : mClasses.GetItems()) {
            SCompiledMemory lCompiled;
            lClass->GetMemoryCompiler().Compile(lCompiled);
            for (Function* lFunction : lClass->GetFunctions().GetItems())
                ResolveFunctionAddresses(*lFunction, lCompiled);
        }
    }

    // Resolves the memory and appends the text header and the binary of the root class (the
    // first one) to the output.
    bool Build(DataStorage& io_rOutput, VMProgramDatabase* io_pDatabase = nullptr) {
        ResolveMemory();
        const DataID lRoot = mClasses.GetItem(0)->GetName();
        backend::WriteBinaryTextHeader("root", lRoot + core::sharedstring("_EVALUATE"),
                                       quill::compute::QuillBinaryKind::VMProgram, mFunctions, 44, 37, mPlatform,
                                       io_rOutput);
        mHeaderEnd = io_rOutput.GetNeededSize();
        VMBinaryBuilder lBuilder(mFunctions, mClasses, mJobNames, mPlatform, io_pDatabase);
        return lBuilder.Build(lRoot, QlwUID(nullptr, false), QlwUID(nullptr, false), io_rOutput, mRootType);
    }

    // The program header's first byte in a built output.
    const std::uint8_t* Program(const DataStorage& in_rOutput) const {
        return in_rOutput.GetBuffer(mHeaderEnd) + kContainerHeaderSize;
    }

    static constexpr std::uint64_t kContainerHeaderSize = 48;

    TargetPlatform mPlatform;
    std::unique_ptr<datamodel::ItemLibrary> mLibrary;
    std::unique_ptr<core::TypeTable> mTypes;
    core::Type mRootType;
    backend::Repository<Function> mFunctions;
    std::vector<std::unique_ptr<Class>> mOwnedClasses;
    ClassRepository mClasses;
    StringTable mJobNames;
    std::uint64_t mHeaderEnd = 0;
    bool mMemoryResolved = false;
};

// A program header word as stored, read in the given byte order.
inline std::uint32_t HeaderWord(const std::uint8_t* in_pProgram, std::uint32_t in_word, bool in_bigEndian = false) {
    const std::uint32_t lValue = LoadU32(in_pProgram + 4 * in_word);
    return in_bigEndian ? __builtin_bswap32(lValue) : lValue;
}

} // namespace quill::compiler::vmbinarytest
