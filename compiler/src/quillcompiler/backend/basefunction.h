// BaseFunction: what both backends' generated functions share (name, kind, register sizes, modules).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quillcompiler/dataid.h"

namespace quill::compiler::backend {

// Function and section types of a graph's generated entry functions.
enum TFUNC : std::uint32_t {
    FUNCTION_TYPE_NONE = 0,
    FUNCTION_TYPE_INIT = 1,
    FUNCTION_TYPE_EVALUATE = 2,
    FUNCTION_TYPE_TERM = 3,
};

// Register kinds the generator framework declares data in; a backend maps them to its own
// memory. From kFirstParameterRegisterKind on, one kind per parameter of the function.
inline constexpr std::uint32_t kDebugRegisterKind = 3;
inline constexpr std::uint32_t kStaticRegisterKind = 4;
inline constexpr std::uint32_t kWeaklyConstantRegisterKind = 5;
inline constexpr std::uint32_t kTemporaryRegisterKind = 6;
inline constexpr std::uint64_t kFirstParameterRegisterKind = 8;

// What both backends' generated functions share: the name, the function type, the byte size of
// every register kind, and the runtime modules that its solver calls need. The instruction table
// is the backend's own.
template <class TInstructionTable>
class BaseFunction {
public:
    BaseFunction(core::DataID in_name, TFUNC in_kind) : mName(std::move(in_name)), mFunctionKind(in_kind) {}
    virtual ~BaseFunction() = default;

    BaseFunction(const BaseFunction&) = delete;
    BaseFunction& operator=(const BaseFunction&) = delete;

    const core::DataID& GetName() const { return mName; }
    TFUNC GetFunctionKind() const { return mFunctionKind; }

    // The byte size of a register kind; 0 for a kind the table does not reach.
    static std::uint64_t GetEntry(const BaseFunction& in_rFunction, std::uint64_t in_kind) {
        const auto& sizes = in_rFunction.mRegisterSizes;
        return in_kind < sizes.size() ? sizes[in_kind] : 0;
    }
    std::uint64_t GetRegisterSize(std::uint64_t in_kind) const { return GetEntry(*this, in_kind); }

    // Parameters are the register kinds from kFirstParameterRegisterKind on.
    std::uint64_t GetParameterCount() const {
        return mRegisterSizes.size() > kFirstParameterRegisterKind
                   ? mRegisterSizes.size() - kFirstParameterRegisterKind
                   : 0;
    }
    std::uint64_t GetParameterSize(std::uint64_t in_index) const {
        return GetRegisterSize(kFirstParameterRegisterKind + in_index);
    }

    core::DataID mName;
    std::vector<std::uint64_t> mRegisterSizes;      // indexed by register kind
    std::vector<std::uint64_t> mRegisterAlignments; // indexed by register kind
    TFUNC mFunctionKind;
    std::set<std::string> mRequiredModules;
    TInstructionTable mInstructions{};
};

} // namespace quill::compiler::backend
