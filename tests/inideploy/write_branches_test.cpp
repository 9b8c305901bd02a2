// The write action's two branches: the normal one and the standalone language pack's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ini_deployment_test.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The user's file already holds Kept, KeptEmpty, Replaced and ReplacedByDefault but not Added. So
// this covers Overwrite="no" on existing keys, "yes", the attribute left out, and "no" on a key
// that is missing.
constexpr char kOverwriteDescription[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">
    <Section Name="DirectoriesFRA">
      <Data Key="Kept" Overwrite="no">new</Data>
      <Data Key="KeptEmpty" Overwrite="no">new</Data>
      <Data Key="Replaced" Overwrite="yes">new</Data>
      <Data Key="ReplacedByDefault">new</Data>
      <Data Key="Added" Overwrite="no">new</Data>
    </Section>
  </File>)";

// The parameter is the SLP_PROP value, so the normal branch and the language pack's branch must
// treat Overwrite the same way.
class OverwriteTest : public IniDeploymentTest, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(OverwriteTest, KeepsExistingKeysMarkedOverwriteNo) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kOverwriteDescription);
  // "KeptEmpty=" shows that a key with an empty value still counts as existing, so Overwrite="no"
  // keeps it empty.
  WriteBytes(kProductIni, "[DirectoriesFRA]\r\nKept=user\r\nKeptEmpty=\r\nReplaced=user\r\nReplacedByDefault=user\r\n");
  Install(FirstInstall({{L"SLP_PROP", GetParam()}}));

  // Kept keys keep the user's values. Replaced and ReplacedByDefault take "new", so a Data with no
  // Overwrite attribute replaces. The missing Added is appended at the end of its section.
  EXPECT_EQ(IniText(kProductIni),
            L"[DirectoriesFRA]\nKept=user\nKeptEmpty=\nReplaced=new\nReplacedByDefault=new\nAdded=new\n");
  std::wstring log = Log();
  EXPECT_THAT(log, HasSubstr(L"      ==> Key: Kept\r\n        ==> Exists, will not overwrite.\r\n"));
  EXPECT_THAT(log, HasSubstr(L"      ==> Key: KeptEmpty\r\n        ==> Exists, will not overwrite.\r\n"));
}

// The name generator reads only the first character. The empty string has L'\0' there, so it is
// named Normal, and "1" is named LanguagePack.
INSTANTIATE_TEST_SUITE_P(Branches, OverwriteTest, ::testing::Values(L"", L"1"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                           return std::string(*info.param == L'1' ? "LanguagePack" : "Normal");
                         });

TEST_F(IniDeploymentTest, ExistingFileIsUpdatedInPlaceKeepingKeylessSectionsAndOpenedToEveryUser) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes" AddACE="yes">
    <Section Name="UserSettings"/>
    <Section Name="Added"/>
    <Section Name="Keep"><Data Key="B">b</Data><Data Key="Blank"></Data></Section>
  </File>)");
  // UserSettings holds a key the description never names. Blank has a value that the description's
  // empty Data replaces with nothing.
  WriteBytes(kProductIni, "[UserSettings]\r\nOld=1\r\n[Keep]\r\nA=1\r\nBlank=was set\r\n");
  Install(FirstInstall());

  // A keyless section of the description is created when missing; a user's keys in it stay.
  EXPECT_EQ(IniText(kProductIni), L"[UserSettings]\nOld=1\n[Keep]\nA=1\nBlank=\nB=b\n[Added]\n");
  // Unicode="yes" does not matter here. The existing file starts with plain bytes and no UTF-16
  // byte order mark, so it is updated in place and keeps its encoding.
  EXPECT_THAT(ReadBytes(kProductIni), StartsWith("[UserSettings]"));
  // The ACE line comes straight after the last key of the last section, so access is granted only
  // after every key is written.
  EXPECT_THAT(Log(), HasSubstr(L"      ==> Key: Blank\r\n    ==> ACE: GRANT_ACCESS GENERIC_WRITE\r\n"));
  // AddACE="yes" gives every user GENERIC_WRITE on the file.
  EXPECT_TRUE(EveryUserMay(kProductIni, GENERIC_WRITE));
}

// The same description serves both language pack tests. It has base sections, three language
// sections (one with a key gated on PLM_DISCIPLINE), an empty section, and a second file under
// INSTALLDIR.
constexpr char kLanguagePackDescription[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">
    <Section Name="Directories"><Data Key="Base">pack</Data></Section>
    <Section Name="DirectoriesFRA"><Data Key="Lib">fr</Data></Section>
    <Section Name="DirectoriesDEU"><Data Key="Lib">de</Data></Section>
    <Section Name="DirectoriesITA">
      <Data Key="Template"><Condition>PLM_DISCIPLINE="All"</Condition>every discipline</Data>
      <Data Key="Lib">it</Data>
    </Section>
    <Section Name="Other"><Data Key="X">pack</Data></Section>
    <Section Name="Empty"/>
  </File>
  <File Name="Identity.ini" Path="[INSTALLDIR]">
    <Section Name="Folders"><Data Key="A">pack</Data></Section>
  </File>)";

TEST_F(IniDeploymentTest, LanguagePackAddsOnlyItsLanguageSectionsToTheParentsFile) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kLanguagePackDescription);
  // The parent's file is UTF-16 with a byte order mark. Its InstallationSettings Usage gives the
  // pack's discipline, Structural. DirectoriesDEU holds a line with no "=".
  WriteBytes(kProductIni, "\xFF\xFE" + testing_support::Utf16(L"[Directories]\r\nBase=parent\r\n"
                                                              L"[InstallationSettings]\r\nUsage=Structural\r\n"
                                                              L"[DirectoriesDEU]\r\nDirectoriesDEU\r\n"
                                                              L"[Other]\r\nX=parent\r\n"));
  // Repair as well: a language pack never deletes the parent's file.
  Install(
      FirstInstall({{L"SLP_PROP", L"1"}, {L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"REINSTALLMODE", L"ecmus"}}));

  // The parent's sections and values stay and DirectoriesDEU is removed. Only FRA and ITA are
  // appended, and ITA has no Template because Structural fails its PLM_DISCIPLINE="All" condition.
  // Empty is never created.
  EXPECT_EQ(IniText(kProductIni),
            L"[Directories]\nBase=parent\n[InstallationSettings]\nUsage=Structural\n[Other]\nX=parent\n"
            L"[DirectoriesFRA]\nLib=fr\n[DirectoriesITA]\nLib=it\n");
  // The parent's byte order mark survives the rewrite.
  EXPECT_THAT(ReadBytes(kProductIni), StartsWith("\xFF\xFE"));
  EXPECT_FALSE(Exists(std::wstring(kInstallFolder) + L"Identity.ini"));
  std::wstring log = Log();
  EXPECT_THAT(log, HasSubstr(L"    => Set: PLM_DISCIPLINE: Structural\r\n"));
  EXPECT_THAT(log, HasSubstr(L"   => This is a standalone language pack.\r\n"));
  EXPECT_THAT(log, HasSubstr(L"    ==> Removing Section: DirectoriesDEU\r\n"));
  EXPECT_THAT(log, HasSubstr(L"    ==> Section: DirectoriesFRA\r\n      ==> Key: Lib\r\n"
                             L"    ==> Adding Section: DirectoriesFRA\r\n"));
  // The plain Directories section is not even visited, so its Base keeps the parent's value.
  EXPECT_THAT(log, Not(HasSubstr(L"==> Section: Directories\r\n")));
  EXPECT_THAT(log, Not(HasSubstr(L"Identity.ini")));
}

TEST_F(IniDeploymentTest, LanguagePackWithoutParentFileTakesEveryDisciplineAndStartsNoUnicodeFile) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kLanguagePackDescription);
  // With no parent file, the discipline falls back to All, so the ITA Template condition holds.
  Install(FirstInstall({{L"SLP_PROP", L"1"}}));

  EXPECT_THAT(Log(), HasSubstr(L"    => Set: PLM_DISCIPLINE: All\r\n"));
  // All three language sections are written, DEU included. Directories, Other and Empty are not.
  EXPECT_EQ(
      IniText(kProductIni),
      L"[DirectoriesFRA]\nLib=fr\n[DirectoriesDEU]\nLib=de\n[DirectoriesITA]\nTemplate=every discipline\nLib=it\n");
  // Although Unicode="yes", the new file has no UTF-16 byte order mark.
  EXPECT_THAT(ReadBytes(kProductIni), Not(StartsWith("\xFF\xFE")));
}

// Elevated, the discipline a language pack adopts is read from the parent's file only as itself:
// through a user's link it would come from a file of their choosing, and the log's "Set" line would
// show what it holds. The file reached through one reads as a missing one.
TEST_F(IniDeploymentTest, LanguagePackAsTheSystemAccountReadsNoDisciplineThroughALink) {
  // The fixture's setup is copied and the machine is reset to run as the system account.
  standin::MachineSetup setup = setup_;
  setup.systemAccount = true;
  ResetMachine(setup);
  MakeFolder(kInstallFolder);
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kLanguagePackDescription);
  // The system's own file carries a discipline value that must never be adopted or logged.
  WriteBytes(L"C:\\Windows\\Pelmo.ini", "[InstallationSettings]\r\nUsage=only the system's\r\n");
  // The user's folder, swapped for a junction to a folder of the system's.
  std::filesystem::remove_all(Host(kUserFolder));
  // The user's Pelmo folder becomes a directory link to C:\Windows, so kProductIni resolves to the
  // system's file.
  std::filesystem::create_directory_symlink(Host(L"C:\\Windows"), Host(L"C:\\Users\\pat\\Pelmo"));
  Install(FirstInstall({{L"SLP_PROP", L"1"}}));

  std::wstring log = Log();
  EXPECT_THAT(log,
              HasSubstr(L"  !=> Refused " + std::wstring(kProductIni) + L": it is a link or is reached through one"));
  // The refused read acts like a missing file, so the discipline falls back to All.
  EXPECT_THAT(log, HasSubstr(L"    => Set: PLM_DISCIPLINE: All\r\n"));
  EXPECT_THAT(log, Not(HasSubstr(L"only the system's")));
  // The system's file is unchanged byte for byte, so nothing was written through the link.
  EXPECT_EQ(ReadBytes(L"C:\\Windows\\Pelmo.ini"), "[InstallationSettings]\r\nUsage=only the system's\r\n");
}

}  // namespace
}  // namespace inideploy_test
