#include "fsutil/profile_file.h"

#include <algorithm>
#include <cwchar>

#include "inifile/profile_reads.h"
#include "inifile/profile_writes.h"

namespace fsutil {

namespace {

std::wstring DecodeAnsi(std::string_view bytes) {
  if (bytes.empty()) return {};
  auto size = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), length);
  return text;
}

// Without flags the conversion writes a look-alike or '?' for what the code page lacks, as the
// profile functions do.
std::string EncodeAnsi(std::wstring_view text) {
  if (text.empty()) return {};
  auto size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(std::max(length, 0)), '\0');
  if (length > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace

const inifile::AnsiCodePage& SystemAnsiCodePage() {
  static const inifile::AnsiCodePage codePage{DecodeAnsi, EncodeAnsi};
  return codePage;
}

ProfileFile::ProfileFile(std::wstring path)
    : owned_(std::make_unique<TargetFile>(std::move(path), false)), target_(*owned_) {
  Read();
}

ProfileFile::ProfileFile(TargetFile& target) : target_(target) { Read(); }

// The profile functions open the file for reading (and writing, to change it) sharing both: a
// missing file in an existing folder reads as an empty one and is created by a write; a file that
// may be read but not written (read-only, or held by an open that does not share writing) still
// answers reads; one that cannot be opened at all answers reads with their defaults. So does one
// too large to read (ERROR_FILE_TOO_LARGE), which is never loaded.
void ProfileFile::Read() {
  std::string bytes;
  DWORD error = target_.WriteOpenError();
  if (error == ERROR_SUCCESS) error = target_.ReadContent(bytes);
  if (error != ERROR_FILE_NOT_FOUND) writeError_ = error;
  if (error == ERROR_SUCCESS) {
    access_ = Access::ReadWrite;
  } else if (error == ERROR_FILE_NOT_FOUND) {
    access_ = Access::ReadWrite;
    return;
  } else if (error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_TOO_LARGE &&
             target_.ReadContent(bytes) == ERROR_SUCCESS) {
    access_ = Access::Read;
  } else {
    return;
  }
  existed_ = true;
  file_ = inifile::ReadIniFile(bytes, SystemAnsiCodePage());
}

void ProfileFile::ReadBackIfNeeded() {
  if (!changedSinceReadBack_ || (file_.document.ReadsBackAsIs() && !lostTextSinceReadBack_)) return;
  file_ = inifile::ReadBack(file_, writtenBytes_, SystemAnsiCodePage());
  changedSinceReadBack_ = false;
  lostTextSinceReadBack_ = false;
}

DWORD ProfileFile::ReadString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer,
                              DWORD size) {
  if (access_ == Access::None) return inifile::ReadUnopened(key, defaultValue, buffer, size);
  ReadBackIfNeeded();
  return inifile::ReadString(file_.document, section, key, defaultValue, buffer, size);
}

DWORD ProfileFile::ReadSection(const wchar_t* section, wchar_t* buffer, DWORD size) {
  if (access_ == Access::None || section == nullptr || buffer == nullptr) return 0;
  ReadBackIfNeeded();
  return inifile::ListSection(file_.document, section, buffer, size, true);
}

DWORD ProfileFile::ReadSectionNames(wchar_t* buffer, DWORD size) {
  if (access_ == Access::None) return 0;
  ReadBackIfNeeded();
  return inifile::ListSectionNames(file_.document, buffer, size);
}

bool ProfileFile::HasSection(std::wstring_view section) {
  if (access_ == Access::None) return false;
  ReadBackIfNeeded();
  return file_.document.FirstSection(section, inifile::Naming::AsGiven) != nullptr;
}

bool ProfileFile::Write(bool changed) {
  written_ = true;
  changed_ |= changed;
  changedSinceReadBack_ |= changed;
  return true;
}

void ProfileFile::NoteStored(std::wstring_view text) {
  if (file_.encoding != inifile::TextEncoding::Ansi || lostTextSinceReadBack_) return;
  const inifile::AnsiCodePage& ansi = SystemAnsiCodePage();
  lostTextSinceReadBack_ = ansi.decode(ansi.encode(text)) != text;
}

bool ProfileFile::WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  if (access_ != Access::ReadWrite) return false;
  ReadBackIfNeeded();
  for (const wchar_t* text : {section, key, value}) {
    if (text != nullptr) NoteStored(text);
  }
  return Write(inifile::WriteString(file_.document, section, key, value));
}

bool ProfileFile::WriteSection(const wchar_t* section, const wchar_t* entries) {
  if (access_ != Access::ReadWrite) return false;
  ReadBackIfNeeded();
  if (section != nullptr) NoteStored(section);
  // The entries end at the first empty one.
  for (const wchar_t* entry = entries; entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    NoteStored(entry);
  }
  return Write(inifile::WriteSection(file_.document, section, entries));
}

DWORD ProfileFile::Save() {
  if (!Pending()) return ERROR_SUCCESS;
  // The bytes the last changing call wrote; a write that changed nothing still created a missing
  // file, empty.
  if (changedSinceReadBack_) writtenBytes_ = inifile::WriteIniFile(file_, SystemAnsiCodePage());
  DWORD error = target_.Replace(changed_ ? writtenBytes_ : std::string());
  if (error != ERROR_SUCCESS) return error;
  existed_ = true;
  written_ = false;
  changed_ = false;
  return ERROR_SUCCESS;
}

}  // namespace fsutil
