#include "security/access_check.h"

#include <cstddef>
#include <cstring>
#include <system_error>

#include "files/path_map.h"
#include "kernel/machine.h"

namespace fs = std::filesystem;

namespace standin {

namespace {

constexpr WORD kSelfRelative = 0x8000;

// What a label keeps a token of a lower integrity level from: writing (the specific rights of
// generic write, and deleting, the DACL, the owner) and reading.
constexpr ACCESS_MASK kWritingUp =
    FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER;
constexpr ACCESS_MASK kReadingUp = FILE_READ_DATA | FILE_READ_EA | FILE_READ_ATTRIBUTES;

// The integrity level of an entry's label: the last sub-authority of its SID (S-1-16-RID).
DWORD LevelOf(const SidBytes& label) {
  DWORD level = 0;
  std::memcpy(&level, label.data() + label.size() - sizeof level, sizeof level);
  return level;
}

// The rights the entry's label keeps from the token: an entry without one (or whose label only
// passes on) is of medium integrity and keeps lower levels from writing.
ACCESS_MASK BarredByLabel(const Token& token, const ObjectSecurity& security) {
  bool labelled = security.label && (security.label->flags & kInheritOnlyAce) == 0;
  DWORD level = labelled ? LevelOf(security.label->sid) : kMediumIntegrity;
  DWORD policy = labelled ? security.label->mask : SYSTEM_MANDATORY_LABEL_NO_WRITE_UP;
  if (token.integrity >= level) return 0;
  return ((policy & SYSTEM_MANDATORY_LABEL_NO_WRITE_UP) != 0 ? kWritingUp : 0) |
         ((policy & SYSTEM_MANDATORY_LABEL_NO_READ_UP) != 0 ? kReadingUp : 0);
}

// The token's answer for an existing entry: delete is also granted by delete-child on its folder,
// reading attributes by listing its folder, as the file system grants them, whatever the entry's
// own label says (the folder's is what counts then).
DWORD Decide(const Token& token, const fs::path& host, ACCESS_MASK desired, bool& granted) {
  ObjectSecurity security;
  if (DWORD error = LoadSecurity(host, security); error != ERROR_SUCCESS) return error;
  ACCESS_MASK preGranted = 0;
  ACCESS_MASK mapped = MapFileRights(desired);
  if ((mapped & (DELETE | FILE_READ_ATTRIBUTES)) != 0) {
    ObjectSecurity folder;
    if (LoadSecurity(RealFolderOf(host), folder) == ERROR_SUCCESS) {
      if ((mapped & DELETE) != 0 && AccessGranted(token, folder, FILE_DELETE_CHILD)) preGranted |= DELETE;
      if ((mapped & FILE_READ_ATTRIBUTES) != 0 && AccessGranted(token, folder, FILE_LIST_DIRECTORY))
        preGranted |= FILE_READ_ATTRIBUTES;
    }
  }
  granted = AccessGranted(token, security, desired, preGranted);
  return ERROR_SUCCESS;
}

// The owner, DACL and label a creator hands over in SECURITY_ATTRIBUTES (absolute or
// self-relative).
struct Requested {
  std::optional<SidBytes> owner;
  std::optional<std::vector<Ace>> dacl;
  bool protectedDacl = false;
  std::optional<Ace> label;
};

Requested ReadRequested(const void* securityAttributes) {
  Requested requested;
  const auto* attributes = static_cast<const SECURITY_ATTRIBUTES*>(securityAttributes);
  if (attributes == nullptr || attributes->lpSecurityDescriptor == nullptr) return requested;
  const auto* descriptor = static_cast<const SECURITY_DESCRIPTOR*>(attributes->lpSecurityDescriptor);
  requested.protectedDacl = (descriptor->Control & SE_DACL_PROTECTED) != 0;
  const auto* base = static_cast<const BYTE*>(attributes->lpSecurityDescriptor);
  // A self-relative descriptor holds 32-bit offsets where an absolute one holds pointers.
  auto at = [&](std::size_t pointerOffset, std::size_t relativeOffset) -> const void* {
    if ((descriptor->Control & kSelfRelative) == 0) {
      const void* pointer = nullptr;
      std::memcpy(&pointer, base + pointerOffset, sizeof pointer);
      return pointer;
    }
    DWORD offset = 0;
    std::memcpy(&offset, base + relativeOffset, sizeof offset);
    return offset == 0 ? nullptr : base + offset;
  };
  if (const void* owner = at(offsetof(SECURITY_DESCRIPTOR, Owner), 4); owner != nullptr)
    requested.owner = ReadSid(owner);
  if ((descriptor->Control & SE_DACL_PRESENT) != 0) {
    if (const void* dacl = at(offsetof(SECURITY_DESCRIPTOR, Dacl), 16); dacl != nullptr) requested.dacl = ReadAcl(dacl);
  }
  if ((descriptor->Control & SE_SACL_PRESENT) != 0) {
    const void* sacl = at(offsetof(SECURITY_DESCRIPTOR, Sacl), 12);
    std::optional<std::vector<Ace>> labels =
        sacl != nullptr ? ReadAcl(sacl, SIZE_MAX, AclKind::kLabels) : std::optional<std::vector<Ace>>();
    if (labels && !labels->empty()) requested.label = labels->front();
  }
  return requested;
}

}  // namespace

ACCESS_MASK MapFileRights(ACCESS_MASK rights) {
  ACCESS_MASK mapped = rights & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if ((rights & GENERIC_READ) != 0) mapped |= FILE_GENERIC_READ;
  if ((rights & GENERIC_WRITE) != 0) mapped |= FILE_GENERIC_WRITE;
  if ((rights & GENERIC_EXECUTE) != 0) mapped |= FILE_GENERIC_EXECUTE;
  if ((rights & GENERIC_ALL) != 0) mapped |= FILE_ALL_ACCESS;
  return mapped;
}

bool AccessGranted(const Token& token, const ObjectSecurity& security, ACCESS_MASK desired, ACCESS_MASK preGranted) {
  desired = MapFileRights(desired);
  if ((desired & BarredByLabel(token, security) & ~preGranted) != 0) return false;
  ACCESS_MASK granted = preGranted & desired;
  if (!security.owner.empty() && token.Holds(security.owner)) granted |= (READ_CONTROL | WRITE_DAC) & desired;
  for (const Ace& entry : security.dacl) {
    if (granted == desired) break;
    bool denies = entry.type == kAccessDeniedAce;
    if ((entry.flags & kInheritOnlyAce) != 0 || !(denies ? token.DeniedAs(entry.sid) : token.Holds(entry.sid)))
      continue;
    ACCESS_MASK rights = MapFileRights(entry.mask) & desired;
    if (denies) {
      if ((rights & ~granted) != 0) return false;
    } else {
      granted |= rights;
    }
  }
  return granted == desired;
}

DWORD CheckAccess(const fs::path& host, ACCESS_MASK desired) {
  const Token* token = ActingToken();
  if (token == nullptr) return ERROR_SUCCESS;
  bool granted = false;
  if (DWORD error = Decide(*token, host, desired, granted); error != ERROR_SUCCESS) return error;
  if (granted) return ERROR_SUCCESS;
  std::wstring path = WindowsPathOf(host);
  TheMachine().refusals.push_back({token->name, path.empty() ? host.wstring() : path, MapFileRights(desired)});
  return ERROR_ACCESS_DENIED;
}

bool AccessAllowed(std::wstring_view account, std::wstring_view windowsPath, ACCESS_MASK rights) {
  const Token* token = FindToken(account);
  bool granted = false;
  return token != nullptr && Decide(*token, FollowLink(MapToHost(windowsPath)), rights, granted) == ERROR_SUCCESS &&
         granted;
}

std::vector<AccessRefusal> TakeAccessRefusals() {
  std::vector<AccessRefusal> refusals;
  refusals.swap(TheMachine().refusals);
  return refusals;
}

DWORD CheckCreate(const fs::path& folder, bool newFolder) {
  return CheckAccess(FollowLink(folder), newFolder ? FILE_ADD_SUBDIRECTORY : FILE_ADD_FILE);
}

DWORD SecureNewEntry(const fs::path& host, const void* securityAttributes) {
  const Token* token = ActingToken();
  if (token == nullptr) return ERROR_SUCCESS;
  ObjectSecurity folder;
  if (DWORD error = LoadSecurity(RealFolderOf(host), folder); error != ERROR_SUCCESS) return error;
  Requested requested = ReadRequested(securityAttributes);
  SidBytes owner = requested.owner.value_or(token->owner);
  std::error_code error;
  std::vector<Ace> dacl = requested.dacl.value_or(std::vector<Ace>{});
  if (!requested.protectedDacl || !requested.dacl) {
    std::vector<Ace> inherited = InheritedFrom(folder.dacl, fs::is_directory(host, error), owner);
    dacl.insert(dacl.end(), inherited.begin(), inherited.end());
  }
  Canonicalize(dacl);
  if (DWORD stored = StoreOwner(host, owner); stored != ERROR_SUCCESS) return stored;
  if (requested.dacl && requested.protectedDacl) {
    if (DWORD stored = StoreProtection(host, true); stored != ERROR_SUCCESS) return stored;
  }
  // A label given is the entry's own; else the folder's passes on as its entries do.
  std::vector<Ace> labels = requested.label ? std::vector<Ace>{*requested.label}
                            : folder.label  ? InheritedFrom({*folder.label}, fs::is_directory(host, error), owner)
                                            : std::vector<Ace>{};
  if (!labels.empty()) {
    if (DWORD stored = StoreLabel(host, labels.front()); stored != ERROR_SUCCESS) return stored;
  }
  return StoreDacl(host, dacl);
}

}  // namespace standin
