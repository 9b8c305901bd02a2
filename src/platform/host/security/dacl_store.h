// Where the stand-in keeps a file's owner and access list and how the list acts on the host.
//
// The list is stored, in its binary layout, in the extended attribute "user.standin.dacl" of the
// host file or folder, the owner's SID in "user.standin.owner", a protected list's mark in
// "user.standin.protected" and a mandatory label, as a list of that one entry, in
// "user.standin.label", so they follow the entry through renames. On a machine without
// accounts, a file or folder without a stored list has the list its permission bits describe:
// Administrators with full access, BUILTIN\Users with what the group bits allow, Authenticated
// Users with what the other bits allow. On a machine with accounts, an entry without one (a file
// the machine's setup put there) has what its folder passes on, and the Administrators own it.
//
// Storing a list gives it its effect: the group and other permission bits become what the list
// grants (and does not deny) Everyone and Authenticated Users, and for the group bits also
// BUILTIN\Users. Read on a folder includes entering it. The owner's bits, and so the read-only
// attribute, are left alone. A folder passes its inheritable entries on to everything below it
// whose list is not protected.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "security/acl_layout.h"

namespace standin {

struct ObjectSecurity {
  // Empty on a machine without accounts, where nothing has an owner.
  SidBytes owner;
  std::vector<Ace> dacl;
  bool protectedDacl = false;
  // The mandatory label given when the entry was made or passed on by its folder; none is medium.
  std::optional<Ace> label;
};

// The entry itself: a link under the name is not followed (callers follow it where Windows does).
DWORD LoadDacl(const std::filesystem::path& host, std::vector<Ace>& entries);
DWORD StoreDacl(const std::filesystem::path& host, const std::vector<Ace>& entries);
DWORD LoadSecurity(const std::filesystem::path& host, ObjectSecurity& security);
// Marks the list protected (it inherits nothing more) or not.
DWORD StoreProtection(const std::filesystem::path& host, bool protectedDacl);
DWORD StoreOwner(const std::filesystem::path& host, const SidBytes& owner);
DWORD StoreLabel(const std::filesystem::path& host, const Ace& label);

// What a folder's entries pass on to a new entry inside it owned by the given owner, as Windows
// passes them: object-inherit entries to files, container-inherit entries to folders (inherit-only
// for further files when only object-inherit), nothing further after no-propagate, and CREATOR
// OWNER replaced by the owner, kept inherit-only for what the folder will hold.
std::vector<Ace> InheritedFrom(const std::vector<Ace>& parent, bool folder, const SidBytes& owner);

}  // namespace standin
