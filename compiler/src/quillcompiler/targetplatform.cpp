// Platform and target language names, and the TargetPlatform and OptimizationSettings values.
#include "quillcompiler/targetplatform.h"

#include <array>

namespace quill::compiler {

namespace {

constexpr const char* kUnknownName = "Unknown";

// Indexed by platform code; code 0 is not a platform.
constexpr std::array<const char*, 22> kPlatformNames = {
    kUnknownName,
    "Win32",               // 1
    "Win64",               // 2
    "Xbox",                // 3
    "Xbox360",             // 4
    "PS2",                 // 5
    "PS3_PPU",             // 6
    "PS3_SPU",             // 7
    "PSP",                 // 8
    "Linux32",             // 9
    "Linux64",             // 10
    "GCN",                 // 11
    "Wii",                 // 12
    "FreeBSD32",           // 13
    "FreeBSD64",           // 14
    "MacOSX32_PowerPC",    // 15
    "MacOSX32_Intel",      // 16
    "MacOSX64_Intel",      // 17
    "PSP2",                // 18
    "Apple_iOS",           // 19
    "CYGWIN32",            // 20
    "CYGWIN64"             // 21
};

constexpr std::array<const char*, 3> kLanguagePrettyNames = {"Quill VM", "C++", "LLVM IR"};
constexpr std::array<const char*, 3> kLanguageShortNames = {"QVM", "CPP", "LLVM"};

template <std::size_t N>
const char* NameAt(const std::array<const char*, N>& in_rNames, std::uint32_t in_uIndex) {
    return in_uIndex < N ? in_rNames[in_uIndex] : kUnknownName;
}

} // namespace

const char* GetPlatformName(std::uint32_t in_uPlatformCode) {
    return NameAt(kPlatformNames, in_uPlatformCode);
}

const char* TargetLanguage::ToPrettyString(Enum in_eLanguage) {
    return NameAt(kLanguagePrettyNames, in_eLanguage);
}

const char* TargetLanguage::ToShortString(Enum in_eLanguage) {
    return NameAt(kLanguageShortNames, in_eLanguage);
}

TargetPlatform::TargetPlatform(const Qlw::PlatformDescription& in_rPlatform,
                               TargetLanguage::Enum in_eLanguage, int in_iOptLevel,
                               bool in_bMultithreaded)
    : mPlatform(in_rPlatform), mMultithreaded(in_bMultithreaded), mLanguage(in_eLanguage),
      mOptLevel(in_iOptLevel) {}

TargetPlatform::TargetPlatform(const TargetPlatform& in_rOther) = default;
TargetPlatform& TargetPlatform::operator=(const TargetPlatform& in_rOther) = default;
TargetPlatform::~TargetPlatform() = default;

void TargetPlatform::SetCppIncludePaths(const std::set<std::string>& in_rPaths) {
    if (&in_rPaths != &mCppIncludePaths) {
        mCppIncludePaths = in_rPaths;
    }
}

void TargetPlatform::SetCppIncludeFiles(const std::set<std::string>& in_rFiles) {
    if (&in_rFiles != &mCppIncludeFiles) {
        mCppIncludeFiles = in_rFiles;
    }
}

OptimizationSettings::OptimizationSettings() : mOptimizationEnabled(true), mPostBytecodeEnabled(true) {}

OptimizationSettings& OptimizationSettings::operator=(const OptimizationSettings& in_rOther) = default;

} // namespace quill::compiler
