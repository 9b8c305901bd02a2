#include "runtime/action_log.h"

#include "platform/unicode.h"
#include "runtime/bex_io_file.h"
#include "runtime/printf_format.h"
#include "runtime/trust.h"
#include "runtime/win32_calls.h"

namespace runtime {

namespace {

// How many names the log may take, its own first ("PelmoCustom.log", then "PelmoCustom-2.log" up to
// "PelmoCustom-9.log"), before its lines reach the installer's log only.
constexpr int kLogNames = 9;
constexpr DWORD kLogAccess = GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL;

std::wstring OtherName(const std::wstring& path, int number) {
  std::size_t dot = path.rfind(L'.');
  std::size_t slash = path.rfind(L'\\');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + L"-" + std::to_wstring(number) + path.substr(dot);
}

// Why an existing log must not be touched: a link (whatever it points at), a file with a second
// name elsewhere, or one that someone the action does not trust owns or may change. Empty when
// it may be used.
std::wstring Distrust(HANDLE log) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(log, FileAttributeTagInfo, &tag, sizeof tag)) return L"its kind cannot be read";
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return L"it is a link";
  if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return L"it is a folder";
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(log, FileStandardInfo, &standard, sizeof standard)) {
    return L"its size cannot be read";
  }
  if (standard.NumberOfLinks > 1) return L"it has another name";
  std::wstring who;
  if (!OnlyTrustedMayChange(log, who).Ok()) return L"it may be changed by " + who;
  return {};
}

// Creates a new log holding only the UTF-16 byte-order mark; never opens one that is there. Its
// own access list keeps it one the next action trusts: in an elevated administrator's temporary
// folder, what the folder passes on lets the account's unelevated processes change it. A list
// that cannot be built leaves the folder's.
Result CreateLog(const std::wstring& path) {
  PrivateAccess access(UnelevatedHalf::kMayRead);
  KernelHandle created(CreateFileW(path.c_str(), GENERIC_WRITE, 0, access.Status().Ok() ? access.Attributes() : nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!created.Holds()) return Result::LastError(path);
  // A log left empty still takes UTF-16 lines (an empty log counts as Unicode when appended to).
  // A mark that cannot be written leaves an empty log, which takes UTF-16 lines as well.
  DWORD written = 0;
  static_cast<void>(WriteFile(created.Get(), unicode::kUtf16LeMark.data(),
                              static_cast<DWORD>(unicode::kUtf16LeMark.size()), &written, nullptr));
  return {};
}

enum class LogState { Ready, Held, PassedOver };

// Makes the log at path ready, acting only on the file it opened and checked: keeps a Unicode
// log, replaces anything else by a new one and moves a full one aside as "<log>.1".
LogState PrepareOneLog(const std::wstring& path, std::wstring& reason) {
  KernelHandle log(CreateFileW(path.c_str(), kLogAccess, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!log.Holds()) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return CreateLog(path).Ok() ? LogState::Ready : LogState::Held;
    // Held by another process: it simply grows on, as it always did.
    if (error == ERROR_SHARING_VIOLATION) return LogState::Held;
    reason = Printf(L"it cannot be opened, error %u", error);
    return LogState::PassedOver;
  }
  reason = Distrust(log.Get());
  if (!reason.empty()) return LogState::PassedOver;

  std::string head(2, '\0');
  DWORD read = 0;
  bool utf16 = ReadFile(log.Get(), head.data(), 2, &read, nullptr) && read == 2 && head == unicode::kUtf16LeMark;
  FILE_STANDARD_INFO standard{};
  // A size that cannot be read stays 0: the log counts as empty and is appended to as it is.
  static_cast<void>(GetFileInformationByHandleEx(log.Get(), FileStandardInfo, &standard, sizeof standard));
  bool empty = standard.EndOfFile.QuadPart == 0;
  if ((utf16 || empty) && static_cast<std::uint64_t>(standard.EndOfFile.QuadPart) <= kActionLogLimitBytes) {
    return LogState::Ready;
  }
  // A full log goes aside, anything else that is not UTF-16 goes; either way a new one starts. One
  // that stays (held by another process) grows on.
  bool gone = (utf16 ? RenameByHandle(log.Get(), path + L".1") : DeleteByHandle(log.Get())).Ok();
  // Closed only so that the new log may take the name; nothing was written through it.
  static_cast<void>(log.Close());
  if (!gone) return LogState::Held;
  return CreateLog(path).Ok() ? LogState::Ready : LogState::Held;
}

}  // namespace

std::wstring PrepareActionLog(std::wstring& path) {
  std::wstring passedOver;
  std::wstring candidate = path;
  for (int number = 2; number <= kLogNames + 1; ++number) {
    std::wstring reason;
    if (PrepareOneLog(candidate, reason) != LogState::PassedOver) {
      path = candidate;
      return passedOver;
    }
    passedOver += Printf(L"%s%s: %s", std::wstring(passedOver.empty() ? L"" : L"; "), candidate, reason);
    candidate = OtherName(path, number);
  }
  // Every name is taken by files the action does not trust: its lines reach the installer's log only.
  path.clear();
  return passedOver;
}

Result AppendLogLine(const std::wstring& path, const std::wstring& message) {
  OpenActionLog log;
  Result opened = log.Open(path);
  if (!opened.Ok()) return opened;
  Result appended = log.Append(path, message);
  Result written = log.Flush();
  return appended.Ok() ? written : appended;
}

Result OpenActionLog::Open(const std::wstring& path) {
  Close();
  if (path.empty()) return Result::Win32(ERROR_PATH_NOT_FOUND);
  // The log was made ready a moment ago; a link put in its place since is not followed.
  Result opened = Result::FromHResult(
      file_.Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT), path);
  if (!opened.Ok()) return opened;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(file_.Handle(), FileAttributeTagInfo, &tag, sizeof tag) ||
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    file_.Close();
    return Result::Win32(ERROR_ACCESS_DENIED, path);
  }
  // An empty log gets UTF-16 text even though its empty head does not test as Unicode.
  charSize_ = file_.FileSize() == 0 ? 2 : file_.CharSize();
  // Moving to the end of an open file does not fail; the writes report what does.
  static_cast<void>(SetFilePointer(file_.Handle(), 0, nullptr, FILE_END));
  open_ = true;
  path_ = path;
  return {};
}

Result OpenActionLog::Append(const std::wstring& path, const std::wstring& message) {
  if (!open_) return AppendLogLine(path, message);
  AppendTextBytes(waiting_, message, charSize_);
  AppendTextBytes(waiting_, L"\r\n", charSize_);
  if (waiting_.size() >= kActionLogBatchBytes || message.find(L"!=> ") != std::wstring::npos) return Flush();
  return {};
}

Result OpenActionLog::Flush() {
  if (!open_ || waiting_.empty()) return {};
  DWORD written = 0;
  Result wrote;
  if (!WriteFile(file_.Handle(), waiting_.data(), static_cast<DWORD>(waiting_.size()), &written, nullptr)) {
    wrote = Result::LastError(path_);
  }
  // The buffer keeps its room for the next batch; lines that could not be written are not tried again.
  waiting_.clear();
  return wrote;
}

void OpenActionLog::Close() {
  // The last lines have nowhere else to go when they cannot be written: the installer's log has
  // them too.
  static_cast<void>(Flush());
  file_.Close();
  open_ = false;
}

}  // namespace runtime
