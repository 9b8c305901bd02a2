// A file that replaces another takes over what identifies the old one beyond its bytes: its
// permission bits (so its read-only attribute), owner and extended attributes (the stand-in keeps
// a file's access list in one).
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace standin {

// Gives the open file `to` the identity of `from`, whose status the caller read. Failing to copy an
// extended attribute of the user namespace fails it; the others (ACLs, labels) are kept where the
// process may set them, and only a privileged process can hand the file back to its owner.
bool TakeOverIdentity(const std::filesystem::path& from, const struct stat& fromStatus, int to);

}  // namespace standin
