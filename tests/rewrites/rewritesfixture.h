// Fixture of the rewrite tests: a graph holding a bound graph and the bind operator that calls it.
#pragma once

// A graph G holding a bound graph B and the bind operator P that calls it, for the rewrites that
// split data between the two; every test checks that no connection crosses graphs afterwards.

#include <gtest/gtest.h>

#include "graph/graphfixture.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/graphchecks.h"

namespace rewritestest {

using namespace quill::compiler::core;
using graphtest::Any;
using graphtest::Connectors;
using graphtest::Id;
using graphtest::In;
using graphtest::InOut;
using graphtest::Out;
using graphtest::Tag;

class RewritesFixture : public graphtest::GraphFixture {
protected:
    void SetUp() override {
        GraphFixture::SetUp();
        mBound = new Graph(Id("b"), G());
        mBind = new BindOperator(Id("p"), T("Fn"), G());
    }

    Graph* B() { return mBound; }
    BindOperator* Bind() { return mBind; }

    // The contained datum of the graph whose tag is given; null when there is none.
    static Data* Find(const Graph* in_pGraph, const std::string& in_tag) {
        for (const auto& [lName, lData] : in_pGraph->GetContainedData())
            if (Tag(lData) == in_tag)
                return lData;
        return nullptr;
    }

    void ExpectWellFormed() { EXPECT_NO_THROW(CheckNoCrossGraphConnections(*G())); }

    Graph* mBound = nullptr;
    BindOperator* mBind = nullptr;
};

} // namespace rewritestest
