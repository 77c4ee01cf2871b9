// Items of a library compiled to C++ through the driver, with the compiler's own C++ backend.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/compilephases.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/targetplatform.h"
#include "passthroughphases.h"

namespace cppgentest {

namespace dm = quill::datamodel;
namespace qc = quill::compiler;

class KeepingReporter : public qc::ErrorReporter {
public:
    using ErrorReporter::Report;
    void Report(ELevel, const char* in_pMessage) override { mMessages.emplace_back(in_pMessage); }
    std::vector<std::string> mMessages;
};

struct CompiledItem {
    std::int32_t mResult = -1;
    std::string mHeader;  // the text header
    std::string mProgram; // what follows it
    std::vector<std::string> mMessages;
};

// Compiles the item of the kind and name of a library text to the language, with graph
// optimisation off unless asked.
inline CompiledItem CompileItem(const dm::ItemLibraryAccessor& in_rLibrary, const dm::ItemID& in_item,
                                qc::TargetLanguage::Enum in_language = qc::TargetLanguage::Cpp,
                                const qc::CompilePhases& in_rPhases = PassThroughPhases(),
                                bool in_bOptimise = false) {
    qc::TargetPlatform lPlatform;
    lPlatform.SetLanguage(in_language);
    qc::OptimizationSettings lSettings;
    lSettings.SetOptimizationEnabled(in_bOptimise);
    qc::backend::DataStorage lStorage;
    KeepingReporter lReporter;
    const QlwUID lUID{"00112233-4455-6677-8899-aabbccddeeff", true};
    CompiledItem lItem;
    lItem.mResult = qc::CompileWithPhases(in_rLibrary, in_item, lUID, lUID, lPlatform, lSettings, lStorage, nullptr,
                                          nullptr, &lReporter, in_rPhases);
    const auto* lBytes = reinterpret_cast<const char*>(lStorage.GetBuffer(0));
    if (lBytes != nullptr) {
        lItem.mHeader.assign(lBytes, lStorage.GetHeaderSize());
        lItem.mProgram.assign(lBytes + lStorage.GetHeaderSize(), lStorage.GetNeededSize() - lStorage.GetHeaderSize());
    }
    lItem.mMessages = lReporter.mMessages;
    return lItem;
}

// The item of the kind and name, invalid when there is none.
inline dm::ItemID FindItem(const dm::ItemLibraryAccessor& in_rLibrary, dm::ItemType in_kind,
                           const std::string& in_name) {
    for (const dm::ItemAccessor& lItem : in_rLibrary.GetTOC(in_kind)) {
        std::string lName;
        in_rLibrary.GetItemName(lItem, lName, true, nullptr);
        if (lName == in_name)
            return lItem.GetItemID();
    }
    return dm::ItemID();
}

} // namespace cppgentest
