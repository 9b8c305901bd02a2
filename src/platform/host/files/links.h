// Links of the machine's file system and how the host keeps them.
//
// Every link is a host symbolic link, so that the host follows it where Windows follows it (a
// folder on the way to a name always, the name itself unless the call opens the link). Its text
// tells Windows' kind: a junction's target ends in "/.", a directory symbolic link's in "/" or
// names a folder, a file symbolic link's names anything else. A link keeps no access list of its
// own on the host: it has what its folder passes on, and its owner is kept with the machine. The
// object manager's directory "\RPC Control", where any user may make a symbolic link to any path,
// is the host folder objects/RPC Control beside the drives. The object manager resolves such a
// link while it parses the name, before the file system sees it, so no file call (an open of the
// link itself, a deletion) ever acts on the link: MapToHost already answers where it leads.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/win32.h"

namespace standin {

enum class LinkKind { kNone, kJunction, kDirectorySymbolicLink, kFileSymbolicLink };

// The kind of the entry itself (a link under its name is not followed).
LinkKind LinkKindOf(const std::filesystem::path& host);
// FILE_ATTRIBUTE_REPARSE_POINT's tag for a link (0 for no link).
DWORD ReparseTagOf(LinkKind kind);
inline bool IsFolderLink(LinkKind kind) {
  return kind == LinkKind::kJunction || kind == LinkKind::kDirectorySymbolicLink;
}

// Makes a link at the host path to the target (a host path), as the acting account: creating it
// asks for add-subdirectory (a folder link) or add-file on its folder. ERROR_ALREADY_EXISTS when
// the name is taken.
DWORD MakeLink(const std::filesystem::path& link, const std::filesystem::path& target, LinkKind kind);

// The object manager's "\RPC Control" on the host.
std::filesystem::path ObjectManagerDirectory();

}  // namespace standin
