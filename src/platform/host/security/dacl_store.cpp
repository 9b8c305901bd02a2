/*
 * Keeps each host file's or folder's DACL, owner, protection mark and mandatory label in extended
 * attributes, and turns a stored DACL into group and other permission bits. Every public call
 * opens the entry through Entry, which holds a descriptor opened without following links, and
 * reads or writes the attributes through that descriptor. LoadSecurity sends links to
 * LoadLinkSecurity and everything else to Load. When no list is stored, Load falls back either to
 * the permission bits or to what the folder passes on, and it loads the folder's security
 * recursively to get that. StoreDacl writes the list and sets the mode, and for a folder it walks
 * everything below with PassOn, rebuilding each child's inherited entries.
 */
#include "security/dacl_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/open_file.h"
#include "files/path_map.h"
#include "kernel/machine.h"
#include "security/well_known_sids.h"

namespace fs = std::filesystem;

namespace standin {

namespace {

// The protected mark is the attribute's presence alone: Load only tests whether it exists and
// never looks at its bytes.
constexpr const char* kDaclAttribute = "user.standin.dacl";
constexpr const char* kOwnerAttribute = "user.standin.owner";
constexpr const char* kProtectedAttribute = "user.standin.protected";
constexpr const char* kLabelAttribute = "user.standin.label";

// One host file or folder (not a link).
class Entry {
 public:
  explicit Entry(const fs::path& host)
      : path_(host), fd_(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {
    if (fd_ < 0) {
      // A missing entry maps to NotFoundError's code. Any other open failure, such as a link
      // refused by O_NOFOLLOW, reports access denied.
      error_ = errno == ENOENT ? NotFoundError(host) : ERROR_ACCESS_DENIED;
    } else if (::fstat(fd_, &info_) != 0) {
      // The descriptor stays open and is closed by the destructor. info_ stays zeroed, so IsFolder
      // and Mode must not be used once Error is set.
      error_ = ERROR_ACCESS_DENIED;
    }
  }
  ~Entry() {
    if (fd_ >= 0) ::close(fd_);
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  const fs::path& Path() const { return path_; }
  DWORD Error() const { return error_; }
  int Fd() const { return fd_; }
  bool IsFolder() const { return S_ISDIR(info_.st_mode); }
  // Keeps only the permission, setuid, setgid and sticky bits, without the file type, so the value
  // can go straight back to fchmod.
  mode_t Mode() const { return info_.st_mode & 07777; }

 private:
  fs::path path_;
  int fd_;
  DWORD error_ = ERROR_SUCCESS;
  struct stat info_ {};
};

// The attribute's bytes: nothing when the entry has none, an error when it cannot be read.
DWORD ReadAttribute(const Entry& entry, const char* name, std::optional<std::vector<BYTE>>& bytes) {
  bytes.reset();
  // Called first with a null buffer, which only asks for the size.
  ssize_t size = ::fgetxattr(entry.Fd(), name, nullptr, 0);
  // A missing attribute, or a filesystem without extended attributes, counts as no attribute, so
  // Load falls back to its defaults.
  if (size < 0) return errno == ENODATA || errno == ENOTSUP ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  std::vector<BYTE> value(static_cast<std::size_t>(size));
  size = ::fgetxattr(entry.Fd(), name, value.data(), value.size());
  if (size < 0) return ERROR_ACCESS_DENIED;
  // The value may change between the two calls. A shorter second read is trimmed here; a longer
  // one fails with ERANGE and is reported as access denied.
  value.resize(static_cast<std::size_t>(size));
  bytes = std::move(value);
  return ERROR_SUCCESS;
}

DWORD WriteAttribute(const Entry& entry, const char* name, const std::vector<BYTE>& bytes) {
  // Flags 0 creates the attribute or replaces an existing one.
  if (::fsetxattr(entry.Fd(), name, bytes.data(), bytes.size(), 0) == 0) return ERROR_SUCCESS;
  return errno == ENOTSUP ? ERROR_NOT_SUPPORTED : ERROR_ACCESS_DENIED;
}

// Maps one rwx triple, already shifted into the low three bits, to generic rights; for example, 6
// (rw-) gives GENERIC_READ | GENERIC_WRITE.
ACCESS_MASK MaskOfBits(mode_t bits) {
  ACCESS_MASK mask = 0;
  if ((bits & 4) != 0) mask |= GENERIC_READ;
  if ((bits & 2) != 0) mask |= GENERIC_WRITE;
  if ((bits & 1) != 0) mask |= GENERIC_EXECUTE;
  return mask;
}

mode_t BitsOfMask(ACCESS_MASK mask, bool folder) {
  mode_t bits = 0;
  // Read on a folder also sets the execute bit so the folder can be entered. For example,
  // FILE_READ_DATA alone gives 5 on a folder and 4 on a file.
  if ((mask & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0) bits |= folder ? 5 : 4;
  if ((mask & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)) != 0) bits |= 2;
  if ((mask & (GENERIC_EXECUTE | GENERIC_ALL | FILE_EXECUTE)) != 0) bits |= 1;
  return bits;
}

// Administrators always get full access, even with mode 0. A group or other triple of 0 adds no
// entry rather than an empty grant, so mode 0750 gives Administrators GENERIC_ALL, Users read and
// execute, and nothing for Authenticated Users.
std::vector<Ace> DescribedByPermissions(mode_t mode) {
  std::vector<Ace> entries{{kAccessAllowedAce, 0, GENERIC_ALL, *WellKnownSid(WinBuiltinAdministratorsSid)}};
  if ((mode & 070) != 0)
    entries.push_back({kAccessAllowedAce, 0, MaskOfBits(mode >> 3), *WellKnownSid(WinBuiltinUsersSid)});
  if ((mode & 007) != 0)
    entries.push_back({kAccessAllowedAce, 0, MaskOfBits(mode), *WellKnownSid(WinAuthenticatedUserSid)});
  return entries;
}

mode_t PermissionsOf(const std::vector<Ace>& entries, mode_t mode, bool folder) {
  mode_t groupAllowed = 0, groupDenied = 0, otherAllowed = 0, otherDenied = 0;
  for (const Ace& entry : entries) {
    // Inherit-only entries do not apply to the entry itself, so they set no bits.
    if ((entry.flags & kInheritOnlyAce) != 0) continue;
    bool everyUser = IsEveryUser(entry.sid);
    // Entries for any other trustee leave the bits alone. An entry IsEveryUser accepts sets both
    // the group and the other bits; the local users group sets only the group bits.
    if (!everyUser && !IsLocalUsersGroup(entry.sid)) continue;
    mode_t bits = BitsOfMask(entry.mask, folder);
    bool denied = entry.type == kAccessDeniedAce;
    (denied ? groupDenied : groupAllowed) |= bits;
    if (everyUser) (denied ? otherDenied : otherAllowed) |= bits;
  }
  // The owner and special bits are kept from the current mode, and a denial removes a bit whatever
  // the order of the entries. Example: Users allowed read and write plus an every-user entry
  // allowed read gives group 6 and other 4, so mode 0700 becomes 0764.
  return (mode & 07700) | ((groupAllowed & ~groupDenied) << 3) | (otherAllowed & ~otherDenied);
}

bool MachineHasAccounts() { return !TheMachine().tokens.empty(); }

// The host folder of the machine's drives and shares, above which nothing has security.
bool IsAboveDrives(const fs::path& host) {
  std::error_code error;
  // Errors are ignored. weakly_canonical resolves the part of the path that exists and keeps the
  // rest lexically, so a missing path still compares.
  fs::path root = fs::weakly_canonical(TheMachine().setup.root, error);
  fs::path entry = fs::weakly_canonical(host, error);
  // True for the root itself, for each entry directly inside it, and for the filesystem root,
  // whose parent is itself. Load takes the permission-bit list there, which ends its climb through
  // folders.
  return entry == root || entry.parent_path() == root || entry == entry.parent_path();
}

SidBytes DefaultOwner() { return *WellKnownSid(WinBuiltinAdministratorsSid); }

// A link has what its folder passes on, and the owner of the account that made it.
DWORD LoadLinkSecurity(const fs::path& host, ObjectSecurity& security) {
  auto owner = TheMachine().linkOwners.find(host);
  // A link with no recorded owner is owned by the Administrators.
  security.owner = owner != TheMachine().linkOwners.end() ? owner->second : DefaultOwner();
  security.protectedDacl = false;
  ObjectSecurity folder;
  // An error loading the folder is returned as the link's error.
  if (DWORD error = LoadSecurity(RealFolderOf(host), folder); error != ERROR_SUCCESS) return error;
  // Inherits as a file would, whatever the link points at.
  security.dacl = InheritedFrom(folder.dacl, false, security.owner);
  return ERROR_SUCCESS;
}

DWORD Load(const Entry& entry, ObjectSecurity& security) {
  std::optional<std::vector<BYTE>> dacl, owner, protection, label;
  // All four attributes are read before security is touched, so any read error leaves security
  // unchanged.
  if (DWORD error = ReadAttribute(entry, kDaclAttribute, dacl); error != ERROR_SUCCESS) return error;
  if (DWORD error = ReadAttribute(entry, kOwnerAttribute, owner); error != ERROR_SUCCESS) return error;
  if (DWORD error = ReadAttribute(entry, kProtectedAttribute, protection); error != ERROR_SUCCESS) return error;
  if (DWORD error = ReadAttribute(entry, kLabelAttribute, label); error != ERROR_SUCCESS) return error;
  security.protectedDacl = protection.has_value();
  // With no stored owner the Administrators own the entry; this holds on a machine without
  // accounts too.
  security.owner = owner ? *owner : DefaultOwner();
  if (label) {
    std::optional<std::vector<Ace>> stored = ReadAcl(label->data(), label->size(), AclKind::kLabels);
    // A label must be stored as a list of exactly one label entry. Zero entries, several entries
    // or another entry kind make the whole load fail.
    if (!stored || stored->size() != 1) return kErrorInvalidAcl;
    security.label = stored->front();
  }
  if (dacl) {
    // The stored size bounds the parse, so a header that states more than was stored is rejected.
    std::optional<std::vector<Ace>> stored = ReadAcl(dacl->data(), dacl->size());
    if (!stored) return kErrorInvalidAcl;
    security.dacl = std::move(*stored);
    return ERROR_SUCCESS;
  }
  if (!MachineHasAccounts() || IsAboveDrives(entry.Path())) {
    security.dacl = DescribedByPermissions(entry.Mode());
    return ERROR_SUCCESS;
  }
  // Put there by the machine's setup: what the folder passes on.
  ObjectSecurity parent;
  // Loads the folder recursively, climbing until a stored list or the drives level ends it.
  if (DWORD error = LoadSecurity(RealFolderOf(entry.Path()), parent); error != ERROR_SUCCESS) return error;
  // This list is not stored, so it keeps following the folder until a list is stored on this
  // entry.
  security.dacl = InheritedFrom(parent.dacl, entry.IsFolder(), security.owner);
  return ERROR_SUCCESS;
}

DWORD Store(const Entry& entry, const std::vector<Ace>& entries) {
  // The attribute is written first; if fchmod then fails, the list stays stored while the
  // permission bits keep their old value.
  if (DWORD error = WriteAttribute(entry, kDaclAttribute, AclBytes(entries)); error != ERROR_SUCCESS) return error;
  if (::fchmod(entry.Fd(), PermissionsOf(entries, entry.Mode(), entry.IsFolder())) != 0) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Gives every entry below a folder its own entries and what the folder passes on; an entry that
// cannot take them, or whose list is protected, keeps its list, and the walk goes on.
void PassOn(const fs::path& folder, const std::vector<Ace>& entries) {
  std::error_code error;
  for (const auto& child : fs::directory_iterator(folder, error)) {
    if (child.is_symlink(error)) continue;
    Entry entry(child.path());
    ObjectSecurity own;
    // Children that cannot be opened or loaded are skipped, and so are protected ones, along with
    // everything below them.
    if (entry.Error() != ERROR_SUCCESS || Load(entry, own) != ERROR_SUCCESS || own.protectedDacl) continue;
    // Only the explicit entries are kept and the inherited ones are rebuilt from the new folder
    // list, so old inherited entries never pile up.
    std::erase_if(own.dacl, [](const Ace& ace) { return (ace.flags & kInheritedAce) != 0; });
    std::vector<Ace> inherited = InheritedFrom(entries, entry.IsFolder(), own.owner);
    own.dacl.insert(own.dacl.end(), inherited.begin(), inherited.end());
    Canonicalize(own.dacl);
    // The child's whole new list goes down, and InheritedFrom keeps only its inheritable entries.
    // A child whose store fails is not walked into.
    if (Store(entry, own.dacl) == ERROR_SUCCESS && entry.IsFolder()) PassOn(child.path(), own.dacl);
  }
}

}  // namespace

std::vector<Ace> InheritedFrom(const std::vector<Ace>& parent, bool folder, const SidBytes& owner) {
  const SidBytes creatorOwner = *WellKnownSid(WinCreatorOwnerSid);
  std::vector<Ace> inherited;
  for (const Ace& entry : parent) {
    bool toFiles = (entry.flags & OBJECT_INHERIT_ACE) != 0;
    bool toFolders = (entry.flags & CONTAINER_INHERIT_ACE) != 0;
    bool onlyOneLevel = (entry.flags & kNoPropagateInheritAce) != 0;
    // Each passed entry starts marked inherited and carries no inheritance flags, so by default it
    // applies here and passes nothing further.
    Ace passed{entry.type, kInheritedAce, entry.mask, entry.sid};
    if (!folder) {
      if (!toFiles) continue;
    } else if (toFolders) {
      // The entry applies to this folder. Without no-propagate it keeps its inherit flags and
      // reaches further down; with no-propagate it stops here.
      if (!onlyOneLevel) passed.flags |= entry.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    } else {
      // Reaches the files further down only.
      if (!toFiles || onlyOneLevel) continue;
      // Made inherit-only, so it grants nothing on this folder but still reaches the files inside
      // it.
      passed.flags |= OBJECT_INHERIT_ACE | kInheritOnlyAce;
    }
    // With an empty owner, CREATOR OWNER entries pass on unchanged.
    bool forCreator = entry.sid == creatorOwner && !owner.empty();
    if (forCreator && (passed.flags & kInheritOnlyAce) == 0) {
      // The creator's own entry applies to the new entry; the CREATOR OWNER entry itself only
      // passes on further.
      inherited.push_back({entry.type, kInheritedAce, entry.mask, owner});
      if ((passed.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) == 0) continue;
      passed.flags |= kInheritOnlyAce;
    }
    inherited.push_back(std::move(passed));
  }
  return inherited;
}

DWORD LoadSecurity(const fs::path& host, ObjectSecurity& security) {
  struct stat own {};
  // lstat looks at the link itself. If lstat fails, the path goes on to Entry, which reports the
  // error.
  if (::lstat(host.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) return LoadLinkSecurity(host, security);
  Entry entry(host);
  return entry.Error() != ERROR_SUCCESS ? entry.Error() : Load(entry, security);
}

DWORD LoadDacl(const fs::path& host, std::vector<Ace>& entries) {
  ObjectSecurity security;
  if (DWORD error = LoadSecurity(host, security); error != ERROR_SUCCESS) return error;
  entries = std::move(security.dacl);
  return ERROR_SUCCESS;
}

DWORD StoreDacl(const fs::path& host, const std::vector<Ace>& entries) {
  Entry entry(host);
  if (entry.Error() != ERROR_SUCCESS) return entry.Error();
  if (DWORD error = Store(entry, entries); error != ERROR_SUCCESS) return error;
  // The folder's own list is stored before its children inherit from it.
  if (entry.IsFolder()) PassOn(entry.Path(), entries);
  return ERROR_SUCCESS;
}

DWORD StoreProtection(const fs::path& host, bool protectedDacl) {
  Entry entry(host);
  if (entry.Error() != ERROR_SUCCESS) return entry.Error();
  // The stored byte's value is never read; only the attribute's presence counts.
  if (protectedDacl) return WriteAttribute(entry, kProtectedAttribute, {1});
  // Removing a mark that is absent succeeds, so the call can be repeated.
  if (::fremovexattr(entry.Fd(), kProtectedAttribute) == 0 || errno == ENODATA) return ERROR_SUCCESS;
  return ERROR_ACCESS_DENIED;
}

DWORD StoreOwner(const fs::path& host, const SidBytes& owner) {
  Entry entry(host);
  // The SID bytes are written as given, with no check here.
  return entry.Error() != ERROR_SUCCESS ? entry.Error() : WriteAttribute(entry, kOwnerAttribute, owner);
}

DWORD StoreLabel(const fs::path& host, const Ace& label) {
  Entry entry(host);
  // Stored as a list of one entry so that Load can parse it with ReadAcl as labels.
  return entry.Error() != ERROR_SUCCESS ? entry.Error() : WriteAttribute(entry, kLabelAttribute, AclBytes({label}));
}

}  // namespace standin
