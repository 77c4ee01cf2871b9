// Program::Load: checks a compiled VM output (container, header words, sections, checksums, entries).
#include <algorithm>
#include <cstring>

#include "quill/compute/quillbinary.h"
#include "quillcompiler/backend/crc32.h"
#include "quillcompiler/backend/vmbackend/instructionset.h"
#include "quillcompiler/backend/vmbackend/instructionswap.h"
#include "quillcompiler/backend/vmbackend/vmprogramformat.h"
#include "vmrun/vmrun.h"

namespace quill::vmrun {

namespace vb = compiler::backend::vmbackend;
namespace pf = compiler::backend::vmbackend::programformat;
using quillvm::Address;

namespace {

// Turns a caller's buffer into a const Program and answers the interpreter's later reads from it.
// Load copies the bytes from the program header to the end of the names and settles the byte order
// first, because Word depends on it for each header field read afterwards. JobName and Instruction
// then work on that copy, within section bounds that Load has already checked. The copy stays in
// stored order; only the records that Instruction decodes are converted, and these are cached in
// mDecoded.
constexpr std::uint64_t kContainerHeaderSize = 48;

std::string Hex(std::uint32_t in_value) {
    char lText[16];
    std::snprintf(lText, sizeof lText, "0x%08x", in_value);
    return lText;
}

} // namespace

std::uint32_t Program::Word(std::uint32_t in_word) const {
    // The argument counts 32-bit words, not bytes: word 3 is read from bytes 12 to 15. It must lie
    // inside mBytes.
    const std::uint32_t lValue = vb::LoadU32(mBytes.data() + 4 * in_word);
    return mBigEndian ? __builtin_bswap32(lValue) : lValue;
}

std::shared_ptr<const Program> Program::Load(const void* in_pBytes, std::uint64_t in_size, std::string& out_rError) {
    const auto Fail = [&](std::string in_reason) {
        out_rError = std::move(in_reason);
        return std::shared_ptr<const Program>();
    };
    if (in_pBytes == nullptr)
        return Fail("no bytes");
    compute::QuillBinary lBinary;
    if (!lBinary.Attach(in_pBytes, in_size))
        return Fail("the text header cannot be read: " + lBinary.GetLastError());
    if (lBinary.GetType() != compute::QuillBinaryKind::VMProgram)
        return Fail("the binary is not a VM program");
    const std::uint64_t lPayloadSize = lBinary.GetBinaryPayloadSize();
    if (lPayloadSize < kContainerHeaderSize + pf::kHeaderSize)
        return Fail("the payload holds " + std::to_string(lPayloadSize) + " bytes, too few for the container and program headers");
    const std::uint8_t* lHeader = lBinary.GetBinaryPayload() + kContainerHeaderSize;
    const std::uint64_t lAvailable = lPayloadSize - kContainerHeaderSize;

    auto lProgram = std::make_shared<Program>();
    // Read raw, since the order is not known yet. On a little-endian host a mark of 1 stored
    // big-endian reads as 0x01000000, and swapping it gives 1 again.
    const std::uint32_t lMark = vb::LoadU32(lHeader);
    if (lMark == pf::kByteOrderMarkValue)
        lProgram->mBigEndian = false;
    else if (__builtin_bswap32(lMark) == pf::kByteOrderMarkValue)
        lProgram->mBigEndian = true;
    else
        return Fail("header word 0 is " + Hex(lMark) + ", not the byte-order mark 1 in either order");
    // Word reads from mBytes, so the header alone is copied first; its size field then tells how
    // much to copy in full below.
    lProgram->mBytes.assign(lHeader, lHeader + pf::kHeaderSize);
    // Summed in 64 bits, so that a size near the 32-bit limit cannot wrap to a small end and pass
    // the check.
    const std::uint64_t lNamesEnd = std::uint64_t{pf::kHeaderSize} + lProgram->Word(pf::kSizeAfterHeader);
    if (lNamesEnd > lAvailable)
        return Fail("the program size in the header runs past the payload");
    lProgram->mBytes.assign(lHeader, lHeader + lNamesEnd);

    const Program& lRead = *lProgram;
    const std::uint32_t lCodeStart = lRead.Word(pf::kCodeStart);
    const std::uint32_t lCodeEnd = lRead.Word(pf::kCodeEnd);
    const std::uint32_t lNames = lRead.Word(pf::kNamesOffset);
    if (lRead.Word(pf::kConstantsOffset) != 0)
        return Fail("the constants offset is " + std::to_string(lRead.Word(pf::kConstantsOffset)) + ", not 0");
    // Empty sections pass, but the names must start exactly where the code ends. This order also
    // keeps the length subtractions in the checksum calls below from going negative.
    if (lCodeStart < pf::kHeaderSize || lCodeStart > lCodeEnd || lCodeEnd > lNamesEnd || lNames != lCodeEnd)
        return Fail("the sections [" + Hex(lCodeStart) + ", " + Hex(lCodeEnd) + ", " + Hex(lNames) +
                    ") are out of order or outside the program");

    const std::uint8_t* lBytes = lProgram->mBytes.data();
    using compiler::backend::Crc32;
    using compiler::backend::Crc32Table;
    // Both checksums run over the bytes as stored, before any swapping.
    if (Crc32(Crc32Table, lBytes + pf::kHeaderSize, lCodeStart - pf::kHeaderSize) != lRead.Word(pf::kConstantChecksum))
        return Fail("the constant checksum does not match the constants");
    if (Crc32(Crc32Table, lBytes + lCodeStart, lNamesEnd - lCodeStart) != lRead.Word(pf::kCodeChecksum))
        return Fail("the code checksum does not match the code and names");

    for (const auto& [lWord, lName] : {std::pair{pf::kStaticSpace, "static"}, std::pair{pf::kWeaklyConstantSpace, "weakly-constant"},
                                       std::pair{pf::kMaxTemporarySize, "temporary"}, std::pair{pf::kDebugBufferSize, "debug"}}) {
        if (lRead.Word(lWord) > Address::kRegisterSpaceSize)
            return Fail(std::string("the ") + lName + " space of " + std::to_string(lRead.Word(lWord)) +
                        " bytes is larger than a register space");
    }
    // Each entry point takes two consecutive header words, the address and then the size in bytes.
    for (const auto& [lWord, lName] : {std::pair{pf::kInitAddress, "_INIT"}, std::pair{pf::kEvaluateAddress, "_EVALUATE"},
                                       std::pair{pf::kTermAddress, "_TERM"}}) {
        const Address lAddress(lRead.Word(lWord));
        const std::uint32_t lSize = lRead.Word(lWord + 1);
        // _INIT and _TERM may be absent, but only with both words empty; one without the other
        // goes on to the check below and fails. _EVALUATE is required.
        if (lAddress.IsNull() && lSize == 0 && lWord != pf::kEvaluateAddress)
            continue;
        // The offset is compared with the code end before the subtraction, which therefore cannot
        // wrap. With a code end of 0x180, an entry at 0x170 may have at most 0x10 bytes.
        if (lAddress.GetRegister() != Address::EConstant || lSize == 0 || lAddress.GetOffset() < lCodeStart ||
            lAddress.GetOffset() > lCodeEnd || lSize > lCodeEnd - lAddress.GetOffset())
            return Fail(std::string("the ") + lName + " entry (" + Hex(lAddress.GetValue()) + ", " +
                        std::to_string(lSize) + " bytes) does not lie in the code section");
    }
    out_rError.clear();
    return lProgram;
}

std::optional<std::string> Program::JobName(std::uint32_t in_offset) const {
    const std::uint64_t lStart = std::uint64_t{Word(pf::kNamesOffset)} + in_offset;
    if (lStart >= mBytes.size())
        return std::nullopt;
    // The search stops at the end of mBytes, so the string built below is known to have a
    // terminator. An offset that points at a NUL gives an empty name, not nullopt.
    const void* lEnd = std::memchr(mBytes.data() + lStart, 0, mBytes.size() - lStart);
    if (lEnd == nullptr)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(mBytes.data() + lStart));
}

const std::vector<std::uint8_t>* Program::Instruction(std::uint32_t in_offset, std::uint32_t in_end) const {
    const std::uint32_t lEnd = std::min(in_end, Word(pf::kCodeEnd));
    if (in_offset < Word(pf::kCodeStart) || in_offset >= lEnd)
        return nullptr;
    auto lFound = mDecoded.find(in_offset);
    if (lFound == mDecoded.end()) {
        const std::uint8_t* lRecord = mBytes.data() + in_offset;
        // Probed against the end of the code rather than in_end, so the cached record does not
        // depend on which caller asked first.
        const std::optional<std::size_t> lSize = vb::ProbeInstructionSize(
            lRecord, Word(pf::kCodeEnd) - in_offset, mBigEndian ? vb::StoredOrder::Swapped : vb::StoredOrder::Host);
        if (!lSize)
            return nullptr;
        std::vector<std::uint8_t> lCopy(lRecord, lRecord + *lSize);
        if (mBigEndian)
            vb::UnswapInstructionBytes(lCopy.data());
        // Map nodes do not move on later insertions, so pointers returned earlier stay valid as
        // long as the Program lives.
        lFound = mDecoded.emplace(in_offset, std::move(lCopy)).first;
    }
    // Checked on cache hits too, because the cache is keyed by offset alone: a 16-byte record at
    // 0x100 is returned for an end of 0x110 but gives null for 0x108.
    if (lFound->second.size() > lEnd - in_offset)
        return nullptr;
    return &lFound->second;
}

} // namespace quill::vmrun
