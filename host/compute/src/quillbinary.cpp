// QuillBinary: checked parsing of a binary's text header lines, with the reason for a failure.
#include "quill/compute/quillbinary.h"

#include <string_view>
#include <utility>

namespace quill::compute {

namespace {

constexpr std::string_view kVersionLine = "Header version: 1";
constexpr std::string_view kVersionPrefix = "Header version: ";
constexpr std::string_view kEndLine = "<<BEGIN BINARY>>";

struct KindName {
    std::string_view mName;
    QuillBinaryKind::Enum mKind;
};
constexpr KindName kKindNames[] = {
    {"Quill VM", QuillBinaryKind::VMProgram},
    {"C++", QuillBinaryKind::CppSource},
    {"LLVM IR", QuillBinaryKind::LlvmBitcode},
};

// A decimal number that fits 32 bits.
bool IsVersionNumber(std::string_view in_text) {
    if (in_text.empty() || in_text.size() > 10)
        return false;
    std::uint64_t lValue = 0;
    for (const char lChar : in_text) {
        if (lChar < '0' || lChar > '9')
            return false;
        lValue = lValue * 10 + static_cast<std::uint64_t>(lChar - '0');
    }
    return lValue <= 0xFFFFFFFFu;
}

// Quotes a header text for an error message, cut short when long.
std::string Quoted(std::string_view in_text) {
    constexpr std::size_t kLongest = 40;
    std::string lText = "\"";
    for (const char lChar : in_text.substr(0, kLongest))
        lText += (lChar >= ' ' && lChar <= '~') ? lChar : '?';
    return lText + (in_text.size() > kLongest ? "...\"" : "\"");
}

} // namespace

bool QuillBinary::Fail(std::string in_reason) {
    Detach();
    mLastError = std::move(in_reason);
    return false;
}

void QuillBinary::Detach() {
    mBytes = nullptr;
    mSize = 0;
    mHeaderSize = 0;
    mKind = QuillBinaryKind::VMProgram;
}

bool QuillBinary::Attach(const void* in_pBytes, std::uint64_t in_size) {
    Detach();
    mLastError.clear();
    if (in_pBytes == nullptr || in_size == 0)
        return Fail("The binary is empty.");
    const std::string_view lText(static_cast<const char*>(in_pBytes), in_size);

    std::size_t lPosition = 0;
    std::size_t lLineNumber = 0;
    std::string_view lLine;
    // The next line, without its line feed; false at the end of the bytes.
    const auto NextLine = [&]() {
        if (lPosition >= lText.size())
            return false;
        ++lLineNumber;
        const std::size_t lEnd = lText.find('\n', lPosition);
        if (lEnd == std::string_view::npos) {
            lLine = lText.substr(lPosition);
            lPosition = lText.size();
            return false;
        }
        lLine = lText.substr(lPosition, lEnd - lPosition);
        lPosition = lEnd + 1;
        return true;
    };
    const auto LineError = [&](std::string_view in_reason) {
        return Fail("Text header line " + std::to_string(lLineNumber) + ": " + std::string(in_reason));
    };
    const auto Unterminated = [&]() {
        if (lText.back() != '\n')
            return LineError("the line has no line feed.");
        return Fail("The text header ends after line " + std::to_string(lLineNumber) + " without " +
                    Quoted(kEndLine) + ".");
    };
    // The value of the next line, which must start with the prefix.
    const auto ExpectLine = [&](std::string_view in_prefix, std::string_view& out_value) {
        if (!NextLine())
            return Unterminated();
        if (!lLine.starts_with(in_prefix))
            return LineError("expected " + Quoted(in_prefix) + ", found " + Quoted(lLine) + ".");
        out_value = lLine.substr(in_prefix.size());
        return true;
    };

    const bool lFirstLineEnds = NextLine();
    if (!lLine.starts_with(kVersionPrefix))
        return Fail("No text header: the binary does not start with " + Quoted(kVersionLine) + ".");
    if (lLine != kVersionLine)
        return Fail("Unsupported text header version " + Quoted(lLine.substr(kVersionPrefix.size())) + ".");
    if (!lFirstLineEnds)
        return Unterminated();

    std::string_view lValue;
    if (!ExpectLine("Binary name: ", lValue))
        return false;
    if (!ExpectLine("Binary type: ", lValue))
        return false;
    bool lKnownKind = false;
    for (const KindName& lKind : kKindNames) {
        if (lValue == lKind.mName) {
            mKind = lKind.mKind;
            lKnownKind = true;
        }
    }
    if (!lKnownKind)
        return LineError("unknown binary type " + Quoted(lValue) + ".");
    const QuillBinaryKind::Enum lKind = mKind;
    for (const std::string_view lPrefix : {"Compiler version: ", "Backend version: "}) {
        if (!ExpectLine(lPrefix, lValue))
            return false;
        if (!IsVersionNumber(lValue))
            return LineError("the version " + Quoted(lValue) + " is not a decimal number.");
    }
    if (!ExpectLine("Target platform: ", lValue))
        return false;

    bool lExported = false;
    while (true) {
        if (!NextLine())
            return Unterminated();
        if (lLine == kEndLine)
            break;
        if (lLine.starts_with("Requires module: ") && !lExported)
            continue;
        if (lLine.starts_with("Exported function: ") && !lExported) {
            lExported = true;
            continue;
        }
        return LineError("expected " + Quoted(kEndLine) + ", found " + Quoted(lLine) + ".");
    }

    mBytes = static_cast<const std::uint8_t*>(in_pBytes);
    mSize = in_size;
    mHeaderSize = lPosition;
    mKind = lKind;
    return true;
}

} // namespace quill::compute
