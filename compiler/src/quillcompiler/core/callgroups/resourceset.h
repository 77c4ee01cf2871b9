// Resource sets and vectors: resources ordered by name only, and a functor's parameters as resources.
#pragma once

#include <vector>

#include "quillcompiler/core/values/parameterrecord.h"
#include "quillcompiler/core/values/sharedsortedset.h"

namespace quill::compiler::core {

class FunctorType;

// Resources are ordered by name only: two references to one record, or to records whose names
// share one text, are equal; otherwise the names compare byte-wise, the shorter first on a tie.
// The Type takes no part, so a set holds at most one resource of a name.
template <>
struct SharedSortedSetOrder<ParameterRecordRef> {
    bool operator()(const ParameterRecordRef& a, const ParameterRecordRef& b) const;
};

using ResourceSet = SharedSortedSet<ParameterRecordRef>;
using ResourceSetPool = SharedSortedSetPool<ParameterRecordRef>;
using ResourceVector = std::vector<ParameterRecordRef>;

// Three-way order of two resources by name.
int CompareResourceNames(const ParameterRecordRef& a, const ParameterRecordRef& b);

struct ResourceNameLess {
    bool operator()(const ParameterRecordRef& a, const ParameterRecordRef& b) const {
        return CompareResourceNames(a, b) < 0;
    }
};
struct ResourceNameGreater {
    bool operator()(const ParameterRecordRef& a, const ParameterRecordRef& b) const {
        return CompareResourceNames(a, b) > 0;
    }
};

// Sorts by name and keeps the first resource of each name.
void SortResources(ResourceVector& io_rResources);
// The parameters of a functor, one record per parameter, sorted by name; none for an invalid
// functor.
ResourceVector GetFunctorResources(const FunctorType& in_rFunctor);

} // namespace quill::compiler::core
