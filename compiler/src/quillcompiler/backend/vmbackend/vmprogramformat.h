// The layout of a VM program binary: header words, section alignment and fill bytes.
#pragma once

#include <cstdint>

#include "quillcompiler/backend/vmbackend/vmaddress.h"

// The layout of a VM program binary, shared by its writer and its readers. Offsets count from the
// first byte of the program header; an EConstant address is 0x01000000 plus such an offset.
namespace quill::compiler::backend::vmbackend::programformat {

// The 19 u32 words of the program header, in the target's byte order.
enum HeaderWord : std::uint32_t {
    kByteOrderMark = 0,      // 1; another value means the program is stored byte-swapped
    kSizeAfterHeader = 1,    // names end - header size
    kConstantsOffset = 2,    // 0
    kCodeStart = 3,          // a multiple of 16
    kCodeEnd = 4,
    kDependenciesOffset = 5, // 0
    kStaticSpace = 6,        // register sizes of the root graph's _EVALUATE function
    kWeaklyConstantSpace = 7,
    kMaxTemporarySize = 8,
    kDebugBufferSize = 9,
    kNamesOffset = 10, // equal to the code end
    kConstantChecksum = 11, // over [header size, code start)
    kCodeChecksum = 12,     // over [code start, names end)
    kInitAddress = 13,      // entry points: code address and size, 0 and 0 when absent
    kInitSize = 14,
    kTermAddress = 15,
    kTermSize = 16,
    kEvaluateAddress = 17,
    kEvaluateSize = 18,
    kHeaderWordCount = 19,
};

constexpr std::uint32_t kHeaderSize = kHeaderWordCount * 4;
constexpr std::uint32_t kByteOrderMarkValue = 1;

// Sections start at multiples of this; constant blocks are aligned further as they ask.
constexpr std::uint32_t kSectionAlignment = 16;
// Fill bytes: before each class's constants, before a constant, after the constant section and
// between functions.
constexpr std::uint8_t kClassConstantsFill = 0xAE;
constexpr std::uint8_t kConstantFill = 0xBE;
constexpr std::uint8_t kCodeFill = 0xCA;
// Ends the constant section.
constexpr std::uint32_t kConstantSectionEnd = 0xEEEEEEEEu;

// The container's binary-type identifier of a VM program.
inline constexpr const char* kBinaryTypeUID = "40519BCD-F226-4908-B8AA-C9BCE19865B8";

// Entry 0 of the job-name table, at offset 0 of the names section: a job without a solver.
inline constexpr const char* kNoFunctionName = "#NOFCT#()";

// The address of byte in_offset of the program (from the header's first byte).
constexpr quillvm::Address ProgramAddress(std::uint32_t in_offset) {
    return quillvm::Address::Make(quillvm::Address::EConstant, in_offset);
}

} // namespace quill::compiler::backend::vmbackend::programformat
