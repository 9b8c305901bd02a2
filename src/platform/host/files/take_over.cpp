/*
 * Makes a replacement file carry the identity of the file it replaces: TakeOverIdentity applies
 * the old mode bits and owner to the open descriptor, then copies each extended attribute of the
 * old path, which is read without following links.
 */
#include "files/take_over.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace standin {

namespace {

bool CopyExtendedAttributes(const std::filesystem::path& from, int to) {
  ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return true;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = ::llistxattr(from.c_str(), names.data(), names.size());
  if (size < 0) return false;
  names.resize(static_cast<std::size_t>(size));
  // The list holds NUL-terminated names back to back; each turn moves the index past the next NUL.
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    bool required = std::string_view(name).starts_with("user.");
    ssize_t length = ::lgetxattr(from.c_str(), name, nullptr, 0);
    std::string value(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length >= 0) length = ::lgetxattr(from.c_str(), name, value.data(), value.size());
    bool copied = length >= 0 && ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) == 0;
    if (!copied && required) return false;
  }
  return true;
}

}  // namespace

bool TakeOverIdentity(const std::filesystem::path& from, const struct stat& fromStatus, int to) {
  ::fchmod(to, fromStatus.st_mode & 07777);
  // A failed chown is ignored and errno cleared, so only the attribute copy decides the result.
  if (::fchown(to, fromStatus.st_uid, fromStatus.st_gid) != 0) errno = 0;
  return CopyExtendedAttributes(from, to);
}

}  // namespace standin
