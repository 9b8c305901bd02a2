// Where the description comes from, and where the resolved one goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "actions/exports.h"
#include "fsutil/file_content.h"
#include "ini_deployment_fixture.h"
#include "inideploy/description_record.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string OriginDescription(const std::string& origin) {
  return R"(<File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Origin"><Data Key="From">)" +
         origin + "</Data></Section>\n  </File>";
}

struct SourceCase {
  const char* name;
  friend void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }
  Properties properties;
  // Description files present, by path, with the origin each one writes.
  std::vector<std::pair<std::wstring, std::string>> descriptions;
  std::wstring origin;
  // The third field of the custom action data.
  std::wstring targetField;
};

class DescriptionSourceTest : public IniDeploymentTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(DescriptionSourceTest, UsesTheFirstDescriptionFound) {
  const SourceCase& c = GetParam();
  for (const auto& [path, origin] : c.descriptions) PutDescription(path, OriginDescription(origin));
  Properties properties = FirstInstall(c.properties);
  properties[L"SRC_INI_FILE_DOCUMENT"] = L"[SourceDir]Support\\";
  properties[L"SRC_JQ_INI_FILE_DOCUMENT"] = L"[SourceDir]Support\\";
  properties[L"SourceDir"] = L"D:\\Media\\";

  std::wstring actionData = Prepare(properties);
  std::vector<std::wstring> fields = Fields(actionData);
  // A description to be placed at its first place travels as a named field.
  ASSERT_GE(fields.size(), 4u) << actionData;
  EXPECT_EQ(actionData.find(L";Description=") != std::wstring::npos, c.targetField != L" ") << actionData;
  EXPECT_EQ(fields[2], c.targetField);
  Write(actionData);

  EXPECT_EQ(Value(kProductIni, L"Origin", L"From"), c.origin);
  if (c.targetField != L" ") {
    EXPECT_THAT(Log(), HasSubstr(L"  => Failed to find " + c.targetField + L".\r\n"));
    EXPECT_THAT(Log(), HasSubstr(L"  => Looking for D:\\Media\\Support\\"));
    // The description takes the missing one's place as it was found, unresolved: a resolved one
    // would hand this run's values (this user's folders) to every later run.
    EXPECT_EQ(fields[3], L" ");
    EXPECT_EQ(ReadBytes(c.targetField), inideploy::WithPlacementRecord(ReadBytes(c.descriptions.front().first), {}));
    EXPECT_THAT(Log(), HasSubstr(L"  => Placed the description at " + c.targetField + L", for ProductCode "));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, DescriptionSourceTest,
    ::testing::Values(
        SourceCase{
            .name = "DocumentFolderFirst",
            .properties = {},
            .descriptions = {{L"C:\\Docs\\inifile.xml", "document"}, {L"D:\\Media\\Support\\inifile.xml", "source"}},
            .origin = L"document",
            .targetField = L" "},
        SourceCase{.name = "SourceFolderSecond",
                   .properties = {},
                   .descriptions = {{L"D:\\Media\\Support\\inifile.xml", "source"}},
                   .origin = L"source",
                   .targetField = L"C:\\Docs\\inifile.xml"},
        SourceCase{.name = "EngineNamesItsFileAfterJqTla",
                   .properties = {{L"PELMOENGINE", L"1"}, {L"JQ_INI_FILE_DOCUMENT", L"C:\\Docs\\"}, {L"JQ_TLA", L"JQ"}},
                   .descriptions = {{L"C:\\Docs\\inifile.xml", "plain name"}, {L"C:\\Docs\\JQinifile.xml", "engine"}},
                   .origin = L"engine",
                   .targetField = L" "},
        SourceCase{.name = "EngineWithoutJqTla",
                   .properties = {{L"PELMOENGINE", L"1"}, {L"JQ_INI_FILE_DOCUMENT", L"C:\\Docs\\"}},
                   .descriptions = {{L"D:\\Media\\Support\\inifile.xml", "engine source"}},
                   .origin = L"engine source",
                   .targetField = L"C:\\Docs\\inifile.xml"}),
    CaseName<SourceCase>);

// A package that requires its own description stops the installation, with the installer's error
// naming why, when the only description left is the one the library carries; its own found
// anywhere is taken as without the property.
struct RequiredCase {
  const char* name;
  friend void PrintTo(const RequiredCase& c, std::ostream* out) { *out << c.name; }
  std::vector<std::pair<std::wstring, std::string>> descriptions;  // path and bytes
  const wchar_t* why;                                              // empty: the installation goes on
};

class RequiredDescriptionTest : public IniDeploymentTest, public ::testing::WithParamInterface<RequiredCase> {};

TEST_P(RequiredDescriptionTest, StopsTheInstallationOnlyWhenNoneOfItsOwnIsFound) {
  const RequiredCase& c = GetParam();
  for (const auto& [path, bytes] : c.descriptions) WriteBytes(path, bytes);
  Properties properties = FirstInstall({{L"INI_FILE_DOCUMENT_REQUIRED", L"1"}, {L"ProductVersion", L"21.0.0"}});
  properties[L"SRC_INI_FILE_DOCUMENT"] = L"[SourceDir]";
  properties[L"SourceDir"] = L"D:\\Media\\";
  MSIHANDLE session = Immediate(properties);
  UINT result = PlmPrepareWriteIni(session);
  std::vector<std::wstring> messages = standin::InstallerLogMessages(session);
  if (std::wstring(c.why).empty()) {
    EXPECT_EQ(result, 0u);
    EXPECT_NE(standin::Property(session, L"PlmWriteIni"), std::nullopt);
    return;
  }
  EXPECT_EQ(result, static_cast<UINT>(ERROR_INSTALL_FAILURE));
  EXPECT_EQ(standin::Property(session, L"PlmWriteIni"), std::nullopt);
  ASSERT_FALSE(messages.empty());
  EXPECT_THAT(messages.back(), HasSubstr(L"requires its own INI description (INI_FILE_DOCUMENT_REQUIRED=1) and "));
  EXPECT_THAT(messages.back(), HasSubstr(c.why));
  EXPECT_THAT(Log(), Not(HasSubstr(L"resource 101")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequiredDescriptionTest,
    ::testing::Values(
        RequiredCase{.name = "NoneAnywhere", .descriptions = {}, .why = L"none was found beside the package"},
        RequiredCase{
            .name = "AnotherVersionsPlacedOnly",
            .descriptions = {{L"C:\\Docs\\inifile.xml",
                              inideploy::WithPlacementRecord(DescriptionDocument(OriginDescription("old")),
                                                             {L"{11111111-2222-3333-4444-555555555555}", L"20.0.0"})}},
            .why = L"C:\\Docs\\inifile.xml was passed over"},
        RequiredCase{.name = "ItsOwnBesideThePackage",
                     .descriptions = {{L"D:\\Media\\inifile.xml", DescriptionDocument(OriginDescription("media"))}},
                     .why = L""}),
    CaseName<RequiredCase>);

// The description placed in the document folder is the one the prepare action read and resolved:
// one changed at its source between the phases changes nothing that is written.
TEST_F(IniDeploymentTest, TheDescriptionPlacedIsTheOneRead) {
  PutDescription(L"D:\\Media\\Support\\inifile.xml", OriginDescription("source"));
  std::string read = ReadBytes(L"D:\\Media\\Support\\inifile.xml");
  Properties properties = FirstInstall({});
  properties[L"SRC_INI_FILE_DOCUMENT"] = L"[SourceDir]Support\\";
  properties[L"SourceDir"] = L"D:\\Media\\";
  std::wstring actionData = Prepare(properties);
  PutDescription(L"D:\\Media\\Support\\inifile.xml", OriginDescription("changed"));

  Write(actionData);
  EXPECT_EQ(ReadBytes(L"C:\\Docs\\inifile.xml").rfind(read, 0), 0u);
  EXPECT_EQ(Value(kProductIni, L"Origin", L"From"), L"source");
}

// A description larger than any the actions read (a sparse file costs its planter no disk space)
// is neither read nor parsed; the run says why and writes nothing from it.
TEST_F(IniDeploymentTest, AnOversizedDescriptionIsRefusedBeforeItIsRead) {
  const std::wstring description = L"D:\\Media\\Support\\inifile.xml";
  PutDescription(description, OriginDescription("source"));
  std::filesystem::resize_file(Host(description), std::uintmax_t{1} << 30);
  Properties properties = FirstInstall({});
  properties[L"SRC_INI_FILE_DOCUMENT"] = L"[SourceDir]Support\\";
  properties[L"SourceDir"] = L"D:\\Media\\";
  Write(Prepare(properties));

  EXPECT_THAT(Log(), HasSubstr(L" !=> Failed to read " + description + L", error " +
                               std::to_wstring(ERROR_FILE_TOO_LARGE) + L"\r\n"));
  EXPECT_FALSE(Exists(kProductIni));
}

}  // namespace
}  // namespace inideploy_test
