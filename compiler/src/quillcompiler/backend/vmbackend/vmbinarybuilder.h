// VMBinaryBuilder: turns the generated classes and functions into the VM program binary.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "quillcompiler/backend/repository.h"
#include "quillcompiler/backend/vmbackend/codefinalizer.h"
#include "quillcompiler/backend/vmbackend/stringtable.h"
#include "quillcompiler/backend/vmbackend/vmaddress.h"
#include "quillcompiler/backend/vmbackend/vmclass.h"
#include "quillcompiler/backend/vmbackend/vmfunction.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/qlwuid.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::backend::vmbackend {

class PlatformBinaryWriter;

// The code region {address, size} of every function, by its index in the function repository.
using FunctionTable = std::vector<quillvm::SDataReq>;

// Turns the generated classes and functions into the VM program binary: every distinct constant
// once, the finalised and linked code of every function, the job names, and the program header
// with sizes, checksums and entry points, all in the target's byte order. Fills the caller's
// program database with the function definitions and the address of every instruction.
//
// Building finalises and relocates the functions in place, so a program is built once.
class VMBinaryBuilder {
public:
    // Clears the database (VMProgramDatabase::Clear) when one is given. The tables must outlive
    // the builder.
    VMBinaryBuilder(const Repository<Function>& in_rFunctions, const ClassRepository& in_rClasses,
                    const StringTable& in_rJobNames, const TargetPlatform& in_rPlatform,
                    VMProgramDatabase* io_pDatabase);

    // Appends the container stream of the program to the output as one chunk (alignment 1, fill
    // 0xCA). False, with nothing written, when the root graph's class has no _EVALUATE function.
    // The root type gives the data model that writes the constants. The second UID is not used.
    bool Build(const core::DataID& in_rRootGraph, const QlwUID& in_rFirstUID, const QlwUID& in_rSecondUID,
               DataStorage& io_rOutput, const core::Type& in_rRootType);

    // Writes the constant section and the code section; returns the code start.
    std::uint64_t WriteCodeSection(PlatformBinaryWriter& io_rWriter, const JobNameOffsets& in_rJobNameOffsets,
                                   FunctionTable& out_rFunctionTable);

private:
    void WriteConstantSection(PlatformBinaryWriter& io_rWriter);
    void LinkFunction(Function& io_rFunction, const FunctionTable& in_rFunctionTable) const;

    const Repository<Function>& mFunctions;
    const ClassRepository& mClasses;
    const StringTable& mJobNames;
    VMProgramDatabase* mDatabase;
    TargetPlatform mPlatform;
};

// Appends every job name with its terminating 0 to the storage, packed; records the offset of
// each index from the first name. Returns the storage's size before writing.
std::uint64_t WriteNamesSection(const StringTable& in_rJobNames, DataStorage& io_rStorage,
                                JobNameOffsets& out_rOffsets);

} // namespace quill::compiler::backend::vmbackend
