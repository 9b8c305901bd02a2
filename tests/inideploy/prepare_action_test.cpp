// PlmPrepareWriteIni: a description that does not load is reported with the parser's reason, and
// nothing is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ini_deployment_fixture.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The INI file's content before the run. The last check compares the file with it byte for byte,
// so any write at all would show, even one that sets K to the same value.
constexpr char kExisting[] = "[S]\r\nK=old\r\n";

// One description that fails to load, with the text the failure line must carry after the file's
// path.
struct DescriptionCase {
  const char* name;
  // Lets gtest print a case by its name instead of dumping its fields.
  friend void PrintTo(const DescriptionCase& c, std::ostream* out) { *out << c.name; }
  std::string document;
  // How the failure line gives the parser's reason: where, and what.
  std::wstring reason;
};

class BadDescriptionTest : public IniDeploymentTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(BadDescriptionTest, IsReportedAndWritesNothing) {
  // The bytes are written as they stand rather than through PutDescription, so malformed XML
  // reaches the parser unchanged.
  WriteBytes(std::wstring(kDocumentFolder) + L"inifile.xml", GetParam().document);
  WriteBytes(kProductIni, kExisting);
  std::wstring actionData = Prepare(FirstInstall());
  Write(actionData);

  std::wstring log = Log();
  // The description failed to load; the engineer learns why, and about the file they wrote.
  EXPECT_THAT(log, HasSubstr(L" !=> Failed to load C:\\Docs\\inifile.xml: " + GetParam().reason));
  // After the failed load, the CustomActionData still holds its first field, and the fields after
  // it are empty ("; ; ;"). So the write action runs, but it gets no document.
  EXPECT_THAT(
      log, HasSubstr(L"  => Setting CustomActionData for PlmWriteIni to " + Fields(actionData).at(0) + L"; ; ;\r\n"));
  EXPECT_THAT(log, HasSubstr(L"\r\n-> WriteIni"));
  EXPECT_THAT(log, HasSubstr(L" => Inifile Temp Document: \r\n"));
  // The search starts at "WriteIni()", so the "No document provided" line must come from the write
  // action and not from the prepare action.
  EXPECT_THAT(log.substr(log.find(L"WriteIni()")), HasSubstr(L" !=> No document provided"));
  EXPECT_THAT(log, Not(HasSubstr(L"PlmWriteIni complete")));
  EXPECT_EQ(ReadBytes(kProductIni), kExisting);
}

// NotXml stops right after "Name=". The text "<IniFile><File Name=" is 9 + 5 + 6 = 20 characters
// long, so the parser reports column 21. The other two cases check only the line and leave the
// column open.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, BadDescriptionTest,
    ::testing::Values(DescriptionCase{.name = "NotXml",
                                      .document = "<IniFile><File Name=",
                                      .reason = L"line 1, column 21: attribute value expected"},
                      DescriptionCase{
                          .name = "FileWithoutSection",
                          .document = DescriptionDocument(R"(<File Name="Pelmo.ini" Path="[UserDataCacheFolder]"/>)"),
                          .reason = L"line 15, column "},
                      DescriptionCase{.name = "UnknownProduct",
                                      .document = DescriptionDocument(R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="S"><Data Key="K" Product="plx">new</Data></Section>
  </File>)"),
                                      .reason = L"line 17, column "}),
    CaseName<DescriptionCase>);

}  // namespace
}  // namespace inideploy_test
