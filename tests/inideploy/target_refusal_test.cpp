// Targets the writer refuses, and what it then leaves alone: a File that names a folder or another
// folder's file, a file whose write failed, a file a user linked elsewhere before an elevated
// administrator's installation, a path with a control character, a file too large to read. The
// rest of the installation goes on, and nothing but the description's legitimate targets changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "../standin/access_entries.h"
#include "fsutil/file_content.h"
#include "ini_deployment_test.h"
#include "inideploy/backup_set.h"
#include "inideploy/run_folder.h"
#include "inideploy/write_ini_action_data.h"
#include "runtime/trust.h"

namespace inideploy_test {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::AccessEntries;
using testing_support::AccessEntry;

constexpr char kLegitimateFile[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" AddACE="yes">
    <Section Name="S"><Data Key="K">v</Data></Section>
  </File>)";

// Every file below the folder, by host path, with its bytes.
std::map<fs::path, std::string> Snapshot(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

class TargetRefusalTest : public IniDeploymentTest {
 protected:
  // The paths the run's backup manifest names, in order; one with a line break shows as more.
  std::vector<std::wstring> ManifestPaths(const std::wstring& runName) const {
    std::string bytes = ReadBytes(inideploy::RunFolder(runName) + L"\\manifest");
    std::wstring text = testing_support::FromUtf16(bytes.substr(std::min<std::size_t>(bytes.size(), 2)));
    std::vector<std::wstring> paths;
    for (std::size_t start = text.find(L"\r\n"); start != std::wstring::npos && start + 2 < text.size();) {
      std::size_t end = text.find(L"\r\n", start + 2);
      std::wstring line = text.substr(start + 2, end == std::wstring::npos ? std::wstring::npos : end - start - 2);
      // The path follows the last tab; a line of fewer fields than any the writer writes is no entry.
      std::size_t field = std::count(line.begin(), line.end(), L'\t') >= 3 ? line.rfind(L'\t') : std::wstring::npos;
      paths.push_back(field == std::wstring::npos ? L"<unreadable> " + line : line.substr(field + 1));
      start = end;
    }
    return paths;
  }
};

// A File whose Name is no file name of its own, with AddACE: nothing is written, backed up or
// granted, and no grant reaches the folder or a file in it.

constexpr wchar_t kVendor[] = L"C:\\Program Files\\Vendor";

struct FolderNameCase {
  const char* name;
  std::string fileName;
  // The path the File names, as the refusal shows it.
  std::wstring path;
};

class FolderNameTest : public TargetRefusalTest, public ::testing::WithParamInterface<FolderNameCase> {};

TEST_P(FolderNameTest, IsRefusedAndNoGrantReachesTheFolder) {
  const FolderNameCase& c = GetParam();
  WriteBytes(std::wstring(kVendor) + L"\\a.ini", "[A]\r\nX=1\r\n");
  WriteBytes(std::wstring(kVendor) + L"\\Sub\\b.ini", "[B]\r\nY=2\r\n");
  const std::vector<std::wstring> held{kVendor, std::wstring(kVendor) + L"\\a.ini", std::wstring(kVendor) + L"\\Sub",
                                       std::wstring(kVendor) + L"\\Sub\\b.ini"};
  std::vector<std::vector<AccessEntry>> entries(held.size());
  std::transform(held.begin(), held.end(), entries.begin(), AccessEntries);
  std::map<fs::path, std::string> before = Snapshot(Host(kVendor));
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name=")" + c.fileName + R"(" Path="C:\Program Files\Vendor\Sub\" AddACE="yes">
    <Section Name="A"><Data Key="X">planted</Data></Section>
  </File>)" + kLegitimateFile);
  Install(FirstInstall());

  EXPECT_EQ(Snapshot(Host(kVendor)), before);
  for (std::size_t i = 0; i < held.size(); ++i) {
    EXPECT_EQ(AccessEntries(held[i]), entries[i]) << testing::PrintToString(held[i]);
    EXPECT_FALSE(EveryUserMay(held[i], GENERIC_WRITE)) << testing::PrintToString(held[i]);
  }
  EXPECT_THAT(Log(), HasSubstr(L"  ==> File: " + c.path + L"\r\n  !=> Refused " + c.path + L": the Name \"" +
                               std::wstring(c.fileName.begin(), c.fileName.end()) +
                               L"\" names no file of its own in the Path\r\n"));
  // The legitimate file is written and opened to every user as before.
  EXPECT_EQ(Value(kProductIni, L"S", L"K"), L"v");
  EXPECT_TRUE(EveryUserMay(kProductIni, GENERIC_WRITE));
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, FolderNameTest,
    ::testing::Values(FolderNameCase{"Empty", "", L"C:\\Program Files\\Vendor\\Sub\\"},
                      FolderNameCase{"Dot", ".", L"C:\\Program Files\\Vendor\\Sub\\."},
                      FolderNameCase{"DotDot", "..", L"C:\\Program Files\\Vendor\\Sub\\.."},
                      FolderNameCase{"OnlyDotsAndBlanks", ". .", L"C:\\Program Files\\Vendor\\Sub\\. ."},
                      FolderNameCase{"Backslash", "..\\a.ini", L"C:\\Program Files\\Vendor\\Sub\\..\\a.ini"},
                      FolderNameCase{"Slash", "../a.ini", L"C:\\Program Files\\Vendor\\Sub\\../a.ini"}),
    CaseName<FolderNameCase>);

// A file whose write failed is not the file the description meant: it is not opened to every user.

constexpr wchar_t kUsersIni[] = L"C:\\Users\\pat\\Pelmo\\Pelmo.ini";

struct FailedWriteCase {
  const char* name;
  // Makes the write fail; returns what to release afterwards.
  std::function<HANDLE()> stage;
};

class FailedWriteTest : public TargetRefusalTest, public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(FailedWriteTest, GrantsNothing) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kLegitimateFile);
  WriteBytes(kProductIni, "[S]\r\nK=old\r\n");
  HANDLE held = GetParam().stage();
  Install(FirstInstall());
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

  EXPECT_EQ(ReadBytes(kProductIni), "[S]\r\nK=old\r\n");
  EXPECT_FALSE(EveryUserMay(kProductIni, GENERIC_WRITE));
  EXPECT_THAT(Log(), HasSubstr(L"    !=> Not granting GENERIC_WRITE on " + std::wstring(kProductIni) +
                               L": it was not written\r\n"));
  EXPECT_THAT(Log(), Not(HasSubstr(L"ACE: GRANT_ACCESS")));
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedWriteTest,
                         ::testing::Values(FailedWriteCase{"ReadOnly",
                                                           [] {
                                                             SetFileAttributesW(kUsersIni, FILE_ATTRIBUTE_READONLY);
                                                             return INVALID_HANDLE_VALUE;
                                                           }},
                                           // The running product holds it without sharing writing.
                                           FailedWriteCase{"HeldByTheProduct",
                                                           [] {
                                                             return CreateFileW(kUsersIni, GENERIC_READ,
                                                                                FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                                                FILE_ATTRIBUTE_NORMAL, nullptr);
                                                           }}),
                         CaseName<FailedWriteCase>);

// An elevated administrator's installation writes a shared file into a folder of C:\ProgramData
// that a standard user created beforehand and linked elsewhere: nothing lands outside it, and no
// grant reaches the file the link leads to. As a standard user's own installation, links are
// followed as before (LinkTest).

constexpr wchar_t kAdministrator[] = L"ann";
constexpr wchar_t kPlanter[] = L"pat";
constexpr wchar_t kShared[] = L"C:\\ProgramData\\Vendor";
constexpr wchar_t kSharedIni[] = L"C:\\ProgramData\\Vendor\\Shared.ini";
// Read from the machine's folders only an administrator may change.
constexpr wchar_t kTrustedDocuments[] = L"C:\\Program Files\\Pelmo\\Docs\\";
constexpr char kVictimText[] = "[Secret]\r\nX=1\r\n";

enum class Plant { Nothing, Junction, Redirect, HardLink };

struct PlantCase {
  const char* name;
  Plant plant;
  // The file the plant leads to.
  std::wstring victim;
};

class ElevatedPlantTest : public TargetRefusalTest, public ::testing::WithParamInterface<PlantCase> {
 protected:
  void SetUp() override {
    TargetRefusalTest::SetUp();
    standin::MachineSetup setup = setup_;
    setup.accounts = {{kAdministrator, standin::AccountKind::Administrator},
                      {kPlanter, standin::AccountKind::StandardUser}};
    setup.processAccount = kAdministrator;
    ResetMachine(setup);
  }

  std::wstring ElevatedLog() const {
    return testing_support::FromUtf16(ReadBytes(standin::TempFolderOf(kAdministrator) + L"PelmoCustom.log"));
  }

  // The planter's folder, made before the installation, and what they put in it.
  void PlantAsTheUser(const PlantCase& c) {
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
        made = CreateDirectoryW(kShared, nullptr) ? ERROR_SUCCESS : GetLastError();
        break;
    }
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
  WriteBytes(L"C:\\Windows\\Shared.ini", kVictimText);
  WriteBytes(L"C:\\Windows\\victim.ini", kVictimText);
  std::map<fs::path, std::string> before = Snapshot(Host(L"C:\\Windows"));
  std::vector<AccessEntry> victimEntries = AccessEntries(c.victim);
  PlantAsTheUser(c);
  Install(FirstInstall({{L"INI_FILE_DOCUMENT", kTrustedDocuments}}));

  EXPECT_EQ(Snapshot(Host(L"C:\\Windows")), before);
  EXPECT_EQ(AccessEntries(c.victim), victimEntries);
  EXPECT_FALSE(EveryUserMay(c.victim, GENERIC_WRITE));
  std::wstring refusal = L"  !=> Refused " + std::wstring(kSharedIni) + L": it is a link or is reached through one";
  if (c.plant == Plant::Nothing) {
    EXPECT_EQ(ReadBytes(kSharedIni), kVictimText);
    EXPECT_TRUE(EveryUserMay(kSharedIni, GENERIC_WRITE));
    EXPECT_THAT(ElevatedLog(), Not(HasSubstr(refusal)));
  } else {
    EXPECT_THAT(ElevatedLog(), HasSubstr(refusal));
  }
  EXPECT_THAT(ElevatedLog(), HasSubstr(L"PlmWriteIni complete"));
}

INSTANTIATE_TEST_SUITE_P(
    Plants, ElevatedPlantTest,
    ::testing::Values(PlantCase{"NothingPlanted", Plant::Nothing, L"C:\\Windows\\victim.ini"},
                      PlantCase{"JunctionToAnotherFolder", Plant::Junction, L"C:\\Windows\\Shared.ini"},
                      PlantCase{"ObjectManagerRedirect", Plant::Redirect, L"C:\\Windows\\victim.ini"},
                      PlantCase{"HardLink", Plant::HardLink, L"C:\\Windows\\victim.ini"}),
    CaseName<PlantCase>);

// A path with a control character, as the writer reads it from the resolved document or its
// CustomActionData, is refused before it is opened, backed up or recorded: the manifest names the
// legitimate targets only.

constexpr wchar_t kRunName[] = L"PlmIni-00000000000000000000000000000000";

struct ControlCase {
  const char* name;
  // A File beside the legitimate one (its attributes with character references), or empty.
  std::string file;
  std::wstring targetDocument;
  std::wstring deployIni;
  // The refused path, as the log shows it (each control character as "?").
  std::wstring shown;
  // A file the refused path names, there beforehand.
  std::wstring planted;
};

class ControlCharacterTest : public TargetRefusalTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlCharacterTest, PathIsRefusedAndNeverRecorded) {
  const ControlCase& c = GetParam();
  std::string document = DescriptionDocument(std::string(R"(
  <File Name="Pelmo.ini" Path="C:\Users\pat\Pelmo\" AddACE="yes">
    <Section Name="S"><Data Key="K">v</Data></Section>
  </File>)") + c.file);
  inideploy::WriteIniActionData data;
  data.runName = kRunName;
  data.resolved = ResolvedText(document);
  data.targetDocument = c.targetDocument;
  if (!c.deployIni.empty()) {
    data.deployIni = c.deployIni;
    data.deployment = "[Custom]\r\nK=V\r\n";
  }
  if (!c.planted.empty()) WriteBytes(c.planted, "[Custom]\r\nK=V\r\n");
  // Every file but the legitimate target and the run's own: the log, the working copy, the backups.
  auto others = [&] {
    std::map<fs::path, std::string> files = Snapshot(Host(L"C:\\"));
    std::erase_if(files, [&](const auto& file) {
      return file.first == Host(kProductIni) || file.first == Host(kLog) ||
             file.first.parent_path().filename() == std::filesystem::path(kRunName);
    });
    return files;
  };
  std::map<fs::path, std::string> before = others();
  Write(inideploy::ToCustomActionData(data));

  EXPECT_EQ(ManifestPaths(data.runName), std::vector<std::wstring>{kProductIni});
  EXPECT_EQ(IniText(kProductIni), L"[S]\nK=v\n");
  EXPECT_EQ(others(), before);
  if (!c.planted.empty()) {
    EXPECT_FALSE(EveryUserMay(c.planted, GENERIC_WRITE));
  }
  EXPECT_THAT(Log(), HasSubstr(L"  !=> Refused " + c.shown + L": the path holds a control character\r\n"));
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ControlCharacterTest,
    ::testing::Values(
        // The name would add a manifest line of its own choosing.
        ControlCase{"LineBreakInName",
                    R"(<File Name="a&#13;&#10;absent&#9;&#9;&#9;C:\Windows\victim.ini" Path="C:\Users\pat\Pelmo\">
                         <Section Name="S"><Data Key="K">x</Data></Section></File>)",
                    L"", L"", L"C:\\Users\\pat\\Pelmo\\a\\r\\nabsent\\t\\t\\tC:\\Windows\\victim.ini", L""},
        ControlCase{"TabInPath",
                    R"(<File Name="tab.ini" Path="C:\Users\pat\Pel&#9;mo\" AddACE="yes">
                         <Section Name="S"><Data Key="K">x</Data></Section></File>)",
                    L"", L"", L"C:\\Users\\pat\\Pel\\tmo\\tab.ini", L"C:\\Users\\pat\\Pel\tmo\\tab.ini"},
        ControlCase{"LineBreakInTheDescriptionsPlace", "", L"C:\\Docs\\inifile.xml\r\nabsent\t\t\tC:\\Windows\\a.ini",
                    L"", L"C:\\Docs\\inifile.xml\\r\\nabsent\\t\\t\\tC:\\Windows\\a.ini", L""},
        ControlCase{"LineBreakInTheDeploymentFile", "", L"", L"C:\\Img\\deploy\r\nment.ini",
                    L"C:\\Img\\deploy\\r\\nment.ini", L"C:\\Img\\deploy\r\nment.ini"}),
    CaseName<ControlCase>);

// An INI file larger than any file the actions read (a sparse one costs its planter no disk space):
// refused before it is read or backed up, and the installation goes on with the next file.

struct SizeCase {
  const char* name;
  std::uintmax_t size;
};

class OversizedFileTest : public TargetRefusalTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(OversizedFileTest, IsRefusedAndTheInstallationGoesOn) {
  const SizeCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", std::string(kLegitimateFile) + R"(
  <File Name="Identity.ini" Path="[INSTALLDIR]" AddACE="yes">
    <Section Name="Folders"><Data Key="A">v</Data></Section>
  </File>)");
  WriteBytes(kProductIni, "[S]\r\nK=old\r\n");
  fs::resize_file(Host(kProductIni), c.size);
  std::wstring actionData = Prepare(FirstInstall());
  Write(actionData);

  EXPECT_EQ(fs::file_size(Host(kProductIni)), c.size);
  std::string head(12, '\0');
  std::ifstream(Host(kProductIni), std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, "[S]\r\nK=old\r\n");
  EXPECT_FALSE(EveryUserMay(kProductIni, GENERIC_WRITE));
  EXPECT_THAT(Log(), HasSubstr(L"  !=> Refused " + std::wstring(kProductIni) + L": it holds " +
                               std::to_wstring(c.size) + L" bytes, more than the " +
                               std::to_wstring(fsutil::kLargestFileRead) + L" a file the actions read may hold\r\n"));
  std::wstring identity = std::wstring(kInstallFolder) + L"Identity.ini";
  EXPECT_THAT(ManifestPaths(Fields(actionData)[0]), AllOf(Contains(identity), Not(Contains(kProductIni))));
  EXPECT_EQ(Value(identity, L"Folders", L"A"), L"v");
  EXPECT_TRUE(EveryUserMay(identity, GENERIC_WRITE));
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, OversizedFileTest,
                         ::testing::Values(SizeCase{"JustOverTheCap", fsutil::kLargestFileRead + 1},
                                           SizeCase{"SparseGibibyte", std::uintmax_t{1} << 30}),
                         CaseName<SizeCase>);

}  // namespace
}  // namespace inideploy_test
