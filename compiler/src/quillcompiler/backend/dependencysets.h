// Shared dependency sets: the connections a generated value keeps locked, and their release.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "quillcompiler/core/values/mask.h"

namespace quill::compiler::core {
class BindOperator;
class Connection;
class GraphTraverser;
class OperatorPort;
} // namespace quill::compiler::core

namespace quill::compiler::backend {

class CSharedDependencySet;
class DependencySetPool;

// A set is always held through this pointer; a null pointer is the empty set. Sets others hold
// are never changed: adding goes through DependencySetPool::MakeUnique.
using DependencySet = std::shared_ptr<CSharedDependencySet>;

// What a value refers to instead of containing it: connections held locked in the traversal
// (so the data at their ends do not complete) and the binding tables of bind operators. A set
// stands for its own entries and those of its children. When the last holder lets go, the pool
// unlocks every listed connection, once per listing, and releases the children.
class CSharedDependencySet {
public:
    std::uint64_t mVisitStamp = 0;
    core::GraphTraverser* mTraverser = nullptr;
    std::vector<DependencySet> mChildren;
    std::vector<core::Connection*> mLockedConnections; // one element per lock taken
    std::vector<std::pair<core::BindOperator*, std::uint64_t>> mBindingTables; // {bind, block of its table}
};

// Per part of a datum, the set its value keeps alive.
using DependencyMask = core::MaskT<DependencySet>;

// Makes the sets of one generator and releases them. Releasing a set may unlock a connection,
// which may complete data whose sets are released in turn: releases go through a queue drained
// by the outermost one, so the cascade never nests on the call stack however long the chain.
// Within a Deferral the queue is drained only when the outermost deferral ends, so that maps
// and masks being edited are not re-entered.
class DependencySetPool {
public:
    explicit DependencySetPool(core::GraphTraverser& io_rTraverser);
    // Queued sets are freed without unlocking.
    ~DependencySetPool();

    DependencySetPool(const DependencySetPool&) = delete;
    DependencySetPool& operator=(const DependencySetPool&) = delete;

    class Deferral {
    public:
        explicit Deferral(DependencySetPool& io_rPool);
        ~Deferral() noexcept(false);
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;

    private:
        DependencySetPool& mPool;
    };

    // From now on released sets are freed without unlocking: the walk they belong to is over
    // (an exception left it).
    void Abandon() { mAbandoned = true; }
    // Released sets unlock again (a new walk begins).
    void Resume() { mAbandoned = false; }

    // A null set becomes a new empty one; a set held elsewhere is replaced by a new set whose
    // only child it is.
    void MakeUnique(DependencySet& io_rSet);
    // Locks the connection in the traversal and lists it.
    void AddLock(DependencySet& io_rSet, core::Connection* in_pConnection);
    // AddLock of every connection of the port, in connector order; nothing for an unconnected port.
    void AddPortLocks(DependencySet& io_rSet, const core::OperatorPort& in_rPort);
    void AddBindingTable(DependencySet& io_rSet, core::BindOperator* in_pBind, std::uint64_t in_block);
    // The union of two sets: in_rA itself when in_rB adds nothing or when only the caller holds
    // in_rA (in_rB is then appended to its children), else a new set with both as children.
    DependencySet Merge(const DependencySet& in_rA, const DependencySet& in_rB);
    // io_rDestination = Merge (io_rDestination, in_rSource); true when it changed.
    bool MergeInto(DependencySet& io_rDestination, const DependencySet& in_rSource);

    // Calls in_rVisit (CSharedDependencySet&) once for every set of the tree that the current
    // visit has not met yet, children before their parent; the sets met are stamped.
    template <class TVisit>
    void VisitTree(const DependencySet& in_rRoot, TVisit&& in_rVisit);

    // The number of sets alive.
    std::uint64_t GetLiveCount() const { return mLiveCount; }

private:
    struct Release {
        DependencySetPool* mPool;
        void operator()(CSharedDependencySet* in_pSet) const { mPool->Enqueue(in_pSet); }
    };

    DependencySet MakeSet();
    void Enqueue(CSharedDependencySet* in_pSet);
    void Drain();

    core::GraphTraverser& mTraverser;
    std::deque<CSharedDependencySet*> mQueue;
    std::uint64_t mDeferDepth = 0;
    std::uint64_t mVisitCounter = 0;
    std::uint64_t mLiveCount = 0;
    bool mDraining = false;
    bool mAbandoned = false;
};

template <class TVisit>
void DependencySetPool::VisitTree(const DependencySet& in_rRoot, TVisit&& in_rVisit) {
    if (!in_rRoot)
        return;
    const std::uint64_t lStamp = ++mVisitCounter;
    // Each entry: a set and how many of its children have been pushed.
    std::vector<std::pair<CSharedDependencySet*, std::size_t>> lStack;
    in_rRoot->mVisitStamp = lStamp;
    lStack.emplace_back(in_rRoot.get(), 0);
    while (!lStack.empty()) {
        auto& [lSet, lNext] = lStack.back();
        if (lNext < lSet->mChildren.size()) {
            CSharedDependencySet* lChild = lSet->mChildren[lNext++].get();
            if (lChild != nullptr && lChild->mVisitStamp != lStamp) {
                lChild->mVisitStamp = lStamp;
                lStack.emplace_back(lChild, 0);
            }
            continue;
        }
        CSharedDependencySet* lDone = lSet;
        lStack.pop_back();
        in_rVisit(*lDone);
    }
}

// Operations of a dependency mask with a plain mask of the same type.

// MergeInto (io_rSet, item) for every entry of the mask that overlaps a path of in_rPaths, in
// the mask's order.
void UniteOverlapping(DependencySetPool& io_rPool, const DependencyMask& in_rMask, const core::Mask& in_rPaths,
                      DependencySet& io_rSet);
// MergeInto (io_rSet, item) for every entry.
void UniteAll(DependencySetPool& io_rPool, const DependencyMask& in_rMask, DependencySet& io_rSet);
// Every part named by in_rPaths now holds exactly the set (nothing for a null set); entries that
// cover more are split into their members first.
void AssignDependencies(DependencyMask& io_rMask, const core::Mask& in_rPaths, const DependencySet& in_rSet);
// The parts named by in_rPaths hold nothing any more.
void RemoveDependencies(DependencyMask& io_rMask, const core::Mask& in_rPaths);

} // namespace quill::compiler::backend
