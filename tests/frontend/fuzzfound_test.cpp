// Inputs that the front end's fuzz target found, cut down: each must end in a reported failure.

#include <string>

#include "frontendfixture.h"
#include "quillcompiler/exceptions.h"

namespace frontendtest {
namespace {

using quill::compiler::InvalidGraphDefinition;

using FuzzFound = FrontEndFixture;

// A signature that names a member inside an array does not parse: it is an illegal path,
// not an internal error.
TEST_F(FuzzFound, MemberNamesInsideArraysAreIllegalPaths) {
    struct Case {
        const char* mInputType;
        const char* mWorkingSpace;
        const char* mInit;
        const char* mSolve;
        const char* mTerm;
    };
    const Case lCases[] = {
        {"Floats", "", "init|solve.", "", ""},
        {"Floats", "", "", "solve|x", ""},
        {"Pair", "", "", "solve|[1].x", ""},
        {"Float", "Pair", "init|.|[0].y", "", ""},
        {"Float", "Pair", "init|.|.", "solve|.|x|.", ""},
        {"Float", "Pair", "init|.|.", "", "term|[1].x.y"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(std::string(lCase.mInit) + " " + lCase.mSolve + " " + lCase.mTerm);
        dm::LibraryBuilder lBuilder;
        lBuilder.DynamicArray("Floats", "Float");
        lBuilder.StaticArray("Pair", "Float", 2);
        dm::ItemBuilder lSolver = lBuilder.Solver("Spec").Input("a", lCase.mInputType).Output("r", "Float");
        if (*lCase.mWorkingSpace != '\0')
            lSolver.WorkingSpace(lCase.mWorkingSpace);
        if (*lCase.mInit != '\0')
            lSolver.Init(lCase.mInit);
        if (*lCase.mSolve != '\0')
            lSolver.Solve(lCase.mSolve);
        if (*lCase.mTerm != '\0')
            lSolver.Term(lCase.mTerm);

        Load(lBuilder);
        mReporter.mMessages.clear();
        EXPECT_THROW(Build("Spec"), InvalidGraphDefinition);
        const auto lErrors = mReporter.Texts(ErrorReporter::ELevel_Error);
        ASSERT_FALSE(lErrors.empty());
        EXPECT_EQ(lErrors.front().rfind("Invalid solver definition for Solvers{Spec} (", 0), 0u) << lErrors.front();
        EXPECT_NE(lErrors.front().find("). Illegal path. "), std::string::npos) << lErrors.front();
    }
}

} // namespace
} // namespace frontendtest
