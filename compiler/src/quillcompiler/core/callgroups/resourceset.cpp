// Ordering and sorting of resources by name, and the resources a functor provides.
#include "quillcompiler/core/callgroups/resourceset.h"

#include <algorithm>
#include <string>

#include "quillcompiler/core/values/functortype.h"

namespace quill::compiler::core {

int CompareResourceNames(const ParameterRecordRef& a, const ParameterRecordRef& b) {
    // Two references to one record are equal without a look at the text. Otherwise the result is
    // that of string compare, so callers may rely on its sign only.
    if (a.Get() == b.Get())
        return 0;
    return a->GetName().compare(b->GetName());
}

bool SharedSortedSetOrder<ParameterRecordRef>::operator()(const ParameterRecordRef& a,
                                                          const ParameterRecordRef& b) const {
    return CompareResourceNames(a, b) < 0;
}

void SortResources(ResourceVector& io_rResources) {
    // The sort must be stable: unique keeps the first of each run, which is then the one that came
    // first in the input. Two different records named x around one named a end as a and the
    // earlier x.
    std::stable_sort(io_rResources.begin(), io_rResources.end(), ResourceNameLess());
    const auto lEnd = std::unique(io_rResources.begin(), io_rResources.end(),
                                  [](const ParameterRecordRef& a, const ParameterRecordRef& b) {
                                      return CompareResourceNames(a, b) == 0;
                                  });
    io_rResources.erase(lEnd, io_rResources.end());
}

ResourceVector GetFunctorResources(const FunctorType& in_rFunctor) {
    ResourceVector lResources;
    // An invalid functor is not asked for parameters; the vector stays empty and sorts to nothing.
    if (in_rFunctor.IsValid())
        in_rFunctor.GetParameters(lResources);
    SortResources(lResources);
    return lResources;
}

} // namespace quill::compiler::core
