// Tests of the text header that opens a binary, and of the repository and functions it lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quillcompiler/backend/basefunction.h"
#include "quillcompiler/backend/repository.h"
#include "quillcompiler/backend/textheader.h"

namespace {

using namespace quill::compiler;
using quill::compiler::backend::BaseFunction;
using quill::compiler::backend::DataStorage;
using quill::compiler::backend::Repository;
using quill::compiler::core::DataID;
using quill::compiler::core::sharedstring;
using Kind = quill::compute::QuillBinaryKind;

// Builds small repositories of functions, has the text header written into a DataStorage and
// compares the text line by line. The header draws on the repository in two ways: it gathers the
// required modules of the registered functions, and it looks up the entry function by name to list
// its parameters. The header size recorded in the storage tells the tests where the text ends. The
// last tests check the repository's numbering and the lookup in a function's register table on
// their own.
struct NoInstructions {};
using Function = BaseFunction<NoInstructions>;

DataID Name(const char* text) { return DataID(sharedstring(text)); }

// A repository of functions that own themselves for the test's length.
struct Functions {
    // The repository is given plain pointers. Each function is allocated on its own, so its
    // address stays the same when this vector grows.
    std::vector<std::unique_ptr<Function>> owned;
    Repository<Function> repo;

    Function& Add(const char* name, std::vector<std::uint64_t> registerSizes, std::set<std::string> modules = {}) {
        owned.push_back(std::make_unique<Function>(Name(name), backend::FUNCTION_TYPE_EVALUATE));
        owned.back()->mRegisterSizes = std::move(registerSizes);
        owned.back()->mRequiredModules = std::move(modules);
        // Registration fails for a name already present, so each name may be added only once per
        // repository.
        EXPECT_TRUE(repo.AddItem(Name(name), owned.back().get()));
        return *owned.back();
    }
};

std::string HeaderText(const DataStorage& storage) {
    // Reads from offset 0 and takes the length from the header size, as the text has no
    // terminator. It therefore suits only a storage whose header was written first.
    return std::string(reinterpret_cast<const char*>(storage.GetBuffer(0)), storage.GetHeaderSize());
}

TEST(TextHeader, SevenLinesWithoutModulesOrEntry) {
    Functions functions;
    DataStorage storage;
    // The entry name is not registered in this empty repository, so there is no line for an
    // exported function, and no function brings a module line.
    backend::WriteBinaryTextHeader("Main", Name("root_EVALUATE"), Kind::VMProgram, functions.repo, 44, 37,
                                   TargetPlatform(), storage);
    EXPECT_EQ(HeaderText(storage), "Header version: 1\n"
                                   "Binary name: Main\n"
                                   "Binary type: Quill VM\n"
                                   "Compiler version: 44\n"
                                   "Backend version: 37\n"
                                   "Target platform: Win64(64 bits)\n"
                                   "<<BEGIN BINARY>>\n");
    // Nothing may follow the last newline, or the recorded header size would differ from the used
    // size.
    EXPECT_EQ(storage.GetHeaderSize(), storage.GetNeededSize());
}

TEST(TextHeader, ListsModulesOnceInByteOrderAndTheEntryParameters) {
    Functions functions;
    // Both functions ask for zeta, which must appear once. Byte order puts capital letters first,
    // so Alpha comes before beta.
    functions.Add("other", {}, {"zeta", "Alpha"});
    // Kinds 8 and 9 are the two parameters: 16 and 4 bytes.
    functions.Add("root_EVALUATE", {0, 0, 0, 0, 0, 0, 0, 0, 16, 4}, {"zeta", "beta"});
    DataStorage storage;
    backend::WriteBinaryTextHeader("Main", Name("root_EVALUATE"), Kind::CppSource, functions.repo, 44, 1,
                                   TargetPlatform(Qlw::PlatformDescription{6}), storage);
    // The export line gives the count of parameters and then their sizes: indices 8 and 9 hold 16
    // and 4, so it reads 2, 16, 4. The function appears as main, whatever name it was registered
    // under.
    EXPECT_EQ(HeaderText(storage), "Header version: 1\n"
                                   "Binary name: Main\n"
                                   "Binary type: C++\n"
                                   "Compiler version: 44\n"
                                   "Backend version: 1\n"
                                   "Target platform: PS3_PPU(64 bits)\n"
                                   "Requires module: Alpha\n"
                                   "Requires module: beta\n"
                                   "Requires module: zeta\n"
                                   "Exported function: main, 2, 16, 4\n"
                                   "<<BEGIN BINARY>>\n");
}

TEST(TextHeader, EntryWithoutParameterRegisters) {
    Functions functions;
    // The table ends before index 8, so there are no parameters and the line ends after the count
    // 0. The 8 stored at index 1 is a size of another kind and must not be listed.
    functions.Add("root_EVALUATE", {0, 8, 0});
    DataStorage storage;
    backend::WriteBinaryTextHeader("M", Name("root_EVALUATE"), Kind::LlvmBitcode, functions.repo, 44, 1,
                                   TargetPlatform(Qlw::PlatformDescription{0}), storage);
    const std::string text = HeaderText(storage);
    EXPECT_NE(text.find("Binary type: LLVM IR\n"), std::string::npos);
    EXPECT_NE(text.find("Target platform: Unknown(64 bits)\n"), std::string::npos);
    EXPECT_NE(text.find("Exported function: main, 0\n"), std::string::npos);
}

// The header follows whatever the storage already holds, padded to 4 with the fill byte.
TEST(TextHeader, IsAppendedAtAlignmentFourWithoutTerminator) {
    Functions functions;
    DataStorage storage;
    // One byte already in the storage makes the header start at offset 4, behind three bytes of
    // padding.
    storage.Append("x", 1, 1);
    backend::WriteBinaryTextHeader("M", Name("e"), Kind::VMProgram, functions.repo, 44, 37, TargetPlatform(),
                                   storage);
    const std::uint8_t* bytes = storage.GetBuffer(0);
    EXPECT_EQ(bytes[1], 0xCA);
    EXPECT_EQ(bytes[3], 0xCA);
    EXPECT_EQ(bytes[4], 'H');
    EXPECT_EQ(bytes[storage.GetNeededSize() - 1], '\n');
}

TEST(Repository, NumbersItemsInRegistrationOrder) {
    Repository<int> repo;
    int a = 1, b = 2;
    // The name b comes first and gets number 0 although a sorts before it.
    EXPECT_TRUE(repo.AddItem(Name("b"), &b));
    EXPECT_TRUE(repo.AddItem(Name("a"), &a));
    // A second item under a known name is refused and the first stays, as GetItem(0) shows below.
    EXPECT_FALSE(repo.AddItem(Name("b"), &a));
    EXPECT_EQ(repo.GetNbItems(), 2u);
    EXPECT_EQ(repo.GetItemId(Name("b")), 0u);
    EXPECT_EQ(repo.GetItemId(Name("a")), 1u);
    // An unknown name gives the number of items, 2 here, which is one past the last valid id;
    // callers must compare before using it.
    EXPECT_EQ(repo.GetItemId(Name("c")), 2u);
    EXPECT_EQ(repo.GetItem(0), &b);
    EXPECT_EQ(repo.FindItem(Name("c")), nullptr);
}

TEST(BaseFunction, EntryIsZeroBeyondTheTable) {
    Function f(Name("f"), backend::FUNCTION_TYPE_INIT);
    EXPECT_EQ(Function::GetEntry(f, 0), 0u);
    f.mRegisterSizes = {3, 5};
    // Index 1 is the last entry and index 2 the first one beyond the table. The largest index must
    // also give 0 rather than wrap round into it.
    EXPECT_EQ(Function::GetEntry(f, 1), 5u);
    EXPECT_EQ(Function::GetEntry(f, 2), 0u);
    EXPECT_EQ(Function::GetEntry(f, ~std::uint64_t{0}), 0u);
}

} // namespace
