#include "fsutil/profile_file.h"

#include "fsutil/file_content.h"
#include "inifile/profile_reads.h"
#include "inifile/profile_writes.h"

namespace fsutil {

// The profile functions open the file for reading (and writing, to change it) sharing both: a
// missing file in an existing folder reads as an empty one and is created by a write; a file that
// may be read but not written (read-only, or held by an open that does not share writing) still
// answers reads; one that cannot be opened at all answers reads with their defaults.
ProfileFile::ProfileFile(std::wstring path) : path_(std::move(path)) {
  std::string bytes;
  DWORD error = ReadFileContent(path_, GENERIC_READ | GENERIC_WRITE, bytes);
  if (error != ERROR_FILE_NOT_FOUND) writeError_ = error;
  if (error == ERROR_SUCCESS) {
    access_ = Access::ReadWrite;
  } else if (error == ERROR_FILE_NOT_FOUND) {
    access_ = Access::ReadWrite;
    return;
  } else if (error != ERROR_PATH_NOT_FOUND && ReadFileContent(path_, GENERIC_READ, bytes) == ERROR_SUCCESS) {
    access_ = Access::Read;
  } else {
    return;
  }
  existed_ = true;
  file_ = inifile::ReadIniFile(bytes);
}

void ProfileFile::ReadBackIfNeeded() {
  if (!changedSinceReadBack_ || file_.document.ReadsBackAsIs()) return;
  file_ = inifile::ReadBack(file_, writtenBytes_);
  changedSinceReadBack_ = false;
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

bool ProfileFile::Write(bool changed) {
  written_ = true;
  changed_ |= changed;
  changedSinceReadBack_ |= changed;
  return true;
}

bool ProfileFile::WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  if (access_ != Access::ReadWrite) return false;
  ReadBackIfNeeded();
  return Write(inifile::WriteString(file_.document, section, key, value));
}

bool ProfileFile::WriteSection(const wchar_t* section, const wchar_t* entries) {
  if (access_ != Access::ReadWrite) return false;
  ReadBackIfNeeded();
  return Write(inifile::WriteSection(file_.document, section, entries));
}

DWORD ProfileFile::Save() {
  if (!Pending()) return ERROR_SUCCESS;
  // The bytes the last changing call wrote; a write that changed nothing still created a missing
  // file, empty.
  if (changedSinceReadBack_) writtenBytes_ = inifile::WriteIniFile(file_);
  DWORD error = ReplaceFileContent(path_, changed_ ? writtenBytes_ : std::string());
  if (error != ERROR_SUCCESS) return error;
  existed_ = true;
  written_ = false;
  changed_ = false;
  return ERROR_SUCCESS;
}

}  // namespace fsutil
