// One INI file read from disk once. The profile reads and writes of an action are made on it in
// memory by the INI engine, with exactly the effects the platform's profile functions would have
// had in the same order; Save then puts the file on disk once, crash-safely, when those calls
// would have changed or created it. The file's state on disk must not change meanwhile by other
// means.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "fsutil/target_file.h"
#include "inifile/ini_file.h"
#include "platform/win32.h"

namespace fsutil {

// The system's ANSI code page, as the platform's profile functions convert 8-bit files with it.
const inifile::AnsiCodePage& SystemAnsiCodePage();

class ProfileFile {
 public:
  // The file at the path, opened here, links followed.
  explicit ProfileFile(std::wstring path);
  // The file the target holds; it must outlive this object, and Save replaces it through it.
  explicit ProfileFile(TargetFile& target);
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;
  ~ProfileFile() = default;

  const std::wstring& Path() const { return target_.Path(); }

  // GetPrivateProfileStringW, GetPrivateProfileSectionW and GetPrivateProfileSectionNamesW: the
  // caller's buffer filled and the count returned as by the platform's profile functions.
  DWORD ReadString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer,
                   DWORD size);
  DWORD ReadSection(const wchar_t* section, wchar_t* buffer, DWORD size);
  DWORD ReadSectionNames(wchar_t* buffer, DWORD size);
  // Whether a section write under this name would find the file's section of that name (ASCII
  // letters without regard to case, other characters as given), with or without entries; false
  // when the file cannot be read.
  bool HasSection(std::wstring_view section);

  // WritePrivateProfileStringW and WritePrivateProfileSectionW (a null key removes the section, a
  // null value the key); false where the call would have failed, changing nothing, with the error
  // it would have given in WriteError.
  bool WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value);
  bool WriteSection(const wchar_t* section, const wchar_t* entries);
  DWORD WriteError() const { return writeError_; }

  // Whether Save has something to put on disk.
  bool Pending() const { return changed_ || (written_ && !existed_); }
  // ERROR_SUCCESS (also with nothing to save), or the error of writing or replacing the file, which
  // is then as it was. Saved content counts as the file's own afterwards.
  DWORD Save();

 private:
  void Read();
  // Each call sees the file as the previous one wrote it.
  void ReadBackIfNeeded();
  bool Write(bool changed);
  // Notes text that an 8-bit file cannot hold: it reads back otherwise than it was written.
  void NoteStored(std::wstring_view text);

  enum class Access { None, Read, ReadWrite };
  std::unique_ptr<TargetFile> owned_;
  TargetFile& target_;
  Access access_ = Access::None;
  DWORD writeError_ = ERROR_SUCCESS;
  bool existed_ = false;
  bool written_ = false;
  bool changed_ = false;
  // The document changed since it was last read back, whose bytes are then in writtenBytes_.
  bool changedSinceReadBack_ = false;
  bool lostTextSinceReadBack_ = false;
  std::string writtenBytes_;
  inifile::IniFile file_;
};

}  // namespace fsutil
