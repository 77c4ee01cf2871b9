// The text header that opens every binary: name, kind, versions, platform, modules, entry.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "quillcompiler/backend/repository.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/targetplatform.h"
#include "quillcompiler/versions.h"

namespace quill::compiler::backend {

// Alignment of the text header chunk.
inline constexpr std::uint64_t kTextHeaderAlignment = 4;

// The text header that opens every binary: names the binary, its kind, the compiler and backend
// versions, the target platform, the runtime modules it needs and its exported entry function.
template <class TFunction>
std::string ComposeBinaryTextHeader(const std::string& in_rBinaryName, const core::DataID& in_rEntry,
                                    quill::compute::QuillBinaryKind::Enum in_type,
                                    const Repository<TFunction>& in_rFunctions,
                                    std::uint32_t in_compilerVersion, std::uint32_t in_backendVersion,
                                    const TargetPlatform& in_rPlatform) {
    std::string text;
    text += "Header version: 1\n";
    text += "Binary name: " + in_rBinaryName + "\n";
    text += std::string("Binary type: ") +
            TargetLanguage::ToPrettyString(static_cast<TargetLanguage::Enum>(in_type)) + "\n";
    text += "Compiler version: " + std::to_string(in_compilerVersion) + "\n";
    text += "Backend version: " + std::to_string(in_backendVersion) + "\n";
    // Every target counts as 64 bits.
    text += std::string("Target platform: ") + GetPlatformName(in_rPlatform.mPlatform.mCode) + "(64 bits)\n";

    std::set<std::string> modules;
    for (const TFunction* function : in_rFunctions.GetItems())
        modules.insert(function->mRequiredModules.begin(), function->mRequiredModules.end());
    for (const std::string& module : modules)
        text += "Requires module: " + module + "\n";

    if (const TFunction* entry = in_rFunctions.FindItem(in_rEntry)) {
        text += "Exported function: main, " + std::to_string(entry->GetParameterCount());
        for (std::uint64_t i = 0; i < entry->GetParameterCount(); ++i)
            text += ", " + std::to_string(static_cast<std::uint32_t>(entry->GetParameterSize(i)));
        text += "\n";
    }
    text += "<<BEGIN BINARY>>\n";
    return text;
}

// Appends the text header as the first chunk (without a terminating NUL) and marks its end.
template <class TFunction>
void WriteBinaryTextHeader(const std::string& in_rBinaryName, const core::DataID& in_rEntry,
                           quill::compute::QuillBinaryKind::Enum in_type,
                           const Repository<TFunction>& in_rFunctions, std::uint32_t in_compilerVersion,
                           std::uint32_t in_backendVersion, const TargetPlatform& in_rPlatform,
                           DataStorage& io_rStorage) {
    const std::string text = ComposeBinaryTextHeader(in_rBinaryName, in_rEntry, in_type, in_rFunctions,
                                                     in_compilerVersion, in_backendVersion, in_rPlatform);
    io_rStorage.Append(text.data(), text.size(), kTextHeaderAlignment);
    io_rStorage.SetHeaderSize();
}

} // namespace quill::compiler::backend
