// A Windows path held as plain wide text: textual operations that never touch the file system,
// and the file and folder operations built on them. The backslash is the only separator, nothing
// is normalised and comparisons are exact; callers rely on the trailing-backslash behaviour of
// each operation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"

namespace fsutil {

// Which entries FilePath::List returns. Any other value returns none of its own but still recurses.
enum ListMode : int { Files = 0, Folders = 1 };

class FilePath {
 public:
  FilePath() = default;
  explicit FilePath(std::wstring text) : text_(std::move(text)) {}

  const std::wstring& Text() const { return text_; }

  // Text operations; the returning ones leave the path unchanged.
  // The path with exactly one backslash at its end.
  std::wstring Combine() const;
  // The path and name joined by exactly one backslash; an empty name or a single backslash adds none.
  std::wstring Combine(const std::wstring& name) const;
  // The last component; the untrimmed path itself when there is no separator past index 0.
  std::wstring FileName() const;
  // The containing folder with one trailing backslash, or empty.
  std::wstring ParentFolder() const;
  // The drive ("C:\") or share ("\\srv\share\") root, or empty.
  std::wstring Root() const;
  void StripToFileName();
  void RemoveLastComponent();

  // File system operations; results the Win32 way (nonzero success) or an empty list.
  // Creates the folder "path text + name" (no separator inserted), after the path's missing ancestors.
  BOOL CreateFolder(const std::wstring& name) const;
  // Full paths in pre-order; folders end with a backslash.
  std::vector<std::wstring> List(ListMode mode, bool recursive) const;
  // Copies the file (not a folder) to the destination, making its missing folders first; an
  // existing destination is replaced only with overwrite.
  BOOL Copy(const std::wstring& destination, bool overwrite) const;

 private:
  std::wstring text_;
};

// Windows takes "/" for a separator as it takes "\"; FilePath itself splits at "\" only.
bool IsPathSeparator(wchar_t c);

// What follows the last "\" or "/"; the whole text without one, empty after a trailing one. Unlike
// StripToFileName (which keeps "a/b" and "\x" whole and drops a trailing backslash), nothing of a
// folder is left: "..\x", "a/../x" and "\x" all give "x".
std::wstring NameAfterLastSeparator(std::wstring_view text);

// Replaces every occurrence of old, left to right, never rescanning inserted text; returns the count.
int ReplaceAll(std::wstring& text, std::wstring_view old, std::wstring_view replacement);

// True when the text holds a character below U+0020 (CR, LF, TAB, NUL, ...): no Windows path or
// file name holds one, and one that does could end a line of a file that records it.
bool HoldsControlCharacter(std::wstring_view text);

// The text for one line of a log, its control characters shown as \r, \n, \t or \xNN: a line
// break in a path or a manifest line would otherwise start a log line the action never wrote.
std::wstring OnOneLine(std::wstring_view text);

}  // namespace fsutil
