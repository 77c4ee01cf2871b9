// DataID: the element path that identifies every graph, datum and operator of a compile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "quillcompiler/export.h"
#include "quillcompiler/frontenddataid.h"
#include "quillcompiler/sharedstring.h"

namespace quill::datamodel {
class ItemLibraryAccessor;
class UnspecifiedAccessor;
} // namespace quill::datamodel

namespace quill::compiler::core {

// The identity of every graph, datum, operator and generated item of a compile: a list of
// elements, the last naming the item itself and the ones before it the compounds that lead to it.
// The list is held from its last element back and never changed: copies share it, a longer
// DataID shares the list it extends, and a change of the last element makes a new last entry
// before the same shared rest. So extending a DataID costs what is added, however long it is.
// Broken preconditions throw std::runtime_error with the failed condition as text.
class QUILLCPPDLLEXPORT DataID {
public:
    // A front-end identity with the compiler's own tag and an instance number.
    class QUILLCPPDLLEXPORT DataIDElem : public dmfrontend::DataID {
    public:
        // Empty front-end part, tag CompilerCore, empty internal tag, instance 0 (not valid).
        DataIDElem();
        DataIDElem(const dmfrontend::DataID& in_rFrontEndID, const sharedstring& in_rInternalTag);
        explicit DataIDElem(const sharedstring& in_rInternalTag);
        DataIDElem(const DataIDElem& in_rOther);
        DataIDElem& operator=(const DataIDElem& in_rOther);

        // Appends a non-empty text to the internal tag and marks the element CompilerCore.
        DataIDElem& operator+=(const sharedstring& in_rText);
        DataIDElem operator+(const sharedstring& in_rText) const;

        // Instance number, then the front-end part, then the internal tag.
        int Compare(const DataIDElem& in_rOther) const;
        bool operator==(const DataIDElem& in_rOther) const { return Compare(in_rOther) == 0; }
        bool operator!=(const DataIDElem& in_rOther) const { return Compare(in_rOther) != 0; }
        bool operator<(const DataIDElem& in_rOther) const { return Compare(in_rOther) < 0; }

        // A non-empty internal tag or a valid front-end part.
        bool IsValid() const;

        void SetInstanceNumber(std::uint64_t in_InstanceNumber) { mInstanceNumber = in_InstanceNumber; }
        std::uint64_t GetInstanceNumber() const { return mInstanceNumber; }
        const sharedstring& GetPostfix() const { return mInternalTag; }
        // Internal tag, "_", instance number in decimal; "InvalidData" for an invalid element.
        sharedstring GetCompositePostfix() const;
        // Serialised LibRef, front-end postfix and composite postfix, run together. The separator
        // is not used by a single element. Throws "IsValid()" for an invalid element.
        sharedstring GetCompilerTag(const char* in_pSeparator) const;
        // The display path of the element's item, with the port that the front-end postfix names;
        // with tags the item's path followed by "[FrontEndTag: ...] " and "[CompilerCoreTag: ...]".
        // An element whose item has no path gives its composite postfix.
        // Throws "IsValid()" for an invalid element.
        sharedstring GetUserFriendlyName(const quill::datamodel::ItemLibraryAccessor& in_rLibrary,
                                         const char* in_pSeparator, bool in_bWithTags) const;

    private:
        void CheckTagInvariant() const;

        sharedstring mInternalTag;
        std::uint64_t mInstanceNumber;
    };

    // Has no elements; not valid.
    static const DataID kInvalidDataID;

    constexpr DataID() noexcept = default;
    DataID(const DataID& in_rOther) = default;
    DataID(DataID&& in_rOther) noexcept = default;
    // in_rOtherDataID's elements, the last one's internal tag extended by in_rPostfix.
    DataID(const DataID& in_rOtherDataID, const sharedstring& in_rPostfix);
    // One element.
    DataID(const dmfrontend::DataID& in_rFrontEndID, const sharedstring& in_rInternalTag);
    // One element carrying only the internal tag.
    explicit DataID(const sharedstring& in_rInternalTag);
    ~DataID();

    // Shares the source's list; an invalid source makes this invalid.
    DataID& operator=(const DataID& in_rOther);
    DataID& operator=(DataID&& in_rOther) noexcept;

    // A copy followed by in_rOther's elements.
    DataID operator+(const DataID& in_rOther) const;
    // A copy whose last element's internal tag is extended by in_rPostfix.
    DataID operator+(const sharedstring& in_rPostfix) const;
    DataID& operator+=(const DataID& in_rOther);
    DataID& operator+=(const sharedstring& in_rPostfix);

    // A copy with one more element that carries only in_rInternalTag.
    DataID WithElement(const sharedstring& in_rInternalTag) const;
    DataID& AppendElement(const sharedstring& in_rInternalTag);

    // Element count first, then the elements from the last towards the first.
    int Compare(const DataID& in_rOther) const;
    bool operator==(const DataID& in_rOther) const { return Compare(in_rOther) == 0; }
    bool operator!=(const DataID& in_rOther) const { return Compare(in_rOther) != 0; }
    bool operator<(const DataID& in_rOther) const { return Compare(in_rOther) < 0; }
    // Equal DataIDs hash alike; costs nothing however long the DataID is. For hashed lookups only,
    // never for an order.
    std::size_t Hash() const;

    // At least one element, and the last one valid.
    bool IsValid() const;
    // The largest tag of the elements; FrontEnd without elements.
    std::uint32_t GetDataIDTypeTag() const;
    // Of the last element; empty without elements.
    sharedstring GetFrontEndTag() const;
    sharedstring GetPostfix() const;
    // Of the last element; "InvalidData" without elements.
    sharedstring GetCompositePostfix() const;
    // Sets the last element's instance number; throws "IsValid()" without elements.
    void SetInstanceNumber(std::uint64_t in_InstanceNumber);
    // The elements' compiler tags from the last to the first, joined by the separator; empty
    // without elements.
    sharedstring GetCompilerTag(const char* in_pSeparator) const;
    // The longer of two texts: the elements' names from the last to the first joined by the
    // separator, and the display path of the item the whole DataID leads to (which wins a tie).
    // Throws "!friendlyNameFromRawRelations.empty()" when both are empty.
    sharedstring GetUserFriendlyName(const quill::datamodel::ItemLibraryAccessor& in_rLibrary,
                                     const char* in_pSeparator, bool in_bWithTags) const;
    // The data-model object the DataID leads to: the first element's item, then each further
    // element looked up inside the function reached so far. Empty without elements or for a
    // conduit.
    quill::datamodel::UnspecifiedAccessor GetLibRefAccessor(const quill::datamodel::ItemLibraryAccessor& in_rLibrary) const;

private:
    friend class DataIDTestPeer;

    // One element and the entry of the element before it.
    struct Relation;

    std::size_t GetElementCount() const;
    // The elements from the first to the last.
    std::vector<const DataIDElem*> GetElements() const;
    void CheckValid(const char* in_pCondition) const;
    void AppendRelation(const DataIDElem& in_rElement);
    // The element becomes the last one in place of the last.
    void ReplaceLastElement(const DataIDElem& in_rElement);
    void AppendPostfix(const sharedstring& in_rPostfix);
    // Throws std::out_of_range "invalid vector<T> subscript" past the last element.
    const quill::datamodel::LibRef& GetLibRefAtStackLevel(std::uint64_t in_Index) const;

    std::shared_ptr<const Relation> mLast;
};

// The hasher of DataIDs for hashed containers.
struct DataIDHash {
    std::size_t operator()(const DataID& in_rDataID) const { return in_rDataID.Hash(); }
};

} // namespace quill::compiler::core
