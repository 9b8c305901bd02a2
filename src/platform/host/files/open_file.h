// An open file of the stand-in: a host descriptor with the Windows access and share mode it was
// opened with.
#pragma once

#include <filesystem>
#include <utility>

#include "files/share_mode.h"
#include "kernel/machine.h"

namespace standin {

class OpenFile : public KernelObject {
 public:
  OpenFile(int fd, DWORD access, ShareClaim claim, std::filesystem::path host)
      : fd_(fd), access_(access), claim_(std::move(claim)), host_(std::move(host)) {}
  ~OpenFile() override;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int Fd() const { return fd_; }
  bool CanRead() const { return (access_ & GENERIC_READ) != 0; }
  bool CanWrite() const { return (access_ & GENERIC_WRITE) != 0; }
  // The rights the handle was opened with, and the host entry it was opened on.
  DWORD Access() const { return access_; }
  const std::filesystem::path& Host() const { return host_; }
  // Where the entry is now, whoever renamed it since (the kernel's name for the descriptor); the
  // name it was opened under when the kernel gives none.
  std::filesystem::path Now() const;
  void MovedTo(std::filesystem::path host) { host_ = std::move(host); }
  // Delete disposition: the entry goes when the handle closes.
  void DeleteOnClose(bool deletes) { deleteOnClose_ = deletes; }
  bool DeletesOnClose() const { return deleteOnClose_; }

 private:
  int fd_;
  DWORD access_;
  ShareClaim claim_;
  std::filesystem::path host_;
  bool deleteOnClose_ = false;
};

// The read-only attribute lives in the owner's write permission bit. The stand-in checks it
// itself, so that it holds even for a process running as root.
bool IsReadOnly(const std::filesystem::path& hostPath);

// The Win32 error for a host path that could not be found: 3 when its folder is missing, else 2.
DWORD NotFoundError(const std::filesystem::path& hostPath);

}  // namespace standin
