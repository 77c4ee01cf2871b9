// Runs one compiled item on every target the same way and writes what came out as comparable lines.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quill::evidence {

// A value of a parameter or a blackboard entry: its key, its C++ type spelling and its bytes.
struct KeyedValue {
    std::string mKey;
    std::string mCppType;
    std::vector<std::uint8_t> mBytes;
};

template <class T>
KeyedValue Value(std::string in_key, std::string in_cppType, const T& in_value) {
    KeyedValue lValue{std::move(in_key), std::move(in_cppType), std::vector<std::uint8_t>(sizeof(T))};
    std::memcpy(lValue.mBytes.data(), &in_value, sizeof(T));
    return lValue;
}

// One evaluation: the inputs given, the blackboard entries set before it, and the outputs and
// blackboard entries expected after it.
struct Round {
    std::vector<KeyedValue> mInputs;
    std::vector<KeyedValue> mBoard;
    std::vector<KeyedValue> mExpected;
    std::vector<KeyedValue> mExpectedBoard;
};

// A parameter of the entry point, in its order: the evaluation-parameter key, the C++ type and the
// size of its VM parameter buffer.
struct Parameter {
    std::string mKey;
    std::string mCppType;
    std::size_t mSize = 0;
};

// An item, the parameters of its entry point, its rounds (evaluated in order on one instance) and
// the calls the stub solvers record, from instantiation to termination.
struct AgreementCase {
    std::string mName;    // the test's name
    std::string mLibrary; // a library file, or the library text when mLibraryIsText
    bool mLibraryIsText = false;
    std::string mItem;    // FOLDER/NAME
    bool mIsSolver = false;
    std::vector<Parameter> mParameters;
    std::vector<Round> mRounds;
    std::vector<std::string> mExpectedLog;
};

// How the item is compiled and run.
enum class Target {
    VmPostBytecodeOn,
    VmPostBytecodeOff,
    VmGraphUnoptimised, // graph optimisation off, post-bytecode optimisation on
    CxxO0,       // the build's C++ compiler
    CxxO2,
    ClangO0,
    ClangO2,
    CxxSanitized,   // -O1 with the address and undefined-behaviour sanitizers
    ClangSanitized,
    BitcodeO0,   // the LLVM IR target at -O0, linked by clang++
    BitcodeO2,
};

const char* TargetName(Target in_target);
inline void PrintTo(Target in_target, std::ostream* io_pStream) { *io_pStream << TargetName(in_target); }
// Every target; in the sanitizer build the VM targets, the sanitized builds and one bitcode build.
std::vector<Target> AllTargets();

// What one run gave, or why there was none.
struct Outcome {
    enum class Kind { Ran, NotCompilable, Failed };
    Kind mKind = Kind::Failed;
    std::vector<std::string> mLines;
    std::string mWhy; // the compiler's messages or the failing step's output
};

// The lines a run gives: "instantiate 0", per round "round R rc 0", "round R KEY HEX" for each
// expected output and "round R blackboard KEY HEX" for each expected entry, "terminate 0", then
// "log ENTRY" for each recorded call. Expected lines come from the case; run lines from the target.
std::vector<std::string> ExpectedLines(const AgreementCase& in_rCase);
Outcome Run(const AgreementCase& in_rCase, Target in_target);

// The message of the compiler that items waiting for unbuilt call-group processing end with.
bool IsNotBuiltYet(const std::string& in_rMessages);

} // namespace quill::evidence
