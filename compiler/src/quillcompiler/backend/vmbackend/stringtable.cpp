// StringTable: numbering job names in order of first use and looking them up.
#include "quillcompiler/backend/vmbackend/stringtable.h"

#include <algorithm>

#include "quillcompiler/backend/vmbackend/vmprogramformat.h"

namespace quill::compiler::backend::vmbackend {

StringTable::StringTable() : mNames{programformat::kNoFunctionName} {}

std::uint32_t StringTable::GetOrAdd(const std::string& in_rName) {
    if (in_rName.empty())
        return 0;
    const auto lFound = std::find(mNames.begin(), mNames.end(), in_rName);
    if (lFound != mNames.end())
        return static_cast<std::uint32_t>(lFound - mNames.begin());
    mNames.push_back(in_rName);
    return static_cast<std::uint32_t>(mNames.size() - 1);
}

const std::string& StringTable::GetName(std::uint64_t in_index) const {
    if (!IsValidIndex(in_index))
        throw InvalidSymbolID(in_index);
    return mNames[in_index];
}

} // namespace quill::compiler::backend::vmbackend
