// Golden files of generated text under golden/, with the update switch. After an intended change
// of the text, regenerate with
//     QUILL_UPDATE_GOLDEN=1 ./build/tests/cppbackend/test_cppbackend
// and review the diff.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cppcompiler.h"

namespace cppbackendtest {

inline const std::filesystem::path kGoldenDirectory = std::filesystem::path(__FILE__).parent_path() / "golden";

// Compares the text with golden/<name>, or rewrites the file when QUILL_UPDATE_GOLDEN is 1.
inline void ExpectGolden(const std::string& in_text, const std::string& in_name) {
    const std::filesystem::path lPath = kGoldenDirectory / in_name;
    const char* lUpdate = std::getenv("QUILL_UPDATE_GOLDEN");
    if (lUpdate != nullptr && std::string(lUpdate) == "1") {
        std::filesystem::create_directories(kGoldenDirectory);
        std::ofstream(lPath, std::ios::binary) << in_text;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(lPath)) << lPath << " is missing; make it with QUILL_UPDATE_GOLDEN=1";
    EXPECT_EQ(in_text, ReadWholeFile(lPath)) << "regenerate " << in_name
                                             << " with QUILL_UPDATE_GOLDEN=1 if the change is intended";
}

} // namespace cppbackendtest
