// The administrator's deployment INI file: where it is found and how it replaces the product INI file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ini_deployment_test.h"
#include "runtime/custom_action_data.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kGeneratingDescription[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">
    <Section Name="Directories"><Data Key="P">generated</Data></Section>
  </File>)";

constexpr char kDeployIni[] = "[Partitions]\r\nServer=s1\r\n[Custom]\r\nK=V\r\n";

struct PathCase {
  const char* name;
  friend void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }
  std::wstring vorq;
  std::wstring deployName;
  std::wstring database;
  // Where the deployment file is looked for; empty: no deployment file is named.
  std::wstring expectedPath;
};

class DeployIniPathTest : public IniDeploymentTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DeployIniPathTest, FindsTheDeploymentFileNextToTheMedia) {
  const PathCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kGeneratingDescription);
  if (!c.expectedPath.empty()) WriteBytes(c.expectedPath, kDeployIni);
  std::wstring actionData = Prepare(FirstInstall(
      {{L"VORQ", c.vorq}, {L"PELMOINIDEPLOY", c.deployName}, {L"OriginalDatabase", c.database}, {L"Site", L"site"}}));

  std::vector<std::wstring> fields = Fields(actionData);
  std::wstring log = Log();
  EXPECT_THAT(log, HasSubstr(L"  => sDeployIniPath is " + c.database + L"\r\n"));
  if (c.expectedPath.empty()) {
    // The fourth field, when named fields follow, is blank.
    EXPECT_TRUE(fields.size() <= 3 || fields[3] == L" ") << actionData;
    EXPECT_THAT(log, Not(HasSubstr(L"sDeployIniDocument")));
    return;
  }
  ASSERT_GE(fields.size(), 4u) << actionData;
  EXPECT_THAT(log, HasSubstr(L" => sDeployIniDocument is: " + c.expectedPath + L"\r\n"));
  // The file's bytes travel in the data itself, as read.
  EXPECT_EQ(fields[3], c.expectedPath);
  auto deployment = std::find_if(fields.begin(), fields.end(),
                                 [](const std::wstring& field) { return field.starts_with(L"Deployment="); });
  ASSERT_NE(deployment, fields.end()) << actionData;
  EXPECT_EQ(runtime::FieldAsBytes(runtime::UnescapedField(deployment->substr(11))), kDeployIni);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DeployIniPathTest,
    ::testing::Values(PathCase{"CustomSettingsThreeLevelsUp", L"", L"deploy.ini", L"D:\\Media\\A\\B\\x.msi",
                               L"D:\\Media\\CustomSettings\\deploy.ini"},
                      PathCase{"NameIsFormattedText", L"", L"[Site].ini", L"D:\\Media\\A\\B\\x.msi",
                               L"D:\\Media\\CustomSettings\\site.ini"},
                      PathCase{"VorqFourLevelsUpLastComponentOnly", L"1", L"E:\\Elsewhere\\deploy.ini",
                               L"D:\\Media\\A\\B\\C\\x.msi", L"D:\\Media\\deploy.ini"},
                      PathCase{"NoNameNoFourthField", L"", L"", L"D:\\Media\\A\\B\\x.msi", L""},
                      // The media's folders are a property's value: inserted as they stand, never
                      // formatted, so brackets in a folder's name stay.
                      PathCase{"BracketsInTheMediaFolder", L"", L"deploy.ini", L"D:\\Img [x64]\\A\\B\\x.msi",
                               L"D:\\Img [x64]\\CustomSettings\\deploy.ini"},
                      PathCase{"BracketsInTheMediaFolderWithVorq", L"1", L"deploy.ini",
                               L"D:\\Img [x64]\\A\\B\\C\\x.msi", L"D:\\Img [x64]\\deploy.ini"}),
    CaseName<PathCase>);

// The formatted name is reduced to a file name, with VORQ or without: "..\\", a folder or "/" in it
// would lead the copy to another folder's file.
struct NameCase {
  const char* name;
  friend void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }
  std::wstring vorq;
  std::wstring deployName;
  std::wstring where;
  std::wstring database;
  std::wstring expectedPath;
};

class DeployIniNameTest : public IniDeploymentTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DeployIniNameTest, TheNameNamesAFileOfItsFolderOnly) {
  const NameCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kGeneratingDescription);
  WriteBytes(c.expectedPath, kDeployIni);
  WriteBytes(L"D:\\Elsewhere\\deploy.ini", "[Partitions]\r\nServer=elsewhere\r\n");
  std::wstring actionData = Prepare(FirstInstall(
      {{L"VORQ", c.vorq}, {L"PELMOINIDEPLOY", c.deployName}, {L"Where", c.where}, {L"OriginalDatabase", c.database}}));

  EXPECT_THAT(Log(), HasSubstr(L" => sDeployIniDocument is: " + c.expectedPath + L"\r\n"));
  std::vector<std::wstring> fields = Fields(actionData);
  ASSERT_GE(fields.size(), 4u) << actionData;
  EXPECT_EQ(fields[3], c.expectedPath);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeployIniNameTest,
    ::testing::Values(NameCase{"UpTwoFolders", L"", L"..\\..\\Elsewhere\\deploy.ini", L"", L"D:\\Media\\A\\B\\x.msi",
                               L"D:\\Media\\CustomSettings\\deploy.ini"},
                      NameCase{"UpTwoFoldersBySlashes", L"", L"../../Elsewhere/deploy.ini", L"",
                               L"D:\\Media\\A\\B\\x.msi", L"D:\\Media\\CustomSettings\\deploy.ini"},
                      NameCase{"UpTwoFoldersInAProperty", L"", L"[Where]", L"..\\..\\Elsewhere\\deploy.ini",
                               L"D:\\Media\\A\\B\\x.msi", L"D:\\Media\\CustomSettings\\deploy.ini"},
                      NameCase{"UpOneFolderInAPropertyWithVorq", L"1", L"[Where]", L"..\\Elsewhere\\deploy.ini",
                               L"D:\\Media\\A\\B\\C\\x.msi", L"D:\\Media\\deploy.ini"}),
    CaseName<NameCase>);

struct ApplyCase {
  const char* name;
  friend void PrintTo(const ApplyCase& c, std::ostream* out) { *out << c.name; }
  std::string deployIni;
  std::wstring expected;
};

class DeployIniApplyTest : public IniDeploymentTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(DeployIniApplyTest, ReplacesTheProductIniAndKeepsTheGeneratedOneBeside) {
  const ApplyCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kGeneratingDescription);
  WriteBytes(L"D:\\Media\\CustomSettings\\deploy.ini", c.deployIni);
  std::wstring actionData =
      Prepare(FirstInstall({{L"PELMOINIDEPLOY", L"deploy.ini"}, {L"OriginalDatabase", L"D:\\Media\\A\\B\\x.msi"}}));
  // The file is readable by its owner only, so that what every user may read of the product INI
  // file laid over from it was granted.
  std::filesystem::permissions(Host(L"D:\\Media\\CustomSettings\\deploy.ini"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Write(actionData);

  std::wstring generated = std::wstring(kProductIni) + L".gen";
  EXPECT_EQ(IniText(kProductIni), c.expected);
  EXPECT_EQ(IniText(generated), L"[Directories]\nP=generated\n");
  EXPECT_THAT(Log(), HasSubstr(L"  => Copied " + std::wstring(kProductIni) + L" to " + generated + L".\r\n"));
  EXPECT_TRUE(EveryUserMay(kProductIni, GENERIC_READ));
}

INSTANTIATE_TEST_SUITE_P(
    DeploymentFiles, DeployIniApplyTest,
    ::testing::Values(ApplyCase{"StoredUsernameRemoved",
                                "[Partitions]\r\nUsername=admin\r\nServer=s1\r\n[Custom]\r\nK=V\r\n",
                                L"[Partitions]\nServer=s1\n[Custom]\nK=V\n"},
                      ApplyCase{"EmptyUsernameKept", "[Partitions]\r\nUsername=\r\nServer=s1\r\n",
                                L"[Partitions]\nUsername=\nServer=s1\n"}),
    CaseName<ApplyCase>);

// A named deployment file that is missing hands over no bytes: laying them over the product INI
// file would throw away everything this installation generated.
TEST_F(IniDeploymentTest, MissingDeploymentFileKeepsTheGeneratedProductIni) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kGeneratingDescription);
  std::wstring actionData =
      Prepare(FirstInstall({{L"PELMOINIDEPLOY", L"deploy.ini"}, {L"OriginalDatabase", L"D:\\Media\\A\\B\\x.msi"}}));
  std::wstring deployCopy = Fields(actionData).at(3);
  Write(actionData);

  EXPECT_EQ(IniText(kProductIni), L"[Directories]\nP=generated\n");
  EXPECT_THAT(ReadBytes(kProductIni), StartsWith("\xFF\xFE"));
  EXPECT_THAT(Log(), HasSubstr(L"  !=> Deploy Ini " + deployCopy + L" is empty, keeping " + kProductIni + L"\r\n"));
  EXPECT_THAT(Log(), Not(HasSubstr(L"Copied " + deployCopy)));
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

// The administrator's file holds their settings: only the product INI file laid over from it is
// opened to every user, and no copy of it is left anywhere.
TEST_F(IniDeploymentTest, TheDeploymentFileIsNeverOpenedToEveryUserNorCopied) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kGeneratingDescription);
  const std::wstring deployIni = L"D:\\Media\\CustomSettings\\deploy.ini";
  WriteBytes(deployIni, "[Partitions]\r\nUsername=admin\r\nPassword=pw\r\n");
  std::filesystem::permissions(Host(deployIni),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Install(FirstInstall({{L"PELMOINIDEPLOY", L"deploy.ini"}, {L"OriginalDatabase", L"D:\\Media\\A\\B\\x.msi"}}));

  EXPECT_THAT(Log(), HasSubstr(L"  => Copied " + deployIni + L" to " + kProductIni + L".\r\n"));
  EXPECT_FALSE(EveryUserMay(deployIni, GENERIC_READ));
  EXPECT_TRUE(EveryUserMay(kProductIni, GENERIC_READ));
  // The writer's backup set, the run's own, lies there until a commit.
  for (const auto& entry : std::filesystem::directory_iterator(Host(L"C:\\Temp"))) {
    if (!entry.path().filename().string().starts_with("PlmIni-")) {
      EXPECT_EQ(entry.path().filename(), "PelmoCustom.log");
    }
  }
}

}  // namespace
}  // namespace inideploy_test
