// The accounts of the machine and the tokens they act with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "control.h"
#include "security/acl_layout.h"

namespace standin {

struct Token {
  std::wstring name;
  AccountKind kind = AccountKind::StandardUser;
  SidBytes user;
  // The enabled groups, as Windows gives them to such an account.
  std::vector<SidBytes> groups;
  // The default owner of what the account creates (TOKEN_OWNER).
  SidBytes owner;
  bool elevated = false;
  // What GetTempPathW answers for the account; its profile folder (none for the system account).
  std::wstring tempFolder;
  std::wstring profileFolder;

  // Whether the SID is the token's user or one of its groups.
  bool Holds(const SidBytes& sid) const;
};

// The tokens of a machine with these accounts: the system account first, then each named one.
std::vector<Token> TokensOf(const std::vector<AccountSetup>& accounts);

// The token of the named account (names ignore case), or null.
const Token* FindToken(std::wstring_view name);
// The token calls act with: the impersonated account's, else the process's; null when the machine
// names no accounts, where one account acts and may do everything.
const Token* ActingToken();

}  // namespace standin
