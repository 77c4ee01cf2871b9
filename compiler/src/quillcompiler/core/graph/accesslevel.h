// Access levels: how much of a datum a mask touches (none, partial, whole), and mask equality.
#pragma once

#include <cstdint>

#include "quillcompiler/core/values/mask.h"

namespace quill::compiler::core {

// How much of a datum an access touches. 2 is never produced.
enum EAccessLevel : std::uint32_t {
    EAccessLevel_None = 0,
    EAccessLevel_Partial = 1,
    EAccessLevel_Whole = 3,
};

// None for an empty mask, Whole for exactly the root path, Partial otherwise. Works on a mask of
// the undefined type as well.
inline EAccessLevel GetAccessLevel(const Mask& in_rMask) {
    if (in_rMask.size() == 0)
        return EAccessLevel_None;
    if (in_rMask.size() == 1 && in_rMask.begin()->first.IsEmpty())
        return EAccessLevel_Whole;
    return EAccessLevel_Partial;
}

// Same type, same number of paths, pairwise equal paths.
inline bool AreMasksEqual(const Mask& in_rA, const Mask& in_rB) {
    if (!(in_rA.GetType() == in_rB.GetType()) || in_rA.size() != in_rB.size())
        return false;
    for (auto lA = in_rA.begin(), lB = in_rB.begin(); lA != in_rA.end(); ++lA, ++lB)
        if (lA->first != lB->first)
            return false;
    return true;
}

} // namespace quill::compiler::core
