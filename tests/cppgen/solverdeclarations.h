// The solvers of a generated library as a user's header declares them.
#pragma once

#include <string>

#include "genlibrary.h"

namespace cppgentest {

// Any arguments, since the ports a call passes depend on the middle phases.
inline std::string SolverDeclarations(const quill::genlibrary::GeneratedLibrary& in_rLibrary) {
    std::string lText = "namespace gen {\n";
    for (const quill::genlibrary::GeneratedFunction& lFunction : in_rLibrary.mFunctions)
        if (!lFunction.mIsCompound)
            lText += "struct " + lFunction.mName + " { template <class... A> static void solve(A &...) {} };\n";
    return lText + "}\n";
}

} // namespace cppgentest
