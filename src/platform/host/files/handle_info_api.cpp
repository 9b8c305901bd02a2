// The calls that work on an open handle's file rather than its name: GetFinalPathNameByHandleW,
// GetFileInformationByHandleEx (basic, standard and attribute-tag information) and
// SetFileInformationByHandle (attributes, rename, also relative to a folder handle, and delete
// disposition).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "files/links.h"
#include "files/open_file.h"
#include "files/path_map.h"
#include "files/share_mode.h"
#include "folders/folder_paths.h"
#include "platform/unicode.h"
#include "security/access_check.h"

namespace fs = std::filesystem;
using standin::Fail;

namespace {

// The information calls compare the caller's buffer size against these sizes. A smaller buffer
// fails with ERROR_BAD_LENGTH before anything is written.
constexpr DWORD kFileBasicInfoSize = sizeof(FILE_BASIC_INFO);
constexpr DWORD kFileStandardInfoSize = sizeof(FILE_STANDARD_INFO);
constexpr DWORD kFileAttributeTagInfoSize = sizeof(FILE_ATTRIBUTE_TAG_INFO);

// Builds Windows attributes from a status that did not follow links, plus the entry's link kind.
// For example, a plain 0644 file gives FILE_ATTRIBUTE_NORMAL, a 0444 file gives READONLY, and a
// junction gives REPARSE_POINT | DIRECTORY.
DWORD AttributesOf(const fs::path& host, const struct stat& info) {
  DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  // Read-only comes from the owner's write bit, and never from a link's own mode bits.
  if (!S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  standin::LinkKind kind = standin::LinkKindOf(host);
  if (kind != standin::LinkKind::kNone) {
    attributes |= FILE_ATTRIBUTE_REPARSE_POINT | (standin::IsFolderLink(kind) ? FILE_ATTRIBUTE_DIRECTORY : 0);
  }
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// Renames the handle's entry. It needs DELETE on the handle and create rights in the new folder.
// An existing target is replaced only with ReplaceIfExists, DELETE access on it, no read-only
// regular file, and a delete share claim on it.
BOOL Rename(standin::OpenFile& file, const FILE_RENAME_INFO& info, DWORD size) {
  // FileNameLength counts bytes, so a count that is not whole wide characters is refused.
  if (size < offsetof(FILE_RENAME_INFO, FileName) || info.FileNameLength % sizeof(wchar_t) != 0) {
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  // The name needs no terminator: its length is FileNameLength / sizeof(wchar_t) characters.
  std::wstring name(info.FileName, info.FileNameLength / sizeof(wchar_t));
  fs::path to;
  if (info.RootDirectory != nullptr) {
    // Relative to a folder handle: the name is one entry of that folder.
    auto* folder = standin::KernelObjectAs<standin::OpenFile>(info.RootDirectory);
    if (folder == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    // A separator would name something outside the given folder, so only a single entry name is
    // accepted.
    if (name.find_first_of(L"\\/") != std::wstring::npos) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    to = folder->Now() / unicode::ToUtf8(name);
  } else {
    // Without a root handle, the name is a whole Windows path mapped to the host.
    to = standin::MapToHost(name);
  }
  fs::path from = file.Now();
  if ((standin::MapFileRights(file.Access()) & DELETE) == 0) return Fail(ERROR_ACCESS_DENIED, FALSE);
  std::error_code error;
  // Uses symlink_status so a link counts as a file entry, even when it leads to a folder. The
  // result picks which create right CheckCreate asks for on the new parent.
  bool folderEntry = fs::is_directory(fs::symlink_status(from, error));
  if (DWORD refused = standin::CheckCreate(to.parent_path(), folderEntry); refused != ERROR_SUCCESS) {
    return Fail(refused, FALSE);
  }
  bool replace = info.ReplaceIfExists != 0;
  // A file replaced is deleted: not a read-only one, and not one that is open.
  standin::ShareClaim replacing;
  // Uses symlink_status, so a link at the target name counts as existing even when it leads
  // nowhere.
  if (auto status = fs::symlink_status(to, error); fs::exists(status)) {
    if (!replace) return Fail(ERROR_ALREADY_EXISTS, FALSE);
    if (DWORD refused = standin::CheckAccess(to, DELETE); refused != ERROR_SUCCESS) return Fail(refused, FALSE);
    if (fs::is_regular_file(status) && standin::IsReadOnly(to)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    // Any refusal of the share claim is reported as ERROR_ACCESS_DENIED, whatever code was
    // returned.
    if (DWORD held = standin::ClaimShareAccess(to, standin::kDeleteAccess, 0, replacing); held != ERROR_SUCCESS) {
      return Fail(ERROR_ACCESS_DENIED, FALSE);
    }
  }
  // Without replace, RENAME_NOREPLACE makes the host refuse a target that appeared after the
  // existence check. That EEXIST becomes ERROR_ALREADY_EXISTS, like the earlier check.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), replace ? 0 : RENAME_NOREPLACE) != 0) {
    return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : standin::ErrorFromErrno(errno), FALSE);
  }
  // Stores the new name, which Now() falls back on when the kernel gives no name for the
  // descriptor.
  file.MovedTo(to);
  return TRUE;
}

// Of the attributes only the read-only one is kept (in the owner's write permission bit); times are
// not modelled and stay as they are.
BOOL SetAttributes(const standin::OpenFile& file, const FILE_BASIC_INFO& basic) {
  if ((standin::MapFileRights(file.Access()) & FILE_WRITE_ATTRIBUTES) == 0) return Fail(ERROR_ACCESS_DENIED, FALSE);
  // Zero attributes leave everything unchanged, but only after the access check has passed.
  if (basic.FileAttributes == 0) return TRUE;
  fs::path now = file.Now();
  struct stat info {};
  if (::stat(now.c_str(), &info) != 0) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // Keeps the permission, setuid, setgid and sticky bits, and drops the file type bits that chmod
  // does not take.
  mode_t mode = info.st_mode & 07777;
  // Setting read-only clears all three write bits, while clearing it restores only the owner's.
  // For example, 0664 becomes 0444, and 0444 becomes 0644.
  mode = (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? (mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH})
                                                               : (mode | S_IWUSR);
  // Every chmod failure is reported as ERROR_ACCESS_DENIED.
  return ::chmod(now.c_str(), mode) == 0 ? TRUE : Fail(ERROR_ACCESS_DENIED, FALSE);
}

}  // namespace

// The normalised DOS form, "\\?\C:\..." (or "\\?\UNC\server\share\..."), of what the handle
// holds: after every link on the way, or the link itself when it was opened as one.
extern "C" DWORD GetFinalPathNameByHandleW(HANDLE hFile, LPWSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags) {
  auto* file = standin::KernelObjectAs<standin::OpenFile>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, DWORD{0});
  // Only the normalized DOS form is produced, and any other flag combination fails.
  if (dwFlags != (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) return Fail(ERROR_INVALID_PARAMETER, DWORD{0});
  std::wstring path = standin::WindowsPathOf(file->Now());
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND, DWORD{0});
  // "\\server\share\x" becomes "\\?\UNC\server\share\x", and "C:\x" becomes "\\?\C:\x".
  path = path.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + path.substr(2) : L"\\\\?\\" + path;
  auto length = static_cast<DWORD>(path.size());
  // A buffer that is too small gets the needed size including the terminator, while success
  // returns the length without it. For example, with 10 characters a cch of 10 returns 11, and a
  // cch of 11 copies and returns 10.
  if (lpszFilePath == nullptr || cchFilePath <= length) return length + 1;
  path.copy(lpszFilePath, path.size());
  lpszFilePath[length] = L'\0';
  return length;
}

extern "C" BOOL GetFileInformationByHandleEx(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                             LPVOID lpFileInformation, DWORD dwBufferSize) {
  auto* file = standin::KernelObjectAs<standin::OpenFile>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (lpFileInformation == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  fs::path host = file->Now();
  struct stat info {};
  // The empty path with AT_EMPTY_PATH examines the descriptor itself, so the result holds after a
  // rename. AT_SYMLINK_NOFOLLOW makes a handle on a link report the link.
  if (::fstatat(file->Fd(), "", &info, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0)
    return Fail(ERROR_INVALID_HANDLE, FALSE);
  switch (FileInformationClass) {
    case FileBasicInfo: {
      if (dwBufferSize < kFileBasicInfoSize) return Fail(ERROR_BAD_LENGTH, FALSE);
      FILE_BASIC_INFO basic{};
      basic.FileAttributes = AttributesOf(host, info);
      // Joins the FILETIME's high and low halves into one 64-bit tick count, as LARGE_INTEGER
      // carries it.
      auto ticks = [](const struct timespec& time) {
        FILETIME stamp = standin::HostFileTime(time);
        LARGE_INTEGER value{};
        value.QuadPart =
            static_cast<std::int64_t>((static_cast<std::uint64_t>(stamp.dwHighDateTime) << 32) | stamp.dwLowDateTime);
        return value;
      };
      // CreationTime and ChangeTime both come from the host's status-change time.
      basic.CreationTime = ticks(info.st_ctim);
      basic.LastAccessTime = ticks(info.st_atim);
      basic.LastWriteTime = ticks(info.st_mtim);
      basic.ChangeTime = ticks(info.st_ctim);
      std::memcpy(lpFileInformation, &basic, sizeof basic);
      return TRUE;
    }
    case FileStandardInfo: {
      if (dwBufferSize < kFileStandardInfoSize) return Fail(ERROR_BAD_LENGTH, FALSE);
      FILE_STANDARD_INFO standard{};
      bool folder = S_ISDIR(info.st_mode);
      // Folders report zero sizes. For files, allocation counts st_blocks in 512-byte units, so 8
      // blocks give 4096.
      standard.EndOfFile.QuadPart = folder ? 0 : info.st_size;
      standard.AllocationSize.QuadPart = folder ? 0 : static_cast<std::int64_t>(info.st_blocks) * 512;
      standard.NumberOfLinks = static_cast<DWORD>(info.st_nlink);
      // Reflects a disposition set through SetFileInformationByHandle on this handle.
      standard.DeletePending = file->DeletesOnClose() ? 1 : 0;
      standard.Directory = folder ? 1 : 0;
      std::memcpy(lpFileInformation, &standard, sizeof standard);
      return TRUE;
    }
    case FileAttributeTagInfo: {
      if (dwBufferSize < kFileAttributeTagInfoSize) return Fail(ERROR_BAD_LENGTH, FALSE);
      // Both fields use the same link kind, so the tag is nonzero exactly when AttributesOf sets
      // REPARSE_POINT.
      FILE_ATTRIBUTE_TAG_INFO tag{AttributesOf(host, info), standin::ReparseTagOf(standin::LinkKindOf(host))};
      std::memcpy(lpFileInformation, &tag, sizeof tag);
      return TRUE;
    }
    default:
      return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
}

extern "C" BOOL SetFileInformationByHandle(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                           LPVOID lpFileInformation, DWORD dwBufferSize) {
  standin::InjectedFault("SetFileInformationByHandle");
  auto* file = standin::KernelObjectAs<standin::OpenFile>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (lpFileInformation == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  switch (FileInformationClass) {
    case FileBasicInfo:
      if (dwBufferSize < kFileBasicInfoSize) return Fail(ERROR_BAD_LENGTH, FALSE);
      return SetAttributes(*file, *static_cast<const FILE_BASIC_INFO*>(lpFileInformation));
    case FileRenameInfo:
      // Rename gets the raw buffer size and checks it against its own fixed header.
      return Rename(*file, *static_cast<const FILE_RENAME_INFO*>(lpFileInformation), dwBufferSize);
    case FileDispositionInfo: {
      if (dwBufferSize < sizeof(FILE_DISPOSITION_INFO)) return Fail(ERROR_BAD_LENGTH, FALSE);
      // The handle must have been opened for deletion; the entry goes when the handle closes.
      if ((standin::MapFileRights(file->Access()) & DELETE) == 0) return Fail(ERROR_ACCESS_DENIED, FALSE);
      std::error_code error;
      fs::path now = file->Now();
      // Uses symlink_status, so a link to a full folder can still be marked. A real folder must be
      // empty when the disposition is set.
      if (fs::is_directory(fs::symlink_status(now, error)) && !fs::is_empty(now, error)) {
        return Fail(ERROR_DIR_NOT_EMPTY, FALSE);
      }
      // A DeleteFile of zero clears an earlier disposition on this handle.
      file->DeleteOnClose(static_cast<const FILE_DISPOSITION_INFO*>(lpFileInformation)->DeleteFile != 0);
      return TRUE;
    }
    default:
      return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
}
