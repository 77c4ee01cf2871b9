// Helpers that write masks and payload masks as short texts and read them back.
#pragma once

// Masks as short texts: "{a.x, b}" lists the paths in mask order, "(root)" is the root path and
// "{}" the empty mask. Payload masks write each item after its path: "{a.x:3, b:1}".

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core::testing {

inline constexpr std::string_view kRootText = "(root)";

inline std::string PathText(const TypePath& in_rPath) {
    return in_rPath.IsEmpty() ? std::string(kRootText) : in_rPath.ToString();
}

inline TypePath ParsePathText(const Type& in_rType, std::string_view in_text) {
    if (in_text == kRootText)
        return TypePath::kRootPath;
    return in_rType.ParsePath(std::string(in_text).c_str());
}

// The comma-separated parts of "{...}", trimmed.
inline std::vector<std::string> SplitMaskText(std::string_view in_text) {
    std::vector<std::string> lParts;
    if (in_text.size() >= 2 && in_text.front() == '{' && in_text.back() == '}')
        in_text = in_text.substr(1, in_text.size() - 2);
    std::size_t lStart = 0;
    while (lStart <= in_text.size()) {
        std::size_t lEnd = in_text.find(',', lStart);
        if (lEnd == std::string_view::npos)
            lEnd = in_text.size();
        std::string_view lPart = in_text.substr(lStart, lEnd - lStart);
        while (!lPart.empty() && lPart.front() == ' ')
            lPart.remove_prefix(1);
        while (!lPart.empty() && lPart.back() == ' ')
            lPart.remove_suffix(1);
        if (!lPart.empty())
            lParts.emplace_back(lPart);
        lStart = lEnd + 1;
    }
    return lParts;
}

template <class Item, class Rules>
std::string MaskText(const MaskT<Item, Rules>& in_rMask) {
    std::ostringstream lText;
    lText << '{';
    bool lFirst = true;
    for (const auto& lEntry : in_rMask) {
        if (!lFirst)
            lText << ", ";
        lFirst = false;
        lText << PathText(lEntry.first);
        if constexpr (!MaskT<Item, Rules>::kIsPlain)
            lText << ':' << lEntry.second;
    }
    lText << '}';
    return lText.str();
}

// A plain mask of the type with the listed paths, e.g. MakeMask(type, "{a.x, b}").
inline Mask MakeMask(const Type& in_rType, std::string_view in_text) {
    Mask lMask(in_rType);
    for (const std::string& lPart : SplitMaskText(in_text))
        lMask.Add(ParsePathText(in_rType, lPart));
    return lMask;
}

// A payload mask whose items are read from the text after each path: "{a.x:3, b:1}".
template <class PayloadMask>
PayloadMask MakePayloadMask(const Type& in_rType, std::string_view in_text) {
    PayloadMask lMask(in_rType);
    for (const std::string& lPart : SplitMaskText(in_text)) {
        const std::size_t lColon = lPart.rfind(':');
        typename PayloadMask::ItemType lItem{};
        std::istringstream(lPart.substr(lColon + 1)) >> lItem;
        lMask.Add(ParsePathText(in_rType, lPart.substr(0, lColon)), lItem);
    }
    return lMask;
}

} // namespace quill::compiler::core::testing
