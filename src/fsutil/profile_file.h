// One INI file read from disk once and held as a document for the length of an action. Its reads
// answer as the platform's profile functions answer the calls the actions used to make, and its
// changes are made in memory with exactly the effects those functions would have had in the same
// order; Save then puts the file on disk once, crash-safely, when they would have changed or
// created it. The file's state on disk must not change meanwhile by other means.
//
// The system's rules the answers follow:
// - Section and key names compare ASCII letters without regard to case; other characters must be
//   the same. Reading and setting a key ignore the blanks around the names asked for; HasSection,
//   FirstEntry, the removals and WriteEmptySection's clearing take the names as given.
// - Only the first section of a name is read (an empty name reads a "[]" section before the lines
//   above the first header). A line without "=" holds no value: it is no key.
// - A value reads back without one pair of matching quotes around it, cut at kLongestValueRead
//   characters.
// - A missing file in an existing folder reads as an empty one, and a change creates it. One that
//   cannot be opened at all (its folder missing, too large to read) holds nothing and refuses
//   every change; one that may be read but not written answers reads and refuses changes.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "fsutil/target_file.h"
#include "inifile/ini_file.h"
#include "platform/win32.h"
#include "runtime/result.h"

namespace fsutil {

// The system's ANSI code page, as the platform's profile functions convert 8-bit files with it.
const inifile::AnsiCodePage& SystemAnsiCodePage();

// The most characters of a value a read gives back: the installation has always read values into
// a text buffer of 2,080 characters, whose last one is the terminating NUL; the rest is cut.
inline constexpr std::size_t kLongestValueRead = 2079;
// The most characters of a section's first entry a read gives back: that buffer holds the entries
// as a list, which ends in one more NUL.
inline constexpr std::size_t kLongestEntryRead = kLongestValueRead - 1;

class ProfileFile {
 public:
  // The file the target holds, opened (with or without the link check) by the caller, which keeps it
  // for as long as this object; Save replaces it through it.
  explicit ProfileFile(TargetFile& target);
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;
  ~ProfileFile() = default;

  const std::wstring& Path() const { return target_.Path(); }

  // Whether the file has a section of that name, with or without keys.
  bool HasSection(std::wstring_view section);
  // The key's value as a read gives it back; nothing when the key is absent.
  std::optional<std::wstring> ReadValue(std::wstring_view section, std::wstring_view key);
  bool HasKey(std::wstring_view section, std::wstring_view key);
  // The section's first stored entry, comment lines (";") left out: "key=value", or a line
  // without "=" up to a NUL in it; cut at kLongestEntryRead characters. Empty when the section is
  // missing or has none.
  std::wstring FirstEntry(std::wstring_view section);
  // Whether a named section holds a named key (not a comment); false when the file is missing,
  // empty or holds only blank lines, comments or section headers. The lines above the first header
  // do not count, nor those of a section that repeats an earlier one's name, nor any of a section
  // whose first key is unnamed ("=value"): the system lists no keys for it.
  bool HoldsAnyKey();

  // Each change is false where the platform's write would have failed, changing nothing, with the
  // error it would have given in WriteError.
  // Sets the key in the first section of that name, adding what is missing at the end; the value
  // loses its leading blanks.
  bool SetValue(std::wstring_view section, std::wstring_view key, std::wstring_view value);
  // Removes the first key of that name, looking through every section of the name.
  bool RemoveKey(std::wstring_view section, std::wstring_view key);
  bool RemoveSection(std::wstring_view section);
  // The section written with no entries: every section of the name loses its keys, and an empty
  // one is added when none is there.
  bool WriteEmptySection(std::wstring_view section);
  DWORD WriteError() const { return writeError_; }

  // Success also with nothing to save; on failure the error of writing or replacing the file,
  // which is then as it was. Saved content counts as the file's own afterwards.
  runtime::Result Save();

 private:
  // Whether Save has something to put on disk.
  bool Pending() const { return changed_ || (written_ && !existed_); }
  void Read();
  // Each read and change sees the file as the previous change wrote it.
  void ReadBackIfNeeded();
  // Null when the file cannot be read.
  const inifile::IniDocument* Document();
  // The key, when it holds a value.
  const inifile::IniKey* FindKey(std::wstring_view section, std::wstring_view key);
  // Whether the file may be changed; the texts are those the change stores.
  bool BeginChange(std::initializer_list<std::wstring_view> stored);
  bool EndChange(bool changed);
  // Notes text that an 8-bit file cannot hold: it reads back otherwise than it was written.
  void NoteStored(std::wstring_view text);

  enum class Access { None, Read, ReadWrite };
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

// HoldsAnyKey for a file's bytes as read, for a file that is not on disk.
bool HoldsAnyKey(std::string_view bytes);

}  // namespace fsutil
