// What one action hands to the next: the writer's data, whose later fields travel by name, and
// the placement record a placed description carries for the runs after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ini_deployment_test.h"
#include "inideploy/description_record.h"
#include "inideploy/write_ini_action_data.h"
#include "runtime/custom_action_session.h"

namespace inideploy_test {
namespace {

using HandoverTest = IniDeploymentTest;

TEST_F(HandoverTest, NamedFieldsTravelWholeAndAReaderPassesOverNamesItDoesNotKnow) {
  inideploy::WriteIniActionData data;
  data.tempDocument = L"C:\\Temp\\bex1.xml";
  data.targetDocument = L"C:\\Program Files\\A;B\\inifile.xml";
  data.descriptionCopy = L"C:\\Temp\\bex2.xml";
  data.productCode = L"{P}";
  data.productVersion = L"2.0=final";
  std::wstring text = inideploy::ToCustomActionData(data);
  EXPECT_EQ(text,
            L"C:\\Temp\\bex1.xml; ;C:\\Program Files\\A|sB\\inifile.xml; ;DescriptionCopy=C:\\Temp\\bex2.xml;"
            L"ProductCode={P};ProductVersion=2.0=final;");

  // A later prepare action may hand more, in any order; this writer reads what it knows.
  runtime::CustomActionSession& session = runtime::TheSession();
  session.Begin(Deferred(L"C:\\Temp\\bex1.xml;1; ;D;Future=x;" + text.substr(text.find(L"ProductCode")) + L"Hash=abc;"),
                L"WriteIni", L"PelmoCustom.log");
  inideploy::WriteIniActionData read = inideploy::ReadWriteIniActionData(session);
  EXPECT_EQ(read.slpValue, L"1");
  EXPECT_EQ(read.deployIniCopy, L"D");
  EXPECT_EQ(read.descriptionCopy, L"");
  EXPECT_EQ(read.productCode, L"{P}");
  EXPECT_EQ(read.productVersion, L"2.0=final");

  // Without named fields the data is what it always was.
  inideploy::WriteIniActionData plain;
  plain.tempDocument = L"C:\\Temp\\bex1.xml";
  EXPECT_EQ(inideploy::ToCustomActionData(plain), L"C:\\Temp\\bex1.xml; ; ;");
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
