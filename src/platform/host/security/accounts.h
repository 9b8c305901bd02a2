// The accounts of the machine and the tokens they act with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "control.h"
#include "security/acl_layout.h"

namespace standin {

// Integrity levels: the last sub-authority of a mandatory label's SID (S-1-16-RID).
constexpr DWORD kMediumIntegrity = 0x2000;
constexpr DWORD kHighIntegrity = 0x3000;
constexpr DWORD kSystemIntegrity = 0x4000;

struct Token {
  std::wstring name;
  AccountKind kind = AccountKind::StandardUser;
  SidBytes user;
  // The enabled groups, as Windows gives them to such an account.
  std::vector<SidBytes> groups;
  // Groups that only deny (an unelevated administrator's Administrators): an entry denying them
  // applies, one allowing them does not, and the token is no member.
  std::vector<SidBytes> denyOnly;
  // The default owner of what the account creates (TOKEN_OWNER).
  SidBytes owner;
  bool elevated = false;
  // An administrator has a split token: the elevated half (Full, high integrity) and the one its
  // unelevated processes get (Limited, medium integrity), of the same SID. Everyone else: Default.
  TOKEN_ELEVATION_TYPE elevationType = TokenElevationTypeDefault;
  DWORD integrity = kMediumIntegrity;
  // What GetTempPathW answers for the account; its profile folder (none for the system account).
  std::wstring tempFolder;
  std::wstring profileFolder;

  // Whether the SID is the token's user or one of its groups.
  bool Holds(const SidBytes& sid) const;
  // Whether an entry that denies the SID applies to the token.
  bool DeniedAs(const SidBytes& sid) const;
};

// The tokens of a machine with these accounts: the system account first, then each named one, an
// administrator's elevated half followed by its unelevated one (named by UnelevatedAccount).
std::vector<Token> TokensOf(const std::vector<AccountSetup>& accounts);

// The token of the named account (names ignore case), or null.
const Token* FindToken(std::wstring_view name);
// The token calls act with: the impersonated account's, else the process's; null when the machine
// names no accounts, where one account acts and may do everything.
const Token* ActingToken();

}  // namespace standin
