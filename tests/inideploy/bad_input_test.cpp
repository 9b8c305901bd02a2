// Bad input never fails the installation and never loses what is already on the machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ini_deployment_test.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The product INI file's contents before the run; each test checks that they survive byte for
// byte.
constexpr char kExisting[] = "[S]\r\nK=old\r\n";

struct DescriptionCase {
  const char* name;
  // Lets gtest print a failing case by its name instead of dumping the document bytes.
  friend void PrintTo(const DescriptionCase& c, std::ostream* out) { *out << c.name; }
  std::string document;
  // How the failure line gives the parser's reason: where, and what.
  std::wstring reason;
};

class BadDescriptionTest : public IniDeploymentTest, public ::testing::WithParamInterface<DescriptionCase> {};

// Runs the immediate phase on a broken description, then the write phase on the data it set, and
// checks that the file on disk is untouched.
TEST_P(BadDescriptionTest, IsReportedAndWritesNothing) {
  WriteBytes(std::wstring(kDocumentFolder) + L"inifile.xml", GetParam().document);
  WriteBytes(kProductIni, kExisting);
  std::wstring actionData = Prepare(FirstInstall());
  Write(actionData);

  std::wstring log = Log();
  // The description failed to load; the engineer learns why, and about the file they wrote.
  EXPECT_THAT(log, HasSubstr(L" !=> Failed to load C:\\Docs\\inifile.xml: " + GetParam().reason));
  // The prepare action still passes on the first field of its data, with the remaining three
  // fields blank as "; ; ;". The at(0) call throws if Fields finds no field.
  EXPECT_THAT(
      log, HasSubstr(L"  => Setting CustomActionData for PlmWriteIni to " + Fields(actionData).at(0) + L"; ; ;\r\n"));
  EXPECT_THAT(log, HasSubstr(L"\r\n-> WriteIni"));
  EXPECT_THAT(log, HasSubstr(L" => Inifile Temp Document: \r\n"));
  // The search starts at "WriteIni()", so the match must come from the write phase, not from an
  // earlier log line.
  EXPECT_THAT(log.substr(log.find(L"WriteIni()")), HasSubstr(L" !=> No document provided"));
  EXPECT_THAT(log, Not(HasSubstr(L"PlmWriteIni complete")));
  EXPECT_EQ(ReadBytes(kProductIni), kExisting);
}

// The last two reasons are checked only up to "column ", so only the line number is pinned down.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, BadDescriptionTest,
    ::testing::Values(DescriptionCase{"NotXml", "<IniFile><File Name=", L"line 1, column 21: attribute value expected"},
                      DescriptionCase{"FileWithoutSection",
                                      DescriptionDocument(R"(<File Name="Pelmo.ini" Path="[UserDataCacheFolder]"/>)"),
                                      L"line 15, column "},
                      DescriptionCase{"UnknownProduct", DescriptionDocument(R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="S"><Data Key="K" Product="plx">new</Data></Section>
  </File>)"),
                                      L"line 17, column "}),
    CaseName<DescriptionCase>);

struct ActionDataCase {
  const char* name;
  friend void PrintTo(const ActionDataCase& c, std::ostream* out) { *out << c.name; }
  std::wstring customActionData;
  std::wstring logLines;
};

class BadActionDataTest : public IniDeploymentTest, public ::testing::WithParamInterface<ActionDataCase> {};

// The write phase is called directly with the case's CustomActionData, with no prepare step before
// it.
TEST_P(BadActionDataTest, IsReportedAndWritesNothing) {
  WriteBytes(kProductIni, kExisting);
  Write(GetParam().customActionData);
  EXPECT_THAT(Log(), HasSubstr(GetParam().logLines));
  EXPECT_THAT(Log(), Not(HasSubstr(L"PlmWriteIni complete")));
  EXPECT_EQ(ReadBytes(kProductIni), kExisting);
}

INSTANTIATE_TEST_SUITE_P(
    ActionData, BadActionDataTest,
    ::testing::Values(
        ActionDataCase{"Empty", L"", L" => Deploy Ini: \r\n !=> No document provided\r\n !=> \r\n"},
        ActionDataCase{"Blanks", L" ; ; ; ;", L" => Deploy Ini: \r\n !=> No document provided\r\n !=> \r\n"},
        ActionDataCase{"LeadingSeparators", L";;;C:\\x.ini;", L" !=> No document provided\r\n"},
        ActionDataCase{"Garbled", L"garbage\x1F;\u00e9;;", L" !=> No document provided\r\n !=> garbage\x1F\r\n"},
        // An older prepare action's data names a working file: the writer reads no file the
        // immediate phase left, and says it has nothing to write.
        ActionDataCase{"OlderPath", L"C:\\Temp\\gone.xml; ; ;",
                       L" => Inifile Temp Document: \r\n => Standlone language pack: \r\n"
                       L" => Target Ini File: \r\n => Deploy Ini: \r\n !=> No document provided\r\n"},
        ActionDataCase{"NotXml", L"PlmIni-0123456789abcdef0123456789abcdef; ; ; ;Resolved=<IniFile",
                       L" !=> Failed to load the resolved description of PlmIni-0123456789abcdef0123456789abcdef: "}),
    CaseName<ActionDataCase>);

// Two files in different folders, so one can fail while the other is still written.
constexpr char kTwoFiles[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">
    <Section Name="S"><Data Key="K">new</Data></Section>
  </File>
  <File Name="Identity.ini" Path="[INSTALLDIR]">
    <Section Name="S"><Data Key="K">new</Data></Section>
  </File>)";

// UserDataCacheFolder points to a folder that does not exist. Error 3 is logged for Pelmo.ini and
// is followed directly by the next "==> File:" line, so processing goes on. The folder is not
// created, and Identity.ini is still written.
TEST_F(IniDeploymentTest, MissingFolderSkipsOnlyThatFile) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kTwoFiles);
  Install(FirstInstall({{L"UserDataCacheFolder", L"C:\\Nowhere\\"}}));

  EXPECT_THAT(Log(),
              HasSubstr(L"  ==> File: C:\\Nowhere\\Pelmo.ini\r\n  !=> Failed to create C:\\Nowhere\\Pelmo.ini\r\n"
                        L"  !=> Error 3 creating C:\\Nowhere\\Pelmo.ini\r\n  ==> File: "));
  EXPECT_FALSE(Exists(L"C:\\Nowhere"));
  EXPECT_EQ(IniText(std::wstring(kInstallFolder) + L"Identity.ini"), L"[S]\nK=new\n");
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

TEST_F(IniDeploymentTest, ReadOnlyOrHeldFilesStayIntact) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kTwoFiles);
  std::wstring identity = std::wstring(kInstallFolder) + L"Identity.ini";
  WriteBytes(kProductIni, kExisting);
  WriteBytes(identity, kExisting);
  // Identity.ini is made read-only, and the product INI file is opened with share mode 0, so no
  // other handle can open it until it is closed.
  ASSERT_TRUE(SetFileAttributesW(identity.c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE held =
      CreateFileW(kProductIni, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  Install(FirstInstall());
  // The handle is closed only after the install, so the file stays held for the whole run.
  CloseHandle(held);

  EXPECT_EQ(ReadBytes(kProductIni), kExisting);
  EXPECT_EQ(ReadBytes(identity), kExisting);
  // The install still reaches its end even though neither file could be written.
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

}  // namespace
}  // namespace inideploy_test
