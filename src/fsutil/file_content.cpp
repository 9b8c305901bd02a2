#include "fsutil/file_content.h"

#include <vector>

#include "runtime/win32_calls.h"

namespace fsutil {

namespace {

constexpr DWORD kChunk = 1 << 20;

}  // namespace

DWORD ReadFileContent(const std::wstring& path, DWORD access, std::string& bytes) {
  bytes.clear();
  runtime::KernelHandle file(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Holds()) return GetLastError();
  std::vector<char> chunk(kChunk);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), chunk.data(), kChunk, &got, nullptr)) {
      DWORD error = GetLastError();
      bytes.clear();
      return error;
    }
    if (got == 0) return ERROR_SUCCESS;
    bytes.append(chunk.data(), got);
  }
}

std::optional<std::uint64_t> FileSize(const std::wstring& path) {
  runtime::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Holds()) return std::nullopt;
  DWORD high = 0;
  DWORD low = GetFileSize(file.Get(), &high);
  return (std::uint64_t{high} << 32) | low;
}

}  // namespace fsutil
