#include "runtime/win32_calls.h"

namespace runtime {

std::wstring TextUpToNull(const std::vector<wchar_t>& buffer) {
  std::size_t length = 0;
  while (length < buffer.size() && buffer[length] != L'\0') ++length;
  return std::wstring(buffer.data(), length);
}

bool Exists(const std::wstring& path) { return _waccess(path.c_str(), 0) == 0; }

std::wstring TemporaryFolder() {
  std::vector<wchar_t> folder(kPathBufferSize, L'\0');
  // A failed call leaves the buffer empty, which is the answer: no temporary folder.
  static_cast<void>(GetTempPathW(kPathBufferSize, folder.data()));
  return TextUpToNull(folder);
}

}  // namespace runtime
