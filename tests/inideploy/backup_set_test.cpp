// The backup set: a file whose backup cannot be taken is still written, and a path with a control
// character is neither backed up nor changed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "backup_run_fixture.h"
#include "ini_deployment_fixture.h"
#include "inideploy/write_ini_action_data.h"

namespace inideploy_test {
namespace {

namespace fs = std::filesystem;

using ::testing::HasSubstr;

TEST_F(RollbackTest, AFileWhoseBackupCannotBeTakenIsStillWrittenInPlace) {
  RunData run = PrepareRun(Repair());
  // A file holding the backup set's name leaves no room for the set.
  WriteBytes(SetOf(run), "in the way");
  Write(run.write);
  EXPECT_THAT(Log(), HasSubstr(std::wstring(L"  !=> Failed to back up ") + kProductIni));
  // The user's own keys and sections stay; the description's keys are written over them.
  EXPECT_EQ(IniText(kProductIni),
            L"[Keys]\nKept=user\nMine=1\nFresh=new\n[Colours]\nBack=dark\n[Partitions]\nUsername=pat\n");
}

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

class ControlCharacterTest : public IniDeploymentTest, public ::testing::WithParamInterface<ControlCase> {};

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
    std::map<fs::path, std::string> files = Snapshot(L"C:\\");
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
        ControlCase{
            .name = "LineBreakInName",
            .file = R"(<File Name="a&#13;&#10;absent&#9;&#9;&#9;C:\Windows\victim.ini" Path="C:\Users\pat\Pelmo\">
                         <Section Name="S"><Data Key="K">x</Data></Section></File>)",
            .targetDocument = L"",
            .deployIni = L"",
            .shown = L"C:\\Users\\pat\\Pelmo\\a\\r\\nabsent\\t\\t\\tC:\\Windows\\victim.ini",
            .planted = L""},
        ControlCase{.name = "TabInPath",
                    .file = R"(<File Name="tab.ini" Path="C:\Users\pat\Pel&#9;mo\" AddACE="yes">
                         <Section Name="S"><Data Key="K">x</Data></Section></File>)",
                    .targetDocument = L"",
                    .deployIni = L"",
                    .shown = L"C:\\Users\\pat\\Pel\\tmo\\tab.ini",
                    .planted = L"C:\\Users\\pat\\Pel\tmo\\tab.ini"},
        ControlCase{.name = "LineBreakInTheDescriptionsPlace",
                    .file = "",
                    .targetDocument = L"C:\\Docs\\inifile.xml\r\nabsent\t\t\tC:\\Windows\\a.ini",
                    .deployIni = L"",
                    .shown = L"C:\\Docs\\inifile.xml\\r\\nabsent\\t\\t\\tC:\\Windows\\a.ini",
                    .planted = L""},
        ControlCase{.name = "LineBreakInTheDeploymentFile",
                    .file = "",
                    .targetDocument = L"",
                    .deployIni = L"C:\\Img\\deploy\r\nment.ini",
                    .shown = L"C:\\Img\\deploy\\r\\nment.ini",
                    .planted = L"C:\\Img\\deploy\r\nment.ini"}),
    CaseName<ControlCase>);

}  // namespace
}  // namespace inideploy_test
