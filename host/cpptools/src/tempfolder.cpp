// TempFolder: mkdtemp under the system's temporary folder, removed recursively at the end.
#include "tempfolder.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace quill::cpptools {

// Makes a uniquely named folder and deletes it with its contents on destruction; a failure leaves
// mPath empty and the reason in mError.
TempFolder::TempFolder() {
    std::error_code lError;
    std::filesystem::path lParent = std::filesystem::temp_directory_path(lError);
    if (lError)
        lParent = "/tmp";
    lParent = std::filesystem::absolute(lParent, lError);
    std::string lTemplate = (lParent / "quill-cpptools-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> lBuffer(lTemplate.begin(), lTemplate.end());
    lBuffer.push_back('\0');
    if (::mkdtemp(lBuffer.data()) == nullptr) {
        mError = "cannot make a temporary folder in " + lParent.string() + ": " + std::strerror(errno);
        return;
    }
    mPath = lBuffer.data();
}

TempFolder::~TempFolder() {
    if (mPath.empty())
        return;
    // Receives a removal failure, which is ignored, instead of an exception leaving the
    // destructor.
    std::error_code lError;
    std::filesystem::remove_all(mPath, lError);
}

} // namespace quill::cpptools
