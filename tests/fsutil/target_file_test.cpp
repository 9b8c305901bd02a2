// A target's new content takes the old file's place whole and keeps what the file was: its owner,
// its access list with its protection, and its attributes, read back after the replacement.
#include "fsutil/target_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../standin/access_entries.h"
#include "fsutil/file_content.h"
#include "fsutil/profile_file.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

using testing_support::AccessEntries;

constexpr wchar_t kFolder[] = L"C:\\Data";
constexpr wchar_t kFile[] = L"C:\\Data\\app.ini";

class TargetFileTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    standin::MachineSetup setup = setup_;
    setup.accounts = {{L"ann", standin::AccountKind::Administrator}, {L"pat", standin::AccountKind::StandardUser}};
    setup.processAccount = L"ann";
    ResetMachine(setup);
    ASSERT_TRUE(CreateDirectoryW(kFolder, nullptr));
    PutFile(kFile, "[S]\r\nK=old\r\n");
  }

  static void PutFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
  }

  // Gives the machine's users read access, as an entry of the file's own, and protects the list
  // when asked.
  static void AddOwnEntry(bool protect) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(kFile, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                    &descriptor),
              ERROR_SUCCESS);
    std::vector<BYTE> users(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users.data(), &size));
    PSID sid = users.data();
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = GENERIC_READ;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(sid);
    PACL widened = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &entry, dacl, &widened), ERROR_SUCCESS);
    std::wstring name = kFile;
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | (protect ? PROTECTED_DACL_SECURITY_INFORMATION : 0);
    EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, what, nullptr, nullptr, widened, nullptr),
              ERROR_SUCCESS);
    LocalFree(widened);
    LocalFree(descriptor);
  }

  static void KeepFromEveryUser(const std::wstring& path) { EXPECT_TRUE(testing_support::KeepFromEveryUser(path)); }

  // The names in the folder, sorted: what a write leaves beside its target.
  std::vector<std::string> Names(const std::wstring& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host(folder))) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static bool Protected(const std::wstring& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                    nullptr, &descriptor),
              ERROR_SUCCESS);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    EXPECT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    LocalFree(descriptor);
    return (control & SE_DACL_PROTECTED) != 0;
  }
};

struct IdentityCase {
  const char* name;
  // The file is owned by ann herself rather than the Administrators group her new files get.
  bool ownedByTheUser;
  bool ownEntry;
  bool protect;
};

class KeptIdentityTest : public TargetFileTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(KeptIdentityTest, ARewrittenFileKeepsItsOwnerAndAccessList) {
  const IdentityCase& c = GetParam();
  if (c.ownedByTheUser) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    std::vector<BYTE> user(256);
    DWORD length = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &length));
    CloseHandle(token);
    std::wstring name = kFile;
    ASSERT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                    reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
  }
  if (c.ownEntry) AddOwnEntry(c.protect);
  std::wstring owner = standin::OwnerOf(kFile);
  std::vector<testing_support::AccessEntry> entries = AccessEntries(kFile);
  // What a new file of the folder gets, which the rewritten one must not.
  PutFile(L"C:\\Data\\fresh.ini", "");
  ASSERT_NE(std::make_pair(owner, entries),
            std::make_pair(standin::OwnerOf(L"C:\\Data\\fresh.ini"), AccessEntries(L"C:\\Data\\fresh.ini")));

  fsutil::TargetFile target(kFile, true);
  ASSERT_FALSE(target.ReachedThroughLink());
  ASSERT_TRUE(target.Replace("[S]\r\nK=new\r\n").Ok());

  EXPECT_EQ(ReadBytes(kFile), "[S]\r\nK=new\r\n");
  EXPECT_EQ(standin::OwnerOf(kFile), owner);
  EXPECT_EQ(AccessEntries(kFile), entries);
  EXPECT_EQ(Protected(kFile), c.protect);
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_NORMAL);
  // Nothing is left beside it.
  EXPECT_EQ(Names(kFolder), (std::vector<std::string>{"app.ini", "fresh.ini"}));
}

INSTANTIATE_TEST_SUITE_P(Files, KeptIdentityTest,
                         ::testing::Values(IdentityCase{"OwnedByTheUser", true, false, false},
                                           IdentityCase{"WithAnEntryOfItsOwn", false, true, false},
                                           IdentityCase{"WithAProtectedList", true, true, true}),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) { return info.param.name; });

// A read-only file is not written over, as ReplaceFileW refuses it; put back from a backup, it is,
// and stays read-only.
TEST_F(TargetFileTest, OnlyARestoreGoesOverAReadOnlyFileWhichStaysReadOnly) {
  struct Case {
    const char* name;
    bool restore;
    DWORD result;
    std::string bytes;
  };
  const Case cases[] = {{"Replace", false, ERROR_ACCESS_DENIED, "[S]\r\nK=old\r\n"},
                        {"Restore", true, ERROR_SUCCESS, "[S]\r\nK=new\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
    fsutil::AccessList accessList;
    {
      fsutil::TargetFile target(kFile, true, FILE_WRITE_ATTRIBUTES);
      ASSERT_TRUE(target.ReadAccessList(accessList).Ok());
      EXPECT_EQ(
          (c.restore ? target.Restore("[S]\r\nK=new\r\n", accessList) : target.Replace("[S]\r\nK=new\r\n")).Code(),
          c.result);
    }
    EXPECT_EQ(ReadBytes(kFile), c.bytes);
    EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Names(kFolder), std::vector<std::string>{"app.ini"});
    ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(DeleteFileW(kFile));
    PutFile(kFile, "[S]\r\nK=old\r\n");
  }
}

// A file put back from its backup has the list it had, protected as it was: one that took what its
// folder passes on would let every user read a file an administrator kept from them.
TEST_F(TargetFileTest, ARestoredFileHasItsAccessListWithItsProtection) {
  for (bool protect : {false, true}) {
    SCOPED_TRACE(protect ? "Protected" : "TakingTheFolders");
    if (protect) KeepFromEveryUser(kFile);
    std::vector<testing_support::AccessEntry> entries = AccessEntries(kFile);
    fsutil::AccessList backedUp;
    {
      fsutil::TargetFile target(kFile, true);
      ASSERT_TRUE(target.ReadAccessList(backedUp).Ok());
    }
    EXPECT_EQ(backedUp.isProtected, protect);
    // What the installation left in its place: a new file with what the folder passes on.
    ASSERT_TRUE(DeleteFileW(kFile));
    PutFile(kFile, "[S]\r\nK=new\r\n");
    {
      fsutil::TargetFile target(kFile, true, FILE_WRITE_ATTRIBUTES);
      ASSERT_TRUE(target.Restore("[S]\r\nK=old\r\n", backedUp).Ok());
    }
    EXPECT_EQ(ReadBytes(kFile), "[S]\r\nK=old\r\n");
    EXPECT_EQ(AccessEntries(kFile), entries);
    EXPECT_EQ(Protected(kFile), protect);
    EXPECT_EQ(standin::AccessAllowed(L"pat", kFile, GENERIC_READ), !protect);
  }
}

// The new content has the target's list from its creation: a user the target keeps out cannot open
// it before it takes the target's place (a handle opened then would read on), whether it replaces
// the file or puts it back.
TEST_F(TargetFileTest, NoUserTheTargetKeepsOutOpensItsNewContent) {
  KeepFromEveryUser(kFile);
  fsutil::AccessList kept;
  {
    fsutil::TargetFile target(kFile, true);
    ASSERT_TRUE(target.ReadAccessList(kept).Ok());
  }
  struct Put {
    const char* name;
    std::function<runtime::Result(fsutil::TargetFile&)> put;
  };
  const Put puts[] = {
      {"Replace", [](fsutil::TargetFile& target) { return target.Replace("[S]\r\nK=new\r\n"); }},
      {"Restore", [&](fsutil::TargetFile& target) { return target.Restore("[S]\r\nK=old\r\n", kept); }}};
  for (const Put& put : puts) {
    SCOPED_TRACE(put.name);
    // What pat's open of each new file beside the target answered, the moment it was created.
    std::vector<DWORD> opens;
    standin::SetFileEventHook([&](standin::FileEvent event, const std::wstring& path) {
      if (event != standin::FileEvent::kCreated || !path.starts_with(L"C:\\Data\\")) return;
      ASSERT_TRUE(standin::Impersonate(std::wstring(L"pat")));
      HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
      opens.push_back(file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
      ASSERT_TRUE(standin::Impersonate(std::nullopt));
    });
    {
      fsutil::TargetFile target(kFile, true, FILE_WRITE_ATTRIBUTES);
      EXPECT_TRUE(put.put(target).Ok());
    }
    standin::SetFileEventHook(nullptr);
    EXPECT_EQ(opens, std::vector<DWORD>{ERROR_ACCESS_DENIED});
    EXPECT_TRUE(Protected(kFile));
  }
}

// The new content's name is random: a user who may create files in the folder (every one may, in
// a folder at a drive's root) and took every name of a fixed sequence beforehand, as many as
// GetTempFileNameW tries, does not stop the write.
TEST_F(TargetFileTest, NamesTakenBeforehandDoNotStopAWrite) {
  for (unsigned number = 1; number <= 0xFFFF; ++number) {
    char name[16];
    std::snprintf(name, sizeof name, "ini%04X.tmp", number);
    std::ofstream(Host(kFolder) / name).put('x');
  }
  fsutil::TargetFile target(kFile, true);
  EXPECT_TRUE(target.Replace("[S]\r\nK=new\r\n").Ok());
  EXPECT_EQ(ReadBytes(kFile), "[S]\r\nK=new\r\n");
}

// A folder is made one at a time from its drive's root, each checked before anything is made in
// it: checked for links, nothing is made where a link on the way leads, also when a folder is
// swapped for one the moment it is made; followed, a link leads on as CreateDirectoryW would.
TEST_F(TargetFileTest, AFolderPathIsMadeOneFolderAtATime) {
  enum class Link { None, Planted, SwappedOnceMade };
  struct Case {
    const char* name;
    Link link;
    bool refuseLinks;
    DWORD result;
    std::wstring refused;
  };
  const Case cases[] = {
      {"NoLink", Link::None, true, ERROR_SUCCESS, L""},
      {"PlantedLinkChecked", Link::Planted, true, ERROR_CANT_RESOLVE_FILENAME, L"C:\\Data\\Made"},
      {"SwappedLinkChecked", Link::SwappedOnceMade, true, ERROR_CANT_RESOLVE_FILENAME, L"C:\\Data\\Made"},
      {"PlantedLinkFollowed", Link::Planted, false, ERROR_SUCCESS, L""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Host(L"C:\\Data\\Made"));
    fs::remove_all(Host(L"C:\\Victim"));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Victim", nullptr));
    if (c.link == Link::Planted) {
      ASSERT_EQ(standin::CreateJunction(L"C:\\Data\\Made", L"C:\\Victim"), ERROR_SUCCESS);
    }
    standin::SetFileEventHook([&](standin::FileEvent event, const std::wstring& path) {
      if (c.link != Link::SwappedOnceMade || event != standin::FileEvent::kCreated || path != L"C:\\Data\\Made") return;
      fs::remove(Host(path));
      ASSERT_EQ(standin::CreateJunction(path, L"C:\\Victim"), ERROR_SUCCESS);
    });
    runtime::Result made = fsutil::CreateFolderPath(L"C:\\Data\\Made\\Sub\\Last\\", c.refuseLinks);
    standin::SetFileEventHook(nullptr);
    EXPECT_EQ(made.Code(), c.result);
    EXPECT_EQ(made.Context(), c.refused);
    bool followed = c.link != Link::None && !c.refuseLinks;
    EXPECT_EQ(Exists(L"C:\\Victim\\Sub\\Last"), followed);
    EXPECT_EQ(Exists(L"C:\\Victim\\Sub"), followed);
    EXPECT_EQ(Exists(L"C:\\Data\\Made\\Sub\\Last"), c.result == ERROR_SUCCESS);
  }
}

// A second name of a file (a hard link) in a folder its planter may write leads wherever they chose,
// as a link does: checked for links, the target refuses it, and a grant does not reach it.
TEST_F(TargetFileTest, AFileWithASecondNameIsReachedThroughALinkWhenLinksAreChecked) {
  struct Case {
    const char* name;
    bool secondName;
    bool refuseLinks;
    bool throughLink;
  };
  const Case cases[] = {{"OneName", false, true, false},
                        {"SecondNameChecked", true, true, true},
                        {"SecondNameFollowed", true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Host(L"C:\\Data\\planted.ini"));
    if (c.secondName) fs::create_hard_link(Host(kFile), Host(L"C:\\Data\\planted.ini"));
    fsutil::TargetFile target(kFile, c.refuseLinks, WRITE_DAC);
    EXPECT_EQ(target.ReachedThroughLink(), c.throughLink);
    EXPECT_EQ(target.GrantToEveryUser(GENERIC_WRITE).Code() == ERROR_CANT_RESOLVE_FILENAME, c.throughLink);
  }
}

// A file of more than kLargestFileRead bytes (a sparse one costs its planter no disk space) is
// refused by every reader before anything is read; its size is still known.
TEST_F(TargetFileTest, AFileLargerThanTheCapIsNeverRead) {
  fs::resize_file(Host(kFile), fsutil::kLargestFileRead + 1);
  fsutil::TargetFile target(kFile, true);
  EXPECT_EQ(target.Size(), fsutil::kLargestFileRead + 1);
  struct Reader {
    const char* name;
    std::function<runtime::Result(std::string&)> read;
  };
  const Reader readers[] = {
      {"ReadContent", [&](std::string& bytes) { return target.ReadContent(bytes); }},
      {"ReadForCopy", [&](std::string& bytes) { return target.ReadForCopy(bytes); }},
      {"ReadFileContent", [](std::string& bytes) { return fsutil::ReadFileContent(kFile, GENERIC_READ, bytes); }},
  };
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.name);
    std::string bytes = "left over";
    EXPECT_EQ(reader.read(bytes).Code(), ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(bytes, "");
  }
  // The profile file answers as for a file it cannot open, and writes nothing.
  fsutil::ProfileFile ini(target);
  EXPECT_FALSE(ini.SetValue(L"S", L"K", L"v"));
  EXPECT_EQ(ini.WriteError(), ERROR_FILE_TOO_LARGE);
  EXPECT_TRUE(ini.Save().Ok());
  EXPECT_EQ(fs::file_size(Host(kFile)), fsutil::kLargestFileRead + 1);
}

}  // namespace
