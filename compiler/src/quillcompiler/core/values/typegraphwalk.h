// A bottom-up walk over the type graph with an explicit stack, one value per record.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "quillcompiler/core/values/typerecord.h"

namespace quill::compiler::core {

// Computes a value per record bottom-up over the type graph, children before their parents, with
// an explicit stack, so deep types do not exhaust the call stack. in_children(record, out) lists
// the records whose values the record's value needs; in_compute(record, resultOf) makes the value,
// where resultOf(child) gives a child's value. Each record is computed once; a record that needs
// itself raises "Cyclic type". The maps are keyed by address for lookup only; nothing is ordered
// by them.
template <class Value, class Children, class Compute>
Value WalkTypeGraph(const TypeRecord* in_pRoot, Children&& in_children, Compute&& in_compute) {
    struct Frame {
        const TypeRecord* mRecord;
        std::vector<const TypeRecord*> mChildren;
        std::size_t mNext;
    };
    std::unordered_map<const TypeRecord*, Value> lDone;
    std::unordered_set<const TypeRecord*> lOpen;
    const auto lResultOf = [&lDone](const TypeRecord* in_pRecord) -> const Value& { return lDone.at(in_pRecord); };
    const auto lOpenFrame = [&](const TypeRecord* in_pRecord) {
        Frame lFrame{in_pRecord, {}, 0};
        in_children(in_pRecord, lFrame.mChildren);
        lOpen.insert(in_pRecord);
        return lFrame;
    };

    std::vector<Frame> lStack;
    lStack.push_back(lOpenFrame(in_pRoot));
    while (!lStack.empty()) {
        Frame& lFrame = lStack.back();
        if (lFrame.mNext < lFrame.mChildren.size()) {
            const TypeRecord* lChild = lFrame.mChildren[lFrame.mNext++];
            if (lDone.count(lChild) != 0)
                continue;
            if (lOpen.count(lChild) != 0)
                throw std::runtime_error("Cyclic type");
            lStack.push_back(lOpenFrame(lChild));
            continue;
        }
        Value lValue = in_compute(lFrame.mRecord, lResultOf);
        lOpen.erase(lFrame.mRecord);
        lDone.emplace(lFrame.mRecord, std::move(lValue));
        lStack.pop_back();
    }
    return std::move(lDone.at(in_pRoot));
}

} // namespace quill::compiler::core
