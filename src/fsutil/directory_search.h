// One directory search over the platform's find-first / find-next calls, yielding each entry's
// name, whether it is a folder, and its full path in the absolute form of the searched folder.
#pragma once

#include <string>

#include "platform/win32.h"
#include "runtime/win32_calls.h"

namespace fsutil {

class DirectorySearch {
 public:
  // Starts the search and moves to its first entry; false when it cannot start (no such folder,
  // no match, or a pattern the search refuses for its length).
  bool Start(const std::wstring& pattern);
  // Moves to the next entry; false when there is none.
  bool Next();

  std::wstring Name() const { return found_.cFileName; }
  bool IsFolder() const { return (found_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  // A link of any kind (symbolic link, junction, or a tag the library does not know).
  bool IsLink() const { return (found_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
  bool IsDotEntry() const;
  // The absolute folder of the pattern (ending with a backslash) followed by the entry's name.
  std::wstring FullPath() const { return folder_ + Name(); }

 private:
  runtime::SearchHandle handle_;
  std::wstring folder_;
  WIN32_FIND_DATAW found_{};
};

}  // namespace fsutil
