// The share-mode rule of CreateFileW across processes. Every open that reads, writes or deletes a
// file records its access and the sharing it grants; a new open is refused with
// ERROR_SHARING_VIOLATION when it asks for access that an open handle does not share, or denies
// sharing of access that an open handle holds.
//
// The record is a set of open-file-description byte-range locks on one side file of the machine
// (`share-modes` in the machine's root, beside the drives): each file has a slot of eight bytes at
// a place given by a hash of its path, and an open holds a shared lock on one byte per access it
// has and one per sharing it denies. The kernel drops the locks with the last descriptor of the
// open, so a process that dies leaves no stale opens behind, and locks held by different opens
// conflict even within one process, as Windows handles do. A file keeps its record under its
// path: a file renamed while open leaves its opens under the old name.
#pragma once

#include <filesystem>

#include "platform/win32.h"

namespace standin {

// DELETE, the standard right that deleting and renaming a file ask for.
constexpr DWORD kDeleteAccess = 0x00010000u;

// One open's entry in the record; it ends when the claim is destroyed.
class ShareClaim {
 public:
  ShareClaim() = default;
  ~ShareClaim();
  ShareClaim(ShareClaim&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ShareClaim& operator=(ShareClaim&& other) noexcept;
  ShareClaim(const ShareClaim&) = delete;
  ShareClaim& operator=(const ShareClaim&) = delete;

 private:
  friend DWORD ClaimShareAccess(const std::filesystem::path&, DWORD, DWORD, ShareClaim&);
  int fd_ = -1;
};

// Records an open of the file with the access and share mode given, as CreateFileW would. Returns
// ERROR_SUCCESS, ERROR_SHARING_VIOLATION when another open conflicts, or ERROR_ACCESS_DENIED when
// the record cannot be kept. An open that neither reads, writes nor deletes is never refused and
// leaves no entry.
DWORD ClaimShareAccess(const std::filesystem::path& hostPath, DWORD access, DWORD shareMode, ShareClaim& claim);

}  // namespace standin
