// RewriteOutcome: success, or the reason and datum, of a graph rewrite that may refuse.
#pragma once

#include <string>
#include <utility>

namespace quill::compiler::core {

// The answer of a graph rewrite that may have to refuse: success, or the reason, naming the datum
// that could not be rewritten.
struct RewriteOutcome {
    bool mSucceeded = true;
    std::string mMessage;

    static RewriteOutcome Success() { return {}; }
    static RewriteOutcome Failure(std::string in_message) { return {false, std::move(in_message)}; }

    explicit operator bool() const { return mSucceeded; }
};

} // namespace quill::compiler::core
