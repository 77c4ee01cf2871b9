// Type paths: shared element windows, comparison, prefixes and editing that copies before a change.
#include "quillcompiler/core/values/typepath.h"

#include <algorithm>
#include <stdexcept>

#include "quillcompiler/core/values/typerecord.h"

namespace quill::compiler::core {

namespace {

[[noreturn]] void ThrowEmptyPath() { throw std::runtime_error("mFirst!=mLast"); }

} // namespace

// kRootPath holds the root node's first reference.
const TypePath TypePath::kRootPath(TypePath::GetRootNode(), 0, 0);

TypePath::Node* TypePath::GetRootNode() {
    static Node* const lRoot = new Node();
    return lRoot;
}

TypePath::TypePath(Node* in_pNode, std::uint16_t in_uFirst, std::uint16_t in_uLast)
    : mNode(in_pNode), mFirst(in_uFirst), mLast(in_uLast) {}

TypePath::TypePath() : mNode(GetRootNode()), mFirst(0), mLast(0) { ++mNode->mCount; }

TypePath::TypePath(const TypePath& in_rOther) : mNode(in_rOther.mNode), mFirst(in_rOther.mFirst), mLast(in_rOther.mLast) {
    if (mNode != nullptr)
        ++mNode->mCount;
}

TypePath& TypePath::operator=(const TypePath& in_rOther) {
    if (this == &in_rOther)
        return *this;
    if (in_rOther.mNode != nullptr)
        ++in_rOther.mNode->mCount;
    Release();
    mNode = in_rOther.mNode;
    mFirst = in_rOther.mFirst;
    mLast = in_rOther.mLast;
    return *this;
}

TypePath::~TypePath() { Release(); }

void TypePath::Release() {
    if (mNode != nullptr) {
        if (mNode->mCount >= 2)
            --mNode->mCount;
        else if (mNode != GetRootNode())
            delete mNode;
    }
    mNode = nullptr;
    mFirst = 0;
    mLast = 0;
}

bool TypePath::IsShared() const { return mNode == nullptr || mNode == GetRootNode() || mNode->mCount >= 2; }

const TypeElement* TypePath::GetElement(std::size_t in_uIndex) const {
    if (in_uIndex >= GetLength())
        throw std::runtime_error("in_uIndex < GetLength()");
    return At(in_uIndex);
}

const TypeElement* TypePath::GetFirst() const {
    if (IsEmpty())
        ThrowEmptyPath();
    return At(0);
}

const TypeElement* TypePath::GetLast() const {
    if (IsEmpty())
        ThrowEmptyPath();
    return At(GetLength() - 1);
}

bool TypePath::operator==(const TypePath& in_rOther) const {
    const std::size_t lLength = GetLength();
    if (lLength != in_rOther.GetLength())
        return false;
    if (lLength == 0 || (mNode == in_rOther.mNode && mFirst == in_rOther.mFirst))
        return true;
    for (std::size_t i = 0; i < lLength; ++i)
        if (At(i)->Compare(*in_rOther.At(i)) != 0)
            return false;
    return true;
}

ETypePathRelation TypePath::Compare(const TypePath& in_rOther) const {
    const std::size_t lLength = GetLength();
    const std::size_t lOtherLength = in_rOther.GetLength();
    if (!(mNode == in_rOther.mNode && mFirst == in_rOther.mFirst)) {
        const std::size_t lCommon = std::min(lLength, lOtherLength);
        for (std::size_t i = 0; i < lCommon; ++i) {
            const int lResult = At(i)->Compare(*in_rOther.At(i));
            if (lResult < 0)
                return ETypePathRelation_Before;
            if (lResult > 0)
                return ETypePathRelation_After;
        }
    }
    if (lLength > lOtherLength)
        return ETypePathRelation_Inside;
    return lLength == lOtherLength ? ETypePathRelation_Equal : ETypePathRelation_Contains;
}

bool TypePath::operator<(const TypePath& in_rOther) const {
    const ETypePathRelation lRelation = Compare(in_rOther);
    return lRelation == ETypePathRelation_Contains || lRelation == ETypePathRelation_Before;
}

bool TypePath::IsPrefixOf(const TypePath& in_rOther) const {
    const ETypePathRelation lRelation = Compare(in_rOther);
    return lRelation == ETypePathRelation_Equal || lRelation == ETypePathRelation_Contains;
}

bool TypePath::Overlaps(const TypePath& in_rOther) const {
    const ETypePathRelation lRelation = Compare(in_rOther);
    return lRelation != ETypePathRelation_Before && lRelation != ETypePathRelation_After;
}

TypePath TypePath::GetCommonPrefix(const TypePath& in_rOther) const {
    const std::size_t lCommon = std::min(GetLength(), in_rOther.GetLength());
    std::size_t lLength = 0;
    while (lLength < lCommon && At(lLength)->Compare(*in_rOther.At(lLength)) == 0)
        ++lLength;
    return GetPrefix(lLength);
}

TypePath TypePath::GetPrefix(std::size_t in_uLength) const {
    TypePath lResult(*this);
    lResult.mLast = static_cast<std::uint16_t>(mFirst + std::min(in_uLength, GetLength()));
    return lResult;
}

void TypePath::Reserve(std::size_t in_uCount) {
    const std::size_t lLength = GetLength();
    if (in_uCount > kMaxLength - lLength)
        throw std::length_error("TypePath cannot hold more than 65535 elements");
    const std::size_t lNeeded = lLength + in_uCount;
    if (IsShared()) {
        Node* lNode = new Node();
        lNode->mElements.reserve(lNeeded);
        if (lLength != 0)
            lNode->mElements.assign(mNode->mElements.begin() + mFirst, mNode->mElements.begin() + mLast);
        Release();
        mNode = lNode;
        mFirst = 0;
        mLast = static_cast<std::uint16_t>(lLength);
        return;
    }
    std::vector<const TypeElement*>& lElements = mNode->mElements;
    lElements.resize(mLast);
    if (mLast + in_uCount > kMaxLength) {
        lElements.erase(lElements.begin(), lElements.begin() + mFirst);
        mFirst = 0;
        mLast = static_cast<std::uint16_t>(lLength);
    }
    const std::size_t lCapacity = mLast + in_uCount;
    if (lElements.capacity() < lCapacity)
        lElements.reserve(std::max(lCapacity, 2 * lElements.capacity()));
}

void TypePath::PushMapped(const TypeElement* in_pElement) {
    const TypeRecord* lLastType = At(GetLength() - 1)->GetType();
    const TypeElement* lMapped = lLastType != nullptr ? lLastType->MapElement(*in_pElement) : nullptr;
    mNode->mElements.push_back(lMapped != nullptr ? lMapped : in_pElement);
    ++mLast;
}

void TypePath::AppendElement(const TypeElement* in_pElement) {
    if (in_pElement == nullptr)
        throw std::runtime_error("in_pElement != nullptr");
    if (IsEmpty()) {
        Node* lNode = new Node();
        lNode->mElements.push_back(in_pElement);
        Release();
        mNode = lNode;
        mFirst = 0;
        mLast = 1;
        return;
    }
    Reserve(1);
    PushMapped(in_pElement);
}

void TypePath::Append(const TypePath& in_rOther) {
    if (in_rOther.IsEmpty())
        return;
    if (IsEmpty()) {
        *this = in_rOther;
        return;
    }
    const TypePath lOther(in_rOther);
    Reserve(lOther.GetLength());
    for (std::size_t i = 0; i < lOther.GetLength(); ++i)
        PushMapped(lOther.At(i));
}

TypePath TypePath::operator+(const TypePath& in_rOther) const {
    TypePath lResult(*this);
    lResult.Append(in_rOther);
    return lResult;
}

TypePath TypePath::operator+(const TypeElement* in_pElement) const {
    TypePath lResult(*this);
    lResult.AppendElement(in_pElement);
    return lResult;
}

TypePath TypePath::DropFirst() const {
    if (IsEmpty())
        ThrowEmptyPath();
    TypePath lResult(*this);
    ++lResult.mFirst;
    return lResult;
}

TypePath TypePath::GetParent() const {
    TypePath lResult(*this);
    if (!IsEmpty())
        --lResult.mLast;
    return lResult;
}

TypePath TypePath::StripPrefix(const TypePath& in_rPath) const {
    if (GetLength() > in_rPath.GetLength())
        throw std::runtime_error("GetLength() <= in_rPath.GetLength()");
    TypePath lResult(in_rPath);
    lResult.mFirst = static_cast<std::uint16_t>(lResult.mFirst + GetLength());
    return lResult;
}

} // namespace quill::compiler::core
