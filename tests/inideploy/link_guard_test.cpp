// Links around the writer's targets: swapped in while the write action runs as the system account,
// planted in the user's own folders, or planted before an elevated administrator's installation.
// Nothing may then land outside the target.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "../standin/access_entries.h"
#include "ini_deployment_fixture.h"

namespace inideploy_test {
namespace {

namespace fs = std::filesystem;

using ::testing::HasSubstr;
using ::testing::Not;

using testing_support::AccessEntries;
using testing_support::AccessEntry;

// The folder that every swapped link leads into; a snapshot of it before and after shows that
// nothing was written there.
constexpr wchar_t kVictimFolder[] = L"C:\\Windows";
// Passed as SRC_INI_FILE_DOCUMENT, so the prepare action finds the description here and places a
// copy in the document folder.
constexpr wchar_t kSourceFolder[] = L"D:\\Media\\Support\\";
constexpr wchar_t kDescriptionTarget[] = L"C:\\Docs\\inifile.xml";
// The fixture's product INI file, in the user's own folder.
constexpr wchar_t kTargetIni[] = L"C:\\Users\\pat\\Pelmo\\Pelmo.ini";

// BetweenThePhases swaps in the test body between Prepare and Write. The other two moments swap
// from a file event hook at the first matching event.
enum class Moment {
  BetweenThePhases,  // after the prepare action, before the write action
  FirstOpen,         // when the write action first opens the target
  SetCreated,        // when the backup set is made: after the target's check, before its write
};
// A junction turns the whole user folder into the victim folder. A redirect sends only the
// target's file name to the file of that name in the victim folder.
enum class Link { Junction, Redirect };

struct SwapCase {
  const char* name;
  Moment moment;
  Link link;
  // The folder swapped, and the target in it.
  std::wstring folder;
  std::wstring target;
  // What the log says instead of the write.
  std::wstring refusal;
};

class LinkSwapTest : public IniDeploymentTest, public ::testing::WithParamInterface<SwapCase> {
 protected:
  // The setup is copied from the fixture and reset with systemAccount on, because the link
  // refusals are made for the system account. LinkTest's last case shows a user run writing
  // straight through the link. The user folder must exist so that Swap can rename it.
  void SetUp() override {
    IniDeploymentTest::SetUp();
    standin::MachineSetup setup = setup_;
    setup.systemAccount = true;
    ResetMachine(setup);
    MakeFolder(kUserFolder);
  }
  // The hook lambda captures the test's locals by reference. It is cleared before the base
  // teardown so that no later file event calls into a finished test.
  void TearDown() override {
    standin::SetFileEventHook(nullptr);
    IniDeploymentTest::TearDown();
  }

  // Returns the text after the last backslash. With no backslash, rfind gives npos, npos + 1 wraps
  // to 0, and the whole path is returned. Example: "C:\Users\pat\Pelmo\Pelmo.ini" gives
  // "Pelmo.ini".
  static std::wstring NameOf(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

  // The user's folder moves away and the link takes its name, leading into the victim's folder.
  void Swap(const SwapCase& c) {
    // The real folder keeps its content under ".moved", which frees its name for the link.
    fs::rename(Host(c.folder), Host(c.folder + L".moved"));
    std::wstring name = NameOf(c.target);
    // For the redirect, only the target's name inside the folder is mapped to the victim file. For
    // the junction, the whole folder is mapped to kVictimFolder.
    DWORD made = c.link == Link::Junction
                     ? standin::CreateJunction(c.folder, kVictimFolder)
                     : standin::CreateObjectManagerRedirect(c.folder, name, std::wstring(kVictimFolder) + L"\\" + name);
    // A fatal assertion here returns only from Swap, not from the test body.
    ASSERT_EQ(made, ERROR_SUCCESS);
  }
};

TEST_P(LinkSwapTest, NothingLandsOutsideTheTarget) {
  const SwapCase& c = GetParam();
  // Found in the source folder, the description is placed in the (empty) document folder too.
  MakeFolder(kDocumentFolder);
  // AddACE="yes" asks for an access grant on the written file. The EveryUserMay check below shows
  // the grant did not reach the victim.
  PutDescription(std::wstring(kSourceFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" AddACE="yes">
    <Section Name="S"><Data Key="K">new</Data></Section>
  </File>)");
  // The target holds K=old, so the write has something to change.
  WriteBytes(kTargetIni, "[S]\r\nK=old\r\n");
  // The victim has the target's file name, so either kind of link leads straight to it.
  std::wstring victim = std::wstring(kVictimFolder) + L"\\" + NameOf(c.target);
  WriteBytes(victim, "victim's own bytes");
  std::map<fs::path, std::string> before = Snapshot(kVictimFolder);

  // Prepare returns the action data that Write takes. The swap falls between the two calls or
  // inside Write.
  std::wstring actionData = Prepare(FirstInstall({{L"SRC_INI_FILE_DOCUMENT", kSourceFolder}}));
  bool swapped = false;
  if (c.moment == Moment::BetweenThePhases) {
    Swap(c);
    swapped = true;
  } else {
    standin::SetFileEventHook([&](standin::FileEvent event, const std::wstring& path) {
      // FirstOpen fires when the target itself is opened. SetCreated fires when a file whose name
      // starts with "PlmIni-" is created, which is the backup set the Moment comment describes.
      bool now = c.moment == Moment::FirstOpen ? event == standin::FileEvent::kOpened && path == c.target
                                               : event == standin::FileEvent::kCreated &&
                                                     path.substr(path.rfind(L'\\') + 1).starts_with(L"PlmIni-");
      // The flag allows only one swap even if the event repeats. A second rename would fail,
      // because the folder name is already taken by the link.
      if (now && !swapped) {
        swapped = true;
        Swap(c);
      }
    });
  }
  Write(actionData);

  // Without this check, a run in which the chosen moment never occurred would pass while proving
  // nothing.
  ASSERT_TRUE(swapped);
  EXPECT_EQ(Snapshot(kVictimFolder), before);
  // The AddACE grant must not have given every user write access to the victim.
  EXPECT_FALSE(EveryUserMay(victim, GENERIC_WRITE));
  EXPECT_THAT(Log(), HasSubstr(c.refusal));
  // The refusal does not end the action: it still logs completion.
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

// A link seen when the target is checked gives kLinkRefusal. A link swapped in after the check
// makes the write itself fail with the logged error 1921, and the file keeps its old content.
const std::wstring kLinkRefusal =
    L"  !=> Refused " + std::wstring(kTargetIni) + L": it is a link or is reached through one\r\n";
const std::wstring kWriteRefusal =
    L"    !=> Failed to write " + std::wstring(kTargetIni) + L", error 1921: it keeps its former content\r\n";

// Swaps at the first open are refused as links. Swaps once the target was checked end in the write
// failure. The description cases swap the document folder between the phases, and their placement
// is refused.
INSTANTIATE_TEST_SUITE_P(Swaps, LinkSwapTest,
                         ::testing::Values(SwapCase{.name = "JunctionAtTheFirstOpen",
                                                    .moment = Moment::FirstOpen,
                                                    .link = Link::Junction,
                                                    .folder = L"C:\\Users\\pat\\Pelmo",
                                                    .target = kTargetIni,
                                                    .refusal = kLinkRefusal},
                                           SwapCase{.name = "JunctionOnceChecked",
                                                    .moment = Moment::SetCreated,
                                                    .link = Link::Junction,
                                                    .folder = L"C:\\Users\\pat\\Pelmo",
                                                    .target = kTargetIni,
                                                    .refusal = kWriteRefusal},
                                           SwapCase{.name = "RedirectOnceChecked",
                                                    .moment = Moment::SetCreated,
                                                    .link = Link::Redirect,
                                                    .folder = L"C:\\Users\\pat\\Pelmo",
                                                    .target = kTargetIni,
                                                    .refusal = kWriteRefusal},
                                           // The description is placed where the prepare action found it.
                                           SwapCase{.name = "DescriptionRedirected",
                                                    .moment = Moment::BetweenThePhases,
                                                    .link = Link::Redirect,
                                                    .folder = L"C:\\Docs",
                                                    .target = kDescriptionTarget,
                                                    .refusal = L"  !=> Refused " + std::wstring(kDescriptionTarget) +
                                                               L": it is a link or is reached through one\r\n"},
                                           SwapCase{.name = "DescriptionFolderJunction",
                                                    .moment = Moment::BetweenThePhases,
                                                    .link = Link::Junction,
                                                    .folder = L"C:\\Docs",
                                                    .target = kDescriptionTarget,
                                                    .refusal = L"  !=> Refused " + std::wstring(kDescriptionTarget) +
                                                               L": it is a link or is reached through one\r\n"}),
                         CaseName<SwapCase>);

// The description's place may lie in folders that are not there yet. Made as the system account,
// they are made one at a time and none through a link: a junction on the way (in a folder the user
// made before the product came) leads nowhere the installation makes a folder.
TEST_F(IniDeploymentTest, TheDescriptionsFolderIsMadeThroughNoLink) {
  // Runs as the system account. The victim folder must exist as the junction's target.
  standin::MachineSetup setup = setup_;
  setup.systemAccount = true;
  ResetMachine(setup);
  MakeFolder(kUserFolder);
  MakeFolder(kVictimFolder);
  PutDescription(std::wstring(kSourceFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="S"><Data Key="K">new</Data></Section>
  </File>)");
  // C:\Docs becomes a junction into the victim folder before installation, and INI_FILE_DOCUMENT
  // asks for C:\Docs\Pelmo\Setup\, whose subfolders do not exist yet.
  ASSERT_EQ(standin::CreateJunction(L"C:\\Docs", kVictimFolder), ERROR_SUCCESS);
  Install(
      FirstInstall({{L"SRC_INI_FILE_DOCUMENT", kSourceFolder}, {L"INI_FILE_DOCUMENT", L"C:\\Docs\\Pelmo\\Setup\\"}}));

  // No folder is made through the junction, and the refusal names C:\Docs, the first link on the
  // path.
  EXPECT_FALSE(Exists(std::wstring(kVictimFolder) + L"\\Pelmo"));
  EXPECT_THAT(Log(), HasSubstr(L"  !=> Refused C:\\Docs: it is a link or is reached through one\r\n"));
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
  // The refused placement of the description does not stop the product INI write: the key still
  // gets its new value.
  EXPECT_EQ(Value(kTargetIni, L"S", L"K"), L"new");
}

constexpr wchar_t kVictim[] = L"C:\\Windows\\victim.ini";
// Content of the victim file; an unchanged read-back shows nothing was written through a link.
constexpr char kVictimText[] = "[Secret]\r\nX=1\r\n";
// The fixture's product INI file, where a link is planted in place of the file.
constexpr wchar_t kPlantedIni[] = L"C:\\Users\\pat\\Pelmo\\Pelmo.ini";

// fileFolder and fileName go into the description's File element; link is where the symbolic link
// is made and target is what it points to.
struct LinkCase {
  const char* name;
  bool systemAccount;
  // Where the link is planted and what it leads to.
  std::wstring link;
  std::wstring target;
  std::wstring fileFolder;
  std::wstring fileName;
  // When true, the run gets a deployment INI through WithDeployIni; the GeneratedCopyIsALink case
  // then expects the refusal to name a ".gen" copy next to the product INI.
  bool deployment;
  // The path of the refusal line; empty: nothing is refused.
  std::wstring refused;
};

class LinkTest : public IniDeploymentTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkTest, TargetsReachedThroughALinkAreRefusedToTheSystemAccount) {
  const LinkCase& c = GetParam();
  standin::MachineSetup setup = setup_;
  setup.systemAccount = c.systemAccount;
  ResetMachine(setup);
  WriteBytes(kVictim, kVictimText);
  // Owner-only permissions on the victim; the later check shows no grant opened it to every user.
  fs::permissions(Host(kVictim), fs::perms::owner_read | fs::perms::owner_write);
  // A directory target needs a directory symlink; any other target gets a file symlink.
  if (fs::is_directory(Host(c.target))) {
    fs::create_directory_symlink(Host(c.target), Host(c.link));
  } else {
    fs::create_symlink(Host(c.target), Host(c.link));
  }
  // Each wide character is narrowed to a char to build the description text; the paths used here
  // are ASCII.
  std::string fileFolder(c.fileFolder.begin(), c.fileFolder.end());
  std::string fileName(c.fileName.begin(), c.fileName.end());
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name=")" + fileName + R"(" Path=")" + fileFolder + R"(" AddACE="yes">
    <Section Name="S"><Data Key="K">v</Data></Section>
  </File>)");
  // The deployment INI is written in every case but used only when deployment is true.
  WriteBytes(kDeployIniPath, "[Custom]\r\nK=V\r\n");
  Install(c.deployment ? WithDeployIni(FirstInstall()) : FirstInstall());

  std::wstring refusal = L"  !=> Refused " + c.refused + L": it is a link or is reached through one\r\n";
  // An empty refused field is the user-account case: the write goes through the link, so the
  // victim's bytes change and no refusal is logged.
  if (c.refused.empty()) {
    EXPECT_NE(ReadBytes(kVictim), kVictimText);
    EXPECT_THAT(Log(), Not(HasSubstr(L"Refused")));
  } else {
    // When refused, the victim keeps its bytes, gains no read access for every user, and the log
    // names the refused path.
    EXPECT_EQ(ReadBytes(kVictim), kVictimText);
    EXPECT_FALSE(EveryUserMay(kVictim, GENERIC_READ));
    EXPECT_THAT(Log(), HasSubstr(refusal));
  }
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

// Links are tried on the file itself, on its folder, on a folder above it, and on the generated
// copy, each as the system account. The last case plants the same link as the user, with nothing
// refused.
INSTANTIATE_TEST_SUITE_P(Links, LinkTest,
                         ::testing::Values(LinkCase{.name = "ProductIniIsALink",
                                                    .systemAccount = true,
                                                    .link = kPlantedIni,
                                                    .target = kVictim,
                                                    .fileFolder = L"[UserDataCacheFolder]",
                                                    .fileName = L"Pelmo.ini",
                                                    .deployment = false,
                                                    .refused = kPlantedIni},
                                           LinkCase{.name = "FolderIsALink",
                                                    .systemAccount = true,
                                                    .link = L"C:\\Users\\pat\\Pelmo\\Sub",
                                                    .target = L"C:\\Windows",
                                                    .fileFolder = L"[UserDataCacheFolder]Sub\\",
                                                    .fileName = L"victim.ini",
                                                    .deployment = false,
                                                    .refused = L"C:\\Users\\pat\\Pelmo\\Sub\\victim.ini"},
                                           LinkCase{.name = "UpperFolderIsALink",
                                                    .systemAccount = true,
                                                    .link = L"C:\\Users\\pat\\Data",
                                                    .target = L"C:\\Windows",
                                                    .fileFolder = L"C:\\Users\\pat\\Data\\",
                                                    .fileName = L"victim.ini",
                                                    .deployment = false,
                                                    .refused = L"C:\\Users\\pat\\Data\\victim.ini"},
                                           LinkCase{.name = "GeneratedCopyIsALink",
                                                    .systemAccount = true,
                                                    .link = std::wstring(kPlantedIni) + L".gen",
                                                    .target = kVictim,
                                                    .fileFolder = L"[UserDataCacheFolder]",
                                                    .fileName = L"Pelmo.ini",
                                                    .deployment = true,
                                                    .refused = std::wstring(kPlantedIni) + L".gen"},
                                           LinkCase{.name = "ProductIniIsALinkAsTheUser",
                                                    .systemAccount = false,
                                                    .link = kPlantedIni,
                                                    .target = kVictim,
                                                    .fileFolder = L"[UserDataCacheFolder]",
                                                    .fileName = L"Pelmo.ini",
                                                    .deployment = false,
                                                    .refused = L""}),
                         CaseName<LinkCase>);

constexpr wchar_t kAdministrator[] = L"ann";
constexpr wchar_t kPlanter[] = L"pat";
// A folder under ProgramData that the standard user can create before the installation runs;
// Shared.ini in it is the file the description writes.
constexpr wchar_t kShared[] = L"C:\\ProgramData\\Vendor";
constexpr wchar_t kSharedIni[] = L"C:\\ProgramData\\Vendor\\Shared.ini";
// Read from the machine's folders only an administrator may change.
constexpr wchar_t kTrustedDocuments[] = L"C:\\Program Files\\Pelmo\\Docs\\";

// Nothing leaves a plain folder. Junction turns kShared into C:\Windows, so Shared.ini resolves to
// C:\Windows\Shared.ini. Redirect maps the name Shared.ini to the victim. HardLink gives the
// victim a second name at kSharedIni.
enum class Plant { Nothing, Junction, Redirect, HardLink };

struct PlantCase {
  const char* name;
  Plant plant;
  // The file the plant leads to.
  std::wstring victim;
};

// Two accounts, with the process running as the administrator, so the installation is elevated
// while the plant is made with the standard user's rights.
class ElevatedPlantTest : public IniDeploymentTest, public ::testing::WithParamInterface<PlantCase> {
 protected:
  void SetUp() override {
    IniDeploymentTest::SetUp();
    standin::MachineSetup setup = setup_;
    setup.accounts = {{kAdministrator, standin::AccountKind::Administrator},
                      {kPlanter, standin::AccountKind::StandardUser}};
    setup.processAccount = kAdministrator;
    ResetMachine(setup);
  }

  std::wstring ElevatedLog() const {
    // The log lies in the administrator's temp folder and is read as UTF-16, then converted.
    return testing_support::FromUtf16(ReadBytes(standin::TempFolderOf(kAdministrator) + L"PelmoCustom.log"));
  }

  // The planter's folder, made before the installation, and what they put in it.
  void PlantAsTheUser(const PlantCase& c) {
    // The folder or link is made while impersonating the planter, so it carries the planter's
    // rights.
    ASSERT_TRUE(standin::Impersonate(std::wstring(kPlanter)));
    DWORD made = ERROR_SUCCESS;
    switch (c.plant) {
      case Plant::Junction:
        made = standin::CreateJunction(kShared, L"C:\\Windows");
        break;
      case Plant::Redirect:
        made = standin::CreateObjectManagerRedirect(kShared, L"Shared.ini", c.victim);
        break;
      case Plant::Nothing:
      case Plant::HardLink:
        // Both cases start from a plain folder; the hard link is added below, after impersonation
        // has ended.
        made = CreateDirectoryW(kShared, nullptr) ? ERROR_SUCCESS : GetLastError();
        break;
    }
    // Impersonation ends before made is checked, so a failed plant does not leave the rest of the
    // test running as the planter.
    ASSERT_TRUE(standin::Impersonate(std::nullopt));
    ASSERT_EQ(made, ERROR_SUCCESS);
    // A second name of the victim's file, under the name the installation writes.
    if (c.plant == Plant::HardLink) fs::create_hard_link(Host(c.victim), Host(kSharedIni));
  }
};

TEST_P(ElevatedPlantTest, NothingLandsOutsideTheTarget) {
  const PlantCase& c = GetParam();
  // The victim already holds what the description writes: nothing to save, only the grant.
  PutDescription(std::wstring(kTrustedDocuments) + L"inifile.xml", R"(
  <File Name="Shared.ini" Path="C:\ProgramData\Vendor\" AddACE="yes">
    <Section Name="Secret"><Data Key="X" Overwrite="no">1</Data></Section>
  </File>)");
  // Both victim files already hold exactly what the description writes, and the key is
  // Overwrite="no", so only the grant could change them.
  WriteBytes(L"C:\\Windows\\Shared.ini", kVictimText);
  WriteBytes(L"C:\\Windows\\victim.ini", kVictimText);
  std::map<fs::path, std::string> before = Snapshot(L"C:\\Windows");
  // The victim's access entries are recorded before planting; an equal list afterwards shows the
  // grant did not land on it.
  std::vector<AccessEntry> victimEntries = AccessEntries(c.victim);
  PlantAsTheUser(c);
  Install(FirstInstall({{L"INI_FILE_DOCUMENT", kTrustedDocuments}}));

  EXPECT_EQ(Snapshot(L"C:\\Windows"), before);
  EXPECT_EQ(AccessEntries(c.victim), victimEntries);
  EXPECT_FALSE(EveryUserMay(c.victim, GENERIC_WRITE));
  std::wstring refusal = L"  !=> Refused " + std::wstring(kSharedIni) + L": it is a link or is reached through one";
  // With nothing planted, Shared.ini is created with exactly those bytes and AddACE gives every
  // user write access. Every plant must instead log the refusal for kSharedIni.
  if (c.plant == Plant::Nothing) {
    EXPECT_EQ(ReadBytes(kSharedIni), kVictimText);
    EXPECT_TRUE(EveryUserMay(kSharedIni, GENERIC_WRITE));
    EXPECT_THAT(ElevatedLog(), Not(HasSubstr(refusal)));
  } else {
    EXPECT_THAT(ElevatedLog(), HasSubstr(refusal));
  }
  EXPECT_THAT(ElevatedLog(), HasSubstr(L"PlmWriteIni complete"));
}

// For the junction, the victim is C:\Windows\Shared.ini, because the whole folder is redirected
// and the written name stays Shared.ini.
INSTANTIATE_TEST_SUITE_P(
    Plants, ElevatedPlantTest,
    ::testing::Values(
        PlantCase{.name = "NothingPlanted", .plant = Plant::Nothing, .victim = L"C:\\Windows\\victim.ini"},
        PlantCase{.name = "JunctionToAnotherFolder", .plant = Plant::Junction, .victim = L"C:\\Windows\\Shared.ini"},
        PlantCase{.name = "ObjectManagerRedirect", .plant = Plant::Redirect, .victim = L"C:\\Windows\\victim.ini"},
        PlantCase{.name = "HardLink", .plant = Plant::HardLink, .victim = L"C:\\Windows\\victim.ini"}),
    CaseName<PlantCase>);

}  // namespace
}  // namespace inideploy_test
