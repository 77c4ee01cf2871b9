// Tests of FrontEndDataID: validity, postfix appending, order and assignment.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/dataidtestsupport.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/frontenddataid.h"

namespace {

using quill::compiler::CompilerCore;
using quill::compiler::core::DataID;
using quill::compiler::core::sharedstring;
using quill::compiler::testsupport::MakeFrontEndID;
using quill::compiler::testsupport::MakeLibRef;
namespace dmfrontend = quill::compiler::dmfrontend;

TEST(FrontEndDataID, DefaultIsNotValidAndAnEmptyLibRefIsRefused) {
    const dmfrontend::DataID lDefault;
    EXPECT_FALSE(lDefault.IsValid());
    EXPECT_EQ(std::string(lDefault.GetFrontEndPostfix()), "");
    EXPECT_EQ(lDefault.GetTypeTag(), 0u);
    try {
        dmfrontend::DataID lID{quill::datamodel::LibRef(), sharedstring("x")};
        // Reached when the constructor returns normally. The constructor is expected to raise the
        // text of its failed condition, which the handler compares in full.
        FAIL() << "an empty LibRef was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "IsValid()");
    }
    EXPECT_TRUE(MakeFrontEndID(1).IsValid());
}

TEST(FrontEndDataID, AppendingToThePostfixLeavesTheOriginal) {
    const dmfrontend::DataID lItem = MakeFrontEndID(1);
    const sharedstring lX("x");
    // Appending returns a new identity with the joined postfix: "" and "x" give "x", then "x" and
    // "_y" give "x_y". The left operand keeps its own postfix.
    const dmfrontend::DataID lX1 = lItem + lX;
    const dmfrontend::DataID lXY = lX1 + sharedstring("_y");
    EXPECT_EQ(std::string(lItem.GetFrontEndPostfix()), "");
    EXPECT_EQ(std::string(lX1.GetFrontEndPostfix()), "x");
    EXPECT_EQ(std::string(lXY.GetFrontEndPostfix()), "x_y");
    // An empty postfix is replaced by a share of the text.
    EXPECT_EQ(lX1.GetFrontEndPostfix().c_str(), lX.c_str());
    EXPECT_EQ(lXY.GetTypeTag(), 0u);
    EXPECT_EQ(lXY.GetLibRef().GetRefCount(), 1u);
}

TEST(FrontEndDataID, OrdersByTagThenLibRefThenPostfixText) {
    const dmfrontend::DataID lA = MakeFrontEndID(1, "a");
    const dmfrontend::DataID lAB = MakeFrontEndID(1, "ab");
    const dmfrontend::DataID lB = MakeFrontEndID(1, "b");
    const dmfrontend::DataID lOtherItem = MakeFrontEndID(2, "");
    // A compiler-made identity: the front-end part of a tagged element, with an empty LibRef.
    const DataID::DataIDElem lCompilerMade(sharedstring("t"));
    const dmfrontend::DataID& lCompiler = lCompilerMade;
    ASSERT_EQ(lCompiler.GetTypeTag(), static_cast<std::uint32_t>(CompilerCore));

    // Listed in ascending order, so the indices give the expected answer for each pair, compared
    // in both directions. "a" precedes its extension "ab"; the second item follows "b" although
    // its postfix is empty, because the LibRef outranks the postfix; the compiler-made identity is
    // last despite its empty LibRef, because the tag is compared first.
    const dmfrontend::DataID* const lOrdered[] = {&lA, &lAB, &lB, &lOtherItem, &lCompiler};
    for (std::size_t i = 0; i < std::size(lOrdered); ++i) {
        for (std::size_t j = 0; j < std::size(lOrdered); ++j) {
            const int lOrder = lOrdered[i]->Compare(*lOrdered[j]);
            if (i == j)
                EXPECT_EQ(lOrder, 0) << i;
            else
                EXPECT_EQ(lOrder < 0, i < j) << i << " vs " << j;
        }
    }
    // A separately built identity with the same parts compares equal, so the order rests on
    // content and not on object identity.
    EXPECT_EQ(MakeFrontEndID(1, "a").Compare(lA), 0);
}

TEST(FrontEndDataID, AssignmentCopiesEveryField) {
    dmfrontend::DataID lTarget;
    const dmfrontend::DataID lSource = MakeFrontEndID(3, "p");
    lTarget = lSource;
    EXPECT_EQ(lTarget.Compare(lSource), 0);
    // Equal addresses show that assignment shares the postfix text instead of duplicating its
    // characters.
    EXPECT_EQ(lTarget.GetFrontEndPostfix().c_str(), lSource.GetFrontEndPostfix().c_str());
    EXPECT_EQ(quill::datamodel::LibRef::Compare(lTarget.GetLibRef(), MakeLibRef(3)), 0);
}

} // namespace
