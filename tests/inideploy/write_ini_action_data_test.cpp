// What the prepare action hands the writer, its rollback and its commit: named fields, paths with
// separators, data of an earlier version, and nothing through the temporary folder.
#include "inideploy/write_ini_action_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ini_deployment_fixture.h"
#include "inideploy/description_record.h"
#include "runtime/custom_action_session.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;

using HandoverTest = IniDeploymentTest;

TEST_F(HandoverTest, NamedFieldsTravelWholeAndAReaderPassesOverNamesItDoesNotKnow) {
  inideploy::WriteIniActionData data;
  data.runName = L"PlmIni-0123456789abcdef0123456789abcdef";
  data.targetDocument = L"C:\\Program Files\\A;B\\inifile.xml";
  data.resolved = L"<IniFile a=\"x;|y\"/>";
  data.description = std::string("\xFF\xFE<\0;\0", 6);
  data.productCode = L"{P}";
  data.productVersion = L"2.0=final";
  data.hiddenValues = {L"pass;word", L"s3cr|t"};
  std::wstring text = inideploy::ToCustomActionData(data);
  EXPECT_EQ(text,
            L"PlmIni-0123456789abcdef0123456789abcdef; ;C:\\Program Files\\A|sB\\inifile.xml; ;"
            L"Resolved=<IniFile a=\"x|s|py\"/>;Description=//48ADsA;ProductCode={P};ProductVersion=2.0=final;"
            L"HiddenValue=pass|sword;HiddenValue=s3cr|pt;");

  // A later prepare action may hand more, in any order; this writer reads what it knows.
  runtime::CustomActionSession& session = runtime::TheSession();
  session.Begin(Deferred(L"PlmIni-1;1; ;D;Future=x;" + text.substr(text.find(L"Resolved")) + L"Hash=abc;"), L"WriteIni",
                L"PelmoCustom.log");
  inideploy::WriteIniActionData read = inideploy::ReadWriteIniActionData(session);
  EXPECT_EQ(read.slpValue, L"1");
  EXPECT_EQ(read.deployIni, L"D");
  EXPECT_EQ(read.resolved, data.resolved);
  EXPECT_EQ(read.description, data.description);
  EXPECT_EQ(read.deployment, std::nullopt);
  EXPECT_EQ(read.productCode, L"{P}");
  EXPECT_EQ(read.productVersion, L"2.0=final");
  // The writer masks the values it was handed, and its log shows neither them nor the content.
  session.LogLine(L"x pass;word y s3cr|t");
  std::wstring log = Log();
  EXPECT_EQ(log.find(L"pass"), std::wstring::npos);
  EXPECT_EQ(log.find(L"s3cr"), std::wstring::npos);
  EXPECT_EQ(log.find(L"IniFile"), std::wstring::npos);
  EXPECT_NE(log.find(L"Resolved=(21 characters)"), std::wstring::npos) << log;

  // Without named fields the data is what it always was.
  inideploy::WriteIniActionData plain;
  plain.runName = L"PlmIni-1";
  EXPECT_EQ(inideploy::ToCustomActionData(plain), L"PlmIni-1; ; ;");
}

// The immediate phase runs as whoever started the installation (any standard user may start a
// repair), the writer perhaps as the system account: nothing passes between them through a
// folder. The prepare action leaves no file; the writer reads none of the immediate phase's, and a
// folder someone made beforehand under the run's name is never used for the backups.
TEST_F(HandoverTest, NothingPassesThroughTheTemporaryFolder) {
  PutDescription(L"D:\\Media\\inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Partitions"><Data Key="Server">[SECRET]</Data></Section>
  </File>)");
  WriteBytes(L"D:\\Media\\CustomSettings\\deploy.ini", "[Partitions]\r\nServer=from the administrator\r\n");
  std::wstring data = Prepare(FirstInstall({{L"INI_FILE_DOCUMENT", L"C:\\Docs\\"},
                                            {L"SRC_INI_FILE_DOCUMENT", L"D:\\Media\\"},
                                            {L"OriginalDatabase", L"D:\\Media\\A\\B\\x.msi"},
                                            {L"PELMOINIDEPLOY", L"deploy.ini"},
                                            {L"MsiHiddenProperties", L"SECRET"},
                                            {L"SECRET", L"hunter22"}}));
  // Whatever the writer never gets to, nothing of the run, its secret least of all, is left.
  auto temporaryFiles = [&] {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Host(L"C:\\Temp"))) {
      names.push_back(entry.path().filename().wstring());
    }
    return names;
  };
  EXPECT_EQ(temporaryFiles(), std::vector<std::wstring>{L"PelmoCustom.log"});

  std::wstring runName = Fields(data).at(0);
  WriteBytes(L"C:\\Temp\\" + runName + L"\\manifest", "planted");
  Write(data);
  EXPECT_EQ(Value(kProductIni, L"Partitions", L"Server"), L"from the administrator");
  EXPECT_EQ(ReadBytes(L"C:\\Docs\\inifile.xml").rfind(ReadBytes(L"D:\\Media\\inifile.xml"), 0), 0u);
  EXPECT_THAT(Log(), ::testing::HasSubstr(L"  !=> The backup set C:\\Temp\\" + runName +
                                          L" is there already and is not this run's: no backups are kept\r\n"));
  EXPECT_EQ(ReadBytes(L"C:\\Temp\\" + runName + L"\\manifest"), "planted");
  EXPECT_THAT(Log(), ::testing::HasSubstr(L"PlmWriteIni complete"));
  EXPECT_EQ(Log().find(L"hunter22"), std::wstring::npos);
}

struct SeparatorCase {
  const char* name;
  std::wstring tempFolder;
  std::wstring documentFolder;
};

class PathSeparatorTest : public IniDeploymentTest, public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(PathSeparatorTest, PathsReachTheWriteActionWhole) {
  const SeparatorCase& c = GetParam();
  standin::MachineSetup setup = setup_;
  setup.tempFolder = c.tempFolder;
  ResetMachine(setup);
  // The description is found in the source folder only, so it is copied to the document folder.
  PutDescription(L"E:\\Source\\inifile.xml", kInstallDirProductIni);
  WriteBytes(kDeployIniPath, "[Custom]\r\nK=V\r\n");
  std::wstring actionData = Prepare(WithDeployIni(
      FirstInstall({{L"INI_FILE_DOCUMENT", c.documentFolder}, {L"SRC_INI_FILE_DOCUMENT", L"E:\\Source\\"}})));
  Write(actionData);

  EXPECT_EQ(IniText(kProductIni), L"[Custom]\nK=V\n");
  EXPECT_EQ(IniText(std::wstring(kProductIni) + L".gen"), L"[Directories]\nP=" + std::wstring(kInstallFolder) + L"\n");
  EXPECT_EQ(ReadBytes(c.documentFolder + L"inifile.xml"),
            inideploy::WithPlacementRecord(ReadBytes(L"E:\\Source\\inifile.xml"), {}));
  // Nothing lands at a path cut at the ";".
  for (const wchar_t* cut : {L"C:\\Program Files\\Maker", L"C:\\Temp\\a", L"b\\bex1.xml", L"C:\\b\\bex1.xml"}) {
    EXPECT_FALSE(Exists(cut)) << testing::PrintToString(std::wstring(cut));
  }
  std::wstring log = testing_support::FromUtf16(ReadBytes(c.tempFolder + L"PelmoCustom.log"));
  EXPECT_THAT(log, HasSubstr(L" => Target Ini File: " + c.documentFolder + L"inifile.xml\r\n"));
  EXPECT_THAT(log, HasSubstr(L"PlmWriteIni complete"));
}

INSTANTIATE_TEST_SUITE_P(Folders, PathSeparatorTest,
                         ::testing::Values(SeparatorCase{.name = "TemporaryFolder",
                                                         .tempFolder = L"C:\\Temp\\a;b\\",
                                                         .documentFolder = L"C:\\Docs\\"},
                                           SeparatorCase{.name = "DocumentFolder",
                                                         .tempFolder = L"C:\\Temp\\",
                                                         .documentFolder = L"C:\\Program Files\\Maker;Pelmo\\"},
                                           SeparatorCase{.name = "Both",
                                                         .tempFolder = L"C:\\Temp\\a;;b;\\",
                                                         .documentFolder = L"C:\\Program Files\\Maker;Pelmo\\"}),
                         CaseName<SeparatorCase>);

// An older prepare action named working files in a folder; the write action reads no file the
// immediate phase left, reads the fields as they were and writes nothing.
struct OlderDataCase {
  const char* name;
  std::wstring customActionData;
  std::wstring fields;
};

class OlderActionDataTest : public IniDeploymentTest, public ::testing::WithParamInterface<OlderDataCase> {};

TEST_P(OlderActionDataTest, ReadsAsItAlwaysDidAndUsesNoWorkingFile) {
  PutDescription(L"C:\\Temp\\resolved.xml", R"(
  <File Name="Pelmo.ini" Path="C:\Users\pat\Pelmo\">
    <Section Name="S"><Data Key="K">v</Data></Section>
  </File>)");
  Write(GetParam().customActionData);
  EXPECT_FALSE(Exists(kProductIni));
  EXPECT_THAT(Log(), HasSubstr(GetParam().fields));
  EXPECT_THAT(Log(), HasSubstr(L" !=> No document provided\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Data, OlderActionDataTest,
    ::testing::Values(OlderDataCase{.name = "ThreeFields",
                                    .customActionData = L"C:\\Temp\\resolved.xml; ;C:\\Docs\\inifile.xml;",
                                    .fields = L" => Inifile Temp Document: \r\n"
                                              L" => Standlone language pack: \r\n"
                                              L" => Target Ini File: C:\\Docs\\inifile.xml\r\n => Deploy Ini: \r\n"},
                      OlderDataCase{
                          .name = "FourFields",
                          .customActionData = L"C:\\Temp\\resolved.xml;0; ;C:\\Temp\\bex2.ini;ResolvedHash=00;",
                          .fields = L" => Inifile Temp Document: \r\n"
                                    L" => Standlone language pack: 0\r\n => Target Ini File: \r\n"
                                    L" => Deploy Ini: C:\\Temp\\bex2.ini\r\n"}),
    CaseName<OlderDataCase>);

}  // namespace
}  // namespace inideploy_test
