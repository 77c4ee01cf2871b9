// StringTable: a program's job names, numbered in order of first use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quill::compiler::backend::vmbackend {

// A name lookup with an index the table does not hold. Carries the index.
class InvalidSymbolID {
public:
    explicit InvalidSymbolID(std::uint64_t in_index) : mIndex(in_index) {}
    std::uint64_t GetIndex() const { return mIndex; }

private:
    std::uint64_t mIndex;
};

// The job names of a program: the signatures of the solvers its jobs call, numbered in order of
// first use. Entry 0 is "#NOFCT#()", the job without a solver.
class StringTable {
public:
    StringTable();

    // The index of the name, appended when new; 0 for an empty name.
    std::uint32_t GetOrAdd(const std::string& in_rName);

    std::uint64_t GetCount() const { return mNames.size(); }
    bool IsValidIndex(std::uint64_t in_index) const { return in_index < mNames.size(); }
    // Throws InvalidSymbolID for an index out of range.
    const std::string& GetName(std::uint64_t in_index) const;
    const std::vector<std::string>& GetNames() const { return mNames; }

private:
    std::vector<std::string> mNames;
};

} // namespace quill::compiler::backend::vmbackend
