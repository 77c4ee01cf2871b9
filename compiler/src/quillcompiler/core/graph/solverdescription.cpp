// Reading and writing the function text of a solver call.
#include "quillcompiler/core/graph/solverdescription.h"

#include <cstdint>
#include <stdexcept>

namespace quill::compiler::core {

// Converts between a solver call's description and its one-line text, with the flags in front of
// the first "@" and the name behind it. Parsing takes the flags in any order, while
// MakeRuntimeFunctionName writes them in a fixed one.
SolverDescription ParseSolverDescription(const std::string& in_rText) {
    SolverDescription lDescription;
    const std::string::size_type lAt = in_rText.find('@');
    // Without "@" no letter counts as a flag: "cs" is a function named cs.
    if (lAt == std::string::npos) {
        lDescription.mName = in_rText;
        return lDescription;
    }
    for (std::string::size_type i = 0; i < lAt; ++i) {
        switch (in_rText[i]) {
        case 'c': lDescription.mMemberCall = true; break;
        case 's': lDescription.mStatic = true; break;
        case 't': lDescription.mAccessExpression = true; break;
        case 'e': lDescription.mExecuteFlag = true; break;
        case 'f': lDescription.mNoResultAssign = true; break;
        case 'i': lDescription.mIndirect = true; break;
        case 'p': {
            // As many digits as the writer wrote.
            std::string::size_type lEnd = i + 1;
            std::int64_t lValue = 0;
            // The limit is tested before each digit, so lValue stays far below the 64-bit range
            // however many digits follow.
            while (lEnd < lAt && in_rText[lEnd] >= '0' && in_rText[lEnd] <= '9' && lValue <= INT32_MAX)
                lValue = lValue * 10 + (in_rText[lEnd++] - '0');
            if (lEnd == i + 1 || lValue > INT32_MAX)
                throw std::out_of_range("invalid string position");
            lDescription.mResultPort = static_cast<std::int32_t>(lValue);
            // Steps back to the last digit because the loop increments i: in "p12@f" lEnd is 3, i
            // becomes 2 and the loop goes on at 3.
            i = lEnd - 1;
            break;
        }
        default: break;
        }
    }
    lDescription.mName = in_rText.substr(lAt + 1);
    return lDescription;
}

std::string& MakeRuntimeFunctionName(const SolverDescription& in_rDescription, std::string& out_rText) {
    // Cleared before the name is read, so out_rText must not be the description's own mName.
    out_rText.clear();
    if (in_rDescription.mMemberCall)
        out_rText += 'c';
    if (in_rDescription.mStatic)
        out_rText += 's';
    if (in_rDescription.mAccessExpression)
        out_rText += 't';
    if (in_rDescription.mExecuteFlag)
        out_rText += 'e';
    if (in_rDescription.mNoResultAssign)
        out_rText += 'f';
    if (in_rDescription.mIndirect)
        out_rText += 'i';
    if (in_rDescription.mResultPort >= 0)
        out_rText += 'p' + std::to_string(in_rDescription.mResultPort);
    // Written even when no flag is set, so a name that contains "@" reads back whole: "a@b"
    // becomes "@a@b", which is split at its first "@".
    out_rText += '@';
    out_rText += in_rDescription.mName;
    return out_rText;
}

} // namespace quill::compiler::core
