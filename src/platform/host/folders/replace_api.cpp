// ReplaceFileW: one file put in the place of another in a single rename, so that a reader, or a
// process that dies at any point, finds the old file or the new one.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/open_file.h"
#include "files/path_map.h"
#include "files/take_over.h"
#include "folders/folder_paths.h"
#include "security/access_check.h"

namespace fs = std::filesystem;
using standin::Fail;

namespace {

constexpr DWORD kErrorUnableToMoveReplacement = 1176;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool Empty(LPCWSTR path) { return path == nullptr || *path == L'\0'; }

// Why an existing file cannot be replaced: a folder or a read-only file is refused, and so is a
// file another open holds without sharing deletion (the claim then stands until the caller is done).
DWORD ReplaceableError(const fs::path& target, standin::ShareClaim& claim) {
  std::error_code error;
  auto status = fs::symlink_status(target, error);
  if (fs::is_directory(status)) return ERROR_ACCESS_DENIED;
  if (fs::is_regular_file(status) && standin::IsReadOnly(target)) return ERROR_ACCESS_DENIED;
  return standin::ClaimShareAccess(target, standin::kDeleteAccess, kShareAll, claim);
}

}  // namespace

// The replacement takes over the replaced file's permission bits (its read-only attribute), owner
// and access list, and then its name. The stand-in keeps no backup copies.
extern "C" BOOL ReplaceFileW(LPCWSTR lpReplacedFileName, LPCWSTR lpReplacementFileName, LPCWSTR lpBackupFileName,
                             DWORD /*dwReplaceFlags*/, LPVOID /*lpExclude*/, LPVOID /*lpReserved*/) {
  standin::InjectedFault("ReplaceFileW");
  if (Empty(lpReplacedFileName) || Empty(lpReplacementFileName)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (lpBackupFileName != nullptr) return Fail(ERROR_NOT_SUPPORTED, FALSE);
  // A link under the replaced name is followed, as the profile functions follow it.
  fs::path replaced = standin::FollowLink(standin::MapToHost(lpReplacedFileName));
  fs::path replacement = standin::MapToHost(lpReplacementFileName);
  struct stat replacedStatus {};
  if (::lstat(replaced.c_str(), &replacedStatus) != 0) return Fail(standin::NotFoundError(replaced), FALSE);
  if (!S_ISREG(replacedStatus.st_mode)) return Fail(ERROR_ACCESS_DENIED, FALSE);
  if (DWORD refused = standin::CheckAccess(replaced, GENERIC_WRITE | DELETE); refused != ERROR_SUCCESS) {
    return Fail(refused, FALSE);
  }
  if (DWORD refused = standin::CheckAccess(replacement, DELETE); refused != ERROR_SUCCESS) return Fail(refused, FALSE);
  standin::ShareClaim replacing;
  if (DWORD refused = ReplaceableError(replaced, replacing); refused != ERROR_SUCCESS) return Fail(refused, FALSE);
  standin::ShareClaim moving;
  DWORD shareError = standin::ClaimShareAccess(replacement, GENERIC_WRITE | standin::kDeleteAccess, 0, moving);
  if (shareError != ERROR_SUCCESS) return Fail(shareError, FALSE);

  int fd = ::open(replacement.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Fail(standin::NotFoundError(replacement), FALSE);
  bool tookOver = standin::TakeOverIdentity(replaced, replacedStatus, fd);
  ::close(fd);
  if (!tookOver || ::rename(replacement.c_str(), replaced.c_str()) != 0) {
    return Fail(kErrorUnableToMoveReplacement, FALSE);
  }
  return TRUE;
}
