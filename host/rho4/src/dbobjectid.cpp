// DbObjectId: its text form and word access.
#include "rho4/dbobjectid.h"

#include <cstdio>

#include "rho4/exceptions.h"

namespace rho4 {

std::string DbObjectId::GetStr() const {
    if (!mValid)
        return std::string();
    char text[kTextLength + 1];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%04X%08X", static_cast<unsigned>(mWords[0]),
                  static_cast<unsigned>(mWords[1] >> 16), static_cast<unsigned>(mWords[1] & 0xFFFFu),
                  static_cast<unsigned>(mWords[2] >> 16), static_cast<unsigned>(mWords[2] & 0xFFFFu),
                  static_cast<unsigned>(mWords[3]));
    return std::string(text, kTextLength);
}

std::uint32_t DbObjectId::GetWord(std::size_t index) const {
    if (index >= mWords.size())
        throw DataModelEx::IndexOutOfRange("DbObjectId word index " + std::to_string(index) + " is past 3");
    return mWords[index];
}

} // namespace rho4
