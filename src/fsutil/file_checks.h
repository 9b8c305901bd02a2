// What the file operations share: whether a path is a folder (whether it exists is
// runtime::Exists), and the read-only attribute taken off, by path or through a held handle.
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

// Nothing to do for a path that is not there. Callers go on to delete or replace the file, and a
// file that stays read-only makes that call fail, which they check.
inline void ClearReadOnly(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    static_cast<void>(SetFileAttributesW(path.c_str(), WithoutReadOnly(attributes)));
  }
}

}  // namespace fsutil
