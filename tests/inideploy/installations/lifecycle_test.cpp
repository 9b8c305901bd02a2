// A product's life on one machine: which runs write INI files, which description each loads, and
// what every run keeps of a file a user, a second product and a language pack have added to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../ini_deployment_fixture.h"
#include "inideploy/description_record.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr wchar_t kProductCode[] = L"{0A1B2C3D-0000-4000-8000-000000000001}";
constexpr wchar_t kMedia[] = L"D:\\Media\\";

// Version 1.0 keeps Kept, owns Reset and Dropped; 2.0 drops Dropped, adds Added, changes Reset.
constexpr char kVersion1[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Keys">
      <Data Key="Kept" Overwrite="no">v1</Data>
      <Data Key="Reset">v1</Data>
      <Data Key="Dropped">v1</Data>
    </Section>
  </File>)";
constexpr char kVersion2[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Keys">
      <Data Key="Kept" Overwrite="no">v2</Data>
      <Data Key="Reset">v2</Data>
      <Data Key="Added">v2</Data>
    </Section>
  </File>)";

// The file after version 1.0 and a while of use: the user changed the kept key and the reset one
// and added a key and a section; a second product and a language pack added sections.
constexpr char kUsedIni[] =
    "[Keys]\r\nKept=user\r\nReset=user\r\nDropped=v1\r\nMine=user\r\n[User]\r\nOwn=1\r\n"
    "[Other]\r\nProduct=second\r\n[DirectoriesDEU]\r\nLang=pack\r\n";
constexpr wchar_t kKeptByV1[] =
    L"[Keys]\nKept=user\nReset=v1\nDropped=v1\nMine=user\n[User]\nOwn=1\n[Other]\nProduct=second\n"
    L"[DirectoriesDEU]\nLang=pack\n";
constexpr wchar_t kKeptByV2[] =
    L"[Keys]\nKept=user\nReset=v2\nDropped=v1\nMine=user\nAdded=v2\n[User]\nOwn=1\n[Other]\nProduct=second\n"
    L"[DirectoriesDEU]\nLang=pack\n";

struct LifecycleCase {
  const char* name;
  // The run, on top of a first installation's properties.
  Properties run;
  // The version whose placement record the description in the document folder carries; "" for
  // an administrator's own file without one, null for none there.
  const wchar_t* copyPlacedBy;
  // Version 2.0's description beside the package.
  bool media;
  // The product INI file afterwards; null: as it was.
  const wchar_t* ini;
  // A line the prepare action logs about it.
  const wchar_t* logged;
};

class LifecycleTest : public IniDeploymentTest, public ::testing::WithParamInterface<LifecycleCase> {
 protected:
  const std::wstring copyPath_ = std::wstring(kDocumentFolder) + L"inifile.xml";
};

TEST_P(LifecycleTest, EachRunLoadsItsOwnVersionAndKeepsWhatIsNotItsToChange) {
  const LifecycleCase& c = GetParam();
  WriteBytes(kProductIni, kUsedIni);
  if (c.copyPlacedBy != nullptr) {
    std::string description = DescriptionDocument(kVersion1);
    WriteBytes(copyPath_, *c.copyPlacedBy == L'\0'
                              ? description
                              : inideploy::WithPlacementRecord(description, {kProductCode, c.copyPlacedBy}));
  }
  if (c.media) PutDescription(std::wstring(kMedia) + L"inifile.xml", kVersion2);
  Properties run = FirstInstall({{L"ProductCode", kProductCode}, {L"SRC_INI_FILE_DOCUMENT", kMedia}});
  for (const auto& [name, value] : c.run) run[name] = value;

  Install(run);

  if (c.ini == nullptr) {
    EXPECT_EQ(ReadBytes(kProductIni), kUsedIni);
  } else {
    EXPECT_EQ(IniText(kProductIni), c.ini);
  }
  EXPECT_THAT(Log(), HasSubstr(c.logged));
  EXPECT_THAT(Log(), Not(HasSubstr(L"=> Deleted")));
}

const Properties kMajorUpgrade = {{L"ProductVersion", L"2.0"}};
const Properties kMinorUpdate = {
    {L"ProductVersion", L"1.1"}, {L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"REINSTALLMODE", L"vomus"}};
const Properties kRepair = {
    {L"ProductVersion", L"1.0"}, {L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"REINSTALLMODE", L"ecmus"}};

INSTANTIATE_TEST_SUITE_P(
    Runs, LifecycleTest,
    ::testing::Values(
        LifecycleCase{.name = "MajorUpgradePassesOverTheOlderCopy",
                      .run = kMajorUpgrade,
                      .copyPlacedBy = L"1.0",
                      .media = true,
                      .ini = kKeptByV2,
                      .logged = L"  => Passing over C:\\Docs\\inifile.xml: placed by product "
                                L"{0A1B2C3D-0000-4000-8000-000000000001} version 1.0, this is product "
                                L"{0A1B2C3D-0000-4000-8000-000000000001} version 2.0"},
        LifecycleCase{.name = "MinorUpdatePassesOverTheOlderCopy",
                      .run = kMinorUpdate,
                      .copyPlacedBy = L"1.0",
                      .media = true,
                      .ini = kKeptByV2,
                      .logged = L"  => Loading the description D:\\Media\\inifile.xml, from the source folder"},
        LifecycleCase{
            .name = "SameVersionRepairWithoutTheMediaUsesTheCopy",
            .run = kRepair,
            .copyPlacedBy = L"1.0",
            .media = false,
            .ini = kKeptByV1,
            .logged = L"  => Loading the description C:\\Docs\\inifile.xml, placed by this product's version 1.0"},
        LifecycleCase{.name = "AnAdministratorsOwnDescriptionIsTaken",
                      .run = kMajorUpgrade,
                      .copyPlacedBy = L"",
                      .media = true,
                      .ini = kKeptByV1,
                      .logged = L"  => Loading the description C:\\Docs\\inifile.xml, which no installation placed"},
        LifecycleCase{.name = "FeatureAddedWithoutCpAddRemove",
                      .run = {{L"ProductVersion", L"1.0"}, {L"Installed", L"1"}, {L"ADDLOCAL", L"Extras"}},
                      .copyPlacedBy = L"1.0",
                      .media = false,
                      .ini = kKeptByV1,
                      .logged = L"    => dwInstallType: IT_REINSTALL | IT_ADDREMOVE"},
        LifecycleCase{.name = "FeatureRemovedWithoutCpAddRemove",
                      .run = {{L"ProductVersion", L"1.0"}, {L"Installed", L"1"}, {L"REMOVE", L"Extras"}},
                      .copyPlacedBy = L"1.0",
                      .media = false,
                      .ini = kKeptByV1,
                      .logged = L"    => dwInstallType: IT_REINSTALL | IT_ADDREMOVE"},
        LifecycleCase{
            .name = "PlainMaintenanceRunWritesNothing",
            .run = {{L"ProductVersion", L"1.0"}, {L"Installed", L"1"}},
            .copyPlacedBy = L"1.0",
            .media = true,
            .ini = nullptr,
            .logged = L"  => A maintenance run that neither repairs nor changes features - skipping ini file writes"},
        LifecycleCase{.name = "RemovalWritesNothing",
                      .run = {{L"Installed", L"1"}, {L"REMOVE", L"ALL"}},
                      .copyPlacedBy = L"1.0",
                      .media = true,
                      .ini = nullptr,
                      .logged = L"  => Unknown InstallType - skipping ini file writes"}),
    CaseName<LifecycleCase>);

using LifecycleFileTest = IniDeploymentTest;

// The copy placed for a later run is the description as found, with the record of who placed it:
// the next run of the same version takes it, the next version passes it over and replaces it.
TEST_F(LifecycleFileTest, TheDescriptionPlacedBesideTheInstallationRecordsItsProductAndVersion) {
  const std::wstring copy = std::wstring(kDocumentFolder) + L"inifile.xml";
  PutDescription(std::wstring(kMedia) + L"inifile.xml", kVersion1);
  Properties first =
      FirstInstall({{L"ProductCode", kProductCode}, {L"ProductVersion", L"1.0"}, {L"SRC_INI_FILE_DOCUMENT", kMedia}});
  Install(first);
  std::string placed = ReadBytes(copy);
  EXPECT_EQ(placed, inideploy::WithPlacementRecord(DescriptionDocument(kVersion1), {kProductCode, L"1.0"}));

  PutDescription(std::wstring(kMedia) + L"inifile.xml", kVersion2);
  first[L"ProductVersion"] = L"2.0";
  Install(first);
  EXPECT_EQ(ReadBytes(copy), inideploy::WithPlacementRecord(DescriptionDocument(kVersion2), {kProductCode, L"2.0"}));
  EXPECT_EQ(Value(kProductIni, L"Keys", L"Added"), L"v2");
}

// A repair whose properties are gone (no media, the embedded description) writes only where a
// folder resolved to an absolute path; "\Pelmo.ini" on the current drive is never written.
TEST_F(LifecycleFileTest, ARepairWritesNothingWhereAFolderDidNotResolve) {
  auto filesOnC = [&] {
    std::set<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Host(L"C:\\"))) {
      if (entry.is_regular_file() && !entry.path().string().starts_with(Host(L"C:\\Temp").string())) {
        files.insert(entry.path());
      }
    }
    return files;
  };
  std::set<std::filesystem::path> before = filesOnC();
  Install({{L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"REINSTALLMODE", L"omus"}});

  EXPECT_EQ(filesOnC(), before);
  EXPECT_THAT(Log(), HasSubstr(L" !=> File Pelmo.ini dropped: its folder [UserDataCacheFolder] resolves to \"\", "
                               L"not an absolute path"));
}

// A read-only file keeps its content in every run that writes, and the log says why.
TEST_F(LifecycleFileTest, AReadOnlyFileIsLeftAsItWasWithItsError) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kVersion1);
  for (const Properties& run : {kRepair, Properties{{L"Installed", L"1"}, {L"ADDLOCAL", L"Extras"}}, Properties{}}) {
    WriteBytes(kProductIni, kUsedIni);
    ASSERT_TRUE(SetFileAttributesW(kProductIni, FILE_ATTRIBUTE_READONLY));
    Install(FirstInstall(run));
    EXPECT_EQ(ReadBytes(kProductIni), kUsedIni);
    EXPECT_THAT(Log(), HasSubstr(L"!=> Failed to write key Reset to C:\\Users\\pat\\Pelmo\\Pelmo.ini, error 5"));
    ASSERT_TRUE(SetFileAttributesW(kProductIni, FILE_ATTRIBUTE_NORMAL));
  }
}

}  // namespace
}  // namespace inideploy_test
