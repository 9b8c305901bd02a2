// CreateWellKnownSid, ConvertSidToStringSidW and CheckTokenMembership.
#include <cstring>

#include "kernel/machine.h"
#include "security/well_known_sids.h"

using standin::Fail;

namespace standin {

namespace {
constexpr std::uint64_t kWorldAuthority = 1;
constexpr std::uint64_t kNtAuthority = 5;
constexpr DWORD kAuthenticatedUsers = 11;
constexpr DWORD kLocalSystem = 18;
constexpr DWORD kBuiltinDomain = 32;
constexpr DWORD kAdministrators = 544;
constexpr DWORD kUsers = 545;
}  // namespace

std::optional<SidBytes> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  switch (type) {
    case WinWorldSid:
      return MakeSid(kWorldAuthority, {0});
    case WinAuthenticatedUserSid:
      return MakeSid(kNtAuthority, {kAuthenticatedUsers});
    case WinLocalSystemSid:
      return MakeSid(kNtAuthority, {kLocalSystem});
    case WinBuiltinAdministratorsSid:
      return MakeSid(kNtAuthority, {kBuiltinDomain, kAdministrators});
    case WinBuiltinUsersSid:
      return MakeSid(kNtAuthority, {kBuiltinDomain, kUsers});
  }
  return std::nullopt;
}

bool IsLocalUsersGroup(const SidBytes& sid) { return sid == WellKnownSid(WinBuiltinUsersSid); }

bool IsEveryUser(const SidBytes& sid) {
  return sid == WellKnownSid(WinWorldSid) || sid == WellKnownSid(WinAuthenticatedUserSid);
}

}  // namespace standin

extern "C" BOOL CreateWellKnownSid(WELL_KNOWN_SID_TYPE WellKnownSidType, PSID DomainSid, PSID pSid, DWORD* cbSid) {
  standin::InjectedFault("CreateWellKnownSid");
  if (std::optional<DWORD> injected = standin::InjectedFailure("CreateWellKnownSid")) return Fail(*injected, FALSE);
  if (cbSid == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // None of the groups known here belongs to a domain.
  std::optional<standin::SidBytes> sid = DomainSid == nullptr ? standin::WellKnownSid(WellKnownSidType) : std::nullopt;
  if (!sid) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  auto needed = static_cast<DWORD>(sid->size());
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
  if (!sid) return Fail(standin::kErrorInvalidSid, FALSE);
  std::wstring text = standin::SidText(*sid);
  auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(wchar_t)));
  if (block == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  text.copy(block, text.size());
  block[text.size()] = L'\0';
  *StringSid = block;
  return TRUE;
}

// The process runs as the machine's one user or as the system account (MachineSetup); both are
// every user, the user is also one of the local users. Only the calling thread's token is known.
extern "C" BOOL CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, BOOL* IsMember) {
  if (IsMember == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (TokenHandle != nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  std::optional<standin::SidBytes> sid = standin::ReadSid(SidToCheck);
  if (!sid) return Fail(standin::kErrorInvalidSid, FALSE);
  bool system = standin::TheMachine().setup.systemAccount;
  bool member =
      standin::IsEveryUser(*sid) || *sid == standin::WellKnownSid(system ? WinLocalSystemSid : WinBuiltinUsersSid);
  *IsMember = member ? TRUE : FALSE;
  return TRUE;
}
