// Where the description comes from, and where the resolved one goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fsutil/file_content.h"
#include "ini_deployment_test.h"
#include "inideploy/description_record.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;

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
  // The copy of a description to be placed at its first place travels as a named field.
  ASSERT_GE(fields.size(), 4u) << actionData;
  EXPECT_EQ(actionData.find(L"DescriptionCopy=") != std::wstring::npos, c.targetField != L" ") << actionData;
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
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, DescriptionSourceTest,
    ::testing::Values(SourceCase{"DocumentFolderFirst",
                                 {},
                                 {{L"C:\\Docs\\inifile.xml", "document"},
                                  {L"D:\\Media\\Support\\inifile.xml", "source"}},
                                 L"document",
                                 L" "},
                      SourceCase{"SourceFolderSecond",
                                 {},
                                 {{L"D:\\Media\\Support\\inifile.xml", "source"}},
                                 L"source",
                                 L"C:\\Docs\\inifile.xml"},
                      SourceCase{"EngineNamesItsFileAfterJqTla",
                                 {{L"PELMOENGINE", L"1"}, {L"JQ_INI_FILE_DOCUMENT", L"C:\\Docs\\"}, {L"JQ_TLA", L"JQ"}},
                                 {{L"C:\\Docs\\inifile.xml", "plain name"}, {L"C:\\Docs\\JQinifile.xml", "engine"}},
                                 L"engine",
                                 L" "},
                      SourceCase{"EngineWithoutJqTla",
                                 {{L"PELMOENGINE", L"1"}, {L"JQ_INI_FILE_DOCUMENT", L"C:\\Docs\\"}},
                                 {{L"D:\\Media\\Support\\inifile.xml", "engine source"}},
                                 L"engine source",
                                 L"C:\\Docs\\inifile.xml"}),
    CaseName<SourceCase>);

// The unresolved copy that goes to the document folder lies in the run's folder between the phases;
// one changed there is not placed, and the INI files are written as resolved.
TEST_F(IniDeploymentTest, ADescriptionCopyChangedBetweenThePhasesIsNotPlaced) {
  PutDescription(L"D:\\Media\\Support\\inifile.xml", OriginDescription("source"));
  Properties properties = FirstInstall({});
  properties[L"SRC_INI_FILE_DOCUMENT"] = L"[SourceDir]Support\\";
  properties[L"SourceDir"] = L"D:\\Media\\";
  std::wstring actionData = Prepare(properties);
  std::size_t start = actionData.find(L"DescriptionCopy=") + std::wstring(L"DescriptionCopy=").size();
  std::wstring copy = actionData.substr(start, actionData.find(L';', start) - start);
  WriteBytes(copy, ReadBytes(copy) + "<!-- changed -->");

  Write(actionData);
  EXPECT_FALSE(Exists(L"C:\\Docs\\inifile.xml"));
  EXPECT_THAT(Log(), HasSubstr(L" !=> Refused " + copy + L": it is not the file PlmPrepareWriteIni left"));
  EXPECT_EQ(Value(kProductIni, L"Origin", L"From"), L"source");
}

// A description larger than any the actions read (a sparse file costs its planter no disk space)
// is neither copied nor parsed; the run says why and writes nothing from it.
TEST_F(IniDeploymentTest, AnOversizedDescriptionIsRefusedBeforeItIsCopied) {
  const std::wstring description = L"D:\\Media\\Support\\inifile.xml";
  PutDescription(description, OriginDescription("source"));
  std::filesystem::resize_file(Host(description), std::uintmax_t{1} << 30);
  Properties properties = FirstInstall({});
  properties[L"SRC_INI_FILE_DOCUMENT"] = L"[SourceDir]Support\\";
  properties[L"SourceDir"] = L"D:\\Media\\";
  Write(Prepare(properties));

  EXPECT_THAT(Log(), HasSubstr(L" !=> Failed to copy " + description + L" to "));
  EXPECT_THAT(Log(), HasSubstr(L", error " + std::to_wstring(ERROR_FILE_TOO_LARGE) + L"\r\n"));
  EXPECT_FALSE(Exists(kProductIni));
}

}  // namespace
}  // namespace inideploy_test
