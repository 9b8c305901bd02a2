// SetEntriesInAclW and GetExplicitEntriesFromAclW: merging entries into an access list and
// reading them back. IsValidAcl and GetAclInformation: what Windows checks and tells of a list's
// layout, whatever entry types it holds. InitializeAcl and AddMandatoryAce: a list in the caller's
// memory, and a mandatory label added to it (a SACL's entry).
#include <algorithm>
#include <cstring>

#include "kernel/machine.h"
#include "security/acl_layout.h"

namespace standin {

namespace {

constexpr DWORD kErrorAllottedSpaceExceeded = 1344;
constexpr std::size_t kLargestAcl = 0xFFFF;
// Every entry starts with its type, flags and 16-bit size. Types up to 3 (allowed, denied, audit,
// alarm) then hold a mask and a SID; the stand-in checks the others only as far as their header.
constexpr std::size_t kAceHeaderSize = 4;
constexpr BYTE kLastKnownAceType = 3;
constexpr std::size_t kKnownAceSidOffset = 8;
constexpr std::size_t kSidFixedSize = 8;

WORD AceSize(const BYTE* ace) {
  WORD size = 0;
  std::memcpy(&size, ace + 2, sizeof size);
  return size;
}

// Windows' checks of one entry that starts `room` bytes before the end of its list.
bool IsWholeAce(const BYTE* ace, std::size_t room) {
  if (room <= kAceHeaderSize) return false;
  std::size_t size = AceSize(ace);
  if (size % 2 != 0 || size > room) return false;
  if (ace[0] > kLastKnownAceType) return size >= kAceHeaderSize;
  if (size % 4 != 0 || size < kKnownAceSidOffset + kSidFixedSize) return false;
  const BYTE* sid = ace + kKnownAceSidOffset;
  // The SID's own length comes from its count, which ReadSid checks before it reads that far.
  return kKnownAceSidOffset + kSidFixedSize + 4 * std::size_t{sid[1]} <= size && ReadSid(sid).has_value();
}

bool IsTrustees(const Ace& entry, const SidBytes& sid) {
  return (entry.flags & kInheritedAce) == 0 && entry.sid == sid;
}

// A right granted (or denied) again for the same trustee and inheritance joins the entry already
// there; otherwise the entry is added. Every other entry stays.
void Merge(std::vector<Ace>& entries, const Ace& added) {
  for (Ace& entry : entries) {
    if (IsTrustees(entry, added.sid) && entry.type == added.type && entry.flags == added.flags) {
      entry.mask |= added.mask;
      return;
    }
  }
  entries.push_back(added);
}

void RemoveTrustee(std::vector<Ace>& entries, const SidBytes& sid) {
  std::erase_if(entries, [&](const Ace& entry) { return IsTrustees(entry, sid); });
}

DWORD Apply(std::vector<Ace>& entries, const EXPLICIT_ACCESS_W& request) {
  const TRUSTEE_W& trustee = request.Trustee;
  if (trustee.pMultipleTrustee != nullptr || trustee.MultipleTrusteeOperation != NO_MULTIPLE_TRUSTEE) {
    return ERROR_INVALID_PARAMETER;
  }
  // Names would need an account database; the stand-in knows its groups by SID only.
  if (trustee.TrusteeForm == TRUSTEE_IS_NAME) return kErrorNoneMapped;
  if (trustee.TrusteeForm != TRUSTEE_IS_SID) return ERROR_INVALID_PARAMETER;
  std::optional<SidBytes> sid = ReadSid(trustee.ptstrName);
  if (!sid) return kErrorInvalidSid;
  Ace entry{kAccessAllowedAce, static_cast<BYTE>(request.grfInheritance & kInheritanceFlags),
            request.grfAccessPermissions, *sid};
  switch (request.grfAccessMode) {
    case NOT_USED_ACCESS:
      return ERROR_SUCCESS;
    case GRANT_ACCESS:
      Merge(entries, entry);
      return ERROR_SUCCESS;
    case SET_ACCESS:
      RemoveTrustee(entries, *sid);
      entries.push_back(entry);
      return ERROR_SUCCESS;
    case DENY_ACCESS:
      entry.type = kAccessDeniedAce;
      Merge(entries, entry);
      return ERROR_SUCCESS;
    case REVOKE_ACCESS:
      RemoveTrustee(entries, *sid);
      return ERROR_SUCCESS;
    default:  // audit entries belong in a SACL
      return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace

}  // namespace standin

extern "C" DWORD SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries, PACL OldAcl,
                                  PACL* NewAcl) {
  standin::InjectedFault("SetEntriesInAclW");
  if (NewAcl == nullptr || (cCountOfExplicitEntries != 0 && pListOfExplicitEntries == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  std::vector<standin::Ace> entries;
  if (OldAcl != nullptr) {
    std::optional<std::vector<standin::Ace>> old = standin::ReadAcl(OldAcl);
    if (!old) return standin::kErrorInvalidAcl;
    entries = std::move(*old);
  }
  for (ULONG i = 0; i < cCountOfExplicitEntries; ++i) {
    if (DWORD error = standin::Apply(entries, pListOfExplicitEntries[i]); error != ERROR_SUCCESS) return error;
  }
  standin::Canonicalize(entries);
  if (standin::AclBytes(entries).size() > standin::kLargestAcl) return standin::kErrorAllottedSpaceExceeded;
  *NewAcl = standin::NewLocalAcl(entries);
  return *NewAcl == nullptr ? ERROR_NOT_ENOUGH_MEMORY : ERROR_SUCCESS;
}

extern "C" DWORD GetExplicitEntriesFromAclW(PACL pacl, PULONG pcCountOfExplicitEntries,
                                            PEXPLICIT_ACCESS_W* pListOfExplicitEntries) {
  standin::InjectedFault("GetExplicitEntriesFromAclW");
  if (pcCountOfExplicitEntries == nullptr || pListOfExplicitEntries == nullptr) return ERROR_INVALID_PARAMETER;
  *pcCountOfExplicitEntries = 0;
  *pListOfExplicitEntries = nullptr;
  if (pacl == nullptr) return ERROR_SUCCESS;
  std::optional<std::vector<standin::Ace>> entries = standin::ReadAcl(pacl);
  if (!entries) return standin::kErrorInvalidAcl;
  if (entries->empty()) return ERROR_SUCCESS;

  // One block holds the list and, behind it, the trustees' SIDs, so that one LocalFree frees all.
  std::size_t size = entries->size() * sizeof(EXPLICIT_ACCESS_W);
  for (const standin::Ace& entry : *entries) size += entry.sid.size();
  auto* list = static_cast<EXPLICIT_ACCESS_W*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size));
  if (list == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  auto* sids = reinterpret_cast<BYTE*>(list + entries->size());
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const standin::Ace& entry = (*entries)[i];
    std::memcpy(sids, entry.sid.data(), entry.sid.size());
    list[i].grfAccessPermissions = entry.mask;
    list[i].grfAccessMode = entry.type == standin::kAccessDeniedAce ? DENY_ACCESS : GRANT_ACCESS;
    list[i].grfInheritance = entry.flags;
    list[i].Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    list[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
    list[i].Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
    list[i].Trustee.ptstrName = reinterpret_cast<LPWSTR>(sids);
    sids += entry.sid.size();
  }
  *pcCountOfExplicitEntries = static_cast<ULONG>(entries->size());
  *pListOfExplicitEntries = list;
  return ERROR_SUCCESS;
}

extern "C" BOOL IsValidAcl(PACL pAcl) {
  // Windows gives no error for a list it finds malformed.
  if (pAcl == nullptr || pAcl->AclRevision < ACL_REVISION || pAcl->AclRevision > ACL_REVISION_DS ||
      pAcl->AclSize % 2 != 0 || pAcl->AclSize < sizeof(ACL)) {
    return FALSE;
  }
  const auto* bytes = reinterpret_cast<const BYTE*>(pAcl);
  std::size_t offset = sizeof(ACL);
  for (WORD i = 0; i < pAcl->AceCount; ++i) {
    if (!standin::IsWholeAce(bytes + offset, pAcl->AclSize - offset)) return FALSE;
    offset += standin::AceSize(bytes + offset);
  }
  return TRUE;
}

extern "C" BOOL GetAclInformation(PACL pAcl, LPVOID pAclInformation, DWORD nAclInformationLength,
                                  ACL_INFORMATION_CLASS dwAclInformationClass) {
  if (pAcl == nullptr || pAclInformation == nullptr) return standin::Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (dwAclInformationClass == AclRevisionInformation) {
    if (nAclInformationLength < sizeof(ACL_REVISION_INFORMATION)) return standin::Fail(ERROR_INVALID_PARAMETER, FALSE);
    static_cast<ACL_REVISION_INFORMATION*>(pAclInformation)->AclRevision = pAcl->AclRevision;
    return TRUE;
  }
  if (dwAclInformationClass != AclSizeInformation || nAclInformationLength < sizeof(ACL_SIZE_INFORMATION) ||
      pAcl->AclRevision < ACL_REVISION || pAcl->AclRevision > ACL_REVISION_DS) {
    return standin::Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  // The bytes in use end where the last entry does; an entry that starts outside the list makes
  // it malformed, one that runs past its end uses the whole list.
  const auto* bytes = reinterpret_cast<const BYTE*>(pAcl);
  std::size_t used = sizeof(ACL);
  for (WORD i = 0; i < pAcl->AceCount; ++i) {
    if (used >= pAcl->AclSize) return standin::Fail(ERROR_INVALID_PARAMETER, FALSE);
    used += standin::AceSize(bytes + used);
  }
  auto* size = static_cast<ACL_SIZE_INFORMATION*>(pAclInformation);
  size->AceCount = pAcl->AceCount;
  size->AclBytesInUse = static_cast<DWORD>(std::min<std::size_t>(used, pAcl->AclSize));
  size->AclBytesFree = pAcl->AclSize - size->AclBytesInUse;
  return TRUE;
}

extern "C" BOOL InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) {
  if (pAcl == nullptr || nAclLength < sizeof(ACL) || nAclLength > standin::kLargestAcl ||
      (dwAclRevision != ACL_REVISION && dwAclRevision != ACL_REVISION_DS)) {
    return standin::Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  // Windows keeps a list's size a whole number of DWORDs.
  *pAcl = ACL{static_cast<BYTE>(dwAclRevision), 0, static_cast<WORD>(nAclLength & ~DWORD{3}), 0, 0};
  return TRUE;
}

// The label's SID must be one of the integrity levels (S-1-16-RID); the policy, the label's mask,
// says what lower levels may not do.
extern "C" BOOL AddMandatoryAce(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD MandatoryPolicy, PSID pLabelSid) {
  constexpr BYTE kMandatoryLabelAuthority = 16;
  constexpr DWORD kPolicies = 0x7;
  std::optional<standin::SidBytes> label = standin::ReadSid(pLabelSid);
  // Revision, one sub-authority (the level) and the authority, as any level's SID begins.
  const standin::SidBytes anyLevel = standin::MakeSid(kMandatoryLabelAuthority, {0});
  if (pAcl == nullptr || !label || !std::equal(anyLevel.begin(), anyLevel.begin() + 8, label->begin()) ||
      (AceFlags & ~DWORD{standin::kInheritanceFlags}) != 0 || (MandatoryPolicy & ~kPolicies) != 0 ||
      (dwAceRevision != ACL_REVISION && dwAceRevision != ACL_REVISION_DS) || !IsValidAcl(pAcl)) {
    return standin::Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  auto* bytes = reinterpret_cast<BYTE*>(pAcl);
  std::size_t used = sizeof(ACL);
  for (WORD i = 0; i < pAcl->AceCount; ++i) used += standin::AceSize(bytes + used);
  std::vector<BYTE> entry = standin::AclBytes(
      {{SYSTEM_MANDATORY_LABEL_ACE_TYPE, static_cast<BYTE>(AceFlags), MandatoryPolicy, std::move(*label)}});
  // The list's own header is not copied, only the entry behind it.
  entry.erase(entry.begin(), entry.begin() + sizeof(ACL));
  if (used + entry.size() > pAcl->AclSize) return standin::Fail(standin::kErrorAllottedSpaceExceeded, FALSE);
  std::memcpy(bytes + used, entry.data(), entry.size());
  ++pAcl->AceCount;
  pAcl->AclRevision = static_cast<BYTE>(std::max<DWORD>(pAcl->AclRevision, dwAceRevision));
  return TRUE;
}
