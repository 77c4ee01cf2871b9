// Stand-in runtime header of generated C++ programs: basic types, versions, clusters, blackboard.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <limits>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef QUILLCPPDLLEXPORT
#define QUILLCPPDLLEXPORT __attribute__((visibility("default")))
#endif
#ifndef QUILLCPPDLLIMPORT
#define QUILLCPPDLLIMPORT
#endif

typedef void QlwVoid;
typedef std::string QlwString;
typedef bool QlwBool;
typedef std::int8_t QlwInt8;
typedef std::uint8_t QlwUInt8;
typedef std::int16_t QlwInt16;
typedef std::uint16_t QlwUInt16;
typedef std::int32_t QlwInt32;
typedef std::uint32_t QlwUInt32;
typedef std::int64_t QlwInt64;
typedef std::uint64_t QlwUInt64;
typedef float QlwFloat;
typedef double QlwDouble;

// The handle that graph parameters of the built-in type Blackboard carry (opaque, 8 bytes).
typedef std::uint64_t Blackboard;

namespace quill {
namespace runtime {

// A point in the evaluation history; later versions compare greater.
class VersionNumber {
public:
    VersionNumber() : mValue(0) {}
    explicit VersionNumber(std::uint64_t in_value) : mValue(in_value) {}
    std::uint64_t GetValue() const { return mValue; }
    bool operator<(const VersionNumber& in_rOther) const { return mValue < in_rOther.mValue; }

private:
    std::uint64_t mValue;
};

// The version state of one evaluation.
class VersionState {
public:
    VersionNumber GetDirtyCounter() const { return VersionNumber(mDirtyCounter); }
    void MakeDirty() { ++mDirtyCounter; }

private:
    std::uint64_t mDirtyCounter = 0;
};

// Whether a bound graph must be evaluated again, and the version of its last evaluation.
class newBindingTable {
public:
    bool ShouldReevaluate(VersionState& in_rState, bool in_bDirty, bool in_bForceDirty) const {
        return in_bDirty || in_bForceDirty || !mEvaluated || mVersion < in_rState.GetDirtyCounter();
    }
    bool ShouldReevaluate(VersionState& in_rState, bool in_bDirty, const VersionNumber& in_rChildren) const {
        return ShouldReevaluate(in_rState, in_bDirty, mVersion < in_rChildren);
    }
    void SetClean(VersionState& in_rState) {
        mEvaluated = true;
        mVersion = in_rState.GetDirtyCounter();
    }
    VersionNumber GetVersionNumber() const { return mVersion; }

private:
    VersionNumber mVersion;
    bool mEvaluated = false;
};

// What a generated lambda answers: its result (numbered by the lambda, so that every lambda has
// a type of its own), or nothing.
template <class T, unsigned long long N>
class LambdaReturnWrapper {
public:
    LambdaReturnWrapper() = default;
    LambdaReturnWrapper(const T& in_rValue) : mValue(in_rValue) {}
    operator const T&() const { return mValue; }

private:
    T mValue{};
};

template <unsigned long long N>
class LambdaVoidWrapper {};

// Base of every generated evaluation cluster.
class BaseCluster {
public:
    virtual ~BaseCluster() = default;
};

inline VersionState*& LocalVersionState() {
    static VersionState* sState = nullptr;
    return sState;
}

// The version state of the evaluation that runs on this thread; null outside evaluations.
inline void SetLocalVersionState(VersionState* in_pState) { LocalVersionState() = in_pState; }

// The process-wide table of global parameter data, by key.
inline std::map<std::string, std::any>& GlobalParameterTable() {
    static std::map<std::string, std::any> sTable;
    return sTable;
}

inline std::vector<std::string> GlobalParameterKeys() {
    std::vector<std::string> lKeys;
    for (const auto& lEntry : GlobalParameterTable())
        lKeys.push_back(lEntry.first);
    return lKeys;
}

template <class T>
void SetGlobalParameterData(const std::string& in_rKey, const T& in_rValue) {
    GlobalParameterTable()[in_rKey] = in_rValue;
}

template <class T>
void GetGlobalParameterData(const std::string& in_rKey, const T& in_rDefault, T& out_rTarget) {
    const auto lFound = GlobalParameterTable().find(in_rKey);
    const T* lValue = lFound == GlobalParameterTable().end() ? nullptr : std::any_cast<T>(&lFound->second);
    out_rTarget = lValue != nullptr ? *lValue : in_rDefault;
}

// The runtime's loop solver, which the calls of looping compounds name. The state holds the
// iteration counter and the value ("it", "value"); the functors are the loop body's condition and
// next state, each called on the current state as generated functors are called. The body runs at
// least once; its condition says whether it runs again. The result is the last state's value.
constexpr std::size_t kMaxLoopIterations = 1u << 24;

template <class TState, class TCondition, class TNext, class TResult>
void WhileSolver(const TState& in_rInitial, TCondition& in_rCondition, TNext& in_rNext, TResult& out_rResult) {
    VersionState lNoState;
    VersionState& rState = LocalVersionState() != nullptr ? *LocalVersionState() : lNoState;
    TState lCurrent = in_rInitial;
    for (std::size_t lIteration = 0;; ++lIteration) {
        if (lIteration == kMaxLoopIterations)
            throw std::runtime_error("a loop ran past the stand-in runtime's iteration limit");
        // The functors report the version of what they computed; the loop has no use for it.
        VersionNumber lConditionVersion;
        VersionNumber lNextVersion;
        const bool lAgain = in_rCondition(lCurrent, rState, lConditionVersion, true, false);
        const TState lNext = in_rNext(lCurrent, rState, lNextVersion, true, false);
        lCurrent = lNext;
        if (!lAgain)
            break;
    }
    out_rResult = lCurrent.value;
}

} // namespace runtime
} // namespace quill

// The runtime's serialise-execute solver: calls the functors of the sequence in order, then
// answers true. Graph optimisation leaves its calls as solver calls.
template <class TSteps>
void QuillSerializeExecute_Solve(TSteps& in_rSteps, bool& out_rDone) {
    quill::runtime::VersionState lNoState;
    quill::runtime::VersionState& rState =
        quill::runtime::LocalVersionState() != nullptr ? *quill::runtime::LocalVersionState() : lNoState;
    for (auto& rStep : in_rSteps) {
        quill::runtime::VersionNumber lVersion;
        rStep(rState, lVersion, false);
    }
    out_rDone = true;
}
