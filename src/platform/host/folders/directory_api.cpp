// CreateDirectoryW and RemoveDirectoryW over the machine's host folders.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/links.h"
#include "files/open_file.h"
#include "files/path_map.h"
#include "folders/folder_paths.h"
#include "security/access_check.h"

namespace fs = std::filesystem;
using standin::Fail;

// Checks run in a fixed order that decides the error: volume root first, then an existing entry,
// then the parent's create right. The folder is made with mode 0755 and then secured from the
// attributes given.
extern "C" BOOL CreateDirectoryW(LPCWSTR lpPathName, void* lpSecurityAttributes) {
  standin::InjectedFault("CreateDirectoryW");
  if (lpPathName == nullptr || *lpPathName == L'\0') return Fail(ERROR_PATH_NOT_FOUND, FALSE);
  std::wstring full = standin::FullWindowsPath(lpPathName);
  fs::path host = standin::MapToHost(lpPathName);
  std::error_code error;
  // symlink_status makes a link, even a dangling one, count as an existing entry.
  bool exists = fs::exists(fs::symlink_status(host, error));
  // A volume root gives access denied when present and path not found when absent.
  if (standin::IsVolumeRoot(full)) return Fail(exists ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND, FALSE);
  if (exists) return Fail(ERROR_ALREADY_EXISTS, FALSE);
  // The create right is checked only when the parent is a folder; a missing parent is left for
  // mkdir to fail with its errno-derived error.
  if (fs::is_directory(host.parent_path(), error)) {
    if (DWORD refused = standin::CheckCreate(host.parent_path(), true); refused != ERROR_SUCCESS) {
      return Fail(refused, FALSE);
    }
  }
  if (::mkdir(host.c_str(), 0755) != 0) return Fail(standin::ErrorFromErrno(errno), FALSE);
  // If securing fails, the new folder is removed so none stays without its security, and the
  // securing error is reported.
  if (DWORD secured = standin::SecureNewEntry(host, lpSecurityAttributes); secured != ERROR_SUCCESS) {
    ::rmdir(host.c_str());
    return Fail(secured, FALSE);
  }
  standin::RaiseFileEvent(standin::FileEvent::kCreated, lpPathName);
  return TRUE;
}

extern "C" BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  standin::InjectedFault("RemoveDirectoryW");
  if (lpPathName == nullptr || *lpPathName == L'\0') return Fail(ERROR_PATH_NOT_FOUND, FALSE);
  fs::path host = standin::MapToHost(lpPathName);
  std::error_code error;
  auto status = fs::symlink_status(host, error);
  if (!fs::exists(status)) return Fail(standin::NotFoundError(host), FALSE);
  // A junction or a folder link is removed itself, never what it leads to.
  if (standin::IsFolderLink(standin::LinkKindOf(host))) {
    if (DWORD refused = standin::CheckAccess(host, DELETE); refused != ERROR_SUCCESS) return Fail(refused, FALSE);
    if (::unlink(host.c_str()) != 0) return Fail(standin::ErrorFromErrno(errno), FALSE);
    standin::RaiseFileEvent(standin::FileEvent::kDeleted, lpPathName);
    return TRUE;
  }
  // Any other entry that is not a folder fails with kErrorDirectory.
  if (!fs::is_directory(status)) return Fail(standin::kErrorDirectory, FALSE);
  if (standin::IsVolumeRoot(standin::FullWindowsPath(lpPathName))) return Fail(ERROR_ACCESS_DENIED, FALSE);
  // A read-only folder cannot be removed on Windows, even by an administrator.
  if (standin::IsReadOnly(host)) return Fail(ERROR_ACCESS_DENIED, FALSE);
  if (DWORD refused = standin::CheckAccess(host, DELETE); refused != ERROR_SUCCESS) return Fail(refused, FALSE);
  // rmdir may report a non-empty folder as either EEXIST or ENOTEMPTY; both map through ENOTEMPTY
  // to one error.
  if (::rmdir(host.c_str()) != 0) return Fail(standin::ErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno), FALSE);
  standin::RaiseFileEvent(standin::FileEvent::kDeleted, lpPathName);
  return TRUE;
}
