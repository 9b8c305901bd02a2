#include "files/share_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kernel/machine.h"

namespace fs = std::filesystem;

namespace standin {

namespace {

constexpr char kRecordName[] = "share-modes";

// The rights that take part in sharing, each with the share flag that lets others have it.
constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | 0x0001u /* FILE_READ_DATA */ | 0x0020u /* FILE_EXECUTE */;
constexpr DWORD kWriteRights =
    GENERIC_WRITE | GENERIC_ALL | 0x0002u /* FILE_WRITE_DATA */ | 0x0004u /* FILE_APPEND_DATA */;
constexpr DWORD kDeleteRights = kDeleteAccess | GENERIC_ALL;
struct Kind {
  DWORD rights;
  DWORD share;
};
constexpr Kind kKinds[] = {
    {kReadRights, FILE_SHARE_READ}, {kWriteRights, FILE_SHARE_WRITE}, {kDeleteRights, FILE_SHARE_DELETE}};

// A slot: byte 0 guards the check-and-record step, bytes 1-3 are "has access of kind k", bytes
// 4-6 "denies sharing of kind k".
constexpr off_t kSlotSize = 8;
constexpr off_t kSlots = off_t{1} << 40;

off_t SlotOf(const fs::path& hostPath) {
  // Windows names ignore case; the stand-in finds existing entries without regard to it, so a path
  // that names a new file in another case must still land in the same slot.
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (char c : hostPath.lexically_normal().string()) {
    char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    hash = (hash ^ static_cast<unsigned char>(folded)) * 1099511628211ull;
  }
  return static_cast<off_t>(hash % static_cast<std::uint64_t>(kSlots)) * kSlotSize;
}

struct flock ByteLock(short type, off_t at) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = 1;
  return lock;
}

bool Lock(int fd, short type, off_t at, bool wait) {
  struct flock lock = ByteLock(type, at);
  int result = 0;
  do {
    result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Whether another open holds a lock on the byte.
bool Taken(int fd, off_t at) {
  struct flock lock = ByteLock(F_WRLCK, at);
  return ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

}  // namespace

ShareClaim::~ShareClaim() {
  if (fd_ >= 0) ::close(fd_);
}

ShareClaim& ShareClaim::operator=(ShareClaim&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

DWORD ClaimShareAccess(const fs::path& hostPath, DWORD access, DWORD shareMode, ShareClaim& claim) {
  claim = ShareClaim{};
  bool takesPart = false;
  for (const Kind& kind : kKinds) takesPart |= (access & kind.rights) != 0;
  if (!takesPart) return ERROR_SUCCESS;

  fs::path record = TheMachine().setup.root / kRecordName;
  int fd = ::open(record.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return ERROR_ACCESS_DENIED;
  ShareClaim taking;
  taking.fd_ = fd;

  off_t slot = SlotOf(hostPath);
  if (!Lock(fd, F_WRLCK, slot, true)) return ERROR_ACCESS_DENIED;
  DWORD result = ERROR_SUCCESS;
  for (int k = 0; k < 3 && result == ERROR_SUCCESS; ++k) {
    bool wants = (access & kKinds[k].rights) != 0;
    bool denies = (shareMode & kKinds[k].share) == 0;
    if ((wants && Taken(fd, slot + 4 + k)) || (denies && Taken(fd, slot + 1 + k))) result = ERROR_SHARING_VIOLATION;
  }
  for (int k = 0; k < 3 && result == ERROR_SUCCESS; ++k) {
    bool wants = (access & kKinds[k].rights) != 0;
    bool denies = (shareMode & kKinds[k].share) == 0;
    if ((wants && !Lock(fd, F_RDLCK, slot + 1 + k, false)) || (denies && !Lock(fd, F_RDLCK, slot + 4 + k, false))) {
      result = ERROR_ACCESS_DENIED;
    }
  }
  Lock(fd, F_UNLCK, slot, false);
  if (result == ERROR_SUCCESS) claim = std::move(taking);
  return result;
}

}  // namespace standin
