// The target of a compile: platform codes and byte order, target language, options, optimisations.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "quillcompiler/export.h"

namespace Qlw {

// A target platform, identified by its code (1 "Win32" to 21 "CYGWIN64"; every other code is
// unknown).
struct QUILLCPPDLLEXPORT PlatformDescription {
    std::uint32_t mCode = 0;
};

} // namespace Qlw

namespace quill::compiler {

// Name of a platform code as written in the text header; "Unknown" for codes outside 1 to 21.
QUILLCPPDLLEXPORT const char* GetPlatformName(std::uint32_t in_uPlatformCode);

// Byte order of a target: Xbox360 (4), PS3_PPU (6), PS3_SPU (7), GCN (11), Wii (12) and
// MacOSX32_PowerPC (15) are big-endian, every other code little-endian. Every binary writer
// decides the byte order of its output with this.
constexpr std::uint32_t kBigEndianPlatformMask = 0x98D0u;
constexpr bool IsBigEndianPlatform(std::uint32_t in_uPlatformCode) {
    return in_uPlatformCode < 16 && ((kBigEndianPlatformMask >> in_uPlatformCode) & 1u) != 0;
}

struct QUILLCPPDLLEXPORT TargetLanguage {
    enum Enum : std::uint32_t { QuillVM = 0, Cpp = 1, LlvmIR = 2 };

    // "Quill VM", "C++", "LLVM IR"; "Unknown" for any other value.
    static const char* ToPrettyString(Enum in_eLanguage);
    // "QVM", "CPP", "LLVM"; "Unknown" for any other value.
    static const char* ToShortString(Enum in_eLanguage);
};

// The target of one compile.
class QUILLCPPDLLEXPORT TargetPlatform {
public:
    TargetPlatform(const Qlw::PlatformDescription& in_rPlatform = Qlw::PlatformDescription{2},
                   TargetLanguage::Enum in_eLanguage = TargetLanguage::QuillVM, int in_iOptLevel = 0,
                   bool in_bMultithreaded = false);
    TargetPlatform(const TargetPlatform& in_rOther);
    TargetPlatform& operator=(const TargetPlatform& in_rOther);
    ~TargetPlatform();

    TargetLanguage::Enum GetLanguage() const { return mLanguage; }
    void SetLanguage(TargetLanguage::Enum in_eLanguage) { mLanguage = in_eLanguage; }
    bool GetMultithreaded() const { return mMultithreaded; }
    void SetMultithreaded(bool in_bMultithreaded) { mMultithreaded = in_bMultithreaded; }
    int GetOptLevel() const { return mOptLevel; }
    void SetOptLevel(int in_iOptLevel) { mOptLevel = in_iOptLevel; }

    const std::set<std::string>& GetCppIncludePaths() const { return mCppIncludePaths; }
    void SetCppIncludePaths(const std::set<std::string>& in_rPaths);
    const std::set<std::string>& GetCppIncludeFiles() const { return mCppIncludeFiles; }
    void SetCppIncludeFiles(const std::set<std::string>& in_rFiles);

    // The platform has no accessor: the driver and the backends read it directly.
    Qlw::PlatformDescription mPlatform;

private:
    bool mMultithreaded;
    TargetLanguage::Enum mLanguage;
    std::set<std::string> mCppIncludePaths;
    std::set<std::string> mCppIncludeFiles;
    std::int32_t mOptLevel;
};

// The two optimisation switches of a compile; both on by default.
class QUILLCPPDLLEXPORT OptimizationSettings {
public:
    OptimizationSettings();
    OptimizationSettings(const OptimizationSettings& in_rOther) = default;
    OptimizationSettings& operator=(const OptimizationSettings& in_rOther);

    bool GetOptimizationEnabled() const { return mOptimizationEnabled; }
    void SetOptimizationEnabled(bool in_bEnabled) { mOptimizationEnabled = in_bEnabled; }
    bool GetPostBytecodeEnabled() const { return mPostBytecodeEnabled; }
    void SetPostBytecodeEnabled(bool in_bEnabled) { mPostBytecodeEnabled = in_bEnabled; }

private:
    bool mOptimizationEnabled;
    bool mPostBytecodeEnabled;
};

} // namespace quill::compiler
