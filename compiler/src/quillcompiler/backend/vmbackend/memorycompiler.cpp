// MemoryCompiler: declaring a graph's blocks and laying out its registers and their addresses.
#include "quillcompiler/backend/vmbackend/memorycompiler.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>
#include <utility>

#include <boost/format.hpp>

#include "quillcompiler/backend/vmbackend/lifetimetree.h"
#include "quillcompiler/backend/vmbackend/vmexceptions.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::vmbackend {

using quillvm::Address;

namespace {

// Records a graph's blocks per register, gives names virtual addresses and turns both into a final
// layout. Reset has to run first, because it makes the registers and the root blocks that AddBlock
// hangs new blocks under. Compile works in two passes: AllocateBlock computes sizes and relative
// offsets from the children up, with CLifetimeTree packing the temporaries, then addresses are
// handed down from each root. ResolveVirtualAddress joins the two halves, looking up the block of
// a virtual address and adding the offset to that block's final address. Methods that change the
// recorded memory drop the cached layout.
constexpr std::uint64_t kRootAlignment = 16;
// Where AllocateBlock starts the alignment of a block it lays out; a register without blocks ends
// up with this value.
constexpr std::uint64_t kMinimumBlockAlignment = 4;
// The counter of virtual data addresses must stay inside the offset bits.
constexpr std::uint64_t kVirtualAddressLimit = Address::kOffsetMask;

std::uint64_t GetPlatformMinimumAlignment(const TargetPlatform& in_rPlatform) {
    switch (in_rPlatform.mPlatform.mCode) {
    case 4: // Xbox360
    case 6: // PS3_PPU
    case 7: // PS3_SPU
        return 128;
    default:
        return 16;
    }
}

// Serves both a single block that is too large and a register whose laid-out blocks add up to too
// much. The error carries an empty DataID because it is tied to no name.
[[noreturn]] void ThrowTooMuchMemory(std::uint64_t in_size) {
    const std::string lMessage = (boost::format("Compilation uses too much memory (%1% bytes, maximum of %2%)") %
                                  in_size % Address::kRegisterSpaceSize)
                                     .str();
    throw CompilerError(lMessage.c_str(), core::DataID());
}

bool IsVirtualKind(Address in_address) {
    return in_address.GetRegister() == Address::EUser || in_address.GetRegister() == Address::EVirtual;
}

} // namespace

// Uses the block addresses stored here together with the live address map of the MemoryCompiler,
// so that object must still exist and must not have been reset since Compile.
void SCompiledMemory::ResolveVirtualAddress(Address& io_rAddress) const {
    if (!IsVirtualKind(io_rAddress))
        throw std::runtime_error("io_rAddress.GetRegister() == quillvm::Address::EUser || io_rAddress.GetRegister() "
                                 "== quillvm::Address::EVirtual");
    // Data addresses are counted from 1, so offset 0 belongs to no named block.
    if (io_rAddress.GetOffset() == 0)
        return;
    // The limit was copied when Compile ran, so data declared after that is refused here.
    if (!(io_rAddress < m_largestVirtual))
        throw std::runtime_error("io_rAddress < m_largestVirtual");
    if (mMemoryCompiler == nullptr)
        throw std::runtime_error("mMemoryCompiler != nullptr");
    std::uint64_t lOffset = 0;
    const MemoryCompiler::BlockID lBlock = mMemoryCompiler->GetBlockOfVirtualAddress(io_rAddress, &lOffset);
    // The table has one entry per block known to Compile; a block added later has an id past its
    // end.
    if (lBlock >= mBlockAddresses.size())
        throw std::runtime_error("lBlock < mBlockAddresses.size()");
    // If a block was declared at virtual address 17, address 21 becomes the block's final address
    // plus 4.
    io_rAddress = AddOffset(mBlockAddresses[lBlock], static_cast<std::int64_t>(lOffset));
}

MemoryCompiler::MemoryCompiler(const TargetPlatform& in_rPlatform) : mPlatform(in_rPlatform) {}

// Root blocks are made in register order into an empty list, so the root of register i has block
// id i. With 2 parameters there are 10 registers, and the first block added gets id 10.
void MemoryCompiler::Reset(std::uint64_t in_parameterCount) {
    mLayout.reset();
    mVirtualAddress.clear();
    mVirtualIDToBlockID.clear();
    mBlockInfos.clear();
    mRegisterContext.clear();
    // Starting at 1 keeps offset 0 free, which ResolveVirtualAddress leaves unchanged.
    mNextVirtualAddress = Address(1);

    const std::uint64_t lRegisterCount = in_parameterCount + Address::EParamBase;
    mRegisterContext.resize(lRegisterCount);
    mBlockInfos.reserve(lRegisterCount);
    for (std::uint64_t lRegister = 0; lRegister < lRegisterCount; ++lRegister) {
        SBlock lRoot;
        lRoot.mRegister = static_cast<std::uint32_t>(lRegister);
        lRoot.mAlignment = std::max(kRootAlignment, GetPlatformMinimumAlignment(mPlatform));
        // The id is the current size, so it must be taken before the block is appended.
        mRegisterContext[lRegister].push_back(mBlockInfos.size());
        mBlockInfos.push_back(std::move(lRoot));
    }
}

MemoryCompiler::BlockID MemoryCompiler::AddBlock(std::uint32_t in_register, std::uint64_t in_size,
                                                 std::uint64_t in_alignment) {
    mLayout.reset();
    if (in_register >= mRegisterContext.size())
        throw std::runtime_error("in_register < mRegisterContext.size()");
    if (in_alignment > Address::kRegisterSpaceSize)
        throw std::runtime_error("in_alignment <= quillvm::Address::kRegisterSpaceSize");
    if (in_size > Address::kRegisterSpaceSize)
        ThrowTooMuchMemory(in_size);

    // Ids are indexes into mBlockInfos; this one becomes valid with the push_back at the end.
    const BlockID lId = mBlockInfos.size();
    SBlock lBlock;
    lBlock.mRegister = in_register;
    lBlock.mSize = in_size;
    lBlock.mAlignment = std::max(in_alignment, GetPlatformMinimumAlignment(mPlatform));
    const std::vector<BlockID>& lStack = mRegisterContext[in_register];
    if (!lStack.empty()) {
        // This reference points into mBlockInfos, and appending may move the elements, so the
        // parent is updated before the new block is pushed.
        SBlock& lParent = mBlockInfos[lStack.back()];
        lBlock.mParent = lStack.back();
        // Creating a child is one tick of the parent's clock: the first child starts at 0, the
        // second at 1.
        lBlock.mLifetimeStart = lParent.mChildCounter++;
        lParent.mSubBlocks.push_back(lId);
    }
    mBlockInfos.push_back(std::move(lBlock));
    return lId;
}

// Data and functions share one name map, so a function cannot reuse the name of a datum either.
void MemoryCompiler::CheckNewName(const core::DataID& in_rName) const {
    if (mVirtualAddress.find(in_rName) != mVirtualAddress.end())
        throw std::runtime_error("mVirtualAddress.find(in_rName)==mVirtualAddress.end()");
}

void MemoryCompiler::DeclareNamedVirtual(Address& out_rAddress, const core::DataID& in_rName, BlockID in_block,
                                         const core::Type& in_rType) {
    mLayout.reset();
    CheckNewName(in_rName);
    // From a counter of 1, a 16-byte block takes addresses 1 to 16 and the next name gets 17. An
    // empty block there takes just 17, and the counter moves to 18.
    const std::uint64_t lAdvance = std::max<std::uint64_t>(Block(in_block).mSize, 1);
    const std::uint64_t lNext = mNextVirtualAddress.GetOffset() + lAdvance;
    // The check comes before the name is recorded, so a declaration that fails adds no entry. The
    // message subtracts 1 on both sides because counting starts at 1.
    if (lNext > kVirtualAddressLimit) {
        const std::string lMessage = (boost::format("Compilation declares too much data (%1% bytes, maximum of %2%)") %
                                      (lNext - 1) % (kVirtualAddressLimit - 1))
                                         .str();
        throw CompilerError(lMessage.c_str(), in_rName);
    }
    out_rAddress = mNextVirtualAddress;
    mVirtualAddress.emplace(in_rName, SVirtualName{out_rAddress, in_rType});
    // Only the first address of the range is stored; GetBlockOfVirtualAddress finds the others by
    // stepping back to it.
    mVirtualIDToBlockID[out_rAddress.GetValue()] = in_block;
    mNextVirtualAddress = AddOffset(mNextVirtualAddress, static_cast<std::int64_t>(lAdvance));
}

// The address comes from the function index and leaves the data counter alone. The type stays
// undefined, so GetAddress accepts only an empty sub-path for the name.
void MemoryCompiler::DeclareFunctionVirtual(Address& out_rAddress, const core::DataID& in_rName,
                                            std::uint64_t in_functionIndex) {
    mLayout.reset();
    CheckNewName(in_rName);
    // A larger index would not fit in the offset bits of an address.
    if (in_functionIndex > Address::kOffsetMask)
        throw std::runtime_error("in_functionIndex <= quillvm::Address::kOffsetMask");
    out_rAddress = Address::Make(Address::EVirtual, static_cast<std::uint32_t>(in_functionIndex));
    mVirtualAddress.emplace(in_rName, SVirtualName{out_rAddress, core::Type()});
    // Functions have no block of their own, so the entry points to block 0, the root of the first
    // register.
    mVirtualIDToBlockID[out_rAddress.GetValue()] = 0;
}

bool MemoryCompiler::HasName(const core::DataID& in_rName) const {
    return mVirtualAddress.find(in_rName) != mVirtualAddress.end();
}

void MemoryCompiler::GetAddress(Address& out_rAddress, const core::DataID& in_rName,
                                const core::TypePath& in_rSubPath) const {
    const auto lIt = mVirtualAddress.find(in_rName);
    if (lIt == mVirtualAddress.end())
        throw NoIdFound();
    const SVirtualName& lName = lIt->second;
    std::uint64_t lOffset = 0;
    // A sub-path needs a defined type that can resolve it, and functors accept only the empty
    // path. If any of this fails, an empty path still yields the start of the datum, while a
    // non-empty one throws.
    if (lName.mType.IsDefined() && (!lName.mType.IsAFunctor() || in_rSubPath.IsEmpty()) &&
        lName.mType.GetPathOffset(in_rSubPath, mPlatform, &lOffset)) {
        out_rAddress = AddOffset(lName.mAddress, static_cast<std::int64_t>(lOffset));
        return;
    }
    if (!in_rSubPath.IsEmpty())
        throw std::runtime_error("in_rSubPath.empty()");
    out_rAddress = lName.mAddress;
}

MemoryCompiler::BlockID MemoryCompiler::GetBlockOfName(const core::DataID& in_rName) const {
    const auto lIt = mVirtualAddress.find(in_rName);
    if (lIt == mVirtualAddress.end())
        return INVALID_BLOCKID;
    return GetBlockOfVirtualAddress(lIt->second.mAddress);
}

// Takes the last declared start at or below the address: with starts 1 and 17, address 20 gives
// the block at 17 and offset 3. The size of the block is not compared, so the upper bound is up to
// the caller, as in ResolveVirtualAddress.
MemoryCompiler::BlockID MemoryCompiler::GetBlockOfVirtualAddress(Address in_address, std::uint64_t* out_pOffset) const {
    if (!IsVirtualKind(in_address))
        throw std::runtime_error("in_rAddress.GetRegister() == quillvm::Address::EUser || in_rAddress.GetRegister() == "
                                 "quillvm::Address::EVirtual");
    // upper_bound finds the first start beyond the address, so the wanted entry is the one before
    // it. If there is none before it, the address lies below every declaration.
    auto lLookup = mVirtualIDToBlockID.upper_bound(in_address.GetValue());
    if (lLookup == mVirtualIDToBlockID.begin())
        throw std::runtime_error("lookup != mVirtualIDToBlockID.begin()");
    --lLookup;
    if (out_pOffset != nullptr)
        *out_pOffset = in_address.GetValue() - lLookup->first;
    return lLookup->second;
}

const MemoryCompiler::SBlock& MemoryCompiler::Block(BlockID in_block) const {
    if (in_block >= mBlockInfos.size())
        throw std::runtime_error("in_blockId < mBlockInfos.size()");
    return mBlockInfos[in_block];
}

// Shares the range check of the const overload. Casting const away is valid because this overload
// is called on a non-const object.
MemoryCompiler::SBlock& MemoryCompiler::Block(BlockID in_block) {
    return const_cast<SBlock&>(std::as_const(*this).Block(in_block));
}

// Reset pushes the root first, so it is at the front of the register's stack.
MemoryCompiler::BlockID MemoryCompiler::GetRootBlock(std::uint32_t in_register) const {
    if (in_register >= mRegisterContext.size() || mRegisterContext[in_register].empty())
        throw std::runtime_error("in_register < mRegisterContext.size()");
    return mRegisterContext[in_register].front();
}

void MemoryCompiler::SetBlockConstantValue(BlockID in_block, const core::DataValue& in_rValue) {
    mLayout.reset();
    Block(in_block).mValue = in_rValue;
}

// Ends are exclusive. If a block starts at tick 0 and is ended before another is added, its
// lifetime is [0, 1) and the next block, starting at 1, may reuse its bytes. If the second block
// is added first, the end is 2 and the two overlap.
void MemoryCompiler::SetLifetimeEnd(std::uint32_t in_register, BlockID in_block) {
    mLayout.reset();
    if (in_register != Address::ETemporary)
        throw std::runtime_error("reg == quill::quillvm::Address::ETemporary");
    SBlock& lBlock = Block(in_block);
    // A lifetime counts on the clock of its own register only.
    if (lBlock.mRegister != in_register)
        throw std::runtime_error("mBlockInfos[in_blockId].mRegister == reg");
    if (in_register >= mRegisterContext.size() || mRegisterContext[in_register].empty())
        throw std::runtime_error("in_register < mRegisterContext.size()");
    lBlock.mLifetimeEnd = mBlockInfos[mRegisterContext[in_register].back()].mChildCounter;
}

// Works from the children up and overwrites the size and alignment entries of in_block with
// computed values. Offsets are relative to in_block; Compile adds the parents' addresses later.
void MemoryCompiler::AllocateBlock(BlockID in_block, std::vector<std::uint64_t>& io_rOffsets,
                                   std::vector<std::uint64_t>& io_rSizes,
                                   std::vector<std::uint64_t>& io_rAlignments) const {
    const SBlock& lBlock = mBlockInfos[in_block];
    std::uint64_t lAlignment = kMinimumBlockAlignment;
    std::uint64_t lLargestEnd = 0;
    std::vector<BlockID> lPermanent;
    std::vector<BlockID> lWithLifetime;
    for (const BlockID lChild : lBlock.mSubBlocks) {
        const SBlock& lChildBlock = mBlockInfos[lChild];
        // A child with sub-blocks gets its final size and alignment here, before they are read
        // below. A child without any keeps its declared values.
        if (!lChildBlock.mSubBlocks.empty())
            AllocateBlock(lChild, io_rOffsets, io_rSizes, io_rAlignments);
        lAlignment = std::max(lAlignment, io_rAlignments[lChild]);
        if (lChildBlock.mLifetimeEnd != kPermanent) {
            lWithLifetime.push_back(lChild);
            lLargestEnd = std::max(lLargestEnd, lChildBlock.mLifetimeEnd);
        } else {
            lPermanent.push_back(lChild);
        }
    }

    std::uint64_t lBase = 0;
    // Permanent blocks follow each other in creation order: sizes 20 and 8 with alignment 16 get
    // offsets 0 and 32, and the base becomes 40.
    for (const BlockID lChild : lPermanent) {
        io_rOffsets[lChild] = AlignUp(lBase, io_rAlignments[lChild]);
        lBase = io_rOffsets[lChild] + io_rSizes[lChild];
    }

    std::uint64_t lSize = lBase;
    if (!lWithLifetime.empty()) {
        const auto lLength = [this](BlockID in_id) {
            return mBlockInfos[in_id].mLifetimeEnd - mBlockInfos[in_id].mLifetimeStart;
        };
        // Larger blocks go first, then longer lifetimes, then earlier starts. The id settles the
        // remaining ties, since std::sort does not keep equal elements in order and the layout
        // must not vary.
        std::sort(lWithLifetime.begin(), lWithLifetime.end(), [&](BlockID in_a, BlockID in_b) {
            if (io_rSizes[in_a] != io_rSizes[in_b])
                return io_rSizes[in_a] > io_rSizes[in_b];
            if (lLength(in_a) != lLength(in_b))
                return lLength(in_a) > lLength(in_b);
            if (mBlockInfos[in_a].mLifetimeStart != mBlockInfos[in_b].mLifetimeStart)
                return mBlockInfos[in_a].mLifetimeStart < mBlockInfos[in_b].mLifetimeStart;
            return in_a < in_b;
        });
        // CLifetimeTree refuses blocks below the minimums it was built with, so they are taken
        // over all the blocks it will receive.
        std::uint64_t lMinAlignment = io_rAlignments[lWithLifetime.front()];
        std::uint64_t lMinSize = io_rSizes[lWithLifetime.front()];
        for (const BlockID lChild : lWithLifetime) {
            lMinAlignment = std::min(lMinAlignment, io_rAlignments[lChild]);
            lMinSize = std::min(lMinSize, io_rSizes[lChild]);
        }
        // The clock range must reach the latest end; an end of 5 gives a range of 8. Starting at
        // lBase keeps temporaries above the permanent blocks, so the two groups never share bytes.
        CLifetimeTree lTree(std::bit_ceil(lLargestEnd), lBase, lMinAlignment, lMinSize);
        for (const BlockID lChild : lWithLifetime) {
            const SBlock& lChildBlock = mBlockInfos[lChild];
            io_rOffsets[lChild] = lTree.Place({lChildBlock.mLifetimeStart, lChildBlock.mLifetimeEnd},
                                              io_rSizes[lChild], io_rAlignments[lChild]);
        }
        // The top is counted from the start of in_block, as the tree began at lBase, so it already
        // includes the permanent blocks.
        lSize = lTree.GetTop();
    }
    io_rSizes[in_block] = lSize;
    io_rAlignments[in_block] = lAlignment;
}

// Builds the result in a local object and moves it out last, so a throw leaves out_rCompiled as it
// was.
void MemoryCompiler::Compile(SCompiledMemory& out_rCompiled) const {
    const std::uint64_t lRegisterCount = mRegisterContext.size();
    if (lRegisterCount > Address::kMaxRegisterCount) {
        const std::string lMessage = (boost::format("Compilation uses too many registers (%1%, maximum of %2%)") %
                                      lRegisterCount % Address::kMaxRegisterCount)
                                         .str();
        throw InternalError(lMessage.c_str(), core::DataID());
    }
    // Fails when Reset has not been called, as there are no registers before it.
    if (lRegisterCount < Address::EParamBase)
        throw std::runtime_error("mRegisterContext.size() >= quill::quillvm::Address::EParamBase");

    SCompiledMemory lCompiled;
    lCompiled.mRegisterSizes.resize(lRegisterCount);
    lCompiled.mRegisterAlignments.resize(lRegisterCount);
    lCompiled.mBlockAddresses.resize(mBlockInfos.size());

    std::vector<std::uint64_t> lOffsets(mBlockInfos.size(), 0);
    std::vector<std::uint64_t> lSizes(mBlockInfos.size());
    std::vector<std::uint64_t> lAlignments(mBlockInfos.size());
    // The declared values are copied because AllocateBlock overwrites them, while the recorded
    // blocks must stay unchanged for the next Compile.
    for (std::size_t i = 0; i < mBlockInfos.size(); ++i) {
        lSizes[i] = mBlockInfos[i].mSize;
        lAlignments[i] = mBlockInfos[i].mAlignment;
    }

    for (std::uint32_t lRegister = 0; lRegister < lRegisterCount; ++lRegister) {
        if (mRegisterContext[lRegister].size() != 1)
            throw std::runtime_error("mRegisterContext[reg].size() == 1");
        const BlockID lRoot = mRegisterContext[lRegister].front();
        AllocateBlock(lRoot, lOffsets, lSizes, lAlignments);
        // Each block passed the limit in AddBlock, but their sum with alignment gaps can still
        // exceed it.
        if (lSizes[lRoot] > Address::kRegisterSpaceSize)
            ThrowTooMuchMemory(lSizes[lRoot]);

        // Depth first in child order: each block at its parent's address plus its own offset.
        lCompiled.mBlockAddresses[lRoot] = Address::Make(lRegister, 0);
        std::vector<BlockID> lPending{lRoot};
        while (!lPending.empty()) {
            const BlockID lParent = lPending.back();
            lPending.pop_back();
            const std::vector<BlockID>& lChildren = mBlockInfos[lParent].mSubBlocks;
            // Pushing in reverse makes the first child the next one popped. A child's address is
            // set before it is pushed, so it is ready when its own children need it.
            for (auto lIt = lChildren.rbegin(); lIt != lChildren.rend(); ++lIt) {
                lCompiled.mBlockAddresses[*lIt] = AddOffset(lCompiled.mBlockAddresses[lParent],
                                                            static_cast<std::int64_t>(lOffsets[*lIt]));
                lPending.push_back(*lIt);
            }
        }
        lCompiled.mRegisterSizes[lRegister] = lSizes[lRoot];
        lCompiled.mRegisterAlignments[lRegister] = lAlignments[lRoot];
    }
    // The next free virtual address is one past the last one declared, which makes it the
    // exclusive limit for resolving.
    lCompiled.m_largestVirtual = mNextVirtualAddress;
    // The layout keeps a plain pointer, so it must not be resolved against after this object is
    // gone.
    lCompiled.mMemoryCompiler = this;
    out_rCompiled = std::move(lCompiled);
}

// The returned reference is valid until the next call that changes the memory, since that destroys
// the cached layout.
const SCompiledMemory& MemoryCompiler::GetLayout() const {
    if (!mLayout) {
        auto lLayout = std::make_unique<SCompiledMemory>();
        Compile(*lLayout);
        // Stored only after Compile succeeds, so a throw leaves the cache empty and the next call
        // tries again.
        mLayout = std::move(lLayout);
    }
    return *mLayout;
}

} // namespace quill::compiler::backend::vmbackend
