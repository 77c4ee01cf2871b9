// quillc's file helpers: whole-file reads, the output path check, and writes that replace a file
// only with a complete new one.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, made before the test and removed after it. The
// process id in the name keeps test processes that run at the same time apart; tests within one
// process reuse the name in turn.
class QuillcFiles : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder = fs::temp_directory_path() / ("quillc_files_" + std::to_string(::getpid()));
        // A folder left by an interrupted run may carry the same process id, and its files would
        // upset the checks on the folder's contents.
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    std::string Path(const std::string& in_rName) const { return (mFolder / in_rName).string(); }

    // Reads in binary so that the bytes are compared unchanged. A file that cannot be opened also
    // reads as "", so an empty result does not prove that the file exists.
    static std::string Contents(const std::string& in_rPath) {
        std::ifstream lIn(in_rPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(lIn), std::istreambuf_iterator<char>());
    }

    // The names in the folder, so that a left-over temporary file shows.
    std::vector<std::string> Names() const {
        // directory_iterator gives no fixed order, so a caller that expects more than one name has
        // to sort the list.
        std::vector<std::string> lNames;
        for (const auto& lEntry : fs::directory_iterator(mFolder))
            lNames.push_back(lEntry.path().filename().string());
        return lNames;
    }

    fs::path mFolder;
};

TEST_F(QuillcFiles, ReadsRegularFilesAndRefusesEverythingElse) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read. The explicit length 3 keeps the zero byte; without it the string
    // would end after "a".
    std::ofstream(Path("data.bin"), std::ios::binary) << std::string("a\0b", 3);
    std::vector<char> lBytes;
    std::string lError;
    ASSERT_TRUE(quillc::ReadWholeFile(Path("data.bin"), lBytes, lError)) << lError;
    EXPECT_EQ(std::string(lBytes.begin(), lBytes.end()), std::string("a\0b", 3));

    struct Case {
        std::string mPath;
        std::string mError;
    };
    // lBytes still holds the three bytes of the successful read when the first case runs, so a
    // failing read has to clear it.
    const Case lCases[] = {
        {mFolder.string(), "cannot read " + mFolder.string() + ": it is a folder"},
        {Path("missing"), "cannot open " + Path("missing") + ": No such file or directory"},
    };
    for (const Case& lCase : lCases) {
        EXPECT_FALSE(quillc::ReadWholeFile(lCase.mPath, lBytes, lError)) << lCase.mPath;
        EXPECT_EQ(lError, lCase.mError);
        EXPECT_TRUE(lBytes.empty());
    }
}

TEST_F(QuillcFiles, AnOutputNeedsAnExistingFolderAndMustNotBeAFolder) {
    std::string lError;
    EXPECT_TRUE(quillc::CheckOutputPath(Path("new.qvm"), lError)) << lError;
    std::ofstream(Path("old.qvm")) << "old";
    EXPECT_TRUE(quillc::CheckOutputPath(Path("old.qvm"), lError)) << lError;

    EXPECT_FALSE(quillc::CheckOutputPath(Path("nowhere/out.qvm"), lError));
    EXPECT_EQ(lError, "cannot write " + Path("nowhere/out.qvm") + ": the folder " + Path("nowhere") + " does not exist");
    // Here the parent exists but is a regular file, and the message is the same as for a missing
    // folder.
    EXPECT_FALSE(quillc::CheckOutputPath(Path("old.qvm/out.qvm"), lError));
    EXPECT_EQ(lError, "cannot write " + Path("old.qvm/out.qvm") + ": the folder " + Path("old.qvm") + " does not exist");
    EXPECT_FALSE(quillc::CheckOutputPath(mFolder.string(), lError));
    EXPECT_EQ(lError, "cannot write " + mFolder.string() + ": it is a folder");
}

TEST_F(QuillcFiles, AWriteReplacesTheFileWholeAndLeavesNothingElse) {
    const std::string lTarget = Path("out.qvm");
    std::string lError;
    ASSERT_TRUE(quillc::WriteFileAtomically(lTarget, "first", 5, lError)) << lError;
    EXPECT_EQ(Contents(lTarget), "first");
    // The sizes go from 5 bytes to 1,048,576 and then to 0, so both growth and shrinking are
    // covered; writing over the old file in place without truncating it would leave a tail.
    const std::string lLarge(1 << 20, 'x');
    ASSERT_TRUE(quillc::WriteFileAtomically(lTarget, lLarge.data(), lLarge.size(), lError)) << lError;
    EXPECT_EQ(Contents(lTarget), lLarge);
    ASSERT_TRUE(quillc::WriteFileAtomically(lTarget, "", 0, lError)) << lError;
    EXPECT_EQ(Contents(lTarget), "");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.qvm"});

    // A failed write keeps the good file and leaves no temporary file.
    fs::create_directories(mFolder / "sub");
    EXPECT_FALSE(quillc::WriteFileAtomically(Path("sub"), "x", 1, lError));
    EXPECT_EQ(lError, "cannot write " + Path("sub") + ": it is a folder");
    EXPECT_FALSE(quillc::WriteFileAtomically(Path("none/out.qvm"), "x", 1, lError));
    std::vector<std::string> lNames = Names();
    std::sort(lNames.begin(), lNames.end());
    EXPECT_EQ(lNames, (std::vector<std::string>{"out.qvm", "sub"}));
    // The refused write to "sub" must not leave a temporary file inside that folder either, which
    // Names() would not show.
    EXPECT_TRUE(fs::is_empty(mFolder / "sub"));
}

} // namespace
