// Stand-in item library: loading a library file, with limits against hostile input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "quill/datamodel/librarybuilder.h"

namespace quill::datamodel {

// Limits against hostile library files.
inline constexpr std::size_t kMaxLibraryFileBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxLibraryNestingDepth = 32;
inline constexpr std::size_t kMaxLibraryTypes = 65536;
inline constexpr std::size_t kMaxLibraryItems = 65536;
// Members, parameters, enum values, IsA parents of one type; ports, solve signatures,
// metadata keys, include files and paths of one item.
inline constexpr std::size_t kMaxLibraryListEntries = 4096;
// Nodes and connections of one compound.
inline constexpr std::size_t kMaxLibraryGraphEntries = 262144;

// How the relative include paths of compounds are kept: as written, or as folders under the
// library file's own folder (a tool that runs the C++ compiler elsewhere needs those).
enum class IncludePaths { AsWritten, FromLibraryFolder };

// Loads a library file (JSON, see FORMAT.md). Bad input gives an error naming its place; nothing
// is half-loaded.
LibraryResult LoadItemLibraryFile(const std::string& in_path, IncludePaths in_includePaths = IncludePaths::AsWritten);
// A non-empty in_includeBase is the folder that relative include paths are resolved against.
LibraryResult LoadItemLibraryText(std::string_view in_text, const std::string& in_includeBase = {});

} // namespace quill::datamodel
