// What one action hands to the next: the writer's data, whose later fields travel by name, and
// the placement record a placed description carries for the runs after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ini_deployment_test.h"
#include "inideploy/description_record.h"
#include "inideploy/write_ini_action_data.h"
#include "runtime/custom_action_session.h"

namespace inideploy_test {
namespace {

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

struct RecordCase {
  const char* name;
  std::string description;
};

class PlacementRecordTest : public ::testing::TestWithParam<RecordCase> {};

// The record is found again in every encoding a description may have, and a value that would end
// the comment or break it is recorded in a form that cannot.
TEST_P(PlacementRecordTest, IsReadBackFromTheDescriptionItWasAddedTo) {
  const std::string& description = GetParam().description;
  EXPECT_EQ(inideploy::PlacementRecordOf(description), std::nullopt);
  std::string placed = inideploy::WithPlacementRecord(description, {L"{A-1}", L"1.0 --> <x>"});
  EXPECT_TRUE(placed.starts_with(description));
  EXPECT_EQ(inideploy::PlacementRecordOf(placed), (inideploy::DescriptionPlacement{L"{A-1}", L"1.0_-____x_"}));
  EXPECT_EQ(inideploy::RecordedForm({L"{A-1}", L"1.0 --> <x>"}), *inideploy::PlacementRecordOf(placed));
  // Placed again (a description that was itself a placed copy): the last record counts.
  EXPECT_EQ(inideploy::PlacementRecordOf(inideploy::WithPlacementRecord(placed, {L"{B}", L"2"})),
            (inideploy::DescriptionPlacement{L"{B}", L"2"}));
}

std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string bytes;
  for (char c : ascii) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(Encodings, PlacementRecordTest,
                         ::testing::Values(RecordCase{"Utf8WithMark", "\xEF\xBB\xBF<IniFile/>\r\n"},
                                           RecordCase{"Utf8", "<IniFile/>"},
                                           RecordCase{"Utf16LeWithMark", "\xFF\xFE" + Utf16("<IniFile/>", false)},
                                           RecordCase{"Utf16Le", Utf16("<IniFile/>", false)},
                                           RecordCase{"Utf16BeWithMark", "\xFE\xFF" + Utf16("<IniFile/>", true)},
                                           RecordCase{"Utf16Be", Utf16("<IniFile/>", true)}),
                         CaseName<RecordCase>);

}  // namespace
}  // namespace inideploy_test
