// Shared dependency sets: making, merging and the queued release of their locks.
#include "quillcompiler/backend/dependencysets.h"

#include <exception>
#include <stdexcept>

#include "quillcompiler/core/analysis/graphtraverser.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::backend {

namespace {

// Builds, joins and frees the reference-counted sets that keep connections locked, and applies
// them to parts of a dependency mask. Dropping the last pointer to a set runs the pool's deleter,
// which only queues the set; Drain then unlocks its connections and deletes it, and that may queue
// its children in turn. The deleter holds a plain pointer to the pool, so sets have to be let go
// while their pool is alive. The mask functions at the end leave the joining to MergeInto and
// demand masks of one and the same defined type.
void RequireSameType(const DependencyMask& in_rMask, const core::Mask& in_rPaths) {
    if (!in_rMask.GetType().IsDefined())
        throw std::runtime_error("mType.IsDefined()");
    if (!(in_rPaths.GetType() == in_rMask.GetType()))
        throw std::runtime_error("in_rMask.GetType() == GetType()");
}

} // namespace

DependencySetPool::DependencySetPool(core::GraphTraverser& io_rTraverser) : mTraverser(io_rTraverser) {}

DependencySetPool::~DependencySetPool() {
    // Set before draining, so that Drain skips the unlocking, the one step whose exceptions it
    // stores and throws again; nothing then leaves the destructor that way.
    mAbandoned = true;
    Drain();
}

DependencySetPool::Deferral::Deferral(DependencySetPool& io_rPool) : mPool(io_rPool) { ++mPool.mDeferDepth; }

DependencySetPool::Deferral::~Deferral() noexcept(false) {
    // A deferral that ends inside an unlock started by Drain leaves the queue to that running
    // loop. Drain may rethrow an unlocking error, hence the noexcept(false).
    if (--mPool.mDeferDepth == 0 && !mPool.mDraining && !mPool.mQueue.empty())
        mPool.Drain();
}

DependencySet DependencySetPool::MakeSet() {
    auto* lSet = new CSharedDependencySet();
    lSet->mTraverser = &mTraverser;
    ++mLiveCount;
    return DependencySet(lSet, Release{this});
}

void DependencySetPool::Enqueue(CSharedDependencySet* in_pSet) {
    mQueue.push_back(in_pSet);
    // While Drain runs, a set released by an unlock or by a deleted parent is only queued here,
    // which turns the recursion into Drain's loop.
    if (mDeferDepth == 0 && !mDraining)
        Drain();
}

void DependencySetPool::Drain() {
    mDraining = true;
    std::exception_ptr lError;
    while (!mQueue.empty()) {
        std::unique_ptr<CSharedDependencySet> lSet(mQueue.front());
        mQueue.pop_front();
        --mLiveCount;
        // While an exception unwinds, or after one, the walk the locks belong to is gone.
        if (!lError && !mAbandoned && std::uncaught_exceptions() == 0) {
            try {
                for (core::Connection* lConnection : lSet->mLockedConnections)
                    lSet->mTraverser->UnlockConnection(lConnection);
            } catch (...) {
                // The first error is kept and the loop goes on, so the remaining sets are still
                // freed, but without unlocking. The pool stays abandoned until Resume.
                lError = std::current_exception();
                mAbandoned = true;
            }
        }
        // The children's releases join the queue.
        lSet.reset();
    }
    mDraining = false;
    if (lError)
        std::rethrow_exception(lError);
}

void DependencySetPool::MakeUnique(DependencySet& io_rSet) {
    if (!io_rSet) {
        io_rSet = MakeSet();
        return;
    }
    if (io_rSet.use_count() == 1)
        return;
    DependencySet lNew = MakeSet();
    // The old set moves in as a child, so its locks live on and its other holders see no change.
    lNew->mChildren.push_back(std::move(io_rSet));
    io_rSet = std::move(lNew);
}

void DependencySetPool::AddLock(DependencySet& io_rSet, core::Connection* in_pConnection) {
    MakeUnique(io_rSet);
    mTraverser.LockConnection(in_pConnection);
    io_rSet->mLockedConnections.push_back(in_pConnection);
}

void DependencySetPool::AddPortLocks(DependencySet& io_rSet, const core::OperatorPort& in_rPort) {
    // Returning before MakeUnique keeps a null set null when there is nothing to lock.
    if (in_rPort.empty())
        return;
    MakeUnique(io_rSet);
    for (const core::Connector* lConnector : in_rPort) {
        mTraverser.LockConnection(lConnector->GetConnection());
        io_rSet->mLockedConnections.push_back(lConnector->GetConnection());
    }
}

void DependencySetPool::AddBindingTable(DependencySet& io_rSet, core::BindOperator* in_pBind, std::uint64_t in_block) {
    MakeUnique(io_rSet);
    io_rSet->mBindingTables.emplace_back(in_pBind, in_block);
}

DependencySet DependencySetPool::Merge(const DependencySet& in_rA, const DependencySet& in_rB) {
    if (in_rA == in_rB || !in_rB)
        return in_rA;
    if (!in_rA)
        return in_rB;
    // A set that only the caller holds is extended in place; a set held by anyone else is
    // never changed.
    if (in_rA.use_count() == 1) {
        // Only a direct repeat is dropped: merging B, C, B lists B twice. No cycle can arise,
        // since an in_rA already inside in_rB would have a second holder.
        if (in_rA->mChildren.empty() || in_rA->mChildren.back() != in_rB)
            in_rA->mChildren.push_back(in_rB);
        return in_rA;
    }
    DependencySet lNew = MakeSet();
    lNew->mChildren.push_back(in_rA);
    lNew->mChildren.push_back(in_rB);
    return lNew;
}

bool DependencySetPool::MergeInto(DependencySet& io_rDestination, const DependencySet& in_rSource) {
    if (!in_rSource)
        return false;
    DependencySet lMerged = Merge(io_rDestination, in_rSource);
    // This compares pointers, so a destination extended in place counts as unchanged.
    const bool lChanged = lMerged != io_rDestination;
    io_rDestination = std::move(lMerged);
    return lChanged;
}

void UniteOverlapping(DependencySetPool& io_rPool, const DependencyMask& in_rMask, const core::Mask& in_rPaths,
                      DependencySet& io_rSet) {
    RequireSameType(in_rMask, in_rPaths);
    for (const auto& [lPath, lSet] : in_rMask) {
        for (const auto& lEntry : in_rPaths) {
            if (lPath.Overlaps(lEntry.first)) {
                io_rPool.MergeInto(io_rSet, lSet);
                // One overlapping path is enough; the entry's set is merged once however many
                // paths it meets.
                break;
            }
        }
    }
}

void UniteAll(DependencySetPool& io_rPool, const DependencyMask& in_rMask, DependencySet& io_rSet) {
    for (const auto& lEntry : in_rMask)
        io_rPool.MergeInto(io_rSet, lEntry.second);
}

void AssignDependencies(DependencyMask& io_rMask, const core::Mask& in_rPaths, const DependencySet& in_rSet) {
    RequireSameType(io_rMask, in_rPaths);
    for (const auto& lEntry : in_rPaths) {
        io_rMask.Remove(lEntry.first);
        if (in_rSet)
            io_rMask.Add(lEntry.first, in_rSet);
    }
}

void RemoveDependencies(DependencyMask& io_rMask, const core::Mask& in_rPaths) {
    RequireSameType(io_rMask, in_rPaths);
    for (const auto& lEntry : in_rPaths)
        io_rMask.Remove(lEntry.first);
}

} // namespace quill::compiler::backend
