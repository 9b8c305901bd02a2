// The owner and DACL of files and folders, by name (GetNamedSecurityInfoW, SetNamedSecurityInfoW)
// and by handle (GetSecurityInfo, SetSecurityInfo), and the absolute descriptors a creator hands
// over (InitializeSecurityDescriptor, SetSecurityDescriptorDacl, SetSecurityDescriptorSacl for a
// mandatory label). Groups and audit lists are not modelled, owners only on a machine with
// accounts, and a label only as a new entry is made with it.
#include <cstring>

#include "files/open_file.h"
#include "files/path_map.h"
#include "kernel/machine.h"
#include "security/access_check.h"
#include "security/well_known_sids.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kErrorInvalidOwner = 1307;
constexpr WORD kSelfRelative = 0x8000;
constexpr std::size_t kDescriptorHeaderSize = 20;
constexpr std::size_t kOwnerOffsetField = 4;
constexpr std::size_t kDaclOffsetField = 16;
constexpr SECURITY_INFORMATION kDaclProtection =
    PROTECTED_DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION;

bool MachineHasAccounts() { return standin::ActingToken() != nullptr; }

// What may be read: the DACL and the owner (on a machine without accounts the administrators own
// everything). What may be changed: the DACL always, the owner where owners are kept.
bool Offered(SECURITY_INFORMATION asked, bool change) {
  SECURITY_INFORMATION known =
      DACL_SECURITY_INFORMATION | (!change || MachineHasAccounts() ? OWNER_SECURITY_INFORMATION : 0);
  return asked != 0 && (asked & ~known) == 0;
}

void PutOffset(BYTE* block, std::size_t field, std::size_t offset) {
  auto value = static_cast<DWORD>(offset);
  std::memcpy(block + field, &value, sizeof value);
}

// A self-relative security descriptor in one LocalAlloc block: the DACL behind its header, the
// owner behind the DACL.
DWORD Describe(const standin::ObjectSecurity& security, SECURITY_INFORMATION asked, PSID* owner, PACL* dacl,
               PSECURITY_DESCRIPTOR* descriptor) {
  bool withDacl = (asked & DACL_SECURITY_INFORMATION) != 0;
  bool withOwner = (asked & OWNER_SECURITY_INFORMATION) != 0;
  std::vector<BYTE> acl = withDacl ? standin::AclBytes(security.dacl) : std::vector<BYTE>{};
  std::size_t ownerAt = kDescriptorHeaderSize + acl.size();
  std::size_t size = ownerAt + (withOwner ? security.owner.size() : 0);
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size));
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  block[0] = SECURITY_DESCRIPTOR_REVISION;
  WORD control = kSelfRelative;
  if (withDacl) control |= SE_DACL_PRESENT | (security.protectedDacl ? SE_DACL_PROTECTED : 0);
  std::memcpy(block + 2, &control, sizeof control);
  if (withDacl) {
    PutOffset(block, kDaclOffsetField, kDescriptorHeaderSize);
    std::memcpy(block + kDescriptorHeaderSize, acl.data(), acl.size());
  }
  if (withOwner) {
    PutOffset(block, kOwnerOffsetField, ownerAt);
    std::memcpy(block + ownerAt, security.owner.data(), security.owner.size());
  }
  if (owner != nullptr) *owner = withOwner ? block + ownerAt : nullptr;
  if (dacl != nullptr) *dacl = withDacl ? reinterpret_cast<PACL>(block + kDescriptorHeaderSize) : nullptr;
  *descriptor = block;
  return ERROR_SUCCESS;
}

// By name the caller's token must be granted read-control now; by handle the handle's rights
// decide, as they were granted when it was opened (`checked`).
DWORD Read(const fs::path& host, SECURITY_INFORMATION asked, PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
           PSECURITY_DESCRIPTOR* descriptor, bool checked) {
  if (descriptor == nullptr) return ERROR_INVALID_PARAMETER;
  if (!Offered(asked, false)) return ERROR_NOT_SUPPORTED;
  if (!checked) {
    if (DWORD refused = standin::CheckAccess(host, READ_CONTROL); refused != ERROR_SUCCESS) return refused;
  }
  standin::ObjectSecurity security;
  if (DWORD error = standin::LoadSecurity(host, security); error != ERROR_SUCCESS) return error;
  if (group != nullptr) *group = nullptr;
  if (sacl != nullptr) *sacl = nullptr;
  return Describe(security, asked, owner, dacl, descriptor);
}

// An owner may be set only to the acting account, to a group its token may own by default, or to
// the Administrators where the token holds that group, which Windows gives as a group owner to the
// system account and to an elevated administrator (the privileges that allow any other owner are
// not modelled).
bool MayOwn(const standin::SidBytes& owner) {
  const standin::Token* token = standin::ActingToken();
  const standin::SidBytes administrators = *standin::WellKnownSid(WinBuiltinAdministratorsSid);
  return owner == token->user || owner == token->owner || (owner == administrators && token->Holds(administrators));
}

// By name the caller's token must be granted write-owner or write-DAC now; by handle the rights the
// handle was granted when it was opened decide (`checked`), as they do on Windows: the creator of a
// new file holds what it asked for, whatever list the file was created with.
DWORD Write(const fs::path& host, SECURITY_INFORMATION given, PSID owner, PACL dacl, bool checked) {
  SECURITY_INFORMATION asked = given & ~kDaclProtection;
  if (!Offered(asked, true)) return ERROR_NOT_SUPPORTED;
  std::optional<standin::SidBytes> newOwner;
  if ((asked & OWNER_SECURITY_INFORMATION) != 0) {
    newOwner = standin::ReadSid(owner);
    if (!newOwner) return standin::kErrorInvalidSid;
    if (!MayOwn(*newOwner)) return kErrorInvalidOwner;
  }
  std::optional<std::vector<standin::Ace>> entries;
  if ((asked & DACL_SECURITY_INFORMATION) != 0) {
    // A null DACL (full access for everyone) is not offered.
    if (dacl == nullptr) return ERROR_INVALID_PARAMETER;
    entries = standin::ReadAcl(dacl);
    if (!entries) return standin::kErrorInvalidAcl;
  }
  ACCESS_MASK rights = (newOwner ? WRITE_OWNER : 0) | (entries ? WRITE_DAC : 0);
  if (!checked) {
    if (DWORD refused = standin::CheckAccess(host, rights); refused != ERROR_SUCCESS) return refused;
  }
  if (newOwner) {
    if (DWORD error = standin::StoreOwner(host, *newOwner); error != ERROR_SUCCESS) return error;
  }
  if (!entries) return ERROR_SUCCESS;
  if (MachineHasAccounts()) {
    // The entries inherited are the folder's to give: those given are replaced by what it passes
    // on now, unless the list becomes protected.
    standin::ObjectSecurity current;
    if (DWORD error = standin::LoadSecurity(host, current); error != ERROR_SUCCESS) return error;
    bool protect = (given & PROTECTED_DACL_SECURITY_INFORMATION) != 0 ||
                   (current.protectedDacl && (given & UNPROTECTED_DACL_SECURITY_INFORMATION) == 0);
    std::erase_if(*entries, [](const standin::Ace& ace) { return (ace.flags & standin::kInheritedAce) != 0; });
    if (!protect) {
      standin::ObjectSecurity folder;
      if (standin::LoadSecurity(standin::RealFolderOf(host), folder) == ERROR_SUCCESS) {
        std::error_code error;
        std::vector<standin::Ace> inherited =
            standin::InheritedFrom(folder.dacl, fs::is_directory(host, error), current.owner);
        entries->insert(entries->end(), inherited.begin(), inherited.end());
      }
    }
    standin::Canonicalize(*entries);
    if (DWORD error = standin::StoreProtection(host, protect); error != ERROR_SUCCESS) return error;
  }
  return standin::StoreDacl(host, *entries);
}

standin::OpenFile* FileOf(HANDLE handle) { return standin::KernelObjectAs<standin::OpenFile>(handle); }

}  // namespace

extern "C" DWORD GetNamedSecurityInfoW(LPCWSTR pObjectName, SE_OBJECT_TYPE ObjectType,
                                       SECURITY_INFORMATION SecurityInfo, PSID* ppsidOwner, PSID* ppsidGroup,
                                       PACL* ppDacl, PACL* ppSacl, PSECURITY_DESCRIPTOR* ppSecurityDescriptor) {
  standin::InjectedFault("GetNamedSecurityInfoW");
  if (pObjectName == nullptr || ObjectType != SE_FILE_OBJECT) return ERROR_INVALID_PARAMETER;
  if (*pObjectName == L'\0') return ppSecurityDescriptor == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND;
  // A link under the name is followed, as Windows follows it.
  return Read(standin::FollowLink(standin::MapToHost(pObjectName)), SecurityInfo, ppsidOwner, ppsidGroup, ppDacl,
              ppSacl, ppSecurityDescriptor, false);
}

extern "C" DWORD SetNamedSecurityInfoW(LPWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                                       PSID psidOwner, PSID /*psidGroup*/, PACL pDacl, PACL /*pSacl*/) {
  standin::InjectedFault("SetNamedSecurityInfoW");
  if (pObjectName == nullptr || ObjectType != SE_FILE_OBJECT) return ERROR_INVALID_PARAMETER;
  if (*pObjectName == L'\0') return ERROR_PATH_NOT_FOUND;
  if (standin::AccessChangeRefused(pObjectName)) return ERROR_ACCESS_DENIED;
  return Write(standin::FollowLink(standin::MapToHost(pObjectName)), SecurityInfo, psidOwner, pDacl, false);
}

// By handle: the handle must have been opened with read-control (to read) or write-DAC and
// write-owner (to change), as Windows asks, and the object is the one it holds, whatever name that
// has now.
extern "C" DWORD GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                                 PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                                 PSECURITY_DESCRIPTOR* ppSecurityDescriptor) {
  standin::InjectedFault("GetSecurityInfo");
  standin::OpenFile* file = FileOf(handle);
  if (file == nullptr) return ERROR_INVALID_HANDLE;
  if (ObjectType != SE_FILE_OBJECT) return ERROR_INVALID_PARAMETER;
  if (MachineHasAccounts() && (standin::MapFileRights(file->Access()) & READ_CONTROL) == 0) return ERROR_ACCESS_DENIED;
  return Read(file->Now(), SecurityInfo, ppsidOwner, ppsidGroup, ppDacl, ppSacl, ppSecurityDescriptor, true);
}

extern "C" DWORD SetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                                 PSID psidOwner, PSID /*psidGroup*/, PACL pDacl, PACL /*pSacl*/) {
  standin::InjectedFault("SetSecurityInfo");
  standin::OpenFile* file = FileOf(handle);
  if (file == nullptr) return ERROR_INVALID_HANDLE;
  if (ObjectType != SE_FILE_OBJECT) return ERROR_INVALID_PARAMETER;
  ACCESS_MASK needed = ((SecurityInfo & DACL_SECURITY_INFORMATION) != 0 ? WRITE_DAC : 0) |
                       ((SecurityInfo & OWNER_SECURITY_INFORMATION) != 0 ? WRITE_OWNER : 0);
  if (MachineHasAccounts() && (standin::MapFileRights(file->Access()) & needed) != needed) return ERROR_ACCESS_DENIED;
  if (standin::AccessChangeRefused(standin::WindowsPathOf(file->Host()))) return ERROR_ACCESS_DENIED;
  return Write(file->Host(), SecurityInfo, psidOwner, pDacl, true);
}

extern "C" BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
  if (pSecurityDescriptor == nullptr || dwRevision != SECURITY_DESCRIPTOR_REVISION) {
    return standin::Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  auto* descriptor = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  *descriptor = SECURITY_DESCRIPTOR{};
  descriptor->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

extern "C" BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                          BOOL /*bDaclDefaulted*/) {
  auto* descriptor = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  if (descriptor == nullptr || (descriptor->Control & kSelfRelative) != 0) {
    return standin::Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  descriptor->Dacl = bDaclPresent ? pDacl : nullptr;
  descriptor->Control =
      static_cast<WORD>(bDaclPresent ? descriptor->Control | SE_DACL_PRESENT : descriptor->Control & ~SE_DACL_PRESENT);
  return TRUE;
}

// A SACL, of which the stand-in keeps only the mandatory label a new entry is made with.
extern "C" BOOL SetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bSaclPresent, PACL pSacl,
                                          BOOL /*bSaclDefaulted*/) {
  auto* descriptor = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  if (descriptor == nullptr || (descriptor->Control & kSelfRelative) != 0) {
    return standin::Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  descriptor->Sacl = bSaclPresent ? pSacl : nullptr;
  descriptor->Control =
      static_cast<WORD>(bSaclPresent ? descriptor->Control | SE_SACL_PRESENT : descriptor->Control & ~SE_SACL_PRESENT);
  return TRUE;
}

// Both layouts keep the revision and the control bits at the start of the descriptor.
extern "C" BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                             SECURITY_DESCRIPTOR_CONTROL* pControl, LPDWORD lpdwRevision) {
  const auto* descriptor = static_cast<const SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  if (descriptor == nullptr || pControl == nullptr || lpdwRevision == nullptr) {
    return standin::Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  *pControl = descriptor->Control;
  *lpdwRevision = descriptor->Revision;
  return TRUE;
}

extern "C" BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor, WORD ControlBitsOfInterest,
                                             WORD ControlBitsToSet) {
  auto* descriptor = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  // Only the protection of the DACL may be set by a caller; the other bits follow the descriptor.
  if (descriptor == nullptr || (ControlBitsOfInterest & ~SE_DACL_PROTECTED) != 0) {
    return standin::Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  descriptor->Control =
      static_cast<WORD>((descriptor->Control & ~ControlBitsOfInterest) | (ControlBitsToSet & ControlBitsOfInterest));
  return TRUE;
}
