// Tests of the check for local parameters that reach the root graph's parameters undefined.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quillcompiler/core/analysis/executionconditionevaluator.h"
#include "quillcompiler/core/analysis/resourcedependencyevaluator.h"
#include "transform/preconditionfixture.h"

namespace {

using namespace preconditiontest;

// Checks which resources the preconditioner reports as undefined when they reach an output of the
// root graph. Each case builds a small graph, runs the execution and then the resource evaluation
// on it, and compares both the verdict and the recorded messages. The text below is expected once,
// ahead of the line for each resource, and only when the check fails. Its leading "0: " is the
// level that RecordingReporter puts before a message.
constexpr const char* kIntro =
    "0: There are local parameter(s) that aren't defined; to evaluate, the caller will need to provide the following "
    "additional function resources at runtime.  Providing such resources isn't completed yet, so this is considered "
    "an error.";

class UndefinedParameters : public PreconditionFixture {
protected:
    // The resource evaluation of the graph, then the check.
    bool Check() {
        // The port conditions filled in by the first evaluation are the input of the second, so
        // the two can't be swapped.
        core::OperatorExecutionConditionMap lOperators;
        core::ExecutionConditionMap lPorts;
        core::CExecutionEvaluator lExecution(nullptr, nullptr);
        EXPECT_EQ(lExecution.Evaluate(G(), lOperators, lPorts), 0);
        // The result only points at the pool; declared first, the pool is destroyed after the
        // result.
        core::ResourceSetPool lPool;
        core::ResourceDependencyResult lResources;
        lResources.m_pPool = &lPool;
        core::CResourceDependencyEvaluator lEvaluator(nullptr, nullptr);
        EXPECT_EQ(lEvaluator.Evaluate(G(), lPorts, lResources), 0);
        return MakePreconditioner()->CheckUndefinedLocalParameters(G(), lResources);
    }

    // A functor of the fixture's type Fn (parameter %t) made from the resources.
    void FunctorOf(const std::vector<const char*>& in_resources, core::Data* in_pTarget, const std::string& in_path = "*") {
        // One input per resource: {"%t", "%y"} makes "mk" depend on both, while the functor type
        // takes only %t as its parameter.
        std::vector<core::Data*> lInputs;
        for (const char* lName : in_resources)
            lInputs.push_back(Resource(lName));
        Plain("mk", lInputs, in_pTarget, in_path);
    }
};

TEST_F(UndefinedParameters, Cases) {
    struct Case {
        const char* mName;
        std::function<void()> mMake;
        std::vector<std::string> mMessages; // after the introduction; none: the check passes
    };
    const std::vector<Case> lCases = {
        {"no parameters", [] {}, {}},
        {"parameters without resources", [this] { Plain("p", {InputOf("in", "Float")}, OutputOf("out", "Float")); }, {}},
        {"one resource, two parameters", [this] {
             // Both operators read the same datum, so a single line has to name both outputs.
             core::Data* lValue = Resource("%r");
             Plain("p1", {lValue}, OutputOf("first", "Float"));
             Plain("p2", {lValue}, OutputOf("second", "Float"));
         }, {"0:  ('%r') not defined for [first], [second]"}},
        {"a struct member", [this] { Plain("p", {Resource("%r")}, OutputOf("s", "SAB"), "a.x"); },
         {"0:  ('%r') not defined for [s]a.x"}},
        {"names in name order", [this] {
             // Connected as %b, %a but expected as %a, %b: the connection order must not show in
             // the messages.
             Plain("p", {Resource("%b"), Resource("%a")}, OutputOf("out", "Float"));
         }, {"0:  ('%a') not defined for [out]", "0:  ('%b') not defined for [out]"}},
        {"a functor's own parameter", [this] { FunctorOf({"%t"}, OutputOf("fn", "Fn")); }, {}},
        {"a resource the functor does not take", [this] { FunctorOf({"%t", "%y"}, OutputOf("fn", "Fn")); },
         {"0:  ('%y') not defined for [fn]"}},
        {"a functor inside a struct", [this] { FunctorOf({"%t", "%y"}, OutputOf("w", "WithFn"), "f"); },
         {"0:  ('%y') not defined for [w]f"}},
        {"a functor parameter does not cover the rest of the struct", [this] {
             // The functor sits at "f"; its parameter %t excuses nothing written to the member "x"
             // beside it.
             Plain("p", {Resource("%t")}, OutputOf("w", "WithFn"), "x");
         }, {"0:  ('%t') not defined for [w]x"}},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // gtest has already called SetUp before the body runs, so every case first takes that
        // state down. The last one is left to gtest.
        TearDown();
        SetUp();
        // The reporter belongs to the one fixture object that all the cases share.
        mReporter.mMessages.clear();
        lCase.mMake();
        const bool lPassed = Check();
        EXPECT_EQ(lPassed, lCase.mMessages.empty());
        std::vector<std::string> lExpected;
        if (!lCase.mMessages.empty()) {
            lExpected.push_back(kIntro);
            lExpected.insert(lExpected.end(), lCase.mMessages.begin(), lCase.mMessages.end());
        }
        EXPECT_EQ(mReporter.mMessages, lExpected);
    }
}

// In a whole run the failed check ends preconditioning with -1 before any call group is built.
TEST_F(UndefinedParameters, ARunStopsAfterTheCheck) {
    Plain("p", {Resource("%r")}, OutputOf("out", "Float"));
    EXPECT_EQ(Precondition(), -1);
    EXPECT_EQ(Messages(), std::string(kIntro) + "\n0:  ('%r') not defined for [out]");
    // The step observer appends the name of every step other than "pass", so an empty list means
    // that no such step was reported.
    EXPECT_TRUE(mSteps.empty());
}

} // namespace
