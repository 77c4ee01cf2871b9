// Repository: items registered under a DataID and numbered in registration order.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "quillcompiler/dataid.h"

namespace quill::compiler::backend {

// Items registered under a DataID, numbered in registration order. A repository does not own its
// items.
template <class TItem>
class Repository {
public:
    using DataID = core::DataID;

    // The index of a registered name, or GetNbItems() when the name is unknown.
    std::uint64_t GetItemId(const DataID& in_rName) const {
        const auto it = mIndices.find(in_rName);
        return it == mIndices.end() ? GetNbItems() : it->second;
    }

    std::uint64_t GetNbItems() const { return mItems.size(); }

    // Registers the item under the next index; false, and no change, when the name is taken.
    bool AddItem(const DataID& in_rName, TItem* in_pItem) {
        const auto [it, inserted] = mIndices.emplace(in_rName, mItems.size());
        if (!inserted)
            return false;
        mItems.push_back(in_pItem);
        return true;
    }

    TItem* GetItem(std::uint64_t in_index) const { return mItems.at(in_index); }

    // The item registered under a name, or null.
    TItem* FindItem(const DataID& in_rName) const {
        const std::uint64_t index = GetItemId(in_rName);
        return index < GetNbItems() ? mItems[index] : nullptr;
    }

    const std::vector<TItem*>& GetItems() const { return mItems; }

private:
    std::map<DataID, std::uint64_t> mIndices;
    std::vector<TItem*> mItems;
};

} // namespace quill::compiler::backend
