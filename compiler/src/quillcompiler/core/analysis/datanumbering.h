// Numbers the data of one graph so that a walk keeps its per-datum state in arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <stdexcept>
#include <vector>

#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/graph.h"

namespace quill::compiler::core {

// Gives every datum of a graph its place in the graph's contained data, 0 to n-1, and answers a
// datum's number. The numbers are written into the data: they hold while the graph does not change,
// and numbering the same graph again gives the same numbers.
class DataNumbering {
public:
    void Assign(const Graph* in_pGraph) {
        const Graph::ContainedData& lContained = in_pGraph->GetContainedData();
        if (lContained.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::runtime_error("Too many data in one graph");
        mData.clear();
        mData.reserve(lContained.size());
        for (const auto& lEntry : lContained)
            Add(lEntry.second);
    }
    // Numbers the datum next; for a walk that goes through the contained data itself.
    void Add(Data* in_pData) {
        in_pData->SetDenseIndex(static_cast<std::uint32_t>(mData.size()));
        mData.push_back(in_pData);
    }
    // Forgets the numbering and gives its memory back.
    void Clear() { std::vector<const Data*>().swap(mData); }
    void Reserve(std::size_t in_uCount) { mData.reserve(in_uCount); }

    std::size_t size() const { return mData.size(); }
    // The datum's number; a datum that is not one of the numbered ones raises.
    std::size_t IndexOf(const Data* in_pData) const {
        const std::size_t lIndex = in_pData->GetDenseIndex();
        if (lIndex >= mData.size() || mData[lIndex] != in_pData)
            throw std::runtime_error("The datum is not one of the walked graph's data");
        return lIndex;
    }

private:
    std::vector<const Data*> mData;
};

// One value per numbered datum.
template <class Value>
class DenseDataMap {
public:
    explicit DenseDataMap(const DataNumbering& in_rNumbering) : mNumbering(in_rNumbering) {}

    // Every datum's value becomes the default one.
    void Reset() {
        mValues.clear();
        mValues.resize(mNumbering.size());
    }
    // Drops the values and gives their memory back.
    void clear() { std::vector<Value>().swap(mValues); }
    Value& operator[](const Data* in_pData) { return mValues.at(mNumbering.IndexOf(in_pData)); }

private:
    const DataNumbering& mNumbering;
    std::vector<Value> mValues;
};

// A value for the numbered data that hold one at the moment: a slot per datum and the values in
// a pool whose freed places are taken again, so that memory follows the data held, not all data.
// References to values stay valid until their datum's value is erased.
template <class Value>
class SparseDataMap {
public:
    explicit SparseDataMap(const DataNumbering& in_rNumbering) : mNumbering(in_rNumbering) {}

    // No datum holds a value.
    void Reset() {
        mSlots.assign(mNumbering.size(), kNoSlot);
        mPool.clear();
        mFree.clear();
    }
    // Drops the values and gives their memory back.
    void clear() {
        std::vector<std::uint32_t>().swap(mSlots);
        std::deque<Value>().swap(mPool);
        std::vector<std::uint32_t>().swap(mFree);
    }
    // The datum's value, a default one made when it holds none.
    Value& operator[](const Data* in_pData) {
        std::uint32_t& rSlot = mSlots.at(mNumbering.IndexOf(in_pData));
        if (rSlot == kNoSlot) {
            if (!mFree.empty()) {
                rSlot = mFree.back();
                mFree.pop_back();
            } else {
                rSlot = static_cast<std::uint32_t>(mPool.size());
                mPool.emplace_back();
            }
        }
        return mPool[rSlot];
    }
    // The datum holds no value any more; its place goes back to the pool.
    void erase(const Data* in_pData) {
        std::uint32_t& rSlot = mSlots.at(mNumbering.IndexOf(in_pData));
        if (rSlot == kNoSlot)
            return;
        mPool[rSlot] = Value();
        mFree.push_back(rSlot);
        rSlot = kNoSlot;
    }

private:
    static constexpr std::uint32_t kNoSlot = std::numeric_limits<std::uint32_t>::max();

    const DataNumbering& mNumbering;
    std::vector<std::uint32_t> mSlots;
    std::deque<Value> mPool;
    std::vector<std::uint32_t> mFree;
};

} // namespace quill::compiler::core
