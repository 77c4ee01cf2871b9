// A private temporary folder (mode 0700) that is removed with everything in it when it goes.
#pragma once

#include <filesystem>
#include <string>

namespace quill::cpptools {

class TempFolder {
public:
    TempFolder(); // check IsMade: the folder may not have been made
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    bool IsMade() const { return !mPath.empty(); }
    const std::filesystem::path& GetPath() const { return mPath; }
    const std::string& GetError() const { return mError; }

private:
    std::filesystem::path mPath;
    std::string mError;
};

} // namespace quill::cpptools
