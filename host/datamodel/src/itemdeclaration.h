// LibraryBuilder's item declarations: the items and nodes collected before a build.
#pragma once

// The item declarations a LibraryBuilder collects (internal to the data model).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quill/datamodel/librarybuilder.h"

namespace quill::datamodel {

struct LibraryBuilder::ItemDeclaration {
    struct Node {
        std::uint64_t mID = 0;
        std::string mName;
        std::string mFunction;
        // Needed when the function's name belongs to more than one kind.
        std::optional<ItemType> mFunctionKind;
        std::string mPath;
        std::vector<std::pair<std::string, std::string>> mDefaults;
        struct PortType {
            std::string mPort;
            std::string mType;
            EPortDirection mDirection = EPortDirection::Any;
        };
        std::vector<PortType> mPortTypes;
        std::vector<PortSpec> mInputs;
        std::vector<PortSpec> mOutputs;
    };

    ItemType mKind = LibType::gInvalid;
    std::string mName;
    std::string mPath;
    std::optional<std::string> mUid;
    std::optional<std::string> mFolder;
    std::vector<PortSpec> mInputs;
    std::vector<PortSpec> mOutputs;
    std::vector<std::pair<std::string, std::string>> mMetadata;
    // Details that only some kinds take: the first one given names the detail for the error.
    std::vector<std::string> mGivenDetails;
    std::optional<std::string> mInit;
    std::vector<std::string> mSolves;
    std::optional<std::string> mTerm;
    std::optional<std::string> mLibrary;
    std::optional<std::string> mWorkingSpace;
    std::optional<std::string> mSpecialization;
    std::vector<std::pair<std::string, std::string>> mPortMap;
    bool mLooping = false;
    std::vector<std::string> mIncludeFiles;
    std::vector<std::string> mIncludePaths;
    std::pair<std::uint64_t, std::string> mInputNode{1, "Inputs"};
    std::pair<std::uint64_t, std::string> mOutputNode{2, "Outputs"};
    std::vector<Node> mNodes;
    std::vector<ConnectionSpec> mConnections;
    std::string mType;
    std::optional<std::string> mValue;
};

} // namespace quill::datamodel
