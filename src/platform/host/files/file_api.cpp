// The kernel32 file calls that open, read, write and delete single files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/links.h"
#include "files/open_file.h"
#include "files/path_map.h"
#include "security/access_check.h"

namespace fs = std::filesystem;
using standin::Fail;

namespace standin {

// A handle marked delete-on-close removes its entry where it now is, found through the descriptor,
// so a file renamed while open is deleted under its new name. A folder goes with rmdir; anything
// else, a link included, goes with unlink.
OpenFile::~OpenFile() {
  if (deleteOnClose_) {
    std::error_code error;
    fs::path now = Now();
    // Like any deletion by a handle that may fail, a failed one leaves the entry for whoever looks.
    static_cast<void>(fs::is_directory(fs::symlink_status(now, error)) ? ::rmdir(now.c_str()) : ::unlink(now.c_str()));
  }
  ::close(fd_);
}

// Asks the kernel for the descriptor's current path through /proc/self/fd. When that link cannot
// be read, it falls back to host_, the path given at open.
fs::path OpenFile::Now() const {
  std::error_code error;
  fs::path now = fs::read_symlink("/proc/self/fd/" + std::to_string(fd_), error);
  return error ? host_ : now;
}

// A file is read-only, as SetFileAttributesW marks it, when the owner's write bit is clear. A path
// that cannot be stat'ed counts as writable, so callers check existence themselves.
bool IsReadOnly(const fs::path& hostPath) {
  struct stat info {};
  return ::stat(hostPath.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

// Tells the two not-found errors apart by the parent. C:\a\missing.txt gives ERROR_FILE_NOT_FOUND
// when C:\a exists and ERROR_PATH_NOT_FOUND when it does not.
DWORD NotFoundError(const fs::path& hostPath) {
  std::error_code error;
  return fs::is_directory(hostPath.parent_path(), error) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace standin

namespace {

// A link itself (FILE_FLAG_OPEN_REPARSE_POINT), for the calls that take a handle: it can be
// asked about, renamed and deleted, not read or written.
HANDLE OpenLink(const fs::path& link, DWORD access, DWORD disposition) {
  // The link exists already, so CREATE_NEW fails. Dispositions that would create or cut are
  // refused, and only the two opening ones go on.
  if (disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
  if (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS)
    return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  if (DWORD refused = standin::CheckAccess(link, access); refused != ERROR_SUCCESS) {
    return Fail(refused, INVALID_HANDLE_VALUE);
  }
  // O_PATH with O_NOFOLLOW names the link itself without following it, and the descriptor gives no
  // data access.
  int fd = ::open(link.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  SetLastError(ERROR_SUCCESS);
  // The empty claim means opening a link takes part in no sharing check.
  return standin::AddKernelObject(std::make_unique<standin::OpenFile>(fd, access, standin::ShareClaim{}, link));
}

// A folder opened with backup semantics, for the calls that take a handle (security, names).
HANDLE OpenFolder(const fs::path& host, DWORD access, DWORD disposition) {
  // A folder can only be opened here, never created or truncated.
  if (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS)
    return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  if (DWORD refused = standin::CheckAccess(host, access); refused != ERROR_SUCCESS) {
    return Fail(refused, INVALID_HANDLE_VALUE);
  }
  int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  SetLastError(ERROR_SUCCESS);
  return standin::AddKernelObject(std::make_unique<standin::OpenFile>(fd, access, standin::ShareClaim{}, host));
}

}  // namespace

// Maps the Windows name to the host and opens a link itself when asked; otherwise it follows
// links, and folders need backup semantics. For files, the disposition, read-only bit, access and
// sharing are all settled before anything on disk changes. It then opens, cuts, or creates and
// secures the file.
extern "C" HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void* lpSecurityAttributes,
                              DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/) {
  // The fault hook named after this function runs first, before any argument is checked.
  standin::InjectedFault("CreateFileW");
  // An empty name fails like a path that does not exist.
  if (lpFileName == nullptr || *lpFileName == L'\0') return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  fs::path named = standin::MapToHost(lpFileName);
  // Only an existing link is opened as itself; with the flag on an ordinary file the call goes on
  // as usual.
  if ((dwFlagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0 &&
      standin::LinkKindOf(named) != standin::LinkKind::kNone) {
    return OpenLink(named, dwDesiredAccess, dwCreationDisposition);
  }
  // Every later check and the open act on the target, so with C:\j a junction, C:\j\f.txt opens
  // the file in the folder it leads to.
  fs::path host = standin::FollowLink(named);
  std::error_code error;
  // The parent must already be a folder, since no folder is made here; a missing one gives
  // ERROR_PATH_NOT_FOUND whatever the disposition.
  if (!fs::is_directory(host.parent_path(), error)) return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  auto status = fs::symlink_status(host, error);
  bool existed = fs::exists(status);
  // Folders open only with FILE_FLAG_BACKUP_SEMANTICS; without it the answer is
  // ERROR_ACCESS_DENIED.
  if (fs::is_directory(status)) {
    if ((dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) == 0)
      return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    return OpenFolder(host, dwDesiredAccess, dwCreationDisposition);
  }

  bool create = false;
  bool truncate = false;
  // create lets the host make a missing file, and truncate cuts an existing one to zero.
  // OPEN_ALWAYS on a missing file sets create only, while CREATE_ALWAYS on an existing one sets
  // both.
  switch (dwCreationDisposition) {
    case CREATE_NEW:
      if (existed) return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
      create = true;
      break;
    case CREATE_ALWAYS:
      create = true;
      truncate = existed;
      break;
    case OPEN_EXISTING:
      if (!existed) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
      break;
    case OPEN_ALWAYS:
      create = true;
      break;
    case TRUNCATE_EXISTING:
      if (!existed) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
      truncate = true;
      break;
    default:
      return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  }
  // Cutting counts as writing, so TRUNCATE_EXISTING with only GENERIC_READ still opens for writing
  // and needs write rights.
  bool writes = (dwDesiredAccess & GENERIC_WRITE) != 0 || truncate;
  // The read-only attribute refuses writes to an existing file before its access list is asked; a
  // new file has no such bit yet.
  if (existed && writes && standin::IsReadOnly(host)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  // An existing file is checked for the rights asked, plus write when it will be cut. A new one
  // needs the right to create in its parent folder.
  DWORD refused = existed ? standin::CheckAccess(host, dwDesiredAccess | (truncate ? GENERIC_WRITE : 0))
                          : standin::CheckCreate(host.parent_path(), false);
  if (refused != ERROR_SUCCESS) return Fail(refused, INVALID_HANDLE_VALUE);

  // Sharing is settled before the file is created or cut, so a refused open changes nothing.
  standin::ShareClaim claim;
  DWORD shareError =
      standin::ClaimShareAccess(host, dwDesiredAccess | (truncate ? GENERIC_WRITE : 0), dwShareMode, claim);
  if (shareError != ERROR_SUCCESS) return Fail(shareError, INVALID_HANDLE_VALUE);

  // O_NOFOLLOW makes the open fail rather than follow a host symlink at the final name.
  int flags = O_CLOEXEC | O_NOFOLLOW;
  flags |= writes ? ((dwDesiredAccess & GENERIC_READ) != 0 ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (create) flags |= O_CREAT;
  // O_EXCL makes the host refuse a file that appeared since the existence check, which maps to
  // ERROR_FILE_EXISTS below.
  if (dwCreationDisposition == CREATE_NEW) flags |= O_EXCL;
  // Mode 0644 gives a new file the owner's write bit, so it starts out not read-only.
  int fd = ::open(host.c_str(), flags, 0644);
  if (fd < 0) {
    // Host errors map to the nearest Windows ones: EEXIST from O_EXCL, ENOENT when the folder went
    // away meanwhile, and anything else as access denied.
    return Fail(errno == EEXIST   ? ERROR_FILE_EXISTS
                : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                  : ERROR_ACCESS_DENIED,
                INVALID_HANDLE_VALUE);
  }
  // A failed cut closes the descriptor before reporting access denied.
  if (truncate && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  }
  // Only a file this call made gets an owner and access list. If securing it fails, the new file
  // is removed again, so a failed create leaves no file behind.
  if (!existed) {
    if (DWORD error = standin::SecureNewEntry(host, lpSecurityAttributes); error != ERROR_SUCCESS) {
      ::close(fd);
      ::unlink(host.c_str());
      return Fail(error, INVALID_HANDLE_VALUE);
    }
  }
  // The handle takes over the descriptor and the share claim, which is moved into it.
  HANDLE handle =
      standin::AddKernelObject(std::make_unique<standin::OpenFile>(fd, dwDesiredAccess, std::move(claim), host));
  // The event carries the name as the caller gave it, not the host path or a link's target.
  standin::RaiseFileEvent(existed ? standin::FileEvent::kOpened : standin::FileEvent::kCreated, lpFileName);
  // A success reports ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the file; every
  // other success clears the last error.
  bool reportsExisting = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// Reads until the count is met or the end is reached, so a short count means end of file, and TRUE
// with zero bytes read marks the end.
extern "C" BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                         void* /*lpOverlapped*/) {
  auto* file = standin::KernelObjectAs<standin::OpenFile>(hFile);
  // The count is zeroed first, so a caller sees zero on every failure.
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!file->CanRead()) return Fail(ERROR_ACCESS_DENIED, FALSE);
  DWORD total = 0;
  auto* out = static_cast<char*>(lpBuffer);
  while (total < nNumberOfBytesToRead) {
    ssize_t got = ::read(file->Fd(), out + total, nNumberOfBytesToRead - total);
    // A read interrupted by a signal is tried again rather than reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (got == 0) break;
    total += static_cast<DWORD>(got);
  }
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = total;
  return TRUE;
}

// Repeats until every byte is written or a write fails.
extern "C" BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                          void* /*lpOverlapped*/) {
  auto* file = standin::KernelObjectAs<standin::OpenFile>(hFile);
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!file->CanWrite()) return Fail(ERROR_ACCESS_DENIED, FALSE);
  DWORD total = 0;
  const auto* in = static_cast<const char*>(lpBuffer);
  while (total < nNumberOfBytesToWrite) {
    // Writes go through MachineWrite, whose ENOSPC is reported as ERROR_DISK_FULL below.
    ssize_t put = standin::MachineWrite(file->Fd(), in + total, nNumberOfBytesToWrite - total);
    if (put < 0 && errno == EINTR) continue;
    // ENOSPC becomes ERROR_DISK_FULL (112). Bytes written before the failure are not reported,
    // since the count stays at the zero set above.
    if (put < 0) return Fail(errno == ENOSPC ? 112u /* ERROR_DISK_FULL */ : ERROR_ACCESS_DENIED, FALSE);
    total += static_cast<DWORD>(put);
  }
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = total;
  return TRUE;
}

// With a high part, the two 32-bit halves form one signed 64-bit distance; without one, the low
// part alone is a signed 32-bit distance.
extern "C" DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto* file = standin::KernelObjectAs<standin::OpenFile>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, INVALID_SET_FILE_POINTER);
  std::int64_t distance = lDistanceToMove;
  if (lpDistanceToMoveHigh != nullptr) {
    // The low part is taken unsigned so its sign does not spread into the high half. High -1 with
    // low 0xFFFFFFFE gives 0xFFFFFFFFFFFFFFFE, which is -2.
    distance = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*lpDistanceToMoveHigh)) << 32) |
        static_cast<std::uint32_t>(lDistanceToMove));
  }
  int whence = dwMoveMethod == FILE_BEGIN ? SEEK_SET : dwMoveMethod == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  // Any method above FILE_END is refused here, before the whence mapped above is used.
  if (dwMoveMethod > FILE_END) return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
  off_t position = ::lseek(file->Fd(), static_cast<off_t>(distance), whence);
  // A failed seek, such as one before the start, is reported as ERROR_NEGATIVE_SEEK (131).
  if (position < 0) return Fail(131u /* ERROR_NEGATIVE_SEEK */, INVALID_SET_FILE_POINTER);
  // The new position is split back into halves: position 0x100000010 stores high 1 and returns
  // 0x10.
  if (lpDistanceToMoveHigh != nullptr)
    *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
  // Clearing the last error lets a caller tell a real low half of 0xFFFFFFFF from
  // INVALID_SET_FILE_POINTER.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(static_cast<std::uint64_t>(position) & 0xFFFFFFFFu);
}

// Splits the size from fstat into halves the same way. The last error is cleared so that a low
// half equal to INVALID_FILE_SIZE can be told from failure.
extern "C" DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto* file = standin::KernelObjectAs<standin::OpenFile>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
  struct stat info {};
  if (::fstat(file->Fd(), &info) != 0) return Fail(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
  auto size = static_cast<std::uint64_t>(info.st_size);
  if (lpFileSizeHigh != nullptr) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

// A handle the object table does not hold fails with ERROR_INVALID_HANDLE.
extern "C" BOOL CloseHandle(HANDLE hObject) {
  return standin::RemoveKernelObject(hObject) ? TRUE : Fail(ERROR_INVALID_HANDLE, FALSE);
}

extern "C" DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  if (lpFileName == nullptr || *lpFileName == L'\0') return Fail(ERROR_PATH_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
  fs::path host = standin::MapToHost(lpFileName);
  std::error_code error;
  auto status = fs::status(host, error);
  if (!fs::exists(status)) return Fail(standin::NotFoundError(host), INVALID_FILE_ATTRIBUTES);
  DWORD attributes = fs::is_directory(status) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  // The read-only bit here comes from stat, which follows host links.
  if (standin::IsReadOnly(host)) attributes |= FILE_ATTRIBUTE_READONLY;
  // A link is reported as what it is, a reparse point.
  if (standin::LinkKindOf(host) != standin::LinkKind::kNone) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  // A file with no other attribute reports FILE_ATTRIBUTE_NORMAL, which is only ever given alone.
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// Only the read-only attribute has an effect, and it needs FILE_WRITE_ATTRIBUTES.
extern "C" BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  if (lpFileName == nullptr || *lpFileName == L'\0') return Fail(ERROR_PATH_NOT_FOUND, FALSE);
  fs::path host = standin::MapToHost(lpFileName);
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0) return Fail(standin::NotFoundError(host), FALSE);
  if (DWORD refused = standin::CheckAccess(host, FILE_WRITE_ATTRIBUTES); refused != ERROR_SUCCESS) {
    return Fail(refused, FALSE);
  }
  mode_t mode = info.st_mode & 07777;
  // Setting read-only clears every write bit, while clearing it restores only the owner's: 0664
  // becomes 0444, then 0644.
  mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? (mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH})
                                                           : (mode | S_IWUSR);
  if (::chmod(host.c_str(), mode) != 0) return Fail(ERROR_ACCESS_DENIED, FALSE);
  return TRUE;
}

// Removes a file, or a link to a file, by name; folders and links to folders are left to
// RemoveDirectoryW.
extern "C" BOOL DeleteFileW(LPCWSTR lpFileName) {
  standin::InjectedFault("DeleteFileW");
  if (lpFileName == nullptr || *lpFileName == L'\0') return Fail(ERROR_PATH_NOT_FOUND, FALSE);
  fs::path host = standin::MapToHost(lpFileName);
  std::error_code error;
  auto status = fs::symlink_status(host, error);
  if (!fs::exists(status)) return Fail(standin::NotFoundError(host), FALSE);
  // A folder, or a link to one (RemoveDirectoryW removes those), is refused.
  standin::LinkKind link = standin::LinkKindOf(host);
  if (fs::is_directory(status) || standin::IsFolderLink(link)) return Fail(ERROR_ACCESS_DENIED, FALSE);
  // The read-only check applies to plain files only; a link is not refused by it.
  if (link == standin::LinkKind::kNone && standin::IsReadOnly(host)) return Fail(ERROR_ACCESS_DENIED, FALSE);
  if (DWORD refused = standin::CheckAccess(host, DELETE); refused != ERROR_SUCCESS) return Fail(refused, FALSE);
  // Deleting opens the file for deletion, sharing everything, and removes it while that open stands.
  standin::ShareClaim claim;
  // Deleting still fails while another handle is open without FILE_SHARE_DELETE. The claim ends
  // with this function's scope.
  DWORD shareError = standin::ClaimShareAccess(host, standin::kDeleteAccess,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, claim);
  if (shareError != ERROR_SUCCESS) return Fail(shareError, FALSE);
  // unlink removes a link itself, not what it leads to.
  if (::unlink(host.c_str()) != 0) return Fail(ERROR_ACCESS_DENIED, FALSE);
  // The event carries the caller's name, as CreateFileW's do.
  standin::RaiseFileEvent(standin::FileEvent::kDeleted, lpFileName);
  return TRUE;
}

// Checks only existence and, for mode bit 2 (write), the read-only bit, and never consults the
// access list. Mode 0 or 4 succeeds for any existing entry.
extern "C" int _waccess(const wchar_t* path, int mode) {
  if (path == nullptr || *path == L'\0') {
    errno = ENOENT;
    return -1;
  }
  fs::path host = standin::MapToHost(path);
  std::error_code error;
  auto status = fs::status(host, error);
  if (!fs::exists(status)) {
    errno = ENOENT;
    return -1;
  }
  // Folders are always writable for this check, as on Windows.
  if ((mode & 2) != 0 && !fs::is_directory(status) && standin::IsReadOnly(host)) {
    // EACCES is set only for a write check on a read-only file.
    errno = EACCES;
    return -1;
  }
  return 0;
}

namespace {

DWORD AnswerFolder(const std::wstring& folder, DWORD nBufferLength, LPWSTR lpBuffer) {
  // An empty folder text makes the call fail, returning 0.
  if (folder.empty()) return Fail(ERROR_PATH_NOT_FOUND, DWORD{0});
  auto length = static_cast<DWORD>(folder.size());
  if (lpBuffer == nullptr || nBufferLength <= length) return length + 1;
  folder.copy(lpBuffer, folder.size());
  lpBuffer[length] = L'\0';
  return length;
}

// On a machine with accounts each account has its temporary folder.
const std::wstring& TempFolder() {
  // Without an acting token, as on a machine with no accounts, the machine's configured tempFolder
  // answers.
  const standin::Token* token = standin::ActingToken();
  return token != nullptr ? token->tempFolder : standin::TheMachine().setup.tempFolder;
}

}  // namespace

// Even the system account gets its acting token's folder here; only GetTempPath2W gives it its
// own.
extern "C" DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  return AnswerFolder(TempFolder(), nBufferLength, lpBuffer);
}

// The system account gets its own folder, which only it and the administrators may use. A machine
// without accounts has one temporary folder for everyone.
extern "C" DWORD GetTempPath2W(DWORD BufferLength, LPWSTR Buffer) {
  const standin::Token* token = standin::ActingToken();
  // Only a token of kind System gets C:\Windows\SystemTemp\. Any other account, or none, gets what
  // GetTempPathW answers.
  bool system = token != nullptr && token->kind == standin::AccountKind::System;
  return AnswerFolder(system ? std::wstring(L"C:\\Windows\\SystemTemp\\") : TempFolder(), BufferLength, Buffer);
}

extern "C" BOOL FlushFileBuffers(HANDLE hFile) {
  standin::InjectedFault("FlushFileBuffers");
  auto* file = standin::KernelObjectAs<standin::OpenFile>(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // Flushing requires a handle that may write.
  if (!file->CanWrite()) return Fail(ERROR_ACCESS_DENIED, FALSE);
  // A failed fsync is reported as access denied.
  return ::fsync(file->Fd()) == 0 ? TRUE : Fail(ERROR_ACCESS_DENIED, FALSE);
}
