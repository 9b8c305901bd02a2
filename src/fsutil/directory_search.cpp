#include "fsutil/directory_search.h"

#include <vector>

namespace fsutil {

namespace {

// The search refuses patterns that do not fit a classic path buffer.
constexpr std::size_t kLongestPattern = runtime::kPathBufferSize - 1;

// The absolute form of a search pattern's folder, ending with a backslash; empty when it has none.
std::wstring AbsoluteSearchFolder(const std::wstring& pattern) {
  std::vector<wchar_t> buffer(runtime::kPathBufferSize);
  LPWSTR filePart = nullptr;
  DWORD length = GetFullPathNameW(pattern.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), &filePart);
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetFullPathNameW(pattern.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), &filePart);
  }
  if (length == 0 || length >= buffer.size()) return {};
  std::wstring full(buffer.data(), length);
  if (filePart == nullptr) return full;
  return full.substr(0, static_cast<std::size_t>(filePart - buffer.data()));
}

}  // namespace

bool DirectorySearch::Start(const std::wstring& pattern) {
  // The previous search is over whether or not its handle closes cleanly.
  static_cast<void>(handle_.Close());
  if (pattern.size() > kLongestPattern) return false;
  folder_ = AbsoluteSearchFolder(pattern);
  if (folder_.empty()) return false;
  *handle_.Receive() = FindFirstFileW(pattern.c_str(), &found_);
  return handle_.Holds();
}

bool DirectorySearch::Next() { return handle_.Holds() && FindNextFileW(handle_.Get(), &found_) != FALSE; }

bool DirectorySearch::IsDotEntry() const {
  std::wstring name = Name();
  return name == L"." || name == L"..";
}

}  // namespace fsutil
