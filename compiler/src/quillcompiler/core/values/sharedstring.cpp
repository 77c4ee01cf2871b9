// Shared strings: reference-counted texts copied before a change.
#include "quillcompiler/sharedstring.h"

#include <cstring>

namespace quill::compiler::core {

// ---- StringData

StringData::StringData(const std::string& in_rText) : mText(in_rText), mCount(1) {}

StringData::StringData(const char* in_pText) : mText(in_pText), mCount(1) {}

StringData::StringData(const char* in_pText, std::size_t in_Length) : mText(in_pText, in_Length), mCount(1) {}

StringData::StringData(const StringData& in_rOther) = default;

StringData& StringData::operator=(const StringData& in_rOther) = default;

StringData::~StringData() = default;

void StringData::Inc() { ++mCount; }

void StringData::Dec() {
    if (mCount == 1 && this != getEmptyStringData()) {
        delete this;
        return;
    }
    --mCount;
}

StringData* StringData::getEmptyStringData() {
    static StringData* const lEmpty = new StringData(std::string());
    return lEmpty;
}

// ---- sharedstring

const sharedstring sharedstring::kEmptyString;

sharedstring::sharedstring() : mData(StringData::getEmptyStringData()) { mData->Inc(); }

sharedstring::sharedstring(const sharedstring& in_rOther) : mData(in_rOther.mData) { mData->Inc(); }

sharedstring::sharedstring(const std::string& in_rText) : mData(new StringData(in_rText)) {}

sharedstring::sharedstring(const char* in_pText)
    : mData(in_pText == nullptr ? StringData::getEmptyStringData() : new StringData(in_pText)) {
    if (in_pText == nullptr) mData->Inc();
}

sharedstring& sharedstring::operator=(const sharedstring& in_rOther) {
    in_rOther.mData->Inc();
    Replace(in_rOther.mData);
    return *this;
}

sharedstring::~sharedstring() { mData->Dec(); }

void sharedstring::Replace(StringData* in_pData) {
    StringData* lOld = mData;
    mData = in_pData;
    lOld->Dec();
}

int sharedstring::compare(const sharedstring& in_rOther) const {
    if (mData == in_rOther.mData) return 0;
    return mData->mText.compare(in_rOther.mData->mText);
}

int sharedstring::compare(const std::string& in_rOther) const { return mData->mText.compare(in_rOther); }

int sharedstring::compare(const char* in_pOther) const {
    return mData->mText.compare(in_pOther == nullptr ? "" : in_pOther);
}

sharedstring sharedstring::operator+(const sharedstring& in_rOther) const {
    if (empty()) return in_rOther;
    if (in_rOther.empty()) return *this;
    std::string lText;
    lText.reserve(size() + in_rOther.size());
    lText.append(mData->mText).append(in_rOther.mData->mText);
    return sharedstring(lText);
}

sharedstring operator+(const std::string& in_rLeft, const sharedstring& in_rRight) {
    if (in_rLeft.empty()) return in_rRight;
    return sharedstring(in_rLeft) + in_rRight;
}

// In the appending operations below the appended text may be this string's own text or share
// its StringData: forceunique leaves the old StringData alive for its other holders, and
// std::string::append copes with a source inside the string itself.

sharedstring& sharedstring::operator+=(const sharedstring& in_rOther) {
    if (empty()) return *this = in_rOther;
    forceunique();
    mData->mText.append(in_rOther.mData->mText);
    return *this;
}

sharedstring& sharedstring::operator+=(const std::string& in_rText) {
    if (empty()) {
        Replace(new StringData(in_rText));
        return *this;
    }
    forceunique();
    mData->mText.append(in_rText);
    return *this;
}

sharedstring& sharedstring::operator+=(const char* in_pText) {
    if (empty()) {
        if (in_pText == nullptr)
            clear();
        else
            Replace(new StringData(in_pText));
        return *this;
    }
    if (in_pText == nullptr) return *this;
    forceunique();
    mData->mText.append(in_pText);
    return *this;
}

sharedstring& sharedstring::append(const char* in_pText, std::size_t in_Length) {
    if (in_pText == nullptr || in_Length == 0) return *this;
    if (empty()) {
        Replace(new StringData(in_pText, in_Length));
        return *this;
    }
    forceunique();
    mData->mText.append(in_pText, in_Length);
    return *this;
}

void sharedstring::clear() {
    StringData* lEmpty = StringData::getEmptyStringData();
    lEmpty->Inc();
    Replace(lEmpty);
}

void sharedstring::forceunique() {
    if (mData->mCount <= 1) return;
    StringData* lCopy = new StringData(mData->mText);
    mData->Dec();
    mData = lCopy;
}

} // namespace quill::compiler::core
