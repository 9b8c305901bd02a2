#include "runtime/bex_io_file.h"

#include "text/byte_order.h"
#include "text/unicode.h"

namespace runtime {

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

  std::string head(text::kUtf16LeMark.size(), '\0');
  DWORD read = 0;
  // A head that cannot be read holds no mark: the file is then written one byte per character, as
  // an empty one is.
  if (!ReadFile(handle_.Get(), head.data(), static_cast<DWORD>(head.size()), &read, nullptr)) read = 0;
  head.resize(read);
  // Back to the start, where a handle opened a moment ago can always go.
  static_cast<void>(SetFilePointer(handle_.Get(), 0, nullptr, FILE_BEGIN));
  charSize_ = text::ByteOrderMark(head).encoding == text::Encoding::Utf16Le ? 2 : 1;
  return S_OK;
}

HRESULT BexIoFile::Write(const std::wstring& text) {
  std::string bytes = TextBytes(text, charSize_);
  DWORD written = 0;
  BOOL ok = WriteFile(handle_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return ok ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

}  // namespace runtime
