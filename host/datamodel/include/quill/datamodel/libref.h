// Stand-in item library: LibRef, the stack of item references from the root down to an item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quill/datamodel/itemid.h"

namespace quill::datamodel {

// The stack of item references from the root item down to one item. Copies share one list; a
// change copies the list first when it is shared.
class LibRef {
public:
    // One reference: an item and a local id inside it (a node or port id; 0 for the item itself).
    struct Element {
        ItemID mItemID;
        std::uint64_t mLocalID = 0;

        friend bool operator==(const Element&, const Element&) = default;
        friend auto operator<=>(const Element&, const Element&) = default;
    };

    // The empty stack.
    LibRef() = default;

    // Count of item references.
    std::size_t GetRefCount() const { return mElements ? mElements->size() : 0; }
    bool IsEmpty() const { return GetRefCount() == 0; }

    // Element i, counted from the root; i must be below GetRefCount() (std::out_of_range otherwise).
    const Element& GetRef(std::size_t i) const;

    void Push(const Element& element);
    void Push(const ItemID& itemID, std::uint64_t localID = 0) { Push(Element{itemID, localID}); }
    // Removes the innermost reference; does nothing on the empty stack.
    void Pop();

    // Element by element from the root, then the shorter stack first. Negative, 0 or positive.
    static int Compare(const LibRef& a, const LibRef& b);

    // A text of [0-9A-Za-z_] only that tells every stack apart: "" for the empty stack, otherwise
    // "L" and the count, then per reference "_" kind "_" 32 hexadecimal UID digits "_" local id,
    // numbers in decimal, and a final "_". No text of one stack is a prefix of another's.
    std::string Serialize() const;

private:
    using Elements = std::vector<Element>;

    Elements& MakeUnique();

    std::shared_ptr<Elements> mElements;
};

} // namespace quill::datamodel
