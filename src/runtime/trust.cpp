#include "runtime/trust.h"

#include <algorithm>
#include <array>

#include "runtime/win32_calls.h"

namespace runtime {

namespace {

using SidBuffer = std::array<BYTE, SECURITY_MAX_SID_SIZE>;

// The rights that change an object or what a folder holds.
constexpr ACCESS_MASK kChangingRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                        FILE_WRITE_EA | FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC |
                                        WRITE_OWNER;
// The rights on a folder that let someone replace what lies in it: delete (or rename) an entry, or
// the folder itself, or give themselves either.
constexpr ACCESS_MASK kReplacingRights =
    GENERIC_WRITE | GENERIC_ALL | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;

// NT SERVICE\TrustedInstaller, S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464: a
// service SID, which CreateWellKnownSid does not make.
constexpr BYTE kNtAuthority = 5;
constexpr std::array<DWORD, 6> kTrustedInstallerParts{80,          956008885u,  3418522649u,
                                                      1831038044u, 1853292631u, 2271478464u};

bool WellKnown(WELL_KNOWN_SID_TYPE type, SidBuffer& sid) {
  DWORD size = static_cast<DWORD>(sid.size());
  return CreateWellKnownSid(type, nullptr, sid.data(), &size) != FALSE;
}

std::wstring SidText(PSID sid) {
  LocalBlock<LPWSTR> text;
  if (sid == nullptr || !ConvertSidToStringSidW(sid, text.Receive())) return {};
  return text.Get();
}

// The thread's token while it impersonates, else the process's.
bool OpenActingToken(KernelHandle& token) {
  return OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.Receive()) ||
         OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive());
}

// The token user's SID bytes of the acting token.
std::vector<BYTE> ActingAccountSid() {
  KernelHandle token;
  if (!OpenActingToken(token)) return {};
  DWORD size = 0;
  // Asked without a buffer only for the size, which the call gives with a failure.
  static_cast<void>(GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size));
  std::vector<BYTE> buffer(size);
  if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  if (user->User.Sid == nullptr) return {};
  // The SID lies inside the token's buffer: revision, count of sub-authorities, a 6-byte
  // authority and the sub-authorities of 4 bytes each.
  const auto* bytes = static_cast<const BYTE*>(user->User.Sid);
  std::size_t length = 8 + 4 * static_cast<std::size_t>(bytes[1]);
  return std::vector<BYTE>(bytes, bytes + length);
}

// An administrator's elevated token of a split pair (User Account Control): every unelevated
// process of the same account carries the same SID at medium integrity, so the SID vouches for
// nothing the elevated half did. Windows makes the administrators the owner of what the elevated
// half creates, which tells its files from the unelevated half's. Where another owner is the
// default (Wine's elevated token, whose files carry the account's SID; a policy that makes the
// creator the owner), the owner tells nothing apart: refusing the account's SID there would refuse
// the run's own log and backup set, so it stays trusted and only the mandatory label keeps the
// unelevated half out.
bool SplitElevated() {
  KernelHandle token;
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  if (!OpenActingToken(token) ||
      GetTokenInformation(token.Get(), TokenElevationType, &type, sizeof type, &size) == FALSE ||
      type != TokenElevationTypeFull) {
    return false;
  }
  // Asked without a buffer only for the size, which the call gives with a failure.
  static_cast<void>(GetTokenInformation(token.Get(), TokenOwner, nullptr, 0, &size));
  std::vector<BYTE> buffer(size);
  if (size == 0 || GetTokenInformation(token.Get(), TokenOwner, buffer.data(), size, &size) == FALSE) return false;
  const auto* owner = reinterpret_cast<const TOKEN_OWNER*>(buffer.data());
  SidBuffer administrators{};
  return owner->Owner != nullptr && WellKnown(WinBuiltinAdministratorsSid, administrators) &&
         EqualSid(owner->Owner, administrators.data()) != FALSE;
}

// Revision 1, the count of sub-authorities, the 6-byte authority (big-endian), the sub-authorities.
std::vector<BYTE> TrustedInstallerSid() {
  std::vector<BYTE> sid{1, static_cast<BYTE>(kTrustedInstallerParts.size()), 0, 0, 0, 0, 0, kNtAuthority};
  for (DWORD part : kTrustedInstallerParts) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&part);
    sid.insert(sid.end(), bytes, bytes + sizeof part);
  }
  return sid;
}

std::vector<std::vector<BYTE>> TrustedAccounts() {
  std::vector<std::vector<BYTE>> trusted{TrustedInstallerSid()};
  if (!SplitElevated()) trusted.push_back(ActingAccountSid());
  for (WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
    SidBuffer sid{};
    if (WellKnown(type, sid)) trusted.emplace_back(sid.begin(), sid.end());
  }
  return trusted;
}

bool IsTrusted(PSID sid, const std::vector<std::vector<BYTE>>& trusted) {
  for (const std::vector<BYTE>& candidate : trusted) {
    if (EqualSid(sid, const_cast<BYTE*>(candidate.data()))) return true;
  }
  return false;
}

}  // namespace

std::wstring ActingAccount() {
  std::vector<BYTE> sid = ActingAccountSid();
  return sid.empty() ? std::wstring() : SidText(sid.data());
}

bool RunsAsSystemAccount() {
  SidBuffer sid{};
  BOOL member = FALSE;
  return WellKnown(WinLocalSystemSid, sid) && CheckTokenMembership(nullptr, sid.data(), &member) && member;
}

bool RunsElevated() {
  SidBuffer sid{};
  BOOL member = FALSE;
  return RunsAsSystemAccount() ||
         (WellKnown(WinBuiltinAdministratorsSid, sid) && CheckTokenMembership(nullptr, sid.data(), &member) && member);
}

TemporaryFolderChoice OwnTemporaryFolder() {
  using TempPath2 = DWORD(WINAPI*)(DWORD, LPWSTR);
  TemporaryFolderChoice choice;
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  FARPROC found = kernel32 != nullptr ? GetProcAddress(kernel32, "GetTempPath2W") : nullptr;
  if (found == nullptr) {
    choice.folder = TemporaryFolder();
    choice.withoutTempPath2 = true;
    return choice;
  }
  std::vector<wchar_t> folder(kPathBufferSize, L'\0');
  // A failed call leaves the buffer empty: no temporary folder, as with GetTempPathW.
  static_cast<void>(reinterpret_cast<TempPath2>(reinterpret_cast<void*>(found))(kPathBufferSize, folder.data()));
  choice.folder = TextUpToNull(folder);
  return choice;
}

Result OnlyTrustedMayChange(HANDLE handle, std::wstring& who, Changing changing) {
  LocalBlock<PSECURITY_DESCRIPTOR> descriptor;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  DWORD error = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                nullptr, &dacl, nullptr, descriptor.Receive());
  if (error != ERROR_SUCCESS) {
    who = L"unknown (its security cannot be read)";
    return Result::Win32(error);
  }
  std::vector<std::vector<BYTE>> trusted = TrustedAccounts();
  if (owner == nullptr || !IsTrusted(owner, trusted)) {
    who = SidText(owner);
    return Result::Win32(ERROR_ACCESS_DENIED);
  }
  // No DACL at all lets everyone do everything.
  if (dacl == nullptr) {
    who = L"everyone (no access list)";
    return Result::Win32(ERROR_ACCESS_DENIED);
  }
  ULONG count = 0;
  LocalBlock<PEXPLICIT_ACCESS_W> entries;
  error = GetExplicitEntriesFromAclW(dacl, &count, entries.Receive());
  if (error != ERROR_SUCCESS) {
    who = L"unknown (its access list cannot be read)";
    return Result::Win32(error);
  }
  ACCESS_MASK rights = changing == Changing::kFolderAbove ? kReplacingRights : kChangingRights;
  for (ULONG index = 0; index < count; ++index) {
    const EXPLICIT_ACCESS_W& entry = entries.Get()[index];
    bool allows = entry.grfAccessMode == GRANT_ACCESS || entry.grfAccessMode == SET_ACCESS;
    bool applies = changing == Changing::kOwnObject || (entry.grfInheritance & INHERIT_ONLY_ACE) == 0;
    auto* sid = reinterpret_cast<PSID>(entry.Trustee.ptstrName);
    if (allows && applies && (entry.grfAccessPermissions & rights) != 0 &&
        (entry.Trustee.TrusteeForm != TRUSTEE_IS_SID || !IsTrusted(sid, trusted))) {
      who = entry.Trustee.TrusteeForm == TRUSTEE_IS_SID ? SidText(sid) : std::wstring(L"a named trustee");
      return Result::Win32(ERROR_ACCESS_DENIED);
    }
  }
  return {};
}

PrivateAccess::PrivateAccess(UnelevatedHalf unelevated) {
  std::vector<BYTE> acting = ActingAccountSid();
  SidBuffer system{};
  SidBuffer administrators{};
  if (acting.empty() || !WellKnown(WinLocalSystemSid, system) ||
      !WellKnown(WinBuiltinAdministratorsSid, administrators)) {
    error_ = Result::LastErrorOr(ERROR_ACCESS_DENIED).Code();
    return;
  }
  // Split, the account's own entry would let its unelevated processes in: the administrators'
  // entry is the elevated half's, and the account keeps at most reading.
  bool split = SplitElevated();
  bool accountReads = split && unelevated == UnelevatedHalf::kMayRead;
  // The SIDs must outlive the call below, which copies them into the list.
  sids_.insert(sids_.end(), system.begin(), system.end());
  sids_.insert(sids_.end(), administrators.begin(), administrators.end());
  sids_.insert(sids_.end(), acting.begin(), acting.end());
  std::array<EXPLICIT_ACCESS_W, 3> entries{};
  std::array<BYTE*, 3> sids{sids_.data(), sids_.data() + system.size(), sids_.data() + 2 * system.size()};
  for (std::size_t index = 0; index < entries.size(); ++index) {
    EXPLICIT_ACCESS_W& entry = entries[index];
    entry.grfAccessPermissions = index == 2 && accountReads ? GENERIC_READ : GENERIC_ALL;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    entry.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = index == 1 ? TRUSTEE_IS_GROUP : TRUSTEE_IS_USER;
    entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sids[index]);
  }
  ULONG count = split && !accountReads ? 2 : 3;
  error_ = SetEntriesInAclW(count, entries.data(), nullptr, &dacl_);
  if (error_ != ERROR_SUCCESS) return;
  if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, dacl_, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED) ||
      (split && !LabelHigh(unelevated))) {
    error_ = Result::LastErrorOr(ERROR_INVALID_PARAMETER).Code();
    return;
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
}

bool PrivateAccess::LabelHigh(UnelevatedHalf unelevated) {
  SidBuffer high{};
  auto* sacl = reinterpret_cast<PACL>(sacl_.data());
  DWORD policy = SYSTEM_MANDATORY_LABEL_NO_WRITE_UP |
                 (unelevated == UnelevatedHalf::kShutOut ? SYSTEM_MANDATORY_LABEL_NO_READ_UP : 0);
  // Passed on to everything a folder will hold, so that what the action creates there is out of
  // reach too.
  return WellKnown(WinHighLabelSid, high) &&
         InitializeAcl(sacl, static_cast<DWORD>(sacl_.size()), ACL_REVISION) != FALSE &&
         AddMandatoryAce(sacl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, policy, high.data()) !=
             FALSE &&
         SetSecurityDescriptorSacl(&descriptor_, TRUE, sacl, FALSE) != FALSE;
}

PrivateAccess::~PrivateAccess() {
  // A destructor has nobody to tell that a release failed.
  if (dacl_ != nullptr) static_cast<void>(LocalFree(dacl_));
}

}  // namespace runtime
