#include "fsutil/file_content.h"

#include <vector>

#include "fsutil/file_path.h"
#include "runtime/win32_calls.h"

namespace fsutil {

namespace {

constexpr DWORD kChunk = 1 << 20;

DWORD WriteFlushed(const std::wstring& path, std::string_view bytes) {
  runtime::KernelHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Holds()) return GetLastError();
  while (!bytes.empty()) {
    auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes.data(), size, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_ACCESS_DENIED;
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(file.Get())) return GetLastError();
  return file.Close() ? ERROR_SUCCESS : GetLastError();
}

DWORD PutInPlace(const std::wstring& aside, const std::wstring& path) {
  BOOL placed =
      GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES
          ? ReplaceFileW(path.c_str(), aside.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
          : MoveFileExW(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  return placed ? ERROR_SUCCESS : GetLastError();
}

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

DWORD ReplaceFileContent(const std::wstring& path, std::string_view bytes) {
  std::wstring folder = FilePath(path).ParentFolder();
  std::vector<wchar_t> aside(MAX_PATH + 1, L'\0');
  if (GetTempFileNameW(folder.empty() ? L"." : folder.c_str(), L"ini", 0, aside.data()) == 0) return GetLastError();
  std::wstring asidePath(aside.data());
  DWORD error = WriteFlushed(asidePath, bytes);
  if (error == ERROR_SUCCESS) error = PutInPlace(asidePath, path);
  // The step that failed is what the caller reports; a file aside that cannot be removed either
  // stays under its temporary name, the target whole.
  if (error != ERROR_SUCCESS) static_cast<void>(DeleteFileW(asidePath.c_str()));
  return error;
}

}  // namespace fsutil
