// The placement record a placed description carries for the runs after it, in each encoding.
#include "inideploy/description_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ini_deployment_fixture.h"

namespace inideploy_test {
namespace {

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

INSTANTIATE_TEST_SUITE_P(
    Encodings, PlacementRecordTest,
    ::testing::Values(RecordCase{.name = "Utf8WithMark", .description = "\xEF\xBB\xBF<IniFile/>\r\n"},
                      RecordCase{.name = "Utf8", .description = "<IniFile/>"},
                      RecordCase{.name = "Utf16LeWithMark", .description = "\xFF\xFE" + Utf16("<IniFile/>", false)},
                      RecordCase{.name = "Utf16Le", .description = Utf16("<IniFile/>", false)},
                      RecordCase{.name = "Utf16BeWithMark", .description = "\xFE\xFF" + Utf16("<IniFile/>", true)},
                      RecordCase{.name = "Utf16Be", .description = Utf16("<IniFile/>", true)}),
    CaseName<RecordCase>);

}  // namespace
}  // namespace inideploy_test
