// Stand-in binary reader: QuillBinary parses a compiled binary's text header and finds its payload.
#pragma once

#include <cstdint>
#include <string>

#include "quill/compute/quillbinarykind.h"

namespace quill::compute {

// A compiled binary as the compiler writes it: a text header, then the payload. The header's
// lines, each ended by a line feed, are "Header version: 1", "Binary name: ", "Binary type: "
// (one of "Quill VM", "C++", "LLVM IR"), "Compiler version: " and "Backend version: " (decimal),
// "Target platform: ", any number of "Requires module: ", at most one "Exported function: ", and
// "<<BEGIN BINARY>>"; the payload is every byte after that line.
//
// A binary reads bytes it does not own: they must outlive it.
class QuillBinary {
public:
    QuillBinary() = default;

    // Reads the text header. False when it is malformed: the binary is then detached and
    // GetLastError tells why.
    bool Attach(const void* in_pBytes, std::uint64_t in_size);
    void Detach();
    bool IsAttached() const { return mBytes != nullptr; }

    // Of an attached binary.
    QuillBinaryKind::Enum GetType() const { return mKind; }
    const std::uint8_t* GetBinaryPayload() const { return mBytes == nullptr ? nullptr : mBytes + mHeaderSize; }
    std::uint64_t GetBinaryPayloadSize() const { return mBytes == nullptr ? 0 : mSize - mHeaderSize; }
    // Bytes of the text header, its last line feed included.
    std::uint64_t GetHeaderSize() const { return mHeaderSize; }

    // Why the last Attach failed; empty after a successful one.
    const std::string& GetLastError() const { return mLastError; }

private:
    bool Fail(std::string in_reason);

    const std::uint8_t* mBytes = nullptr;
    std::uint64_t mSize = 0;
    std::uint64_t mHeaderSize = 0;
    QuillBinaryKind::Enum mKind = QuillBinaryKind::VMProgram;
    std::string mLastError;
};

} // namespace quill::compute
