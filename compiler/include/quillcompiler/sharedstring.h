// sharedstring: a reference-counted text that is copied before a change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "quillcompiler/export.h"

namespace quill::compiler::dmfrontend {
class DataID;
}

namespace quill::compiler::core {

class DataID;
class sharedstring;

// The text of one or more sharedstrings and their reference count. The count is a plain integer:
// shared strings belong to one thread.
class QUILLCPPDLLEXPORT StringData {
public:
    StringData(const StringData& in_rOther);
    StringData& operator=(const StringData& in_rOther);
    ~StringData();

private:
    friend class sharedstring;

    explicit StringData(const std::string& in_rText);
    explicit StringData(const char* in_pText);
    StringData(const char* in_pText, std::size_t in_Length);

    void Inc();
    // Deletes the object when the last reference goes, except the process-wide empty one.
    void Dec();

    // The process-wide empty text, made on first use and never freed, so strings that static
    // destructors release late still find it.
    static StringData* getEmptyStringData();

    std::string mText;
    std::uint64_t mCount;
};

// A text shared by reference and copied before a change.
class QUILLCPPDLLEXPORT sharedstring {
public:
    // Refers to the process-wide empty StringData.
    static const sharedstring kEmptyString;

    sharedstring();
    sharedstring(const sharedstring& in_rOther);
    // Always a new StringData, also for an empty text.
    sharedstring(const std::string& in_rText);
    // A null pointer gives the empty StringData; any other pointer a new one.
    sharedstring(const char* in_pText);
    sharedstring& operator=(const sharedstring& in_rOther);
    ~sharedstring();

    const char* c_str() const { return mData->mText.c_str(); }
    std::size_t size() const { return mData->mText.size(); }
    bool empty() const { return mData->mText.empty(); }
    operator const std::string&() const { return mData->mText; }

    // Standard string ordering; two strings sharing one StringData are equal without a look at
    // the text. A null C string counts as the empty text.
    int compare(const sharedstring& in_rOther) const;
    int compare(const std::string& in_rOther) const;
    int compare(const char* in_pOther) const;

    bool operator==(const sharedstring& in_rOther) const { return compare(in_rOther) == 0; }
    bool operator!=(const sharedstring& in_rOther) const { return compare(in_rOther) != 0; }
    bool operator<(const sharedstring& in_rOther) const { return compare(in_rOther) < 0; }
    bool operator>(const sharedstring& in_rOther) const { return compare(in_rOther) > 0; }
    bool operator==(const std::string& in_rOther) const { return compare(in_rOther) == 0; }
    bool operator!=(const std::string& in_rOther) const { return compare(in_rOther) != 0; }
    bool operator<(const std::string& in_rOther) const { return compare(in_rOther) < 0; }
    bool operator>(const std::string& in_rOther) const { return compare(in_rOther) > 0; }
    bool operator==(const char* in_pOther) const { return compare(in_pOther) == 0; }
    bool operator!=(const char* in_pOther) const { return compare(in_pOther) != 0; }
    bool operator<(const char* in_pOther) const { return compare(in_pOther) < 0; }
    bool operator>(const char* in_pOther) const { return compare(in_pOther) > 0; }

    // An empty side makes the result share the other side's StringData.
    sharedstring operator+(const sharedstring& in_rOther) const;

    sharedstring& operator+=(const sharedstring& in_rOther);
    sharedstring& operator+=(const std::string& in_rText);
    sharedstring& operator+=(const char* in_pText);
    // A null pointer or a length of 0 changes nothing.
    sharedstring& append(const char* in_pText, std::size_t in_Length);
    void clear();

private:
    friend class dmfrontend::DataID;
    friend class DataID;

    // Gives this string a StringData of its own when it shares one.
    void forceunique();
    // Releases the current StringData and takes in_pData, whose reference is already counted.
    void Replace(StringData* in_pData);

    StringData* mData;
};

QUILLCPPDLLEXPORT sharedstring operator+(const std::string& in_rLeft, const sharedstring& in_rRight);

inline bool operator==(const std::string& in_rLeft, const sharedstring& in_rRight) {
    return in_rRight.compare(in_rLeft) == 0;
}
inline bool operator!=(const std::string& in_rLeft, const sharedstring& in_rRight) {
    return in_rRight.compare(in_rLeft) != 0;
}
inline bool operator<(const std::string& in_rLeft, const sharedstring& in_rRight) {
    return in_rRight.compare(in_rLeft) > 0;
}
inline bool operator>(const std::string& in_rLeft, const sharedstring& in_rRight) {
    return in_rRight.compare(in_rLeft) < 0;
}

} // namespace quill::compiler::core
