// Runs as they happen on machines in the field: files left by earlier runs in the temporary
// folder, several users installing from one package, values that must stay out of logs, and a
// log that has grown for years.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "../ini_deployment_fixture.h"
#include "actions/exports.h"
#include "inideploy/description_record.h"
#include "runtime/library_version.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kOneKey[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Directories"><Data Key="Home">[UserDataCacheFolder]</Data></Section>
  </File>)";

using FieldRunTest = IniDeploymentTest;

// The temporary names of this machine's clock (12:00:00.000) start at 2E00. An earlier run left
// its description and deployment copies under the first numbers; this run names a deployment
// INI file that is missing, so Pelmo.ini must keep what was generated.
TEST_F(FieldRunTest, FilesOfEarlierRunsInTheTemporaryFolderAreNeverTakenForThisRunsOwn) {
  const std::map<std::wstring, std::string> stale = {
      {L"C:\\Temp\\bex2E00.xml", "<IniFile/>"},
      {L"C:\\Temp\\bex2E00.ini", "[Partitions]\r\nServer=stale\r\n"},
      {L"C:\\Temp\\bex2E01.ini", "[Partitions]\r\nServer=stale too\r\n"},
  };
  for (const auto& [path, bytes] : stale) WriteBytes(path, bytes);
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kOneKey);

  Install(FirstInstall({{L"PELMOINIDEPLOY", L"deploy.ini"}, {L"OriginalDatabase", L"D:\\Media\\A\\B\\x.msi"}}));

  EXPECT_EQ(Value(kProductIni, L"Directories", L"Home"), kUserFolder);
  EXPECT_EQ(Value(kProductIni, L"Partitions", L"Server"), L"<missing>");
  EXPECT_THAT(Log(), HasSubstr(L"!=> Failed to read D:\\Media\\CustomSettings\\deploy.ini, error 3"));
  EXPECT_THAT(Log(), HasSubstr(L".ini is empty, keeping " + std::wstring(kProductIni)));
  for (const auto& [path, bytes] : stale) EXPECT_EQ(ReadBytes(path), bytes) << testing::PrintToString(path);
  for (const auto& entry : std::filesystem::directory_iterator(Host(L"C:\\Temp"))) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

// The description beside the package is placed in the document folder on the first run; the
// second user's run then finds it there and must resolve it for that user, not reuse the first
// user's values.
TEST_F(FieldRunTest, TwoUsersInstallingInTurnFromADescriptionBesideThePackageGetTheirOwnFiles) {
  PutDescription(L"D:\\Media\\Support\\inifile.xml", kOneKey);
  const std::wstring users[] = {L"C:\\Users\\ann\\Pelmo\\", L"C:\\Users\\bob\\Pelmo\\"};
  for (const std::wstring& folder : users) {
    MakeFolder(folder);
    Install(FirstInstall({{L"UserDataCacheFolder", folder},
                          {L"SRC_INI_FILE_DOCUMENT", L"D:\\Media\\Support\\"},
                          {L"SourceDir", L"D:\\Media\\"}}));
  }
  for (const std::wstring& folder : users) {
    EXPECT_EQ(Value(folder + L"Pelmo.ini", L"Directories", L"Home"), folder);
  }
  EXPECT_EQ(ReadBytes(L"C:\\Docs\\inifile.xml"),
            inideploy::WithPlacementRecord(ReadBytes(L"D:\\Media\\Support\\inifile.xml"), {}));
}

// Values the installer keeps out of its logs stay out of this library's log and of what it
// sends to the installer's log, while the INI file still gets them.
TEST_F(FieldRunTest, HiddenPropertiesAreMaskedInEveryLog) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Server"><Data Key="Password">[SERVERPASSWORD]</Data></Section>
  </File>)");
  MSIHANDLE session = Immediate(FirstInstall({{L"MsiHiddenProperties", L"OTHER;SERVERPASSWORD; PELMOUTPATH"},
                                              {L"SERVERPASSWORD", L"s3cr3t"},
                                              {L"PELMOUTPATH", L"C:\\Hidden\\Templates"}}));
  EXPECT_EQ(PlmPrepareWriteIni(session), 0u);
  Write(standin::Property(session, L"PlmWriteIni").value_or(L""));

  std::wstring installerLog;
  for (const std::wstring& line : standin::InstallerLogMessages(session)) installerLog += line + L"\n";
  for (const std::wstring& log : {Log(), installerLog}) {
    EXPECT_THAT(log, Not(HasSubstr(L"s3cr3t")));
    EXPECT_THAT(log, Not(HasSubstr(L"C:\\Hidden")));
    EXPECT_THAT(log, HasSubstr(L"    => msiString: \"[SERVERPASSWORD]\" formatted to: **********"));
    EXPECT_THAT(log, HasSubstr(L"    => Get: PELMOUTPATH: **********"));
  }
  EXPECT_EQ(Value(kProductIni, L"Server", L"Password"), L"s3cr3t");
}

// A hidden value reached another way than by its own name ("[[NAME]]" names the property whose
// name NAME holds) is masked wherever it stands, in the deferred writer's lines too, which learn
// it from the prepare action through a field of the data that no log shows. A short one is masked where
// it is the whole expansion, not inside other words.
TEST_F(FieldRunTest, HiddenValuesAreMaskedHoweverTheyAreReached) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder][[TENANTREF]]\">
    <Section Name="Keys"><Data Key="Key">[[KEYREF]]</Data></Section>
    <Section Name="Language"><Data Key="Pin">[[PINREF]]</Data><Data Key="Near">x[PIN]y</Data></Section>
  </File>)");
  const std::wstring ini = std::wstring(kUserFolder) + L"contoso-east\\Pelmo.ini";
  MakeFolder(std::wstring(kUserFolder) + L"contoso-east");
  MSIHANDLE session = Immediate(FirstInstall({{L"MsiHiddenProperties", L"LICENSEKEY;TENANT;PIN"},
                                              {L"LICENSEKEY", L"AB12-CD34-EF56"},
                                              {L"TENANT", L"contoso-east"},
                                              {L"PIN", L"77"},
                                              {L"KEYREF", L"LICENSEKEY"},
                                              {L"TENANTREF", L"TENANT"},
                                              {L"PINREF", L"PIN"}}));
  EXPECT_EQ(PlmPrepareWriteIni(session), 0u);
  std::wstring data = standin::Property(session, L"PlmWriteIni").value_or(L"");
  // The values travel in the installer's script, which no user reads, and the property that holds
  // them joins the installer's list of those it keeps out of its own log.
  EXPECT_THAT(data, HasSubstr(L";HiddenValue=AB12-CD34-EF56;"));
  EXPECT_EQ(standin::Property(session, L"MsiHiddenProperties"), L"LICENSEKEY;TENANT;PIN;PlmWriteIni");
  Write(data);

  std::wstring installerLog;
  for (const std::wstring& line : standin::InstallerLogMessages(session)) installerLog += line + L"\n";
  // Nor anything derived from a value: the data once carried each value's length and a rolling
  // hash of it, which a search of a few seconds turns back into a short value.
  auto oldDigest = [](std::wstring_view value) {
    std::uint64_t hash = 0;
    for (wchar_t c : value) hash = hash * 0x100000001B3ULL + static_cast<std::uint64_t>(c);
    std::wostringstream text;
    text << value.size() << L':' << std::hex << hash;
    return text.str();
  };
  for (const std::wstring& log : {Log(), installerLog}) {
    EXPECT_THAT(log, Not(HasSubstr(L"HiddenValues=")));
    EXPECT_THAT(log, Not(HasSubstr(oldDigest(L"AB12-CD34-EF56"))));
    EXPECT_THAT(log, Not(HasSubstr(oldDigest(L"contoso-east"))));
    EXPECT_THAT(log, Not(HasSubstr(L"AB12-CD34-EF56")));
    EXPECT_THAT(log, Not(HasSubstr(L"contoso-east")));
  }
  EXPECT_THAT(Log(), HasSubstr(L"    => msiString: \"[[KEYREF]]\" formatted to: **********\r\n"));
  EXPECT_THAT(Log(), HasSubstr(L"    => msiString: \"[[PINREF]]\" formatted to: **********\r\n"));
  EXPECT_THAT(Log(), HasSubstr(L"    => msiString: \"x[PIN]y\" formatted to: **********\r\n"));
  // The writer's line for the file, from the resolved folder.
  EXPECT_THAT(Log(), HasSubstr(L"  ==> File: C:\\Users\\pat\\Pelmo\\**********\\Pelmo.ini\r\n"));
  EXPECT_THAT(Log(), HasSubstr(L"    ==> Section: Language\r\n"));
  EXPECT_EQ(Value(ini, L"Keys", L"Key"), L"AB12-CD34-EF56");
  EXPECT_EQ(Value(ini, L"Language", L"Pin"), L"77");
}

TEST_F(FieldRunTest, SetLinesOfHiddenPropertiesAreMasked) {
  MSIHANDLE session = Immediate({{L"MsiHiddenProperties", L"PLM_S_PROJPATH"},
                                 {L"PLM_S_PROJPATH", L"C:\\Users\\pat\\Projects"},
                                 {L"USERPROFILE", L"C:\\Users\\pat"}});
  EXPECT_EQ(PlmSetCustomProperties(session), 0u);
  EXPECT_THAT(Log(), HasSubstr(L"    => Set: PLM_S_PROJPATH: **********\r\n"));
  EXPECT_THAT(Log(), Not(HasSubstr(L"Projects")));
}

// Every action's start is followed by when, which library and which product, and every line
// also reaches the installer's log.
TEST_F(FieldRunTest, EachActionSaysWhenWhichLibraryAndWhichProduct) {
  MSIHANDLE session = Immediate({{L"ProductCode", L"{6F1D2C4A-93B5-4E1B-9A52-0C7E1B3D4A10}"}});
  EXPECT_EQ(PlmSetCustomProperties(session), 0u);
  MSIHANDLE deferred = Deferred(L"");
  EXPECT_EQ(PlmWriteIni(deferred), 0u);

  std::wstring version(runtime::kLibraryVersionW);
  EXPECT_THAT(Log(),
              HasSubstr(L"-> PlmSetCustomProperties Start: 12:00:00:000\r\n  => 2026-01-01T12:00:00.000Z, library " +
                        version + L", ProductCode {6F1D2C4A-93B5-4E1B-9A52-0C7E1B3D4A10}\r\n"));
  EXPECT_THAT(Log(), HasSubstr(L"-> WriteIni Start: 12:00:00:000\r\n  => 2026-01-01T12:00:00.000Z, library " + version +
                               L"\r\n"));

  std::wstring sent;
  for (const std::wstring& line : standin::InstallerLogMessages(session)) sent += line + L"\r\n";
  EXPECT_THAT(Log(), StartsWith(L"\xFEFF" + sent));
}

// A log past 10 MB moves aside, replacing an older one, and the next action starts a new one.
TEST_F(FieldRunTest, ALogPastTenMegabytesMovesAsideAndStartsAnew) {
  std::string full = "\xFF\xFE" + std::string(std::size_t{10} * 1024 * 1024, 'a');
  WriteBytes(kLog, full);
  WriteBytes(std::wstring(kLog) + L".1", "older");
  EXPECT_EQ(PlmSetCustomProperties(Immediate()), 0u);
  EXPECT_EQ(ReadBytes(std::wstring(kLog) + L".1"), full);
  EXPECT_THAT(Log(), StartsWith(L"\xFEFF-> PlmSetCustomProperties Start: "));

  // Up to the limit it grows on.
  WriteBytes(kLog, "\xFF\xFE" + std::string(1024, 'a'));
  EXPECT_EQ(PlmSetCustomProperties(Immediate()), 0u);
  EXPECT_THAT(ReadBytes(kLog), StartsWith("\xFF\xFE" + std::string(1024, 'a')));
  EXPECT_EQ(ReadBytes(std::wstring(kLog) + L".1"), full);
}

}  // namespace
}  // namespace inideploy_test
