/*
 * Classifies host symbolic links by their stored text, maps each kind to a reparse tag, and
 * creates links in the form that classification reads back. MakeLink appends "/." for a junction
 * and "/" for a directory symbolic link, which LinkKindOf then recognises. Because a host link has
 * no owner of its own, MakeLink records one in the machine's linkOwners. ObjectManagerDirectory
 * places "\RPC Control" under the machine's setup root.
 */
#include "files/links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "folders/folder_paths.h"
#include "kernel/machine.h"
#include "security/access_check.h"

namespace fs = std::filesystem;

namespace standin {

namespace {

std::string LinkText(const fs::path& host) {
  std::string text(4096, '\0');
  // readlink writes no terminator, so the string is cut to the returned length. On failure the
  // text is empty, and LinkKindOf falls back to following the link.
  ssize_t length = ::readlink(host.c_str(), text.data(), text.size());
  text.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  return text;
}

bool IsEmptyFolder(const fs::path& host) {
  std::error_code error;
  // Uses symlink_status so that a link to an empty folder does not count as one.
  return fs::is_directory(fs::symlink_status(host, error)) && fs::is_empty(host, error);
}

}  // namespace

LinkKind LinkKindOf(const fs::path& host) {
  struct stat own {};
  // lstat examines the entry itself, so only a host symbolic link is any kind of link.
  if (::lstat(host.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) return LinkKind::kNone;
  std::string text = LinkText(host);
  if (text.ends_with("/.")) return LinkKind::kJunction;
  std::error_code error;
  // A target without a trailing slash still counts as a folder link while it resolves to a folder.
  // Otherwise, even when dangling, it is a file symbolic link.
  if (text.ends_with("/") || fs::is_directory(host, error)) return LinkKind::kDirectorySymbolicLink;
  return LinkKind::kFileSymbolicLink;
}

DWORD ReparseTagOf(LinkKind kind) {
  switch (kind) {
    case LinkKind::kJunction:
      return IO_REPARSE_TAG_MOUNT_POINT;
    case LinkKind::kDirectorySymbolicLink:
    case LinkKind::kFileSymbolicLink:
      return IO_REPARSE_TAG_SYMLINK;
    case LinkKind::kNone:
      break;
  }
  return 0;
}

DWORD MakeLink(const fs::path& link, const fs::path& target, LinkKind kind) {
  std::error_code error;
  // A junction may also be set on an empty folder the account may write to, which keeps its owner.
  bool onEmptyFolder = kind == LinkKind::kJunction && IsEmptyFolder(link);
  std::optional<SidBytes> keptOwner;
  if (onEmptyFolder) {
    if (DWORD refused = CheckAccess(link, FILE_WRITE_DATA); refused != ERROR_SUCCESS) return refused;
    ObjectSecurity security;
    if (LoadSecurity(link, security) == ERROR_SUCCESS && !security.owner.empty()) keptOwner = security.owner;
    // The empty folder is removed first because symlink cannot take an existing name.
    if (::rmdir(link.c_str()) != 0) return ErrorFromErrno(errno);
  } else {
    if (fs::exists(fs::symlink_status(link, error))) return ERROR_ALREADY_EXISTS;
    if (!fs::is_directory(link.parent_path(), error)) return ERROR_PATH_NOT_FOUND;
    if (DWORD refused = CheckCreate(link.parent_path(), IsFolderLink(kind)); refused != ERROR_SUCCESS) return refused;
  }
  std::string text = target.string();
  // For a target "/m/C/data", a junction's text is "/m/C/data/." and a directory link's is
  // "/m/C/data/".
  if (kind == LinkKind::kJunction) text += "/.";
  if (kind == LinkKind::kDirectorySymbolicLink && !text.ends_with("/")) text += "/";
  if (::symlink(text.c_str(), link.c_str()) != 0) return ErrorFromErrno(errno);
  if (const Token* token = ActingToken(); token != nullptr) {
    // The owner is recorded only when there is an acting token. A kept folder owner takes
    // precedence over the token's owner.
    TheMachine().linkOwners[link] = keptOwner.value_or(token->owner);
  }
  return ERROR_SUCCESS;
}

fs::path ObjectManagerDirectory() { return TheMachine().setup.root / "objects" / "RPC Control"; }

}  // namespace standin
