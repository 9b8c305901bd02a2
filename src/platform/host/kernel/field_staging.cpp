// What a host stages on the machine beyond its files: the disk space, when limited (every file
// write of the stand-in goes through MachineWrite, which lets through what still fits and then
// fails as a full disk does), and files whose access list the account may not change.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/path_map.h"
#include "kernel/machine.h"

namespace standin {

void SetDiskSpace(std::optional<std::uint64_t> bytes) { TheMachine().diskSpace = bytes; }

ssize_t MachineWrite(int fd, const void* bytes, std::size_t count) {
  std::optional<std::uint64_t>& space = TheMachine().diskSpace;
  if (space && count > *space) {
    if (*space == 0) {
      errno = ENOSPC;
      return -1;
    }
    count = static_cast<std::size_t>(*space);
  }
  ssize_t put = ::write(fd, bytes, count);
  if (put > 0 && space) *space -= static_cast<std::uint64_t>(put);
  return put;
}

void RefuseAccessChanges(const std::wstring& windowsPath) {
  TheMachine().accessChangesRefused.push_back(MapToHost(windowsPath));
}

bool AccessChangeRefused(std::wstring_view windowsPath) {
  std::filesystem::path host = MapToHost(windowsPath);
  const auto& refused = TheMachine().accessChangesRefused;
  return std::find(refused.begin(), refused.end(), host) != refused.end();
}

}  // namespace standin
