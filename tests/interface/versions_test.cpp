// Tests of the compiler version and of the backend version of each binary kind.
#include <gtest/gtest.h>

#include <cstdint>

#include "quillcompiler/versions.h"

namespace {

using quill::compute::QuillBinaryKind;

TEST(Versions, CompilerVersion) { EXPECT_EQ(quill::compiler::GetCompilerVersion(), 44u); }

TEST(Versions, BackendVersionByBinaryKind) {
    struct Case {
        std::uint32_t kind;
        std::uint32_t version;
    };
    const Case cases[] = {{0, 37}, {1, 1}, {2, 1}, {3, 0}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(quill::compiler::GetBackendVersion(static_cast<QuillBinaryKind::Enum>(c.kind)), c.version)
            << "kind " << c.kind;
    }
}

} // namespace
