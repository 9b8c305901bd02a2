// A file's whole content read at once, by path: for the action's own files and what it only reads.
// What it writes, copies over or replaces goes through fsutil::TargetFile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32.h"

namespace fsutil {

// Every byte of an existing file, opened for the given access (GENERIC_READ, with GENERIC_WRITE to
// learn whether it may be written) and sharing reading and writing, as the profile functions open
// it. ERROR_SUCCESS, or the error of opening or reading it (bytes are then empty).
DWORD ReadFileContent(const std::wstring& path, DWORD access, std::string& bytes);

// The size of an existing file in bytes; nullopt when it cannot be opened (the last error says why).
std::optional<std::uint64_t> FileSize(const std::wstring& path);

}  // namespace fsutil
