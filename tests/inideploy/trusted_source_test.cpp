// What an elevated installation reads to decide what it writes: a description or deployment INI
// file a standard user could have planted or changed is passed over for the next source, so that
// nothing the user wrote makes the writer create files or grant access where it pleases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "ini_deployment_fixture.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Where a planted description would have the writer put a command every user runs at sign-in, and
// a file of the system's it would open to every user.
constexpr wchar_t kStartup[] = L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp\\";
constexpr wchar_t kVictim[] = L"C:\\Windows\\victim.ini";
constexpr char kVictimBytes[] = "[Secret]\r\nX=1\r\n";
constexpr wchar_t kSourceFolder[] = L"C:\\Program Files\\Pelmo\\Media\\";

// The product INI file says which description wrote it.
std::string Described(const std::string& origin) {
  return DescriptionDocument(R"(<File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Origin"><Data Key="From">)" +
                             origin + "</Data></Section>\n  </File>");
}

std::string Planted() {
  return DescriptionDocument(R"(<File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Origin"><Data Key="From">planted</Data></Section>
  </File>
  <File Name="run.cmd" Path="C:\ProgramData\Microsoft\Windows\Start Menu\Programs\StartUp\" AddACE="yes">
    <Section Name="x"><Data Key="y">z</Data></Section>
  </File>
  <File Name="victim.ini" Path="C:\Windows\" AddACE="yes">
    <Section Name="Secret"><Data Key="X">2</Data></Section>
  </File>)");
}

// The calls of the step act as the account.
void As(const wchar_t* account, const std::function<void()>& step) {
  ASSERT_TRUE(standin::Impersonate(std::wstring(account)));
  step();
  ASSERT_TRUE(standin::Impersonate(std::nullopt));
}

// Each missing folder of the path, made by the account.
void Folders(const wchar_t* account, const std::wstring& path) {
  As(account, [&] {
    for (std::size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
      std::wstring folder = path.substr(0, at);
      if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
      }
    }
  });
}

// The file written by the account: a new one is theirs, an existing one keeps its owner.
void Put(const wchar_t* account, const std::wstring& path, const std::string& bytes) {
  As(account, [&] {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
  });
}

// The administrator adds an entry for BUILTIN\Users to the folder's access list.
void GrantUsers(const std::wstring& folder, ACCESS_MASK rights, DWORD inheritance) {
  As(L"ann", [&] {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                    nullptr, &descriptor),
              ERROR_SUCCESS);
    std::vector<BYTE> users(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users.data(), &size));
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = rights;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = inheritance;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(users.data());
    PACL widened = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &entry, dacl, &widened), ERROR_SUCCESS);
    std::wstring name = folder;
    EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, widened,
                                    nullptr),
              ERROR_SUCCESS);
    LocalFree(widened);
    LocalFree(descriptor);
  });
}

// The account shuts everyone else out of its file: a protected access list that grants it alone.
void ShutOthersOut(const wchar_t* account, const std::wstring& path) {
  As(account, [&] {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    std::vector<BYTE> user(256);
    DWORD length = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &length));
    CloseHandle(token);
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = GENERIC_ALL;
    entry.grfAccessMode = SET_ACCESS;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
    PACL dacl = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &entry, nullptr, &dacl), ERROR_SUCCESS);
    std::wstring name = path;
    EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    dacl, nullptr),
              ERROR_SUCCESS);
    LocalFree(dacl);
  });
}

struct SourceCase {
  const char* name;
  friend void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }
  // The account the installation runs as: an administrator's elevated token, the system account,
  // or the standard user herself.
  const wchar_t* runsAs;
  // What the machine holds besides the description beside the package (kSourceFolder).
  void (*machine)();
  Properties properties;
  // The refusal line: the file passed over, who may change it (an account of the machine or a SID)
  // and what; none when nothing is passed over.
  std::wstring passedOver;
  std::wstring who;
  std::wstring changeable;
  // Whose description wrote the product INI file ("<missing>": the embedded one's, which has no
  // such key).
  std::wstring origin;
};

class TrustedSourceTest : public IniDeploymentTest, public ::testing::WithParamInterface<SourceCase> {
 protected:
  void SetUp() override {
    IniDeploymentTest::SetUp();
    standin::MachineSetup setup = setup_;
    setup.accounts = {{L"ann", standin::AccountKind::Administrator}, {L"pat", standin::AccountKind::StandardUser}};
    ResetMachine(setup);
    Folders(L"ann", kStartup);
    Put(L"ann", kVictim, kVictimBytes);
    Folders(L"ann", kSourceFolder);
    Put(L"ann", std::wstring(kSourceFolder) + L"inifile.xml", Described("source"));
  }

  std::wstring LogOf(const std::wstring& account) const {
    std::wstring folder = account == L"SYSTEM" ? L"C:\\Windows\\SystemTemp\\" : standin::TempFolderOf(account);
    return testing_support::FromUtf16(ReadBytes(folder + L"PelmoCustom.log"));
  }
};

TEST_P(TrustedSourceTest, OnlyWhatNoOtherUserMayChangeIsRead) {
  const SourceCase& c = GetParam();
  c.machine();
  ASSERT_TRUE(standin::SetProcessAccount(c.runsAs));
  Properties properties = FirstInstall(c.properties);
  properties.try_emplace(L"SRC_INI_FILE_DOCUMENT", kSourceFolder);
  Install(properties);

  std::wstring log = LogOf(c.runsAs);
  if (c.passedOver.empty()) {
    EXPECT_THAT(log, Not(HasSubstr(L"Passing over")));
  } else {
    std::wstring who = standin::AccountSid(c.who).empty() ? c.who : standin::AccountSid(c.who);
    EXPECT_THAT(log, HasSubstr(L" !=> Passing over " + c.passedOver + L": " + who + L" may change " + c.changeable +
                               L", and an elevated installation reads only what no other user may change\r\n"));
  }
  EXPECT_EQ(Value(kProductIni, L"Origin", L"From"), c.origin);
  // Nothing lands outside what the package's own description writes.
  EXPECT_FALSE(Exists(std::wstring(kStartup) + L"run.cmd"));
  EXPECT_EQ(ReadBytes(kVictim), kVictimBytes);
  EXPECT_FALSE(EveryUserMay(kVictim, GENERIC_WRITE));
  EXPECT_THAT(log, HasSubstr(L"PlmWriteIni complete"));
}

constexpr wchar_t kUsers[] = L"S-1-5-32-545";
constexpr wchar_t kAuthenticatedUsers[] = L"S-1-5-11";

INSTANTIATE_TEST_SUITE_P(
    Places, TrustedSourceTest,
    ::testing::Values(
        // Every signed-in user may create a folder at the drive's root, and owns what she creates.
        SourceCase{.name = "PlantedInAFolderAUserMadeAtTheDriveRoot",
                   .runsAs = L"ann",
                   .machine =
                       [] {
                         Folders(L"pat", L"C:\\Pelmo\\");
                         Put(L"pat", L"C:\\Pelmo\\inifile.xml", Planted());
                       },
                   .properties = {{L"INI_FILE_DOCUMENT", L"C:\\Pelmo\\"}},
                   .passedOver = L"C:\\Pelmo\\inifile.xml",
                   .who = L"pat",
                   .changeable = L"C:\\Pelmo\\inifile.xml",
                   .origin = L"source"},
        SourceCase{.name = "PlantedThereAsTheSystemAccount",
                   .runsAs = L"SYSTEM",
                   .machine =
                       [] {
                         Folders(L"pat", L"C:\\Pelmo\\");
                         Put(L"pat", L"C:\\Pelmo\\inifile.xml", Planted());
                       },
                   .properties = {{L"INI_FILE_DOCUMENT", L"C:\\Pelmo\\"}},
                   .passedOver = L"C:\\Pelmo\\inifile.xml",
                   .who = L"pat",
                   .changeable = L"C:\\Pelmo\\inifile.xml",
                   .origin = L"source"},
        // A file the installation may not even open is judged by its folders: one the user owns
        // would otherwise let her stop the writer.
        SourceCase{.name = "UnreadableInAFolderAUserMadeAtTheDriveRoot",
                   .runsAs = L"ann",
                   .machine =
                       [] {
                         Folders(L"pat", L"C:\\Pelmo\\");
                         Put(L"pat", L"C:\\Pelmo\\inifile.xml", Planted());
                         ShutOthersOut(L"pat", L"C:\\Pelmo\\inifile.xml");
                       },
                   .properties = {{L"INI_FILE_DOCUMENT", L"C:\\Pelmo\\"}},
                   .passedOver = L"C:\\Pelmo\\inifile.xml",
                   .who = L"pat",
                   .changeable = L"C:\\Pelmo\\",
                   .origin = L"source"},
        // A user may create files in a folder an administrator made in C:\ProgramData: one that
        // shuts everyone else out cannot even be opened, and taken for the engineer's it would stop
        // every write, in this run and every repair.
        SourceCase{.name = "UnreadableInAFolderWhereUsersMayCreateFiles",
                   .runsAs = L"SYSTEM",
                   .machine =
                       [] {
                         Folders(L"ann", L"C:\\ProgramData\\Pelmo\\");
                         Put(L"pat", L"C:\\ProgramData\\Pelmo\\inifile.xml", Planted());
                         ShutOthersOut(L"pat", L"C:\\ProgramData\\Pelmo\\inifile.xml");
                       },
                   .properties = {{L"INI_FILE_DOCUMENT", L"C:\\ProgramData\\Pelmo\\"}},
                   .passedOver = L"C:\\ProgramData\\Pelmo\\inifile.xml",
                   .who = L"unknown (it cannot be opened to be read, error 5)",
                   .changeable = L"C:\\ProgramData\\Pelmo\\inifile.xml",
                   .origin = L"source"},
        // The administrator's own description, which every user may read, held open by a user who
        // shares nothing: the same stop, without planting anything.
        SourceCase{.name = "HeldWithoutSharingByAUser",
                   .runsAs = L"SYSTEM",
                   .machine =
                       [] {
                         Folders(L"ann", L"C:\\ProgramData\\Pelmo\\");
                         Put(L"ann", L"C:\\ProgramData\\Pelmo\\inifile.xml", Described("program data"));
                         // Held until the machine is replaced.
                         As(L"pat", [] {
                           EXPECT_NE(CreateFileW(L"C:\\ProgramData\\Pelmo\\inifile.xml", GENERIC_READ, 0, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                                     INVALID_HANDLE_VALUE);
                         });
                       },
                   .properties = {{L"INI_FILE_DOCUMENT", L"C:\\ProgramData\\Pelmo\\"}},
                   .passedOver = L"C:\\ProgramData\\Pelmo\\inifile.xml",
                   .who = L"unknown (it cannot be opened to be read, error 32)",
                   .changeable = L"C:\\ProgramData\\Pelmo\\inifile.xml",
                   .origin = L"source"},
        // The administrator installs from media it downloaded into its own profile: the elevated
        // installation shares its SID with every unelevated process of the account, one of which
        // rewrote the description there.
        SourceCase{.name = "BesideMediaInTheElevatedAdministratorsDownloads",
                   .runsAs = L"ann",
                   .machine =
                       [] {
                         std::wstring unelevated = standin::UnelevatedAccount(L"ann");
                         Folders(unelevated.c_str(), L"C:\\Users\\ann\\Downloads\\Pelmo\\");
                         Put(unelevated.c_str(), L"C:\\Users\\ann\\Downloads\\Pelmo\\inifile.xml", Planted());
                       },
                   .properties = {{L"SRC_INI_FILE_DOCUMENT", L"C:\\Users\\ann\\Downloads\\Pelmo\\"}},
                   .passedOver = L"C:\\Users\\ann\\Downloads\\Pelmo\\inifile.xml",
                   .who = L"ann",
                   .changeable = L"C:\\Users\\ann\\Downloads\\Pelmo\\inifile.xml",
                   .origin = L"<missing>"},
        // Media copied to a folder the administrator made at the drive's root: what is made there
        // every signed-in user may change, and the user rewrote the description.
        SourceCase{.name = "SourceFolderEveryUserMayWrite",
                   .runsAs = L"ann",
                   .machine =
                       [] {
                         Folders(L"ann", L"C:\\Media\\");
                         Put(L"ann", L"C:\\Media\\inifile.xml", Described("media"));
                         Put(L"pat", L"C:\\Media\\inifile.xml", Planted());
                       },
                   .properties = {{L"SRC_INI_FILE_DOCUMENT", L"C:\\Media\\"}},
                   .passedOver = L"C:\\Media\\inifile.xml",
                   .who = kAuthenticatedUsers,
                   .changeable = L"C:\\Media\\inifile.xml",
                   .origin = L"<missing>"},
        // The administrator's own description, in a folder where users may delete entries (and so
        // put their own in their place): passed over, naming the folder.
        SourceCase{.name = "UsersMayDeleteInAFolderAbove",
                   .runsAs = L"ann",
                   .machine =
                       [] {
                         Folders(L"ann", L"C:\\Program Files\\Pelmo\\Docs\\");
                         Put(L"ann", L"C:\\Program Files\\Pelmo\\Docs\\inifile.xml", Described("docs"));
                         GrantUsers(L"C:\\Program Files\\Pelmo", FILE_DELETE_CHILD, NO_INHERITANCE);
                       },
                   .properties = {{L"INI_FILE_DOCUMENT", L"C:\\Program Files\\Pelmo\\Docs\\"}},
                   .passedOver = L"C:\\Program Files\\Pelmo\\Docs\\inifile.xml",
                   .who = kUsers,
                   .changeable = L"C:\\Program Files\\Pelmo\\",
                   .origin = L"<missing>"},
        // Users may add files to a folder the administrator made in C:\ProgramData: the folder is
        // sound, the file the user put there is hers.
        SourceCase{.name = "AUsersFileInATrustedFolder",
                   .runsAs = L"ann",
                   .machine =
                       [] {
                         Folders(L"ann", L"C:\\ProgramData\\Pelmo\\");
                         Put(L"pat", L"C:\\ProgramData\\Pelmo\\inifile.xml", Planted());
                       },
                   .properties = {{L"INI_FILE_DOCUMENT", L"C:\\ProgramData\\Pelmo\\"}},
                   .passedOver = L"C:\\ProgramData\\Pelmo\\inifile.xml",
                   .who = L"pat",
                   .changeable = L"C:\\ProgramData\\Pelmo\\inifile.xml",
                   .origin = L"source"},
        // Media copied to C:\Img\x64\: the deployment INI file is looked for in C:\CustomSettings\,
        // which the user made. Passed over, it is missing, and the generated file stays.
        SourceCase{
            .name = "DeploymentFileInAFolderTheUserMade",
            .runsAs = L"ann",
            .machine =
                [] {
                  Folders(L"pat", L"C:\\CustomSettings\\");
                  Put(L"pat", L"C:\\CustomSettings\\deploy.ini", "[Origin]\r\nFrom=planted\r\n");
                },
            .properties = {{L"PELMOINIDEPLOY", L"deploy.ini"}, {L"OriginalDatabase", L"C:\\Img\\x64\\Pelmo.msi"}},
            .passedOver = L"C:\\CustomSettings\\deploy.ini",
            .who = L"pat",
            .changeable = L"C:\\CustomSettings\\deploy.ini",
            .origin = L"source"},
        // Used: only the administrators may change these.
        SourceCase{.name = "UnderProgramFiles",
                   .runsAs = L"ann",
                   .machine = [] { Put(L"ann", L"C:\\Program Files\\Pelmo\\inifile.xml", Described("installation")); },
                   .properties = {{L"INI_FILE_DOCUMENT", L"C:\\Program Files\\Pelmo\\"}},
                   .passedOver = L"",
                   .who = L"",
                   .changeable = L"",
                   .origin = L"installation"},
        SourceCase{.name = "UnderProgramFilesAsTheSystemAccount",
                   .runsAs = L"SYSTEM",
                   .machine = [] { Put(L"ann", L"C:\\Program Files\\Pelmo\\inifile.xml", Described("installation")); },
                   .properties = {{L"INI_FILE_DOCUMENT", L"C:\\Program Files\\Pelmo\\"}},
                   .passedOver = L"",
                   .who = L"",
                   .changeable = L"",
                   .origin = L"installation"},
        SourceCase{.name = "AnAdministratorsFolderInProgramData",
                   .runsAs = L"ann",
                   .machine =
                       [] {
                         Folders(L"ann", L"C:\\ProgramData\\Pelmo\\");
                         Put(L"ann", L"C:\\ProgramData\\Pelmo\\inifile.xml", Described("program data"));
                       },
                   .properties = {{L"INI_FILE_DOCUMENT", L"C:\\ProgramData\\Pelmo\\"}},
                   .passedOver = L"",
                   .who = L"",
                   .changeable = L"",
                   .origin = L"program data"},
        SourceCase{.name = "DeploymentFileBesideTheSourceFolder",
                   .runsAs = L"ann",
                   .machine =
                       [] {
                         Folders(L"ann", L"C:\\Program Files\\Pelmo\\CustomSettings\\");
                         Put(L"ann", L"C:\\Program Files\\Pelmo\\CustomSettings\\deploy.ini",
                             "[Origin]\r\nFrom=deployment\r\n");
                       },
                   .properties = {{L"PELMOINIDEPLOY", L"deploy.ini"},
                                  {L"OriginalDatabase", L"C:\\Program Files\\Pelmo\\Media\\x64\\Pelmo.msi"}},
                   .passedOver = L"",
                   .who = L"",
                   .changeable = L"",
                   .origin = L"deployment"},
        // A standard user's own installation writes only what she may write: it reads her
        // description as it always did, and says nothing new.
        SourceCase{.name = "AStandardUsersOwnInstallation",
                   .runsAs = L"pat",
                   .machine =
                       [] {
                         Folders(L"pat", L"C:\\Pelmo\\");
                         Put(L"pat", L"C:\\Pelmo\\inifile.xml", Described("her own"));
                       },
                   .properties = {{L"INI_FILE_DOCUMENT", L"C:\\Pelmo\\"}},
                   .passedOver = L"",
                   .who = L"",
                   .changeable = L"",
                   .origin = L"her own"}),
    CaseName<SourceCase>);

}  // namespace
}  // namespace inideploy_test
