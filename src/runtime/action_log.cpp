#include "runtime/action_log.h"

#include "runtime/bex_io_file.h"
#include "runtime/win32_calls.h"

namespace runtime {

namespace {

// A log that cannot be deleted (held by another process) is what the callers fall back on: a
// held "<log>.1" makes the move aside fail, a held log is appended to as it is.
void DeleteEvenReadOnly(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  static_cast<void>(SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY));
  static_cast<void>(DeleteFileW(path.c_str()));
}

// Moves a full log aside as "<log>.1", replacing an older one; false when the log stays (held by
// another process), which then simply grows on.
bool MoveFullLogAside(const std::wstring& path) {
  std::wstring previous = path + L".1";
  if (Exists(previous)) DeleteEvenReadOnly(previous);
  return MoveFileW(path.c_str(), previous.c_str()) != FALSE;
}

}  // namespace

void PrepareActionLog(const std::wstring& path) {
  if (Exists(path)) {
    BexIoFile existing;
    HRESULT opened = existing.Open(path, GENERIC_READ, OPEN_EXISTING);
    BOOL unicode = existing.IsUnicode();
    std::uint64_t size = existing.FileSize();
    existing.Close();
    if (SUCCEEDED(opened) && unicode) {
      if (size <= kActionLogLimitBytes || !MoveFullLogAside(path)) return;
    } else {
      DeleteEvenReadOnly(path);
    }
  }
  KernelHandle created(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!created.Holds()) return;
  // A log left empty still takes UTF-16 lines (an empty log counts as Unicode when appended to) and
  // is replaced by the next action's start, so a failed mark loses nothing.
  const unsigned char byteOrderMark[2] = {0xFF, 0xFE};
  DWORD written = 0;
  static_cast<void>(WriteFile(created.Get(), byteOrderMark, sizeof byteOrderMark, &written, nullptr));
}

DWORD AppendLogLine(const std::wstring& path, const std::wstring& message) {
  OpenActionLog log;
  DWORD error = log.Open(path);
  return error != ERROR_SUCCESS ? error : log.Append(path, message);
}

DWORD OpenActionLog::Open(const std::wstring& path) {
  Close();
  HRESULT opened = file_.Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (FAILED(opened)) return static_cast<DWORD>(opened) & 0xFFFFu;
  // An empty log gets UTF-16 text even though its empty head does not test as Unicode.
  charSize_ = file_.FileSize() == 0 ? 2 : file_.CharSize();
  // Moving to the end of an open file does not fail; the writes report what does.
  static_cast<void>(SetFilePointer(file_.Handle(), 0, nullptr, FILE_END));
  open_ = true;
  return ERROR_SUCCESS;
}

DWORD OpenActionLog::Append(const std::wstring& path, const std::wstring& message) {
  if (!open_) return AppendLogLine(path, message);
  std::string bytes = TextBytes(message + L"\r\n", charSize_);
  DWORD written = 0;
  if (!WriteFile(file_.Handle(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return GetLastError();
  }
  return ERROR_SUCCESS;
}

void OpenActionLog::Close() {
  file_.Close();
  open_ = false;
}

}  // namespace runtime
