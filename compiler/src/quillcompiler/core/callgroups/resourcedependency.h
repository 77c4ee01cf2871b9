// ResourceDependency: the record of one pull and the resources its functor's parameters provide.
#pragma once

#include <cstdint>

#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/callgroups/resourceset.h"
#include "quillcompiler/core/values/sharedsortedset.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

class Data;
class OperatorPort;

// The record of one pull: the functor value read through a port (or made for a graph parameter)
// and the resources that the functor's parameters provide. Records are made and owned by a
// CallGroupGraph and keep their address for its lifetime.
struct ResourceDependency {
    // The port the value is pulled through; null for the root record and for parameter records.
    OperatorPort* mPort = nullptr;
    // The sub-element of the port's datum the pull reads.
    TypePath mPortPath;
    TypePath mPullPath;
    // The functor type of the pulled value; its parameters are the resources it provides.
    FunctorType mFunctor;
    // The number the evaluation gave the pull; the first key of the record order.
    std::uint64_t mId = 0;
    ResourceSet mResources;
    // The graph parameter a port-less record was made for, else null.
    Data* mParameterData = nullptr;
    // The sub-path of the port's first connection when the record was made.
    TypePath mConnectionPath;
    // The place of the record among its graph's records; the second key of the record order.
    std::uint64_t mCreationIndex = 0;
};

// Records order by (mId, creation index), so sets of them never depend on addresses.
template <>
struct SharedSortedSetOrder<const ResourceDependency*> {
    bool operator()(const ResourceDependency* a, const ResourceDependency* b) const {
        if (a->mId != b->mId)
            return a->mId < b->mId;
        return a->mCreationIndex < b->mCreationIndex;
    }
};

using RecordSet = SharedSortedSet<const ResourceDependency*>;
using RecordSetPool = SharedSortedSetPool<const ResourceDependency*>;

} // namespace quill::compiler::core
