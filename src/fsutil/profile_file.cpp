#include "fsutil/profile_file.h"

#include <vector>

#include "fsutil/file_content.h"
#include "inifile/profile_reads.h"
#include "inifile/profile_writes.h"

namespace fsutil {

namespace {

std::wstring TextUpToNul(const std::vector<wchar_t>& buffer) {
  std::size_t length = 0;
  while (length < buffer.size() && buffer[length] != L'\0') ++length;
  return std::wstring(buffer.data(), length);
}

}  // namespace

// The profile functions open the file for reading (and writing, to change it) sharing both: a
// missing file in an existing folder reads as an empty one and is created by a write; a file that
// may be read but not written (read-only, or held by an open that does not share writing) still
// answers reads; one that cannot be opened at all answers reads with their defaults.
ProfileFile::ProfileFile(std::wstring path) : path_(std::move(path)) {
  std::string bytes;
  DWORD error = ReadFileContent(path_, GENERIC_READ | GENERIC_WRITE, bytes);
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

std::wstring ProfileFile::ReadString(const std::wstring& section, const std::wstring& key, const wchar_t* defaultValue,
                                     DWORD size) {
  ReadBackIfNeeded();
  std::vector<wchar_t> buffer(size, L'\0');
  if (access_ == Access::None) {
    inifile::ReadUnopened(key.c_str(), defaultValue, buffer.data(), size);
  } else {
    inifile::ReadString(file_.document, section.c_str(), key.c_str(), defaultValue, buffer.data(), size);
  }
  return TextUpToNul(buffer);
}

std::wstring ProfileFile::FirstSectionEntry(const std::wstring& section, DWORD size) {
  ReadBackIfNeeded();
  std::vector<wchar_t> buffer(size, L'\0');
  if (access_ != Access::None) inifile::ListSection(file_.document, section, buffer.data(), size, true);
  return TextUpToNul(buffer);
}

bool ProfileFile::Write(bool changed) {
  written_ = true;
  changed_ |= changed;
  changedSinceReadBack_ |= changed;
  return true;
}

bool ProfileFile::WriteString(const std::wstring& section, const wchar_t* key, const wchar_t* value) {
  if (access_ != Access::ReadWrite) return false;
  ReadBackIfNeeded();
  return Write(inifile::WriteString(file_.document, section.c_str(), key, value));
}

bool ProfileFile::WriteSection(const std::wstring& section, const wchar_t* entries) {
  if (access_ != Access::ReadWrite) return false;
  ReadBackIfNeeded();
  return Write(inifile::WriteSection(file_.document, section.c_str(), entries));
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
