// Tests of the platform, target language, target platform and optimisation settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "quillcompiler/targetplatform.h"

namespace {

using quill::compiler::GetPlatformName;
using quill::compiler::IsBigEndianPlatform;
using quill::compiler::OptimizationSettings;
using quill::compiler::TargetLanguage;
using quill::compiler::TargetPlatform;

// One row of the platform table: a numeric code with the name and byte order expected for it. The
// code is a plain integer so that rows can also hold values that name no platform.
struct PlatformCase {
    std::uint32_t code;
    const char* name;
    bool bigEndian;
};

TEST(Platform, NamesAndByteOrderOfEveryCode) {
    // Codes 0 to 21 are all listed, followed by values past the last named one. 22 is the first of
    // these, and 32 is the first count at which shifting a 32-bit mask would be undefined. Such
    // codes must give "Unknown" and count as not big-endian.
    const PlatformCase cases[] = {
        {0, "Unknown", false},         {1, "Win32", false},           {2, "Win64", false},
        {3, "Xbox", false},            {4, "Xbox360", true},          {5, "PS2", false},
        {6, "PS3_PPU", true},          {7, "PS3_SPU", true},          {8, "PSP", false},
        {9, "Linux32", false},         {10, "Linux64", false},        {11, "GCN", true},
        {12, "Wii", true},             {13, "FreeBSD32", false},      {14, "FreeBSD64", false},
        {15, "MacOSX32_PowerPC", true}, {16, "MacOSX32_Intel", false}, {17, "MacOSX64_Intel", false},
        {18, "PSP2", false},           {19, "Apple_iOS", false},      {20, "CYGWIN32", false},
        {21, "CYGWIN64", false},       {22, "Unknown", false},        {31, "Unknown", false},
        {32, "Unknown", false},        {0xFFFFFFFFu, "Unknown", false},
    };
    for (const PlatformCase& c : cases) {
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
        // addresses.
        EXPECT_STREQ(GetPlatformName(c.code), c.name) << "code " << c.code;
        EXPECT_EQ(IsBigEndianPlatform(c.code), c.bigEndian) << "code " << c.code;
    }
}

TEST(TargetLanguage, PrettyAndShortStrings) {
    struct Case {
        std::uint32_t value;
        const char* pretty;
        const char* shortName;
    };
    const Case cases[] = {
        {0, "Quill VM", "QVM"}, {1, "C++", "CPP"}, {2, "LLVM IR", "LLVM"},
        {3, "Unknown", "Unknown"}, {0xFFFFFFFFu, "Unknown", "Unknown"},
    };
    for (const Case& c : cases) {
        // The cast lets the table pass values with no enumerator of their own, such as 3, for
        // which both functions must fall back to "Unknown".
        const auto lValue = static_cast<TargetLanguage::Enum>(c.value);
        EXPECT_STREQ(TargetLanguage::ToPrettyString(lValue), c.pretty) << c.value;
        EXPECT_STREQ(TargetLanguage::ToShortString(lValue), c.shortName) << c.value;
    }
}

TEST(TargetPlatform, DefaultIsSingleThreadedVmOnWin64) {
    // The object is const, so this test also requires that the getters can be called on a const
    // platform. Code 2 is "Win64" in the platform table above.
    const TargetPlatform lPlatform;
    EXPECT_EQ(lPlatform.mPlatform.mCode, 2u);
    EXPECT_FALSE(lPlatform.GetMultithreaded());
    EXPECT_EQ(lPlatform.GetLanguage(), TargetLanguage::QuillVM);
    EXPECT_EQ(lPlatform.GetOptLevel(), 0);
    EXPECT_TRUE(lPlatform.GetCppIncludePaths().empty());
    EXPECT_TRUE(lPlatform.GetCppIncludeFiles().empty());
}

TEST(TargetPlatform, ConstructorArgumentsAndSetters) {
    // Each argument differs from its default (code 2, Quill VM, level 0, single-threaded), so one
    // that the constructor dropped would show.
    TargetPlatform lPlatform(Qlw::PlatformDescription{12}, TargetLanguage::LlvmIR, 3, true);
    EXPECT_EQ(lPlatform.mPlatform.mCode, 12u);
    EXPECT_EQ(lPlatform.GetLanguage(), TargetLanguage::LlvmIR);
    EXPECT_EQ(lPlatform.GetOptLevel(), 3);
    EXPECT_TRUE(lPlatform.GetMultithreaded());

    lPlatform.SetLanguage(TargetLanguage::Cpp);
    // A negative level is stored as given; the setter neither clamps nor rejects it.
    lPlatform.SetOptLevel(-1);
    lPlatform.SetMultithreaded(false);
    // The paths are held in a std::set, so the order in which they are given is lost and
    // duplicates would merge: "/b", "/a" reads back as "/a", "/b".
    lPlatform.SetCppIncludePaths({"/b", "/a"});
    lPlatform.SetCppIncludeFiles({"x.h"});
    EXPECT_EQ(lPlatform.GetLanguage(), TargetLanguage::Cpp);
    EXPECT_EQ(lPlatform.GetOptLevel(), -1);
    EXPECT_FALSE(lPlatform.GetMultithreaded());
    EXPECT_EQ(lPlatform.GetCppIncludePaths(), (std::set<std::string>{"/a", "/b"}));
    EXPECT_EQ(lPlatform.GetCppIncludeFiles(), (std::set<std::string>{"x.h"}));

    // Setting a set replaces it rather than adding to it.
    lPlatform.SetCppIncludePaths({"/c"});
    EXPECT_EQ(lPlatform.GetCppIncludePaths(), (std::set<std::string>{"/c"}));
}

TEST(TargetPlatform, SettingOwnSetsLeavesThemUnchanged) {
    TargetPlatform lPlatform;
    lPlatform.SetCppIncludePaths({"/a", "/b"});
    lPlatform.SetCppIncludeFiles({"x.h", "y.h"});
    // The argument may be the very set that is being replaced. If the getter returns a reference,
    // a setter that cleared its member before copying would end up with an empty set.
    lPlatform.SetCppIncludePaths(lPlatform.GetCppIncludePaths());
    lPlatform.SetCppIncludeFiles(lPlatform.GetCppIncludeFiles());
    EXPECT_EQ(lPlatform.GetCppIncludePaths(), (std::set<std::string>{"/a", "/b"}));
    EXPECT_EQ(lPlatform.GetCppIncludeFiles(), (std::set<std::string>{"x.h", "y.h"}));
}

TEST(TargetPlatform, CopyAndAssignmentCopyEveryField) {
    // Every field is moved away from its default, so a field forgotten by the copy constructor or
    // the assignment would keep a default value and fail the comparison.
    TargetPlatform lSource(Qlw::PlatformDescription{6}, TargetLanguage::Cpp, 2, true);
    lSource.SetCppIncludePaths({"/inc"});
    lSource.SetCppIncludeFiles({"a.h"});

    // The scalar fields are compared with literals, while the two sets are compared with what
    // lSource holds at the time of the call, since it is captured by reference.
    auto lExpectSameAsSource = [&](const TargetPlatform& in_rCopy) {
        EXPECT_EQ(in_rCopy.mPlatform.mCode, 6u);
        EXPECT_EQ(in_rCopy.GetLanguage(), TargetLanguage::Cpp);
        EXPECT_EQ(in_rCopy.GetOptLevel(), 2);
        EXPECT_TRUE(in_rCopy.GetMultithreaded());
        EXPECT_EQ(in_rCopy.GetCppIncludePaths(), lSource.GetCppIncludePaths());
        EXPECT_EQ(in_rCopy.GetCppIncludeFiles(), lSource.GetCppIncludeFiles());
    };

    const TargetPlatform lCopy(lSource);
    lExpectSameAsSource(lCopy);

    TargetPlatform lAssigned;
    // The target already holds a file name that the source lacks, so an assignment that merged the
    // sets instead of replacing them would leave "old.h" behind.
    lAssigned.SetCppIncludeFiles({"old.h"});
    lAssigned = lSource;
    lExpectSameAsSource(lAssigned);

    // Going through a reference makes this a self-assignment without writing the same name on both
    // sides, which some compilers warn about.
    TargetPlatform& lAlias = lSource;
    lSource = lAlias;
    lExpectSameAsSource(lSource);
}

TEST(OptimizationSettings, BothSwitchesOnByDefaultAndCopied) {
    OptimizationSettings lSettings;
    EXPECT_TRUE(lSettings.GetOptimizationEnabled());
    EXPECT_TRUE(lSettings.GetPostBytecodeEnabled());

    // The switches are turned off one at a time to show that the first does not affect the second.
    lSettings.SetOptimizationEnabled(false);
    EXPECT_FALSE(lSettings.GetOptimizationEnabled());
    EXPECT_TRUE(lSettings.GetPostBytecodeEnabled());
    lSettings.SetPostBytecodeEnabled(false);
    EXPECT_FALSE(lSettings.GetPostBytecodeEnabled());

    // lOther starts with both switches on, so the two false values below can only have come from
    // the assignment.
    OptimizationSettings lOther;
    lOther = lSettings;
    EXPECT_FALSE(lOther.GetOptimizationEnabled());
    EXPECT_FALSE(lOther.GetPostBytecodeEnabled());
}

} // namespace
