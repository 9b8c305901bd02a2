#include "fsutil/file_content.h"

#include <vector>

#include "runtime/win32_calls.h"

namespace fsutil {

namespace {

constexpr DWORD kChunk = 1 << 20;

}  // namespace

runtime::Result ReadWholeFile(HANDLE file, std::string& bytes) {
  bytes.clear();
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  // A size whose low word is all ones is a size when the call leaves no error.
  if (DWORD error = low == INVALID_FILE_SIZE ? GetLastError() : ERROR_SUCCESS; error != ERROR_SUCCESS) {
    return runtime::Result::Win32(error);
  }
  if (((std::uint64_t{high} << 32) | low) > kLargestFileRead) return runtime::Result::Win32(ERROR_FILE_TOO_LARGE);
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return runtime::Result::LastError();
  std::vector<char> chunk(kChunk);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk.data(), kChunk, &got, nullptr)) {
      runtime::Result failed = runtime::Result::LastError();
      bytes.clear();
      return failed;
    }
    if (got == 0) return {};
    // The file is shared for writing: it may have grown since its size was asked.
    if (bytes.size() + got > kLargestFileRead) {
      bytes.clear();
      return runtime::Result::Win32(ERROR_FILE_TOO_LARGE);
    }
    bytes.append(chunk.data(), got);
  }
}

runtime::Result ReadFileContent(const std::wstring& path, DWORD access, std::string& bytes) {
  bytes.clear();
  runtime::KernelHandle file(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Holds()) return runtime::Result::LastError(path);
  runtime::Result read = ReadWholeFile(file.Get(), bytes);
  return read.Ok() ? read : runtime::Result::Win32(read.Code(), path);
}

std::optional<std::uint64_t> FileSize(const std::wstring& path) {
  runtime::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Holds()) return std::nullopt;
  DWORD high = 0;
  DWORD low = GetFileSize(file.Get(), &high);
  return (std::uint64_t{high} << 32) | low;
}

runtime::Result WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  runtime::KernelHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Holds()) return runtime::Result::LastError(path);
  DWORD written = 0;
  runtime::Result result;
  if (WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == FALSE) {
    result = runtime::Result::LastError(path);
  } else if (written != bytes.size()) {
    result = runtime::Result::Win32(ERROR_DISK_FULL, path);
  }
  if (!file.Close() && result.Ok()) result = runtime::Result::LastError(path);
  if (result.Ok()) return result;
  // Half a file (a Unicode file without its whole byte-order mark) would be read as something else.
  // The write's error is what the caller gets; a file that cannot be deleted either is the half file.
  static_cast<void>(DeleteFileW(path.c_str()));
  return result;
}

}  // namespace fsutil
