#include "runtime/bex_io_file.h"

#include "platform/unicode.h"

namespace runtime {

namespace {
constexpr DWORD kHeadSize = 256;

std::uint64_t CurrentPosition(HANDLE handle) {
  LONG high = 0;
  DWORD low = SetFilePointer(handle, 0, &high, FILE_CURRENT);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low;
}
}  // namespace

void AppendTextBytes(std::string& out, std::wstring_view text, std::int32_t charSize) {
  if (charSize == 2) {
    unicode::AppendUtf16LeBytes(out, text);
    return;
  }
  out.reserve(out.size() + text.size());
  for (wchar_t c : text) out.push_back(static_cast<unsigned>(c) <= 0xFF ? static_cast<char>(c) : '?');
}

std::string TextBytes(const std::wstring& text, std::int32_t charSize) {
  std::string bytes;
  AppendTextBytes(bytes, text, charSize);
  return bytes;
}

BexIoFile::~BexIoFile() { Close(); }

void BexIoFile::Close() {
  // Nothing was written through a handle this class closes that a failed close could lose: Write
  // has already reported its own result.
  static_cast<void>(handle_.Close());
}

HRESULT BexIoFile::Open(const std::wstring& path, DWORD desiredAccess, DWORD creationDisposition, DWORD flags) {
  Close();
  *handle_.Receive() = CreateFileW(path.c_str(), desiredAccess, 0, nullptr, creationDisposition, flags, nullptr);
  if (!handle_.Holds()) return HRESULT_FROM_WIN32(GetLastError());

  DWORD high = 0;
  DWORD low = GetFileSize(handle_.Get(), &high);
  if (!(low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)) {
    fileSize_ = (static_cast<std::uint64_t>(high) << 32) | low;
  }

  DWORD headSize = fileSize_ < kHeadSize ? static_cast<DWORD>(fileSize_) : kHeadSize;
  std::string head(headSize, '\0');
  DWORD read = 0;
  // A head that cannot be read stays zero bytes, which do not test as Unicode: the file is then
  // read and written one byte per character, as an empty one is.
  static_cast<void>(ReadFile(handle_.Get(), head.data(), headSize, &read, nullptr));
  // Back to the start, where a handle opened a moment ago can always go.
  static_cast<void>(SetFilePointer(handle_.Get(), 0, nullptr, FILE_BEGIN));

  isUnicode_ = IsTextUnicode(head.data(), static_cast<int>(headSize), nullptr);
  charSize_ = isUnicode_ ? 2 : 1;
  return S_OK;
}

BOOL BexIoFile::ReadLine(std::wstring& line) {
  if (!handle_.Holds() || CurrentPosition(handle_.Get()) >= fileSize_) return FALSE;
  line.clear();
  while (CurrentPosition(handle_.Get()) < fileSize_) {
    unsigned char bytes[2] = {0, 0};
    DWORD read = 0;
    if (!ReadFile(handle_.Get(), bytes, static_cast<DWORD>(charSize_), &read, nullptr) || read == 0) break;
    auto c = static_cast<wchar_t>(charSize_ == 2 ? (bytes[0] | (bytes[1] << 8)) : bytes[0]);
    if (c == L'\n') break;
    line.push_back(c);
  }
  return TRUE;
}

HRESULT BexIoFile::Write(const std::wstring& text) {
  std::string bytes = TextBytes(text, charSize_);
  DWORD written = 0;
  BOOL ok = WriteFile(handle_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return ok ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

}  // namespace runtime
