// MemoryCompiler: a graph's memory blocks, their virtual addresses and their final layout.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "quillcompiler/backend/vmbackend/vmaddress.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/dataid.h"
#include "quillcompiler/datavalue.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::backend::vmbackend {

class MemoryCompiler;

// A finished memory layout: the size and alignment of every register and the final address of
// every block.
struct SCompiledMemory {
    std::vector<std::uint64_t> mRegisterSizes;      // indexed by register kind
    std::vector<std::uint64_t> mRegisterAlignments; // indexed by register kind
    std::vector<quillvm::Address> mBlockAddresses;  // indexed by block id
    // Every valid virtual data address is below it.
    quillvm::Address m_largestVirtual;
    const MemoryCompiler* mMemoryCompiler = nullptr;

    // Turns a virtual data address into its final address: the address of its block plus its
    // offset inside the declaration. Offset 0 stays as it is. Only kinds EUser and EVirtual are
    // accepted, and the address must be below m_largestVirtual.
    void ResolveVirtualAddress(quillvm::Address& io_rAddress) const;
};

// The memory of one graph: blocks in registers, named by virtual addresses while the graph's code
// is generated, laid out by Compile. Blocks without a lifetime are placed one after another,
// temporaries whose lifetimes do not overlap may share bytes. Block ids and virtual addresses are
// handed out in declaration order, so the layout depends only on the order of the calls.
class MemoryCompiler {
public:
    using BlockID = std::uint64_t;
    static constexpr BlockID INVALID_BLOCKID = ~BlockID{0};
    // The lifetime end of a block that lives as long as its register.
    static constexpr std::uint64_t kPermanent = ~std::uint64_t{0};

    struct SVirtualName {
        quillvm::Address mAddress;
        core::Type mType; // undefined for raw blocks and functions
    };

    struct SBlock {
        BlockID mParent = INVALID_BLOCKID;
        std::uint32_t mRegister = 0;
        std::uint64_t mAlignment = 0;
        std::uint64_t mSize = 0;
        core::DataValue mValue; // constant blocks only
        std::uint64_t mLifetimeStart = 0;
        std::uint64_t mLifetimeEnd = kPermanent;
        std::uint64_t mChildCounter = 0; // children made so far: the clock of their lifetimes
        std::vector<BlockID> mSubBlocks; // in creation order
    };

    // Without registers until Reset.
    explicit MemoryCompiler(const TargetPlatform& in_rPlatform);

    // Forgets everything and makes in_parameterCount + 8 registers, each with an empty root block.
    void Reset(std::uint64_t in_parameterCount);

    // A block of the register, a child of the block on top of the register's stack. Its alignment
    // is at least the platform minimum: 128 for Xbox360, PS3_PPU and PS3_SPU, 16 otherwise.
    // Throws CompilerError for a block larger than a register space.
    BlockID AddBlock(std::uint32_t in_register, std::uint64_t in_size, std::uint64_t in_alignment);

    // Names a block: the next virtual data address, which then advances by the block's size, and
    // at least by 1 so that no two names share an address. Throws CompilerError when the
    // addresses of a graph run out.
    void DeclareNamedVirtual(quillvm::Address& out_rAddress, const core::DataID& in_rName, BlockID in_block,
                             const core::Type& in_rType);
    // Names a function: its address is EVirtual with the function index as offset.
    void DeclareFunctionVirtual(quillvm::Address& out_rAddress, const core::DataID& in_rName,
                                std::uint64_t in_functionIndex);

    bool HasName(const core::DataID& in_rName) const;
    // The address of a named datum plus the offset of the sub-path inside it. Throws NoIdFound for
    // an unknown name.
    void GetAddress(quillvm::Address& out_rAddress, const core::DataID& in_rName,
                    const core::TypePath& in_rSubPath) const;

    // INVALID_BLOCKID for an unknown name.
    BlockID GetBlockOfName(const core::DataID& in_rName) const;
    // The block whose declaration holds a virtual address, and the address's offset inside it.
    BlockID GetBlockOfVirtualAddress(quillvm::Address in_address, std::uint64_t* out_pOffset = nullptr) const;

    std::uint32_t GetRegister(BlockID in_block) const { return Block(in_block).mRegister; }
    std::uint64_t GetSize(BlockID in_block) const { return Block(in_block).mSize; }
    std::uint64_t GetAlignment(BlockID in_block) const { return Block(in_block).mAlignment; }
    const core::DataValue& GetValue(BlockID in_block) const { return Block(in_block).mValue; }
    void SetBlockConstantValue(BlockID in_block, const core::DataValue& in_rValue);
    const SBlock& GetBlock(BlockID in_block) const { return Block(in_block); }
    // The root block of a register; its sub-blocks are the register's blocks in creation order.
    BlockID GetRootBlock(std::uint32_t in_register) const;

    // Ends the lifetime of a temporary block now: at the current clock of the temporary register.
    void SetLifetimeEnd(std::uint32_t in_register, BlockID in_block);

    // Lays out every register. Throws InternalError for more than 256 registers and CompilerError
    // for a register larger than its address space.
    void Compile(SCompiledMemory& out_rCompiled) const;
    // The layout Compile makes, laid out once until the memory changes.
    const SCompiledMemory& GetLayout() const;

    std::uint64_t GetBlockCount() const { return mBlockInfos.size(); }
    std::uint64_t GetRegisterCount() const { return mRegisterContext.size(); }
    const TargetPlatform& GetTargetPlatform() const { return mPlatform; }

private:
    const SBlock& Block(BlockID in_block) const;
    SBlock& Block(BlockID in_block);
    void CheckNewName(const core::DataID& in_rName) const;

    // Computes the offsets of a block's children relative to it, and its size and alignment.
    void AllocateBlock(BlockID in_block, std::vector<std::uint64_t>& io_rOffsets, std::vector<std::uint64_t>& io_rSizes,
                       std::vector<std::uint64_t>& io_rAlignments) const;

    std::unordered_map<core::DataID, SVirtualName, core::DataIDHash> mVirtualAddress; // looked up only
    std::map<std::uint32_t, BlockID> mVirtualIDToBlockID;
    std::vector<SBlock> mBlockInfos;
    std::vector<std::vector<BlockID>> mRegisterContext; // open blocks per register kind
    quillvm::Address mNextVirtualAddress{1};
    TargetPlatform mPlatform;
    // The last layout; every change of the memory drops it.
    mutable std::unique_ptr<SCompiledMemory> mLayout;
};

} // namespace quill::compiler::backend::vmbackend
