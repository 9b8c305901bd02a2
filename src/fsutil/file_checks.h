// The two file system tests that the FilePath operations share (whether a path exists is
// runtime::Exists).
#pragma once

#include <string>

#include "platform/win32.h"
#include "runtime/win32_calls.h"

namespace fsutil {

inline bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Keeps every other attribute; nothing to do for a path that is not there. Callers go on to delete
// or replace the file, and a file that stays read-only makes that call fail, which they check.
inline void ClearReadOnly(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    static_cast<void>(SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY));
  }
}

}  // namespace fsutil
