// A file's whole content read at once, and replaced so that a process that dies at any point, or
// a power cut after the replacement, leaves the old file or the new one, never a mix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32.h"

namespace fsutil {

// Every byte of an existing file, opened for the given access (GENERIC_READ, with GENERIC_WRITE to
// learn whether it may be written) and sharing reading and writing, as the profile functions open
// it. ERROR_SUCCESS, or the error of opening or reading it (bytes are then empty).
DWORD ReadFileContent(const std::wstring& path, DWORD access, std::string& bytes);

// The size of an existing file in bytes; nullopt when it cannot be opened (the last error says why).
std::optional<std::uint64_t> FileSize(const std::wstring& path);

// Writes the bytes to a new file beside the target, flushes them to the disk and puts that file in
// the target's place in one step: ReplaceFileW over an existing target, which keeps its access
// list and attributes, MoveFileExW (replacing, written through) for a new one. ERROR_SUCCESS, or
// the error of the step that failed; the target is then as it was and the file beside it is gone.
DWORD ReplaceFileContent(const std::wstring& path, std::string_view bytes);

}  // namespace fsutil
