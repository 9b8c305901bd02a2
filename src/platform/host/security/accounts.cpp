/*
 * Builds the machine's tokens from its account setup and tracks which one calls act with. TokensOf
 * puts the system token first, then one token per non-system account, numbered upward from the
 * first local account's RID, with each administrator followed by an unelevated copy. FindToken
 * searches the machine's token list by name, ignoring case. SetProcessAccount and Impersonate
 * store an index into that same list, and ActingToken reads the impersonated index before the
 * process one.
 */
#include "security/accounts.h"

#include <algorithm>

#include "files/path_map.h"
#include "kernel/machine.h"
#include "security/well_known_sids.h"

namespace standin {

namespace {

// The machine's own domain part of its local accounts' SIDs (S-1-5-21-x-y-z-RID); local accounts
// are numbered from 1001 as Windows numbers them.
constexpr std::uint64_t kNtAuthority = 5;
constexpr DWORD kLocalAccountsDomain = 21;
constexpr DWORD kMachineDomain[] = {1004336348u, 1177238915u, 682003330u};
constexpr DWORD kFirstLocalAccount = 1001;

// The system token counts as elevated and belongs to Administrators, but its default owner is its
// own SID; it has no profile folder.
Token SystemToken() {
  Token token;
  token.name = L"SYSTEM";
  token.kind = AccountKind::System;
  token.user = *WellKnownSid(WinLocalSystemSid);
  token.groups = {*WellKnownSid(WinBuiltinAdministratorsSid), *WellKnownSid(WinWorldSid),
                  *WellKnownSid(WinAuthenticatedUserSid)};
  token.owner = token.user;
  token.elevated = true;
  token.integrity = kSystemIntegrity;
  token.tempFolder = L"C:\\Windows\\Temp\\";
  return token;
}

Token UserToken(const AccountSetup& account, DWORD rid) {
  Token token;
  token.name = account.name;
  token.kind = account.kind;
  // The RID is the last sub-authority, so the first account gets S-1-5-21-x-y-z-1001;
  // non-administrators keep medium integrity and the default elevation type.
  token.user =
      MakeSid(kNtAuthority, {kLocalAccountsDomain, kMachineDomain[0], kMachineDomain[1], kMachineDomain[2], rid});
  token.groups = {*WellKnownSid(WinWorldSid), *WellKnownSid(WinBuiltinUsersSid),
                  *WellKnownSid(WinAuthenticatedUserSid)};
  token.owner = token.user;
  if (account.kind == AccountKind::Administrator) {
    // An elevated administrator's token holds the Administrators group as its default owner.
    token.groups.push_back(*WellKnownSid(WinBuiltinAdministratorsSid));
    token.owner = *WellKnownSid(WinBuiltinAdministratorsSid);
    token.elevated = true;
    token.elevationType = TokenElevationTypeFull;
    token.integrity = kHighIntegrity;
  }
  // For an account named dev this gives C:\Users\dev and C:\Users\dev\AppData\Local\Temp\, with a
  // trailing backslash as GetTempPathW returns it.
  token.profileFolder = L"C:\\Users\\" + account.name;
  token.tempFolder = token.profileFolder + L"\\AppData\\Local\\Temp\\";
  return token;
}

// What the administrator's unelevated processes run with: the same SID and folders, Administrators
// only to deny, medium integrity, and what they create owned by the account itself.
Token UnelevatedHalf(const Token& elevated) {
  Token token = elevated;
  token.name = UnelevatedAccount(elevated.name);
  // Administrators moves from the groups to denyOnly, so DeniedAs still matches it while Holds no
  // longer does.
  std::erase(token.groups, *WellKnownSid(WinBuiltinAdministratorsSid));
  token.denyOnly = {*WellKnownSid(WinBuiltinAdministratorsSid)};
  token.owner = token.user;
  token.elevated = false;
  token.elevationType = TokenElevationTypeLimited;
  token.integrity = kMediumIntegrity;
  return token;
}

}  // namespace

bool Token::Holds(const SidBytes& sid) const {
  return sid == user || std::find(groups.begin(), groups.end(), sid) != groups.end();
}

// Deny entries match the user, the enabled groups and the deny-only groups; allow entries go
// through Holds alone.
bool Token::DeniedAs(const SidBytes& sid) const {
  return Holds(sid) || std::find(denyOnly.begin(), denyOnly.end(), sid) != denyOnly.end();
}

std::vector<Token> TokensOf(const std::vector<AccountSetup>& accounts) {
  std::vector<Token> tokens;
  // With no accounts the list stays empty, which ActingToken reads as a machine without checks.
  if (accounts.empty()) return tokens;
  tokens.push_back(SystemToken());
  // Only non-system accounts use a RID, and an unelevated copy shares its administrator's RID:
  // accounts Admin and User give SYSTEM, Admin (1001), Admin (unelevated) (1001), User (1002).
  DWORD rid = kFirstLocalAccount;
  for (const AccountSetup& account : accounts) {
    if (account.kind == AccountKind::System) continue;
    tokens.push_back(UserToken(account, rid++));
    // tokens.back() is the elevated token pushed on the line before, so the copy is made from it.
    if (account.kind == AccountKind::Administrator) tokens.push_back(UnelevatedHalf(tokens.back()));
  }
  return tokens;
}

const Token* FindToken(std::wstring_view name) {
  for (const Token& token : TheMachine().tokens) {
    if (NamesEqualIgnoringCase(token.name, name)) return &token;
  }
  return nullptr;
}

const Token* ActingToken() {
  const Machine& machine = TheMachine();
  if (machine.tokens.empty()) return nullptr;
  // Impersonation overrides the process token; both are indexes into tokens, not pointers.
  return &machine.tokens[machine.impersonated.value_or(machine.processToken)];
}

namespace {

std::optional<std::size_t> TokenIndex(std::wstring_view name) {
  const Token* token = FindToken(name);
  if (token == nullptr) return std::nullopt;
  // The pointer's distance from the start of the list is its index, which SetProcessAccount and
  // Impersonate store.
  return static_cast<std::size_t>(token - TheMachine().tokens.data());
}

}  // namespace

bool SetProcessAccount(std::wstring_view name) {
  std::optional<std::size_t> index = TokenIndex(name);
  if (!index) return false;
  TheMachine().processToken = *index;
  return true;
}

// Passing no name ends impersonation and always succeeds; an unknown name returns false and leaves
// any earlier impersonation in place.
bool Impersonate(std::optional<std::wstring> name) {
  if (!name) {
    TheMachine().impersonated.reset();
    return true;
  }
  std::optional<std::size_t> index = TokenIndex(*name);
  if (!index) return false;
  TheMachine().impersonated = index;
  return true;
}

std::wstring AccountSid(std::wstring_view name) {
  const Token* token = FindToken(name);
  return token == nullptr ? std::wstring{} : SidText(token->user);
}

// FindToken ignores case, so the unelevated name matches whatever case the caller uses.
std::wstring UnelevatedAccount(std::wstring_view administrator) {
  return std::wstring(administrator) + L" (unelevated)";
}

std::wstring TempFolderOf(std::wstring_view name) {
  const Token* token = FindToken(name);
  return token == nullptr ? std::wstring{} : token->tempFolder;
}

}  // namespace standin
