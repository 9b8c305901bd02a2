/*
 * Thin wrappers over Win32 calls that turn a filled buffer or a BOOL into a wide string or a
 * Result. The path queries start with a MAX_PATH buffer, retry once with the size the system asks
 * for, and give an empty string on failure. Rename and delete act on an already open handle
 * through SetFileInformationByHandle.
 */
#include "runtime/win32_calls.h"

#include <algorithm>

namespace runtime {

// A buffer holding "ab\0cd" gives "ab"; a buffer with no null gives all of it.
std::wstring TextUpToNull(const std::vector<wchar_t>& buffer) {
  std::size_t length = 0;
  while (length < buffer.size() && buffer[length] != L'\0') ++length;
  return std::wstring(buffer.data(), length);
}

bool Exists(const std::wstring& path) { return _waccess(path.c_str(), 0) == 0; }

Result RenameByHandle(HANDLE file, const std::wstring& to) {
  // FILE_RENAME_INFO already declares one character of FileName, so this size leaves one spare;
  // FileNameLength, in bytes, marks where the name ends, so no null is written.
  std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(WCHAR));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(to.size() * sizeof(WCHAR));
  std::copy(to.begin(), to.end(), rename->FileName);
  if (SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != FALSE) return {};
  return Result::LastError(to);
}

Result DeleteByHandle(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE) return {};
  return Result::LastError();
}

std::wstring FinalPathOf(HANDLE handle) {
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  std::vector<wchar_t> buffer(kPathBufferSize);
  DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), kFlags);
  // When the buffer is too small, the call returns the size it needs, null included, instead of
  // the path length; there is one retry at that size, and a second such answer counts as failure.
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), kFlags);
  }
  if (length == 0 || length >= buffer.size()) return {};
  std::wstring path(buffer.data(), length);
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

std::wstring FullPathOf(const std::wstring& path) {
  std::vector<wchar_t> buffer(kPathBufferSize);
  DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  if (length == 0 || length >= buffer.size()) return {};
  return {buffer.data(), length};
}

std::wstring TemporaryFolder() {
  std::vector<wchar_t> folder(kPathBufferSize, L'\0');
  // A failed call leaves the buffer empty, which is the answer: no temporary folder.
  static_cast<void>(GetTempPathW(kPathBufferSize, folder.data()));
  return TextUpToNull(folder);
}

}  // namespace runtime
