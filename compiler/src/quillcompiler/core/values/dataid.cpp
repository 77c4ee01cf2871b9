// DataIDs: element lists shared until changed, with comparison, tags and readable names.
#include "quillcompiler/dataid.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/items.h"
#include "quillcompiler/core/values/displaypath.h"

namespace quill::compiler::core {

// ---- DataID::DataIDElem

DataID::DataIDElem::DataIDElem() : mInstanceNumber(0) { mDataIDTypeTag = CompilerCore; }

DataID::DataIDElem::DataIDElem(const dmfrontend::DataID& in_rFrontEndID, const sharedstring& in_rInternalTag)
    : dmfrontend::DataID(in_rFrontEndID), mInstanceNumber(0) {
    *this += in_rInternalTag;
    CheckTagInvariant();
}

DataID::DataIDElem::DataIDElem(const sharedstring& in_rInternalTag) : mInstanceNumber(0) {
    *this += in_rInternalTag;
    CheckTagInvariant();
}

DataID::DataIDElem::DataIDElem(const DataIDElem& in_rOther) = default;

DataID::DataIDElem& DataID::DataIDElem::operator=(const DataIDElem& in_rOther) = default;

void DataID::DataIDElem::CheckTagInvariant() const {
    if (!(mInternalTag.empty() || mDataIDTypeTag == CompilerCore))
        throw std::runtime_error("mInternalTag.empty() || mDataIDTypeTag == CompilerCore");
}

DataID::DataIDElem& DataID::DataIDElem::operator+=(const sharedstring& in_rText) {
    if (in_rText.empty()) return *this;
    mInternalTag += in_rText;
    mDataIDTypeTag = CompilerCore;
    return *this;
}

DataID::DataIDElem DataID::DataIDElem::operator+(const sharedstring& in_rText) const {
    DataIDElem lCopy(*this);
    lCopy += sharedstring(static_cast<const std::string&>(in_rText));
    return lCopy;
}

int DataID::DataIDElem::Compare(const DataIDElem& in_rOther) const {
    if (mInstanceNumber != in_rOther.mInstanceNumber)
        return mInstanceNumber < in_rOther.mInstanceNumber ? -1 : 1;
    const int lFrontEndOrder = dmfrontend::DataID::Compare(in_rOther);
    if (lFrontEndOrder != 0) return lFrontEndOrder;
    return mInternalTag.compare(in_rOther.mInternalTag);
}

bool DataID::DataIDElem::IsValid() const { return !mInternalTag.empty() || dmfrontend::DataID::IsValid(); }

sharedstring DataID::DataIDElem::GetCompositePostfix() const {
    if (!IsValid()) return sharedstring("InvalidData");
    return mInternalTag + ("_" + std::to_string(mInstanceNumber));
}

sharedstring DataID::DataIDElem::GetCompilerTag(const char* /*in_pSeparator*/) const {
    if (!IsValid()) throw std::runtime_error("IsValid()");
    std::string lTag = mLibRef.Serialize();
    lTag += static_cast<const std::string&>(mPostfix);
    lTag += static_cast<const std::string&>(GetCompositePostfix());
    return sharedstring(lTag);
}

sharedstring DataID::DataIDElem::GetUserFriendlyName(const quill::datamodel::ItemLibraryAccessor& in_rLibrary,
                                                    const char* in_pSeparator, bool in_bWithTags) const {
    if (!IsValid()) throw std::runtime_error("IsValid()");
    const quill::datamodel::ItemLibraryAccessor lLibrary(in_rLibrary);
    std::string lPath;
    // Without tags, an element that stands for a port names it; with tags its postfix shows it.
    if (in_bWithTags)
        dmfrontend::GetItemDisplayPath(lPath, lLibrary.GetAccessorFromLibRef(mLibRef), in_pSeparator);
    else
        dmfrontend::GetDataDisplayPath(lPath, lLibrary.GetAccessorFromLibRef(mLibRef),
                                       static_cast<const std::string&>(mPostfix), in_pSeparator);
    if (lPath.empty()) return GetCompositePostfix();
    if (in_bWithTags) {
        lPath += "[FrontEndTag: ";
        lPath += static_cast<const std::string&>(mPostfix);
        lPath += "] [CompilerCoreTag: ";
        lPath += static_cast<const std::string&>(GetCompositePostfix());
        lPath += "]";
    }
    return sharedstring(lPath);
}

// ---- DataID

constinit const DataID DataID::kInvalidDataID;

DataID::DataID(const DataID& in_rOtherDataID, const sharedstring& in_rPostfix) {
    in_rOtherDataID.CheckValid("in_rOtherDataID.IsValid()");
    CopyRelations(in_rOtherDataID);
    AppendPostfix(in_rPostfix);
    CheckValid("IsValid()");
}

DataID::DataID(const dmfrontend::DataID& in_rFrontEndID, const sharedstring& in_rInternalTag) {
    AppendRelation(DataIDElem(in_rFrontEndID, in_rInternalTag));
    CheckValid("IsValid()");
}

DataID::DataID(const sharedstring& in_rInternalTag) {
    AppendRelation(DataIDElem(in_rInternalTag));
    CheckValid("IsValid()");
}

DataID::~DataID() = default;

DataID& DataID::operator=(const DataID& in_rOther) {
    mRelations = in_rOther.mRelations;
    return *this;
}

DataID& DataID::operator=(DataID&& in_rOther) noexcept {
    mRelations.swap(in_rOther.mRelations);
    return *this;
}

DataID DataID::operator+(const DataID& in_rOther) const {
    in_rOther.CheckValid("in_rOther.IsValid()");
    DataID lCopy(*this);
    lCopy.CheckValid("copy.IsValid()");
    lCopy += in_rOther;
    lCopy.CheckValid("copy.IsValid()");
    return lCopy;
}

DataID DataID::operator+(const sharedstring& in_rPostfix) const {
    DataID lRet(*this, in_rPostfix);
    lRet.CheckValid("ret.IsValid()");
    return lRet;
}

DataID& DataID::operator+=(const DataID& in_rOther) {
    in_rOther.CheckValid("in_rOther.IsValid()");
    // Copy the pointers first: in_rOther may be this DataID.
    const std::shared_ptr<DataRelations> lOtherRelations = in_rOther.mRelations;
    DataRelations& lRelations = MakeUniqueCopy();
    lRelations.insert(lRelations.end(), lOtherRelations->begin(), lOtherRelations->end());
    CheckValid("IsValid()");
    return *this;
}

DataID& DataID::operator+=(const sharedstring& in_rPostfix) {
    AppendPostfix(in_rPostfix);
    CheckValid("IsValid()");
    return *this;
}

DataID DataID::WithElement(const sharedstring& in_rInternalTag) const {
    DataID lCopy(*this);
    lCopy.AppendElement(in_rInternalTag);
    return lCopy;
}

DataID& DataID::AppendElement(const sharedstring& in_rInternalTag) {
    AppendRelation(DataIDElem(in_rInternalTag));
    CheckValid("IsValid()");
    return *this;
}

int DataID::Compare(const DataID& in_rOther) const {
    if (mRelations == in_rOther.mRelations) return 0;
    const std::size_t lCount = GetElementCount();
    const std::size_t lOtherCount = in_rOther.GetElementCount();
    if (lCount != lOtherCount) return lCount < lOtherCount ? -1 : 1;
    for (std::size_t i = lCount; i-- > 0;) {
        const std::shared_ptr<DataIDElem>& lElem = (*mRelations)[i];
        const std::shared_ptr<DataIDElem>& lOtherElem = (*in_rOther.mRelations)[i];
        if (lElem == lOtherElem) continue;
        const int lOrder = lElem->Compare(*lOtherElem);
        if (lOrder != 0) return lOrder;
    }
    return 0;
}

bool DataID::IsValid() const { return GetElementCount() > 0 && mRelations->back()->IsValid(); }

std::uint32_t DataID::GetDataIDTypeTag() const {
    std::uint32_t lTag = FrontEnd;
    for (std::size_t i = 0; i < GetElementCount(); ++i)
        lTag = std::max(lTag, (*mRelations)[i]->GetTypeTag());
    return lTag;
}

sharedstring DataID::GetFrontEndTag() const {
    return GetElementCount() > 0 ? mRelations->back()->GetFrontEndPostfix() : sharedstring();
}

sharedstring DataID::GetPostfix() const {
    return GetElementCount() > 0 ? mRelations->back()->GetPostfix() : sharedstring();
}

sharedstring DataID::GetCompositePostfix() const {
    return GetElementCount() > 0 ? mRelations->back()->GetCompositePostfix() : sharedstring("InvalidData");
}

void DataID::SetInstanceNumber(std::uint64_t in_InstanceNumber) {
    if (GetElementCount() == 0) throw std::runtime_error("IsValid()");
    MakeUniqueCopy();
    MakeLastElementUnique().SetInstanceNumber(in_InstanceNumber);
}

sharedstring DataID::GetCompilerTag(const char* in_pSeparator) const {
    sharedstring lTag;
    for (std::size_t i = GetElementCount(); i-- > 0;) {
        if (i + 1 < GetElementCount()) lTag += in_pSeparator;
        lTag += (*mRelations)[i]->GetCompilerTag(in_pSeparator);
    }
    return lTag;
}

sharedstring DataID::GetUserFriendlyName(const quill::datamodel::ItemLibraryAccessor& in_rLibrary,
                                         const char* in_pSeparator, bool in_bWithTags) const {
    std::string lRelationsName;
    for (std::size_t i = GetElementCount(); i-- > 0;) {
        if (i + 1 < GetElementCount() && in_pSeparator != nullptr) lRelationsName += in_pSeparator;
        lRelationsName += static_cast<const std::string&>(
            (*mRelations)[i]->GetUserFriendlyName(in_rLibrary, in_pSeparator, in_bWithTags));
    }
    if (GetElementCount() == 0) return sharedstring(lRelationsName);
    std::string lPath;
    dmfrontend::GetItemDisplayPath(lPath, GetLibRefAccessor(in_rLibrary), in_pSeparator);
    if (lPath.empty()) {
        if (lRelationsName.empty()) throw std::runtime_error("!friendlyNameFromRawRelations.empty()");
        return sharedstring(lRelationsName);
    }
    return sharedstring(lRelationsName.size() > lPath.size() ? lRelationsName : lPath);
}

quill::datamodel::UnspecifiedAccessor DataID::GetLibRefAccessor(const quill::datamodel::ItemLibraryAccessor& in_rLibrary) const {
    namespace dm = quill::datamodel;
    static const char* const kConduit = "_conduit";
    if (GetElementCount() == 0) return dm::UnspecifiedAccessor();
    const DataRelations& lRelations = *mRelations;
    if (lRelations.front()->GetFrontEndPostfix() == kConduit) return dm::UnspecifiedAccessor();
    const dm::ItemLibraryAccessor lLibrary(in_rLibrary);
    dm::UnspecifiedAccessor lCurrent = lLibrary.GetAccessorFromLibRef(lRelations.front()->GetLibRef());
    dm::NodeAccessor lNode(lCurrent);
    dm::FunctionAccessor lFunction(lCurrent);
    if (!(lNode.IsValid() || lRelations.size() == 1 || (lFunction.IsValid() && lFunction.IsCompound())))
        throw std::runtime_error("l_node.IsValid() || mRelations->size() == 1 || (l_func.IsValid() && l_func.IsCompound() )");
    for (std::size_t i = 1; i < lRelations.size(); ++i) {
        dm::FunctionAccessor lEntered = lFunction;
        if (!lEntered.IsValid() && lNode.IsValid()) lEntered = lNode.GetFunctionAccessor();
        if (!lEntered.IsValid()) break;
        const DataIDElem& lElement = *lRelations[i];
        dm::UnspecifiedAccessor lNext;
        if (lEntered.IsCompound()) {
            const dm::CompoundAccessor lCompound = lEntered.GetCompoundAccessor();
            if (!lCompound.IsValid()) throw std::runtime_error("l_compound.IsValid()");
            lNext = lLibrary.GetAccessorFromLibRef(lElement.GetLibRef(), lCompound);
        } else {
            if (lElement.GetFrontEndPostfix() == kConduit) break;
            lNext = lLibrary.GetAccessorFromLibRef(lElement.GetLibRef(), lEntered);
        }
        if (lNext.GetContext() != nullptr) {
            lCurrent = lNext;
            lNode = dm::NodeAccessor(lCurrent);
            lFunction = dm::FunctionAccessor(lCurrent);
        }
    }
    return lCurrent;
}

void DataID::CheckValid(const char* in_pCondition) const {
    if (!IsValid()) throw std::runtime_error(in_pCondition);
}

void DataID::CopyRelations(const DataID& in_rOther) {
    mRelations = in_rOther.mRelations ? std::make_shared<DataRelations>(*in_rOther.mRelations)
                                      : std::make_shared<DataRelations>();
}

void DataID::AppendRelation(const DataIDElem& in_rElement) {
    MakeUniqueCopy().push_back(std::make_shared<DataIDElem>(in_rElement));
}

DataID::DataRelations& DataID::MakeUniqueCopy() {
    if (!mRelations)
        mRelations = std::make_shared<DataRelations>();
    else if (mRelations.use_count() > 1)
        mRelations = std::make_shared<DataRelations>(*mRelations);
    return *mRelations;
}

DataID::DataIDElem& DataID::MakeLastElementUnique() {
    std::shared_ptr<DataIDElem>& lLast = mRelations->back();
    if (lLast.use_count() > 1) lLast = std::make_shared<DataIDElem>(*lLast);
    return *lLast;
}

void DataID::AppendPostfix(const sharedstring& in_rPostfix) {
    // Without elements there is no element to extend.
    if (GetElementCount() == 0) throw std::runtime_error("IsValid()");
    MakeUniqueCopy();
    MakeLastElementUnique() += in_rPostfix;
}

const quill::datamodel::LibRef& DataID::GetLibRefAtStackLevel(std::uint64_t in_Index) const {
    if (in_Index >= GetElementCount()) throw std::out_of_range("invalid vector<T> subscript");
    return (*mRelations)[in_Index]->GetLibRef();
}

} // namespace quill::compiler::core
