// Shared sorted sets: interned, immutable sets shared by reference, and the pools of their bodies.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quill::compiler::core {

// The order of the elements of a set; specialised where an element kind has its own order.
template <class T>
struct SharedSortedSetOrder : std::less<T> {};

template <class T, class Order = SharedSortedSetOrder<T>>
class SharedSortedSetPool;

// An interned, immutable, sorted set of elements shared by reference. All sets of equal contents
// in one pool share one body, so equality and copying cost a pointer comparison and a count
// change; every change builds a new sorted sequence and interns it. The empty set is always the
// empty handle (no pool, no body): no operation interns an empty sequence. A body views the first
// elements of a run that other bodies may share: adding elements after the last one extends the
// run in place when nothing follows the body there, so growing a set at its end costs the added
// elements, not the whole set.
template <class T, class Order = SharedSortedSetOrder<T>>
class SharedSortedSet {
public:
    using Pool = SharedSortedSetPool<T, Order>;
    using const_iterator = const T*;

    struct Body {
        // The set's elements are the first mSize of the run; the run never reallocates.
        std::shared_ptr<std::vector<T>> mRun;
        std::size_t mSize = 0;
        std::uint64_t mRefCount = 0;

        const T* data() const { return mRun->data(); }
        std::span<const T> Elements() const { return {mRun->data(), mSize}; }
    };

    SharedSortedSet() = default;
    SharedSortedSet(const SharedSortedSet& in_rOther) : mPool(in_rOther.mPool), mBody(in_rOther.mBody) {
        if (mBody != nullptr)
            ++mBody->mRefCount;
    }
    // The one-element set {element}.
    SharedSortedSet(Pool* in_pPool, const T& in_rElement) { AssignSorted(in_pPool, std::vector<T>{in_rElement}); }
    // The set of a sorted sequence without duplicates.
    SharedSortedSet(Pool* in_pPool, std::vector<T>&& io_rSorted) { AssignSorted(in_pPool, std::move(io_rSorted)); }
    ~SharedSortedSet() { Release(); }

    SharedSortedSet& operator=(const SharedSortedSet& in_rOther) {
        Assign(in_rOther.mPool, in_rOther.mBody);
        return *this;
    }

    bool operator==(const SharedSortedSet& in_rOther) const {
        if (mBody == in_rOther.mBody)
            return true;
        if (mBody == nullptr || in_rOther.mBody == nullptr)
            return false;
        const std::span<const T> a = mBody->Elements();
        const std::span<const T> b = in_rOther.mBody->Elements();
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (Less(a[i], b[i]) || Less(b[i], a[i]))
                return false;
        return true;
    }
    bool operator!=(const SharedSortedSet& in_rOther) const { return !(*this == in_rOther); }

    // Holds another body of a pool (count first, so assigning a set to itself is safe).
    void Assign(Pool* in_pPool, Body* in_pBody) {
        if (in_pBody != nullptr)
            ++in_pBody->mRefCount;
        Release();
        mPool = in_pBody != nullptr ? in_pPool : nullptr;
        mBody = in_pBody;
    }

    // Holds the interned set of a sorted sequence; an empty sequence gives the empty handle.
    void AssignSorted(Pool* in_pPool, std::vector<T>&& io_rSorted);

    // Drops this handle's reference; the last one frees the body and takes it out of its pool.
    void Release();

    std::size_t size() const { return mBody != nullptr ? mBody->mSize : 0; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return mBody != nullptr ? mBody->data() : nullptr; }
    const_iterator end() const { return mBody != nullptr ? mBody->data() + mBody->mSize : nullptr; }

    // The element equal to the key by the element order, or end().
    const_iterator Find(const T& in_rKey) const {
        const_iterator position = std::lower_bound(begin(), end(), in_rKey, Order());
        return position != end() && !Less(in_rKey, *position) ? position : end();
    }
    bool Contains(const T& in_rKey) const { return Find(in_rKey) != end(); }

    // Union with a sorted range; true when something was added. The pool is used only when this
    // handle has none.
    template <class Range>
    bool InsertSorted(Pool* in_pPool, const Range& in_rSorted);
    // Union with another set; true when this set changed.
    bool Merge(const SharedSortedSet& in_rOther);
    // Removes the other set's elements; true when this set changed.
    bool Subtract(const SharedSortedSet& in_rOther);
    bool SubtractSorted(const std::vector<T>& in_rSorted) { return SubtractRange(std::span<const T>(in_rSorted)); }
    // Removes one element; answers the position of the element after it in the new body.
    const_iterator Erase(const_iterator in_position);
    // Removes an element equal to the given one; true when there was one.
    bool Remove(const T& in_rElement);

    Pool* GetPool() const { return mPool; }
    const Body* GetBody() const { return mBody; }

private:
    static bool Less(const T& a, const T& b) { return Order()(a, b); }
    bool SubtractRange(std::span<const T> in_sorted);
    // Interns a sequence in this set's pool and holds it (Release when it is empty).
    void Replace(std::vector<T>&& io_rSorted) { AssignSorted(mPool, std::move(io_rSorted)); }
    static void CheckLength(std::size_t in_size) {
        if (in_size > std::vector<T>().max_size())
            throw std::length_error("vector<T> too long");
    }

    Pool* mPool = nullptr;
    Body* mBody = nullptr;
};

// The bodies of one family of sets, ordered by length first, then element by element; and a list
// of handles kept alive for the pool's lifetime.
template <class T, class Order>
class SharedSortedSetPool {
public:
    using Set = SharedSortedSet<T, Order>;
    using Body = typename Set::Body;

    SharedSortedSetPool() = default;
    SharedSortedSetPool(const SharedSortedSetPool&) = delete;
    SharedSortedSetPool& operator=(const SharedSortedSetPool&) = delete;
    ~SharedSortedSetPool() { Clear(); }

    // The body holding this non-empty sequence, made when missing (its count is not changed).
    Body* Intern(std::vector<T>&& io_rSorted) {
        Body probe;
        probe.mSize = io_rSorted.size();
        probe.mRun = std::make_shared<std::vector<T>>(std::move(io_rSorted));
        return Intern(std::move(probe), nullptr, 0);
    }

    // The body of the base's elements followed by the sorted range, every element of which comes
    // after the base's last. The base's run grows in place when no element follows the base in it
    // and its room suffices; otherwise a new run gets the elements, with as much room again.
    template <class It>
    Body* InternAppended(const Body* in_pBase, It in_first, It in_last) {
        const std::size_t lAdded = static_cast<std::size_t>(std::distance(in_first, in_last));
        std::shared_ptr<std::vector<T>> lRun = in_pBase->mRun;
        std::vector<T>* lInPlace = nullptr;
        if (lRun->size() == in_pBase->mSize && lRun->capacity() - lRun->size() >= lAdded) {
            lInPlace = lRun.get();
        } else {
            auto lNew = std::make_shared<std::vector<T>>();
            lNew->reserve(2 * (in_pBase->mSize + lAdded));
            lNew->assign(in_pBase->data(), in_pBase->data() + in_pBase->mSize);
            lRun = std::move(lNew);
        }
        lRun->insert(lRun->end(), in_first, in_last);
        Body probe;
        probe.mRun = std::move(lRun);
        probe.mSize = in_pBase->mSize + lAdded;
        return Intern(std::move(probe), lInPlace, in_pBase->mSize);
    }

    // Takes a body whose last handle went out of the table and frees it. The body is found by
    // identity, without comparing elements: elements that point to objects may outlive them.
    void Erase(Body* in_pBody) {
        const auto entry = mPositions.find(in_pBody);
        if (entry != mPositions.end()) {
            mTable.erase(entry->second);
            mPositions.erase(entry);
        }
        delete in_pBody;
    }

    // A new empty handle that lives as long as the pool; its address stays valid.
    Set* AddKeptHandle() {
        mKeptHandles.emplace_back();
        return &mKeptHandles.back().first;
    }

    std::size_t GetBodyCount() const { return mTable.size(); }

    // Releases the kept handles; the pool stays usable.
    void ReleaseKeptHandles() { mKeptHandles.clear(); }

    // Releases the kept handles, then frees whatever bodies remain.
    void Clear() {
        ReleaseKeptHandles();
        for (Body* body : mTable)
            delete body;
        mTable.clear();
        mPositions.clear();
    }

private:
    struct BodyLess {
        bool operator()(const Body* a, const Body* b) const {
            if (a->mSize != b->mSize)
                return a->mSize < b->mSize;
            return std::lexicographical_compare(a->data(), a->data() + a->mSize, b->data(), b->data() + b->mSize,
                                                Order());
        }
    };

    // The interned body equal to the probe, or the probe made one. When an equal body exists and
    // the probe's run was grown in place from in_uOldSize elements, the run shrinks back.
    Body* Intern(Body&& io_rProbe, std::vector<T>* io_pGrownRun, std::size_t in_uOldSize) {
        const auto position = mTable.lower_bound(&io_rProbe);
        if (position != mTable.end() && !BodyLess()(&io_rProbe, *position)) {
            if (io_pGrownRun != nullptr)
                io_pGrownRun->erase(io_pGrownRun->begin() + static_cast<std::ptrdiff_t>(in_uOldSize),
                                    io_pGrownRun->end());
            return *position;
        }
        Body* body = new Body(std::move(io_rProbe));
        body->mRefCount = 0;
        mPositions.emplace(body, mTable.insert(position, body));
        return body;
    }

    using Table = std::set<Body*, BodyLess>;

    Table mTable;
    // Where each body stands in the table; looked up by address only, never walked.
    std::map<const Body*, typename Table::iterator> mPositions;
    std::deque<std::pair<Set, std::uint64_t>> mKeptHandles;
};

template <class T, class Order>
void SharedSortedSet<T, Order>::AssignSorted(Pool* in_pPool, std::vector<T>&& io_rSorted) {
    if (io_rSorted.empty() || in_pPool == nullptr) {
        Release();
        return;
    }
    Body* body = in_pPool->Intern(std::move(io_rSorted));
    Assign(in_pPool, body);
}

template <class T, class Order>
void SharedSortedSet<T, Order>::Release() {
    Body* body = mBody;
    Pool* pool = mPool;
    mBody = nullptr;
    mPool = nullptr;
    if (body != nullptr && --body->mRefCount == 0)
        pool->Erase(body);
}

template <class T, class Order>
template <class Range>
bool SharedSortedSet<T, Order>::InsertSorted(Pool* in_pPool, const Range& in_rSorted) {
    auto rangeIt = std::begin(in_rSorted);
    const auto rangeEnd = std::end(in_rSorted);
    if (rangeIt == rangeEnd)
        return false;
    if (mBody == nullptr) {
        std::vector<T> sequence(rangeIt, rangeEnd);
        AssignSorted(in_pPool, std::move(sequence));
        return !empty();
    }
    // Elements after the last one extend the body's run.
    if (Less(end()[-1], *rangeIt)) {
        CheckLength(size() + static_cast<std::size_t>(std::distance(rangeIt, rangeEnd)));
        Assign(mPool, mPool->InternAppended(mBody, rangeIt, rangeEnd));
        return true;
    }
    // Nothing is built when every element of the range is present; each is searched from where
    // the previous one was found.
    const_iterator bodyIt = begin();
    for (; rangeIt != rangeEnd; ++rangeIt, ++bodyIt) {
        bodyIt = std::lower_bound(bodyIt, end(), *rangeIt, Order());
        if (bodyIt == end() || Less(*rangeIt, *bodyIt))
            break;
    }
    if (rangeIt == rangeEnd)
        return false;
    CheckLength(size() + static_cast<std::size_t>(std::distance(rangeIt, rangeEnd)));
    std::vector<T> sequence(begin(), bodyIt);
    std::set_union(bodyIt, end(), rangeIt, rangeEnd, std::back_inserter(sequence), Order());
    Replace(std::move(sequence));
    return true;
}

template <class T, class Order>
bool SharedSortedSet<T, Order>::Merge(const SharedSortedSet& in_rOther) {
    if (&in_rOther == this || in_rOther.empty())
        return false;
    if (!empty())
        return InsertSorted(mPool, in_rOther.mBody->Elements());
    Assign(in_rOther.mPool, in_rOther.mBody);
    return true;
}

template <class T, class Order>
bool SharedSortedSet<T, Order>::Subtract(const SharedSortedSet& in_rOther) {
    if (empty() || in_rOther.empty())
        return false;
    if (&in_rOther == this) {
        Release();
        return true;
    }
    return SubtractRange(in_rOther.mBody->Elements());
}

template <class T, class Order>
bool SharedSortedSet<T, Order>::SubtractRange(std::span<const T> in_sorted) {
    if (mBody == nullptr)
        return false;
    // The first element of the range that the set holds, each searched from the previous one.
    const_iterator bodyIt = begin();
    auto rangeIt = in_sorted.begin();
    bool found = false;
    for (; rangeIt != in_sorted.end(); ++rangeIt) {
        bodyIt = std::lower_bound(bodyIt, end(), *rangeIt, Order());
        if (bodyIt == end())
            break;
        if (!Less(*rangeIt, *bodyIt)) {
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    std::vector<T> sequence(begin(), bodyIt);
    std::set_difference(bodyIt, end(), rangeIt, in_sorted.end(), std::back_inserter(sequence), Order());
    Replace(std::move(sequence));
    return true;
}

template <class T, class Order>
typename SharedSortedSet<T, Order>::const_iterator SharedSortedSet<T, Order>::Erase(const_iterator in_position) {
    const std::size_t index = static_cast<std::size_t>(in_position - begin());
    std::vector<T> sequence;
    sequence.reserve(size() - 1);
    for (std::size_t i = 0; i < size(); ++i)
        if (i != index)
            sequence.push_back(begin()[i]);
    Replace(std::move(sequence));
    return mBody != nullptr ? begin() + index : nullptr;
}

template <class T, class Order>
bool SharedSortedSet<T, Order>::Remove(const T& in_rElement) {
    const const_iterator position = Find(in_rElement);
    if (position == end())
        return false;
    Erase(position);
    return true;
}

} // namespace quill::compiler::core
