// CreateWellKnownSid and ConvertSidToStringSidW.
#include <cstring>

#include "kernel/machine.h"
#include "security/accounts.h"
#include "security/well_known_sids.h"

using standin::Fail;

namespace standin {

namespace {
constexpr std::uint64_t kWorldAuthority = 1;
constexpr std::uint64_t kCreatorAuthority = 3;
constexpr std::uint64_t kNtAuthority = 5;
constexpr std::uint64_t kMandatoryLabelAuthority = 16;
constexpr DWORD kAuthenticatedUsers = 11;
constexpr DWORD kLocalSystem = 18;
constexpr DWORD kBuiltinDomain = 32;
constexpr DWORD kAdministrators = 544;
constexpr DWORD kUsers = 545;
}  // namespace

// Builds each group from an identifier authority and a list of sub-authorities. For example,
// BUILTIN\Administrators is authority 5 with sub-authorities 32 and 544. Any type without a case,
// including a value a caller casts in, reaches the nullopt below.
std::optional<SidBytes> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  switch (type) {
    case WinWorldSid:
      return MakeSid(kWorldAuthority, {0});
    case WinCreatorOwnerSid:
      return MakeSid(kCreatorAuthority, {0});
    case WinAuthenticatedUserSid:
      return MakeSid(kNtAuthority, {kAuthenticatedUsers});
    case WinLocalSystemSid:
      return MakeSid(kNtAuthority, {kLocalSystem});
    case WinBuiltinAdministratorsSid:
      return MakeSid(kNtAuthority, {kBuiltinDomain, kAdministrators});
    case WinBuiltinUsersSid:
      return MakeSid(kNtAuthority, {kBuiltinDomain, kUsers});
    case WinHighLabelSid:
      return MakeSid(kMandatoryLabelAuthority, {kHighIntegrity});
  }
  return std::nullopt;
}

bool IsLocalUsersGroup(const SidBytes& sid) { return sid == WellKnownSid(WinBuiltinUsersSid); }

bool IsEveryUser(const SidBytes& sid) {
  return sid == WellKnownSid(WinWorldSid) || sid == WellKnownSid(WinAuthenticatedUserSid);
}

}  // namespace standin

extern "C" BOOL CreateWellKnownSid(WELL_KNOWN_SID_TYPE WellKnownSidType, PSID DomainSid, PSID pSid, DWORD* cbSid) {
  // Both hooks run before any argument is looked at, so an injected failure is reported even when
  // cbSid is null.
  standin::InjectedFault("CreateWellKnownSid");
  if (std::optional<DWORD> injected = standin::InjectedFailure("CreateWellKnownSid")) return Fail(*injected, FALSE);
  if (cbSid == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // None of the groups known here belongs to a domain.
  std::optional<standin::SidBytes> sid = DomainSid == nullptr ? standin::WellKnownSid(WellKnownSidType) : std::nullopt;
  if (!sid) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  auto needed = static_cast<DWORD>(sid->size());
  // A null pSid or a short buffer still reports the needed size through cbSid. A caller can
  // therefore ask once with a null buffer and call again with that many bytes.
  if (pSid == nullptr || *cbSid < needed) {
    *cbSid = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  std::memcpy(pSid, sid->data(), sid->size());
  *cbSid = needed;
  return TRUE;
}

extern "C" BOOL ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid) {
  standin::InjectedFault("ConvertSidToStringSidW");
  if (std::optional<DWORD> injected = standin::InjectedFailure("ConvertSidToStringSidW")) return Fail(*injected, FALSE);
  if (StringSid == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::optional<standin::SidBytes> sid = standin::ReadSid(Sid);
  // An unreadable SID fails before anything is allocated, so on this path there is nothing for the
  // caller to free.
  if (!sid) return Fail(standin::kErrorInvalidSid, FALSE);
  std::wstring text = standin::SidText(*sid);
  // The block holds the text plus its terminator, counted in wide characters: a 12-character
  // string takes 13 wchar_t. The caller releases the block with LocalFree.
  auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(wchar_t)));
  if (block == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  text.copy(block, text.size());
  block[text.size()] = L'\0';
  *StringSid = block;
  return TRUE;
}

extern "C" BOOL EqualSid(PSID pSid1, PSID pSid2) {
  std::optional<standin::SidBytes> first = standin::ReadSid(pSid1);
  std::optional<standin::SidBytes> second = standin::ReadSid(pSid2);
  if (!first || !second) return Fail(standin::kErrorInvalidSid, FALSE);
  // Clearing the last error lets a caller tell a FALSE for two different SIDs from a FALSE for an
  // unreadable one.
  SetLastError(ERROR_SUCCESS);
  return *first == *second ? TRUE : FALSE;
}
