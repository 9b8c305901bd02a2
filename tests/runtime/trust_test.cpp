// Which entries of an access list count as letting someone else change an object: the action's own
// folder and log, a file an elevated action reads, and a folder above such a file.
#include "runtime/trust.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_machine.h"

namespace {

using runtime::Changing;

constexpr wchar_t kObject[] = L"C:\\Program Files\\Pelmo";

// BUILTIN\Users and NT SERVICE\TrustedInstaller.
std::vector<BYTE> Sid(std::initializer_list<DWORD> subAuthorities) {
  std::vector<BYTE> sid{1, static_cast<BYTE>(subAuthorities.size()), 0, 0, 0, 0, 0, 5};
  for (DWORD part : subAuthorities) {
    for (int shift = 0; shift < 32; shift += 8) sid.push_back(static_cast<BYTE>(part >> shift));
  }
  return sid;
}
const std::vector<BYTE> kUsers = Sid({32, 545});
const std::vector<BYTE> kTrustedInstaller = Sid({80, 956008885u, 3418522649u, 1831038044u, 1853292631u, 2271478464u});

struct Entry {
  std::vector<BYTE> sid;
  ACCESS_MASK rights;
  DWORD inheritance;
};

struct TrustCase {
  const char* name;
  // The folder's own entries besides full control for the system account and the administrators.
  std::vector<Entry> entries;
  // Who each rule names: nothing when only the trusted may change the folder.
  std::optional<std::wstring> ownObject;
  std::optional<std::wstring> readFile;
  std::optional<std::wstring> folderAbove;
};

class TrustTest : public testing_support::MachineTest, public ::testing::WithParamInterface<TrustCase> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    standin::MachineSetup setup = setup_;
    setup.accounts = {{L"ann", standin::AccountKind::Administrator}, {L"pat", standin::AccountKind::StandardUser}};
    setup.processAccount = L"ann";
    ResetMachine(setup);
    ASSERT_TRUE(CreateDirectoryW(kObject, nullptr));
  }

  // The folder gets exactly these entries (and full control for the trusted), protected.
  static void SetEntries(std::vector<Entry> entries) {
    std::vector<BYTE> system(SECURITY_MAX_SID_SIZE);
    std::vector<BYTE> administrators(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system.data(), &size));
    size = SECURITY_MAX_SID_SIZE;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators.data(), &size));
    entries.push_back({system, GENERIC_ALL, SUB_CONTAINERS_AND_OBJECTS_INHERIT});
    entries.push_back({administrators, GENERIC_ALL, SUB_CONTAINERS_AND_OBJECTS_INHERIT});
    std::vector<EXPLICIT_ACCESS_W> list;
    for (Entry& entry : entries) {
      EXPLICIT_ACCESS_W access{};
      access.grfAccessPermissions = entry.rights;
      access.grfAccessMode = GRANT_ACCESS;
      access.grfInheritance = entry.inheritance;
      access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
      access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(entry.sid.data());
      list.push_back(access);
    }
    PACL dacl = nullptr;
    ASSERT_EQ(SetEntriesInAclW(static_cast<ULONG>(list.size()), list.data(), nullptr, &dacl), ERROR_SUCCESS);
    std::wstring name = kObject;
    EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    dacl, nullptr),
              ERROR_SUCCESS);
    LocalFree(dacl);
  }

  // Who may change the folder by the rule; nothing when only the trusted may.
  static std::optional<std::wstring> Verdict(Changing changing) {
    HANDLE folder = CreateFileW(kObject, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(folder, INVALID_HANDLE_VALUE);
    std::wstring who;
    runtime::Result result = runtime::OnlyTrustedMayChange(folder, who, changing);
    CloseHandle(folder);
    if (result.Ok()) return std::nullopt;
    EXPECT_EQ(result.Code(), ERROR_ACCESS_DENIED);
    return who;
  }
};

TEST_P(TrustTest, EachRuleCountsItsOwnRights) {
  const TrustCase& c = GetParam();
  SetEntries(c.entries);
  EXPECT_EQ(Verdict(Changing::kOwnObject), c.ownObject);
  EXPECT_EQ(Verdict(Changing::kReadFile), c.readFile);
  EXPECT_EQ(Verdict(Changing::kFolderAbove), c.folderAbove);
}

constexpr DWORD kModify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
constexpr DWORD kAllBelow = SUB_CONTAINERS_AND_OBJECTS_INHERIT | INHERIT_ONLY_ACE;
const std::wstring kUsersText = L"S-1-5-32-545";

INSTANTIATE_TEST_SUITE_P(
    Entries, TrustTest,
    ::testing::Values(
        TrustCase{"OnlyTheTrusted", {}, std::nullopt, std::nullopt, std::nullopt},
        // Where Windows keeps its own files: the service that installs them has full control.
        TrustCase{"TrustedInstallerHasFullControl",
                  {{kTrustedInstaller, FILE_ALL_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT}},
                  std::nullopt,
                  std::nullopt,
                  std::nullopt},
        // A drive's root, C:\ProgramData: every user may create a folder or file there.
        TrustCase{"UsersMayCreateEntries",
                  {{kUsers, FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES,
                    CONTAINER_INHERIT_ACE}},
                  kUsersText,
                  kUsersText,
                  std::nullopt},
        // What a user creates there becomes theirs; the folder itself is not theirs to change. The
        // action's own folder counts it: what the action creates there would get it.
        TrustCase{"UsersModifyWhatLiesBelow", {{kUsers, kModify, kAllBelow}}, kUsersText, std::nullopt, std::nullopt},
        TrustCase{"UsersMayDeleteEntries", {{kUsers, FILE_DELETE_CHILD, 0}}, kUsersText, kUsersText, kUsersText},
        TrustCase{"UsersMayChangeTheAccessList", {{kUsers, WRITE_DAC, 0}}, kUsersText, kUsersText, kUsersText}),
    [](const ::testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.name); });

// The owner decides first: a folder a user made is theirs to change whatever its entries say.
TEST_F(TrustTest, AnOwnerOtherThanTheTrustedIsNamed) {
  ASSERT_TRUE(standin::Impersonate(std::wstring(L"pat")));
  ASSERT_TRUE(CreateDirectoryW(L"C:\\Pelmo", nullptr));
  ASSERT_TRUE(standin::Impersonate(std::nullopt));
  HANDLE folder = CreateFileW(L"C:\\Pelmo", READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  std::wstring who;
  EXPECT_EQ(runtime::OnlyTrustedMayChange(folder, who, Changing::kFolderAbove).Code(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(who, standin::AccountSid(L"pat"));
  CloseHandle(folder);
}

// The SID bytes of an account's token.
std::vector<BYTE> SidOf(const std::wstring& account) {
  EXPECT_TRUE(standin::Impersonate(account));
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  std::vector<BYTE> buffer(256);
  DWORD length = 0;
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &length));
  CloseHandle(token);
  EXPECT_TRUE(standin::Impersonate(std::nullopt));
  const auto* sid = static_cast<const BYTE*>(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
  return {sid, sid + std::size_t{8} + std::size_t{4} * sid[1]};
}

// The acting account's own SID vouches for what it may change, except for an administrator's
// elevated half of a split token: every unelevated process of the account carries that SID too.
TEST_F(TrustTest, TheActingAccountsOwnSidVouchesExceptForAnElevatedSplitToken) {
  struct Case {
    std::wstring account;
    bool vouches;
  };
  const Case cases[] = {{L"pat", true}, {L"ann", false}, {standin::UnelevatedAccount(L"ann"), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.account.begin(), c.account.end()));
    ASSERT_TRUE(standin::SetProcessAccount(L"ann"));
    SetEntries({{SidOf(c.account), GENERIC_WRITE, 0}});
    ASSERT_TRUE(standin::SetProcessAccount(c.account));
    EXPECT_EQ(Verdict(Changing::kOwnObject), c.vouches ? std::nullopt : std::optional(standin::AccountSid(c.account)));
  }
}

// What the elevated half creates for itself is kept from its unelevated half by its access list and
// a high label passed on to what it holds, and stays one the elevated half trusts; a standard
// user's own folder is hers as before.
TEST_F(TrustTest, PrivateAccessKeepsAnElevatedRunFromItsUnelevatedHalf) {
  struct Case {
    const char* name;
    const wchar_t* creator;
    runtime::UnelevatedHalf half;
    // Who then tries the file made in the folder, and to add one: the creator's unelevated half, or
    // the standard user herself.
    std::wstring other;
    bool reads;
    bool writes;
  };
  const Case cases[] = {
      {"Secrets", L"ann", runtime::UnelevatedHalf::kShutOut, standin::UnelevatedAccount(L"ann"), false, false},
      {"ALog", L"ann", runtime::UnelevatedHalf::kMayRead, standin::UnelevatedAccount(L"ann"), true, false},
      {"AStandardUsersOwn", L"pat", runtime::UnelevatedHalf::kShutOut, L"pat", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(standin::SetProcessAccount(c.creator));
    std::wstring folder =
        standin::TempFolderOf(c.creator) + L"run-" + std::wstring(c.name, c.name + std::strlen(c.name));
    std::wstring file = folder + L"\\data";
    runtime::PrivateAccess access(c.half);
    ASSERT_TRUE(access.Status().Ok());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), access.Attributes()));
    HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    for (const std::wstring& held : {folder, file}) {
      HANDLE handle = CreateFileW(held.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      ASSERT_NE(handle, INVALID_HANDLE_VALUE);
      std::wstring who;
      EXPECT_TRUE(runtime::OnlyTrustedMayChange(handle, who).Ok()) << std::string(who.begin(), who.end());
      CloseHandle(handle);
    }
    ASSERT_TRUE(standin::SetProcessAccount(c.other));
    for (auto [rights, expected] : {std::pair{GENERIC_READ, c.reads}, std::pair{GENERIC_WRITE, c.writes}}) {
      HANDLE opened = CreateFileW(file.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_EQ(opened != INVALID_HANDLE_VALUE, expected) << std::hex << rights;
      if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
    }
    std::wstring planted = folder + L"\\planted";
    HANDLE created =
        CreateFileW(planted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(created != INVALID_HANDLE_VALUE, c.writes);
    if (created != INVALID_HANDLE_VALUE) CloseHandle(created);
  }
}

}  // namespace
