// A file the actions read, write, copy over, restore, delete or grant access to, opened once. A
// path names a file only for as long as nobody changes a folder on the way: with the system
// account's rights, a file opened anew for each step could be another one each time (a junction
// swapped in after a check leads a write, a grant or a restore to a file of a user's choosing).
// Every step here goes through the handle opened first, or through its held folder, and the path
// stays a name for the log.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fsutil/access_list.h"
#include "platform/win32.h"
#include "runtime/result.h"
#include "runtime/win32_calls.h"

namespace fsutil {

class TargetFile {
 public:
  // Opens the file as itself (a link under its name is not followed), for reading, else only to
  // ask about it, with the extra rights given (WRITE_DAC to grant access, DELETE to remove it)
  // where they are to be had, sharing reading, writing and deletion; whether it may be written is
  // asked as the profile functions ask it. The folder that holds it (or would hold a missing
  // one) is opened too, and kept from being renamed or deleted while the object lives. With
  // refuseLinks, both handles are checked to hold what the path names, with no link on the way,
  // and the file to have no other name (a hard link).
  TargetFile(std::wstring path, bool refuseLinks, DWORD extraAccess = 0);
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;
  ~TargetFile() = default;

  const std::wstring& Path() const { return path_; }

  // True when the link check was asked for and the file, its folder or a folder on the way is a
  // link, either handle holds something other than the path names (an object-manager redirect), or
  // the file has more than one name.
  bool ReachedThroughLink() const { return throughLink_; }

  // ERROR_SUCCESS when the file is held for reading and writing; otherwise why it could not be
  // opened so: ERROR_FILE_NOT_FOUND for a missing file in an existing folder, ERROR_PATH_NOT_FOUND
  // without the folder, ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ...
  DWORD WriteOpenError() const { return writeError_; }
  // The file is not there (nor, maybe, its folder).
  bool Missing() const {
    return !file_->Holds() && (writeError_ == ERROR_FILE_NOT_FOUND || writeError_ == ERROR_PATH_NOT_FOUND);
  }
  // The file's size; nothing when no file is held.
  std::optional<std::uint64_t> Size() const;

  // Every byte of the held file; on failure the error of opening it for reading or of the
  // read (bytes are then empty): ERROR_FILE_TOO_LARGE, before anything is read, for one of more
  // than kLargestFileRead bytes (fsutil/file_content.h).
  runtime::Result ReadContent(std::string& bytes) const;
  // The same bytes as a copy reads them, through a second open that shares only reading, so that a
  // file another process may be writing is not copied half written (ERROR_SHARING_VIOLATION, as
  // CopyFileW refuses it); that open must lead to the file held (ERROR_CANT_RESOLVE_FILENAME). A
  // file too large to read gives ERROR_FILE_TOO_LARGE, as ReadContent.
  runtime::Result ReadForCopy(std::string& bytes) const;
  // The held file's DACL in its binary layout (empty when it has none), with its protection.
  runtime::Result ReadAccessList(AccessList& list) const;

  // Writes the bytes to a new file beside the target, flushes them and renames that file, by its
  // handle, to the target's full path, while the checked folder is held: a process that dies at any
  // point leaves the old file or the new one. The new file keeps the target's attributes, owner
  // (where the account may name it, as ReplaceFileW keeps it) and DACL with its protection; a
  // missing target's new file gets what its folder passes on. The new file has that DACL from its
  // creation, before any byte is in it, and a random name ("ini" and 16 hexadecimal digits, ".tmp"):
  // nobody whom the target's list keeps out may open it meanwhile, and nobody can take its name
  // beforehand. A read-only target is refused, as ReplaceFileW refuses it. Afterwards the object
  // holds the new file. On failure the error of the step that failed (ERROR_CANT_RESOLVE_FILENAME
  // when the folder is no longer the one checked); the target is then as it was and the new file
  // is gone.
  runtime::Result Replace(std::string_view bytes);
  // Replace for a file put back from its backup: with the DACL given, protected or not as it was,
  // and over a read-only target too, which stays read-only (that needs FILE_WRITE_ATTRIBUTES).
  runtime::Result Restore(std::string_view bytes, const AccessList& accessList);

  // Adds an access-allowed entry for Authenticated Users with these rights to the held file's DACL.
  // Fails with ERROR_PATH_NOT_FOUND for a missing file, ERROR_CANT_RESOLVE_FILENAME for a target
  // found reached through a link, ERROR_NOT_SUPPORTED for what is not a file (a folder, where the
  // entry would reach every file below, or a reparse point of any tag), or the error of the step
  // that failed.
  runtime::Result GrantToEveryUser(DWORD accessMask) const;

  // Deletes the held file, by its handle; the object then holds none.
  runtime::Result Delete();

 private:
  void Open();
  void CheckLinks();
  runtime::Result Put(std::string_view bytes, const AccessList* accessList, DWORD readOnly = 0);

  std::wstring path_;
  std::wstring fullPath_;
  std::wstring folderPath_;
  bool refuseLinks_;
  DWORD extraAccess_;
  bool throughLink_ = false;
  DWORD access_ = 0;
  DWORD writeError_ = ERROR_SUCCESS;
  DWORD readError_ = ERROR_SUCCESS;
  DWORD folderError_ = ERROR_SUCCESS;
  // A pointer, so that the new content's handle can take its place.
  std::unique_ptr<runtime::KernelHandle> file_;
  runtime::KernelHandle folder_;
};

// Creates the folder and each one missing above it, one at a time from its drive's or share's root.
// Every folder on the way is opened as itself and held, without sharing deletion, until the last
// is there, so that none can be renamed or swapped for a link meanwhile. With refuseLinks each is
// checked on its handle as a target's folder is (no link of any tag, the handle holds the path
// meant), also one just made: ERROR_CANT_RESOLVE_FILENAME, with that folder's path as the result's
// context, and nothing is made below it. Otherwise success when the folder is there, or the error
// (with the path) of the folder that could not be made or opened.
runtime::Result CreateFolderPath(const std::wstring& folder, bool refuseLinks);

}  // namespace fsutil
