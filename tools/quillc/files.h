// File reading and writing of quillc: every problem becomes an error text, never an exception.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillc {

// The bytes of a regular file; false, with the reason, for a missing, unreadable or special file.
bool ReadWholeFile(const std::string& in_rPath, std::vector<char>& out_rBytes, std::string& out_rError);

// Whether an output can be written at the path: its folder exists and is writable, and the path
// is not a folder or another special file. Checked before a compile starts.
bool CheckOutputPath(const std::string& in_rPath, std::string& out_rError);

// Writes the bytes into a new file of the same folder and renames it over the path, so that the
// path holds either its old content or all of the new one; nothing is left behind on failure.
bool WriteFileAtomically(const std::string& in_rPath, const void* in_pBytes, std::size_t in_uSize,
                         std::string& out_rError);

} // namespace quillc
