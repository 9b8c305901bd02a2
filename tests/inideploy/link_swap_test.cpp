// Links swapped in while the write action runs as the system account: a user who owns the folder of
// a target may rename it away and put a junction or an object-manager redirect in its place at any
// moment, also after the action has checked the path. Nothing may then land outside the target.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "ini_deployment_test.h"

namespace inideploy_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr wchar_t kVictimFolder[] = L"C:\\Windows";
constexpr wchar_t kSourceFolder[] = L"D:\\Media\\Support\\";
constexpr wchar_t kDescriptionTarget[] = L"C:\\Docs\\inifile.xml";
// The fixture's product INI file, in the user's own folder.
constexpr wchar_t kTargetIni[] = L"C:\\Users\\pat\\Pelmo\\Pelmo.ini";

enum class Moment {
  BetweenThePhases,  // after the prepare action, before the write action
  FirstOpen,         // when the write action first opens the target
  SetCreated,        // when the backup set is made: after the target's check, before its write
};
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
  void SetUp() override {
    IniDeploymentTest::SetUp();
    standin::MachineSetup setup = setup_;
    setup.systemAccount = true;
    ResetMachine(setup);
    MakeFolder(kUserFolder);
  }
  void TearDown() override {
    standin::SetFileEventHook(nullptr);
    IniDeploymentTest::TearDown();
  }

  // Every file below the folder, with its bytes.
  std::map<fs::path, std::string> Snapshot(const std::wstring& folder) const {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Host(folder))) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }

  static std::wstring NameOf(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

  // The user's folder moves away and the link takes its name, leading into the victim's folder.
  void Swap(const SwapCase& c) {
    fs::rename(Host(c.folder), Host(c.folder + L".moved"));
    std::wstring name = NameOf(c.target);
    DWORD made = c.link == Link::Junction
                     ? standin::CreateJunction(c.folder, kVictimFolder)
                     : standin::CreateObjectManagerRedirect(c.folder, name, std::wstring(kVictimFolder) + L"\\" + name);
    ASSERT_EQ(made, ERROR_SUCCESS);
  }
};

TEST_P(LinkSwapTest, NothingLandsOutsideTheTarget) {
  const SwapCase& c = GetParam();
  // Found in the source folder, the description is placed in the (empty) document folder too.
  MakeFolder(kDocumentFolder);
  PutDescription(std::wstring(kSourceFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" AddACE="yes">
    <Section Name="S"><Data Key="K">new</Data></Section>
  </File>)");
  WriteBytes(kTargetIni, "[S]\r\nK=old\r\n");
  std::wstring victim = std::wstring(kVictimFolder) + L"\\" + NameOf(c.target);
  WriteBytes(victim, "victim's own bytes");
  std::map<fs::path, std::string> before = Snapshot(kVictimFolder);

  std::wstring actionData = Prepare(FirstInstall({{L"SRC_INI_FILE_DOCUMENT", kSourceFolder}}));
  bool swapped = false;
  if (c.moment == Moment::BetweenThePhases) {
    Swap(c);
    swapped = true;
  } else {
    standin::SetFileEventHook([&](standin::FileEvent event, const std::wstring& path) {
      bool now = c.moment == Moment::FirstOpen ? event == standin::FileEvent::kOpened && path == c.target
                                               : event == standin::FileEvent::kCreated &&
                                                     path.substr(path.rfind(L'\\') + 1).starts_with(L"PlmIni-");
      if (now && !swapped) {
        swapped = true;
        Swap(c);
      }
    });
  }
  Write(actionData);

  ASSERT_TRUE(swapped);
  EXPECT_EQ(Snapshot(kVictimFolder), before);
  EXPECT_FALSE(EveryUserMay(victim, GENERIC_WRITE));
  EXPECT_THAT(Log(), HasSubstr(c.refusal));
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

const std::wstring kLinkRefusal =
    L"  !=> Refused " + std::wstring(kTargetIni) + L": it is a link or is reached through one\r\n";
const std::wstring kWriteRefusal =
    L"    !=> Failed to write " + std::wstring(kTargetIni) + L", error 1921: it keeps its former content\r\n";

INSTANTIATE_TEST_SUITE_P(Swaps, LinkSwapTest,
                         ::testing::Values(SwapCase{"JunctionAtTheFirstOpen", Moment::FirstOpen, Link::Junction,
                                                    L"C:\\Users\\pat\\Pelmo", kTargetIni, kLinkRefusal},
                                           SwapCase{"JunctionOnceChecked", Moment::SetCreated, Link::Junction,
                                                    L"C:\\Users\\pat\\Pelmo", kTargetIni, kWriteRefusal},
                                           SwapCase{"RedirectOnceChecked", Moment::SetCreated, Link::Redirect,
                                                    L"C:\\Users\\pat\\Pelmo", kTargetIni, kWriteRefusal},
                                           // The description is placed where the prepare action found it.
                                           SwapCase{"DescriptionRedirected", Moment::BetweenThePhases, Link::Redirect,
                                                    L"C:\\Docs", kDescriptionTarget,
                                                    L"  !=> Refused " + std::wstring(kDescriptionTarget) +
                                                        L": it is a link or is reached through one\r\n"},
                                           SwapCase{"DescriptionFolderJunction", Moment::BetweenThePhases,
                                                    Link::Junction, L"C:\\Docs", kDescriptionTarget,
                                                    L"  !=> Refused " + std::wstring(kDescriptionTarget) +
                                                        L": it is a link or is reached through one\r\n"}),
                         CaseName<SwapCase>);

// The description's place may lie in folders that are not there yet. Made as the system account,
// they are made one at a time and none through a link: a junction on the way (in a folder the user
// made before the product came) leads nowhere the installation makes a folder.
TEST_F(IniDeploymentTest, TheDescriptionsFolderIsMadeThroughNoLink) {
  standin::MachineSetup setup = setup_;
  setup.systemAccount = true;
  ResetMachine(setup);
  MakeFolder(kUserFolder);
  MakeFolder(kVictimFolder);
  PutDescription(std::wstring(kSourceFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="S"><Data Key="K">new</Data></Section>
  </File>)");
  ASSERT_EQ(standin::CreateJunction(L"C:\\Docs", kVictimFolder), ERROR_SUCCESS);
  Install(
      FirstInstall({{L"SRC_INI_FILE_DOCUMENT", kSourceFolder}, {L"INI_FILE_DOCUMENT", L"C:\\Docs\\Pelmo\\Setup\\"}}));

  EXPECT_FALSE(Exists(std::wstring(kVictimFolder) + L"\\Pelmo"));
  EXPECT_THAT(Log(), HasSubstr(L"  !=> Refused C:\\Docs: it is a link or is reached through one\r\n"));
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
  EXPECT_EQ(Value(kTargetIni, L"S", L"K"), L"new");
}

}  // namespace
}  // namespace inideploy_test
