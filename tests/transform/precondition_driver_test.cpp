// Tests of the preconditioning run: its steps in order, cancel points, failures and their messages.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "quillcompiler/core/graph/conditionaloperators.h"
#include "transform/preconditionfixture.h"

namespace {

using namespace preconditiontest;

class PreconditionDriver : public PreconditionFixture {};

TEST_F(PreconditionDriver, APlainChainPreconditionsInOneRootGroup) {
    core::Data* lFirst = Value("m1", T("Float"));
    Plain("p1", {InputOf("in", "Float")}, lFirst);
    Plain("p2", {lFirst}, OutputOf("out", "Float"));
    EXPECT_EQ(Precondition(), 0);
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(OperatorTags(), "p1 p2");
    EXPECT_EQ(Joined(mSteps), "build; prune; process; fetches");
}

} // namespace
