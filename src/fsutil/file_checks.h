// What the file operations share: whether a path is a folder (whether it exists is
// runtime::Exists), and a file's attributes with read-only taken off.
#pragma once

#include <string>

#include "platform/win32.h"
#include "runtime/win32_calls.h"

namespace fsutil {

inline bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The attributes without read-only, every other one kept.
constexpr DWORD WithoutReadOnly(DWORD attributes) { return attributes & ~FILE_ATTRIBUTE_READONLY; }

}  // namespace fsutil
