// The administrator's deployment INI file: where it is found, how it replaces the product INI file,
// and deployment bytes without a key or a copy left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ini_deployment_fixture.h"
#include "runtime/custom_action_data.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The description that PutDescription places as inifile.xml in the document folder: a Unicode
// Pelmo.ini in [UserDataCacheFolder] with one key. A product INI file that reads back as
// "[Directories]\nP=generated\n" is therefore what this installation generated, as against
// anything laid over from the deployment file.
constexpr char kGeneratingDescription[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">
    <Section Name="Directories"><Data Key="P">generated</Data></Section>
  </File>)";

// Written wherever a path case expects the deployment file; the Deployment= field is later decoded
// and compared with these exact bytes, CRLF endings included.
constexpr char kDeployIni[] = "[Partitions]\r\nServer=s1\r\n[Custom]\r\nK=V\r\n";

// One rule for finding the deployment file, built from the VORQ property, the PELMOINIDEPLOY name
// and OriginalDatabase, the path of the media's package.
struct PathCase {
  const char* name;
  // Lets gtest print a failing case by its name rather than by its fields.
  friend void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }
  // "1" in the cases that look four folders above the package and keep only the name's last
  // component; empty in the others.
  std::wstring vorq;
  std::wstring deployName;
  std::wstring database;
  // Where the deployment file is looked for; empty: no deployment file is named.
  std::wstring expectedPath;
};

// Joins the IniDeploymentTest fixture with a PathCase parameter so each instantiated case runs the
// same test body.
class DeployIniPathTest : public IniDeploymentTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DeployIniPathTest, FindsTheDeploymentFileNextToTheMedia) {
  const PathCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kGeneratingDescription);
  // Only the expected path gets a file, so a lookup anywhere else finds nothing and the path
  // checks below would fail.
  if (!c.expectedPath.empty()) WriteBytes(c.expectedPath, kDeployIni);
  // Site is set to "site" so that the formatted name "[Site].ini" becomes site.ini; Prepare
  // returns the action data handed on to the writing step.
  std::wstring actionData = Prepare(FirstInstall(
      {{L"VORQ", c.vorq}, {L"PELMOINIDEPLOY", c.deployName}, {L"OriginalDatabase", c.database}, {L"Site", L"site"}}));

  // The fourth field, index 3, carries the deployment file's path when one is named.
  std::vector<std::wstring> fields = Fields(actionData);
  std::wstring log = Log();
  // The package path is logged in every case, including the one with no name, before any file is
  // looked for.
  EXPECT_THAT(log, HasSubstr(L"  => sDeployIniPath is " + c.database + L"\r\n"));
  if (c.expectedPath.empty()) {
    // The fourth field, when named fields follow, is blank.
    EXPECT_TRUE(fields.size() <= 3 || fields[3] == L" ") << actionData;
    EXPECT_THAT(log, Not(HasSubstr(L"sDeployIniDocument")));
    return;
  }
  // Asserting first keeps fields[3] from being read past the end of the vector.
  ASSERT_GE(fields.size(), 4u) << actionData;
  EXPECT_THAT(log, HasSubstr(L" => sDeployIniDocument is: " + c.expectedPath + L"\r\n"));
  // The file's bytes travel in the data itself, as read.
  EXPECT_EQ(fields[3], c.expectedPath);
  // The Deployment= field is found by its prefix rather than by position; substr(11) then drops
  // exactly the 11 characters of "Deployment=".
  auto deployment = std::find_if(fields.begin(), fields.end(),
                                 [](const std::wstring& field) { return field.starts_with(L"Deployment="); });
  ASSERT_NE(deployment, fields.end()) << actionData;
  // UnescapedField undoes the escaping applied inside the action data, and FieldAsBytes turns the
  // text back into the file's raw bytes.
  EXPECT_EQ(runtime::FieldAsBytes(runtime::UnescapedField(deployment->substr(11))), kDeployIni);
}

// Worked example: D:\Media\A\B\x.msi loses x.msi, B and A, giving D:\Media, and then
// CustomSettings\deploy.ini is appended. With VORQ set, D:\Media\A\B\C\x.msi loses four components
// to reach D:\Media, and only deploy.ini is kept, even from E:\Elsewhere\deploy.ini.
INSTANTIATE_TEST_SUITE_P(Rules, DeployIniPathTest,
                         ::testing::Values(PathCase{.name = "CustomSettingsThreeLevelsUp",
                                                    .vorq = L"",
                                                    .deployName = L"deploy.ini",
                                                    .database = L"D:\\Media\\A\\B\\x.msi",
                                                    .expectedPath = L"D:\\Media\\CustomSettings\\deploy.ini"},
                                           PathCase{.name = "NameIsFormattedText",
                                                    .vorq = L"",
                                                    .deployName = L"[Site].ini",
                                                    .database = L"D:\\Media\\A\\B\\x.msi",
                                                    .expectedPath = L"D:\\Media\\CustomSettings\\site.ini"},
                                           PathCase{.name = "VorqFourLevelsUpLastComponentOnly",
                                                    .vorq = L"1",
                                                    .deployName = L"E:\\Elsewhere\\deploy.ini",
                                                    .database = L"D:\\Media\\A\\B\\C\\x.msi",
                                                    .expectedPath = L"D:\\Media\\deploy.ini"},
                                           PathCase{.name = "NoNameNoFourthField",
                                                    .vorq = L"",
                                                    .deployName = L"",
                                                    .database = L"D:\\Media\\A\\B\\x.msi",
                                                    .expectedPath = L""},
                                           // The media's folders are a property's value: inserted as they stand, never
                                           // formatted, so brackets in a folder's name stay.
                                           PathCase{.name = "BracketsInTheMediaFolder",
                                                    .vorq = L"",
                                                    .deployName = L"deploy.ini",
                                                    .database = L"D:\\Img [x64]\\A\\B\\x.msi",
                                                    .expectedPath = L"D:\\Img [x64]\\CustomSettings\\deploy.ini"},
                                           PathCase{.name = "BracketsInTheMediaFolderWithVorq",
                                                    .vorq = L"1",
                                                    .deployName = L"deploy.ini",
                                                    .database = L"D:\\Img [x64]\\A\\B\\C\\x.msi",
                                                    .expectedPath = L"D:\\Img [x64]\\deploy.ini"}),
                         CaseName<PathCase>);

// The formatted name is reduced to a file name, with VORQ or without: "..\\", a folder or "/" in it
// would lead the copy to another folder's file.
struct NameCase {
  const char* name;
  friend void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }
  std::wstring vorq;
  std::wstring deployName;
  // The value of the Where property, which takes effect only when deployName is "[Where]".
  std::wstring where;
  std::wstring database;
  std::wstring expectedPath;
};

// Joins the fixture with a NameCase parameter.
class DeployIniNameTest : public IniDeploymentTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DeployIniNameTest, TheNameNamesAFileOfItsFolderOnly) {
  const NameCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kGeneratingDescription);
  // A decoy file with other contents is placed at D:\Elsewhere\deploy.ini, so a name that escaped
  // its folder would reach the decoy and fail the path check.
  WriteBytes(c.expectedPath, kDeployIni);
  WriteBytes(L"D:\\Elsewhere\\deploy.ini", "[Partitions]\r\nServer=elsewhere\r\n");
  std::wstring actionData = Prepare(FirstInstall(
      {{L"VORQ", c.vorq}, {L"PELMOINIDEPLOY", c.deployName}, {L"Where", c.where}, {L"OriginalDatabase", c.database}}));

  EXPECT_THAT(Log(), HasSubstr(L" => sDeployIniDocument is: " + c.expectedPath + L"\r\n"));
  std::vector<std::wstring> fields = Fields(actionData);
  ASSERT_GE(fields.size(), 4u) << actionData;
  EXPECT_EQ(fields[3], c.expectedPath);
}

// Worked example: "..\\..\\Elsewhere\\deploy.ini", whether typed directly, written with slashes or
// formatted from [Where], is reduced to deploy.ini and joined to D:\Media\CustomSettings.
INSTANTIATE_TEST_SUITE_P(Names, DeployIniNameTest,
                         ::testing::Values(NameCase{.name = "UpTwoFolders",
                                                    .vorq = L"",
                                                    .deployName = L"..\\..\\Elsewhere\\deploy.ini",
                                                    .where = L"",
                                                    .database = L"D:\\Media\\A\\B\\x.msi",
                                                    .expectedPath = L"D:\\Media\\CustomSettings\\deploy.ini"},
                                           NameCase{.name = "UpTwoFoldersBySlashes",
                                                    .vorq = L"",
                                                    .deployName = L"../../Elsewhere/deploy.ini",
                                                    .where = L"",
                                                    .database = L"D:\\Media\\A\\B\\x.msi",
                                                    .expectedPath = L"D:\\Media\\CustomSettings\\deploy.ini"},
                                           NameCase{.name = "UpTwoFoldersInAProperty",
                                                    .vorq = L"",
                                                    .deployName = L"[Where]",
                                                    .where = L"..\\..\\Elsewhere\\deploy.ini",
                                                    .database = L"D:\\Media\\A\\B\\x.msi",
                                                    .expectedPath = L"D:\\Media\\CustomSettings\\deploy.ini"},
                                           NameCase{.name = "UpOneFolderInAPropertyWithVorq",
                                                    .vorq = L"1",
                                                    .deployName = L"[Where]",
                                                    .where = L"..\\Elsewhere\\deploy.ini",
                                                    .database = L"D:\\Media\\A\\B\\C\\x.msi",
                                                    .expectedPath = L"D:\\Media\\deploy.ini"}),
                         CaseName<NameCase>);

// The deployment file's bytes and the product INI text expected once the writer has laid them
// over.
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
  // The writer runs on the action data that Prepare returned, after the permissions above are
  // narrowed.
  Write(actionData);

  // The generated product INI is kept beside the laid-over one, under the name with ".gen"
  // appended.
  std::wstring generated = std::wstring(kProductIni) + L".gen";
  // IniText compares with "\n" line ends, although the deployment file uses CRLF.
  EXPECT_EQ(IniText(kProductIni), c.expected);
  EXPECT_EQ(IniText(generated), L"[Directories]\nP=generated\n");
  EXPECT_THAT(Log(), HasSubstr(L"  => Copied " + std::wstring(kProductIni) + L" to " + generated + L".\r\n"));
  EXPECT_TRUE(EveryUserMay(kProductIni, GENERIC_READ));
}

// A Username that has a value is dropped from the product INI; an empty Username line stays as
// written.
INSTANTIATE_TEST_SUITE_P(
    DeploymentFiles, DeployIniApplyTest,
    ::testing::Values(ApplyCase{.name = "StoredUsernameRemoved",
                                .deployIni = "[Partitions]\r\nUsername=admin\r\nServer=s1\r\n[Custom]\r\nK=V\r\n",
                                .expected = L"[Partitions]\nServer=s1\n[Custom]\nK=V\n"},
                      ApplyCase{.name = "EmptyUsernameKept",
                                .deployIni = "[Partitions]\r\nUsername=\r\nServer=s1\r\n",
                                .expected = L"[Partitions]\nUsername=\nServer=s1\n"}),
    CaseName<ApplyCase>);

// A named deployment file that is missing hands over no bytes: laying them over the product INI
// file would throw away everything this installation generated.
TEST_F(IniDeploymentTest, MissingDeploymentFileKeepsTheGeneratedProductIni) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kGeneratingDescription);
  std::wstring actionData =
      Prepare(FirstInstall({{L"PELMOINIDEPLOY", L"deploy.ini"}, {L"OriginalDatabase", L"D:\\Media\\A\\B\\x.msi"}}));
  // at(3) throws if the fourth field is missing, which fails the test instead of reading out of
  // range.
  std::wstring deployCopy = Fields(actionData).at(3);
  Write(actionData);

  EXPECT_EQ(IniText(kProductIni), L"[Directories]\nP=generated\n");
  // The file still starts with the UTF-16 LE byte order mark written for Unicode="yes", so the
  // generated file was not rewritten.
  EXPECT_THAT(ReadBytes(kProductIni), StartsWith("\xFF\xFE"));
  EXPECT_THAT(Log(), HasSubstr(L"  !=> Deploy Ini " + deployCopy + L" is empty, keeping " + kProductIni + L"\r\n"));
  EXPECT_THAT(Log(), Not(HasSubstr(L"Copied " + deployCopy)));
  // A missing deployment file is not treated as an error: the run still completes.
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
  // Install runs the whole installation rather than calling Prepare and Write separately.
  Install(FirstInstall({{L"PELMOINIDEPLOY", L"deploy.ini"}, {L"OriginalDatabase", L"D:\\Media\\A\\B\\x.msi"}}));

  EXPECT_THAT(Log(), HasSubstr(L"  => Copied " + deployIni + L" to " + kProductIni + L".\r\n"));
  EXPECT_FALSE(EveryUserMay(deployIni, GENERIC_READ));
  EXPECT_TRUE(EveryUserMay(kProductIni, GENERIC_READ));
  // The writer's backup set, the run's own, lies there until a commit.
  for (const auto& entry : std::filesystem::directory_iterator(Host(L"C:\\Temp"))) {
    // Every entry in C:\Temp other than the backup sets named with the "PlmIni-" prefix must be
    // the log file, so no copy of the deployment file may remain there.
    if (!entry.path().filename().string().starts_with("PlmIni-")) {
      EXPECT_EQ(entry.path().filename(), "PelmoCustom.log");
    }
  }
}

// Deployment bytes that hold no key=value line at all.
struct KeylessDeployCase {
  const char* name;
  std::string deployIni;
};

class KeylessDeployIniTest : public IniDeploymentTest, public ::testing::WithParamInterface<KeylessDeployCase> {};

TEST_P(KeylessDeployIniTest, IsNotLaidOverTheProductIni) {
  // This description generates a product INI whose P key is the install folder, which is the text
  // the test expects to survive.
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kInstallDirProductIni);
  WriteBytes(kDeployIniPath, GetParam().deployIni);
  // WithDeployIni adds the properties that name the deployment file at kDeployIniPath.
  std::wstring actionData = Prepare(WithDeployIni(FirstInstall()));
  std::wstring deployCopy = Fields(actionData).at(3);
  Write(actionData);

  EXPECT_EQ(IniText(kProductIni), L"[Directories]\nP=" + std::wstring(kInstallFolder) + L"\n");
  EXPECT_THAT(ReadBytes(kProductIni), StartsWith("\xFF\xFE"));
  EXPECT_THAT(Log(), HasSubstr(L"  !=> Deploy Ini " + deployCopy + L" is empty, keeping " + kProductIni + L"\r\n"));
  EXPECT_THAT(Log(), Not(HasSubstr(L"Copied " + deployCopy)));
}

// Each case is a byte order mark alone, blank lines, comments or section headers; with no key
// among them, the writer logs the file as empty and keeps the generated product INI.
INSTANTIATE_TEST_SUITE_P(
    DeploymentFiles, KeylessDeployIniTest,
    ::testing::Values(KeylessDeployCase{.name = "Utf16ByteOrderMarkOnly", .deployIni = "\xFF\xFE"},
                      KeylessDeployCase{.name = "Utf8ByteOrderMarkOnly", .deployIni = "\xEF\xBB\xBF"},
                      KeylessDeployCase{.name = "BlankLines", .deployIni = "\r\n  \r\n\r\n"},
                      KeylessDeployCase{.name = "CommentsOnly", .deployIni = "; settings\r\n;Username=x\r\n"},
                      KeylessDeployCase{.name = "HeadersAndCommentsOnly",
                                        .deployIni = "[Partitions]\r\n; none yet\r\n[Custom]\r\n"}),
    CaseName<KeylessDeployCase>);

struct DeployCopyCase {
  const char* name;
  // The deployment file; null: it is missing.
  const char* deployIni;
  // When true, the product INI is held open with no sharing for the whole Write, so the writer
  // cannot open it.
  bool holdProductIni;
};

class DeployCopyTest : public IniDeploymentTest, public ::testing::WithParamInterface<DeployCopyCase> {};

// The administrator's file carries their "Username": no copy of it is made anywhere, whatever the
// deployment step finds.
TEST_P(DeployCopyTest, LeavesNoCopyBehind) {
  const DeployCopyCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kInstallDirProductIni);
  if (c.deployIni != nullptr) WriteBytes(kDeployIniPath, c.deployIni);
  std::wstring actionData = Prepare(WithDeployIni(FirstInstall()));
  // INVALID_HANDLE_VALUE marks that no handle is held, so the close after Write runs only for a
  // handle that was actually opened.
  HANDLE held = INVALID_HANDLE_VALUE;
  if (c.holdProductIni) {
    WriteBytes(kProductIni, "[Directories]\r\nP=old\r\n");
    // A share mode of 0 makes every other open of the file fail until the handle is closed.
    held = CreateFileW(kProductIni, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
  }
  Write(actionData);
  // The handle is closed only after Write, so the file stays held for the whole run, and before
  // C:\Temp is listed.
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

  // The writer's backup set, the run's own, lies there until a commit.
  for (const auto& entry : std::filesystem::directory_iterator(Host(L"C:\\Temp"))) {
    if (!entry.path().filename().string().starts_with("PlmIni-")) {
      EXPECT_EQ(entry.path().filename(), "PelmoCustom.log");
    }
  }
  // Each step is expected to let the run complete, including the case where the product INI is
  // held.
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

// EmptyCopyNotLaidOver passes no deployment file, and ProductIniHeld runs the write while the
// product INI is held open.
INSTANTIATE_TEST_SUITE_P(
    DeploymentSteps, DeployCopyTest,
    ::testing::Values(
        DeployCopyCase{.name = "LaidOver",
                       .deployIni = "[Partitions]\r\nUsername=admin\r\n[Custom]\r\nK=V\r\n",
                       .holdProductIni = false},
        DeployCopyCase{.name = "ReadOnlyDeploymentFile", .deployIni = "[Custom]\r\nK=V\r\n", .holdProductIni = false},
        DeployCopyCase{.name = "EmptyCopyNotLaidOver", .deployIni = nullptr, .holdProductIni = false},
        DeployCopyCase{.name = "ProductIniHeld", .deployIni = "[Custom]\r\nK=V\r\n", .holdProductIni = true}),
    CaseName<DeployCopyCase>);

}  // namespace
}  // namespace inideploy_test
