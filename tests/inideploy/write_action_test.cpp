// PlmWriteIni: the write action's normal and language-pack branches, and what it refuses or leaves
// alone: bad data, a missing folder, held or read-only files, line breaks, key-less sections,
// unsaved working copies, empty Unicode files, a File that names a folder, a failed write, a file
// too large to read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "../standin/access_entries.h"
#include "actions/exports.h"
#include "fsutil/file_content.h"
#include "ini_deployment_fixture.h"

namespace inideploy_test {
namespace {

namespace fs = std::filesystem;

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using testing_support::AccessEntries;
using testing_support::AccessEntry;

// The description gives one section five keys: three marked Overwrite="no", one marked "yes" and
// one with no Overwrite attribute. The test expects the key without the attribute to be replaced
// like the "yes" one. "Added" is absent from the file, so it is written even though it is marked
// "no".
constexpr char kOverwriteDescription[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">
    <Section Name="DirectoriesFRA">
      <Data Key="Kept" Overwrite="no">new</Data>
      <Data Key="KeptEmpty" Overwrite="no">new</Data>
      <Data Key="Replaced" Overwrite="yes">new</Data>
      <Data Key="ReplacedByDefault">new</Data>
      <Data Key="Added" Overwrite="no">new</Data>
    </Section>
  </File>)";

// The parameter is the SLP_PROP value: empty for a normal installation, "1" for a language pack.
// Both branches must keep the same overwrite rules.
class OverwriteTest : public IniDeploymentTest, public ::testing::WithParamInterface<const wchar_t*> {};

// The user's file has no [Added] key, and KeptEmpty is present with an empty value. An empty value
// still counts as an existing key, so "no" keeps it empty rather than filling in "new".
TEST_P(OverwriteTest, KeepsExistingKeysMarkedOverwriteNo) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kOverwriteDescription);
  WriteBytes(kProductIni, "[DirectoriesFRA]\r\nKept=user\r\nKeptEmpty=\r\nReplaced=user\r\nReplacedByDefault=user\r\n");
  // SLP_PROP is the only property changed here, so the two instances differ only in the branch the
  // action takes.
  Install(FirstInstall({{L"SLP_PROP", GetParam()}}));

  // Keys already in the file keep their place and order, and the new key is appended after the
  // last existing key of its section.
  EXPECT_EQ(IniText(kProductIni),
            L"[DirectoriesFRA]\nKept=user\nKeptEmpty=\nReplaced=new\nReplacedByDefault=new\nAdded=new\n");
  std::wstring log = Log();
  // The log is matched with its exact indentation and CRLF line ends. The key line and the refusal
  // under it must be adjacent.
  EXPECT_THAT(log, HasSubstr(L"      ==> Key: Kept\r\n        ==> Exists, will not overwrite.\r\n"));
  EXPECT_THAT(log, HasSubstr(L"      ==> Key: KeptEmpty\r\n        ==> Exists, will not overwrite.\r\n"));
}

// Names the instances after the branch. The empty parameter's first character is L'\0', so it maps
// to "Normal".
INSTANTIATE_TEST_SUITE_P(Branches, OverwriteTest, ::testing::Values(L"", L"1"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                           return std::string(*info.param == L'1' ? "LanguagePack" : "Normal");
                         });

// Merges into an existing 8-bit file. Known sections stay where they are, new keys join their
// section, and a section the file lacks is appended at the end. With AddACE="yes", every user is
// then granted write access.
TEST_F(IniDeploymentTest, ExistingFileIsUpdatedInPlaceKeepingKeylessSectionsAndOpenedToEveryUser) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes" AddACE="yes">
    <Section Name="UserSettings"/>
    <Section Name="Added"/>
    <Section Name="Keep"><Data Key="B">b</Data><Data Key="Blank"></Data></Section>
  </File>)");
  // Blank is set to "was set" here. The description gives it an empty value with no Overwrite
  // attribute, so the expected text holds "Blank=".
  WriteBytes(kProductIni, "[UserSettings]\r\nOld=1\r\n[Keep]\r\nA=1\r\nBlank=was set\r\n");
  Install(FirstInstall());

  // A keyless section of the description is created when missing; a user's keys in it stay.
  EXPECT_EQ(IniText(kProductIni), L"[UserSettings]\nOld=1\n[Keep]\nA=1\nBlank=\nB=b\n[Added]\n");
  // The file keeps its 8-bit start even though the description says Unicode="yes", so an existing
  // file is not converted.
  EXPECT_THAT(ReadBytes(kProductIni), StartsWith("[UserSettings]"));
  // The grant line must follow the last key's line directly, so the access entry is added only
  // after every key is written.
  EXPECT_THAT(Log(), HasSubstr(L"      ==> Key: Blank\r\n    ==> ACE: GRANT_ACCESS GENERIC_WRITE\r\n"));
  EXPECT_TRUE(EveryUserMay(kProductIni, GENERIC_WRITE));
}

// Shared by both language-pack tests. Only the Directories sections with a language suffix are
// expected to be written. "Directories", "Other", "Empty" and the whole Identity.ini File never
// reach the output. DirectoriesITA's Template is conditioned on the discipline being "All".
constexpr char kLanguagePackDescription[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">
    <Section Name="Directories"><Data Key="Base">pack</Data></Section>
    <Section Name="DirectoriesFRA"><Data Key="Lib">fr</Data></Section>
    <Section Name="DirectoriesDEU"><Data Key="Lib">de</Data></Section>
    <Section Name="DirectoriesITA">
      <Data Key="Template"><Condition>PLM_DISCIPLINE="All"</Condition>every discipline</Data>
      <Data Key="Lib">it</Data>
    </Section>
    <Section Name="Other"><Data Key="X">pack</Data></Section>
    <Section Name="Empty"/>
  </File>
  <File Name="Identity.ini" Path="[INSTALLDIR]">
    <Section Name="Folders"><Data Key="A">pack</Data></Section>
  </File>)";

// The parent's file is UTF-16LE with a byte order mark. Its [InstallationSettings] Usage gives the
// discipline, and its [DirectoriesDEU] holds a line without "=".
TEST_F(IniDeploymentTest, LanguagePackAddsOnlyItsLanguageSectionsToTheParentsFile) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kLanguagePackDescription);
  WriteBytes(kProductIni, "\xFF\xFE" + testing_support::Utf16(L"[Directories]\r\nBase=parent\r\n"
                                                              L"[InstallationSettings]\r\nUsage=Structural\r\n"
                                                              L"[DirectoriesDEU]\r\nDirectoriesDEU\r\n"
                                                              L"[Other]\r\nX=parent\r\n"));
  // Repair as well: a language pack never deletes the parent's file.
  Install(
      FirstInstall({{L"SLP_PROP", L"1"}, {L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"REINSTALLMODE", L"ecmus"}}));

  // Parent sections stay in their order with their values: Base stays "parent" and X stays
  // "parent". DirectoriesFRA and DirectoriesITA are appended. ITA has no Template because the
  // discipline read is "Structural", not "All". No DirectoriesDEU section remains.
  EXPECT_EQ(IniText(kProductIni),
            L"[Directories]\nBase=parent\n[InstallationSettings]\nUsage=Structural\n[Other]\nX=parent\n"
            L"[DirectoriesFRA]\nLib=fr\n[DirectoriesITA]\nLib=it\n");
  // The byte order mark of the parent's file survives the rewrite.
  EXPECT_THAT(ReadBytes(kProductIni), StartsWith("\xFF\xFE"));
  // The second File is skipped in this branch. Identity.ini is neither created nor named in the
  // log.
  EXPECT_FALSE(Exists(std::wstring(kInstallFolder) + L"Identity.ini"));
  std::wstring log = Log();
  // The discipline is taken from the parent's Usage value, as the "Set" line shows.
  EXPECT_THAT(log, HasSubstr(L"    => Set: PLM_DISCIPLINE: Structural\r\n"));
  EXPECT_THAT(log, HasSubstr(L"   => This is a standalone language pack.\r\n"));
  // The parent's DirectoriesDEU section is removed, as this log line checks.
  EXPECT_THAT(log, HasSubstr(L"    ==> Removing Section: DirectoriesDEU\r\n"));
  // Within a section, the key lines are logged before the "Adding Section" line.
  EXPECT_THAT(log, HasSubstr(L"    ==> Section: DirectoriesFRA\r\n      ==> Key: Lib\r\n"
                             L"    ==> Adding Section: DirectoriesFRA\r\n"));
  // The unsuffixed Directories section is not even visited.
  EXPECT_THAT(log, Not(HasSubstr(L"==> Section: Directories\r\n")));
  EXPECT_THAT(log, Not(HasSubstr(L"Identity.ini")));
}

// No parent file exists, so the discipline falls back to "All". All three language sections are
// written, and ITA's conditional Template is included.
TEST_F(IniDeploymentTest, LanguagePackWithoutParentFileTakesEveryDisciplineAndStartsNoUnicodeFile) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kLanguagePackDescription);
  Install(FirstInstall({{L"SLP_PROP", L"1"}}));

  EXPECT_THAT(Log(), HasSubstr(L"    => Set: PLM_DISCIPLINE: All\r\n"));
  EXPECT_EQ(
      IniText(kProductIni),
      L"[DirectoriesFRA]\nLib=fr\n[DirectoriesDEU]\nLib=de\n[DirectoriesITA]\nTemplate=every discipline\nLib=it\n");
  // Unlike a normal installation's missing file, a file a language pack starts gets no byte order
  // mark despite Unicode="yes".
  EXPECT_THAT(ReadBytes(kProductIni), Not(StartsWith("\xFF\xFE")));
}

// Elevated, the discipline a language pack adopts is read from the parent's file only as itself:
// through a user's link it would come from a file of their choosing, and the log's "Set" line would
// show what it holds. The file reached through one reads as a missing one.
TEST_F(IniDeploymentTest, LanguagePackAsTheSystemAccountReadsNoDisciplineThroughALink) {
  // The fixture's machine setup is copied and rebuilt with the action running as the system
  // account. The install folder is made again on the rebuilt machine.
  standin::MachineSetup setup = setup_;
  setup.systemAccount = true;
  ResetMachine(setup);
  MakeFolder(kInstallFolder);
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kLanguagePackDescription);
  // This file holds a discipline that must never be read or echoed in the log.
  WriteBytes(L"C:\\Windows\\Pelmo.ini", "[InstallationSettings]\r\nUsage=only the system's\r\n");
  // The user's folder, swapped for a junction to a folder of the system's.
  std::filesystem::remove_all(Host(kUserFolder));
  // After this, the product INI path is reached through a directory link that lands in the
  // system's folder.
  std::filesystem::create_directory_symlink(Host(L"C:\\Windows"), Host(L"C:\\Users\\pat\\Pelmo"));
  Install(FirstInstall({{L"SLP_PROP", L"1"}}));

  std::wstring log = Log();
  // The refusal names the product INI path itself, even though the link is a folder above it.
  EXPECT_THAT(log,
              HasSubstr(L"  !=> Refused " + std::wstring(kProductIni) + L": it is a link or is reached through one"));
  // With the file refused, the discipline falls back to "All", as it does for a missing parent
  // file.
  EXPECT_THAT(log, HasSubstr(L"    => Set: PLM_DISCIPLINE: All\r\n"));
  EXPECT_THAT(log, Not(HasSubstr(L"only the system's")));
  // The link's target keeps every byte, so nothing was written through the link.
  EXPECT_EQ(ReadBytes(L"C:\\Windows\\Pelmo.ini"), "[InstallationSettings]\r\nUsage=only the system's\r\n");
}

// Twelve bytes the tests compare against to prove nothing was written.
constexpr char kExisting[] = "[S]\r\nK=old\r\n";

// One malformed CustomActionData string and the log text it must produce. PrintTo makes gtest show
// the case name instead of the struct's bytes.
struct ActionDataCase {
  const char* name;
  friend void PrintTo(const ActionDataCase& c, std::ostream* out) { *out << c.name; }
  std::wstring customActionData;
  std::wstring logLines;
};

class BadActionDataTest : public IniDeploymentTest, public ::testing::WithParamInterface<ActionDataCase> {};

// The data goes straight to the write action with no prepare step, so each string reaches the
// writer exactly as given.
TEST_P(BadActionDataTest, IsReportedAndWritesNothing) {
  WriteBytes(kProductIni, kExisting);
  Write(GetParam().customActionData);
  EXPECT_THAT(Log(), HasSubstr(GetParam().logLines));
  // The completion line is absent, so the action stops early on each of these inputs.
  EXPECT_THAT(Log(), Not(HasSubstr(L"PlmWriteIni complete")));
  EXPECT_EQ(ReadBytes(kProductIni), kExisting);
}

// Empty and Blanks log the same lines, so blank fields read like absent ones. The leading
// separators case puts a path in the fourth field, which is still no document. The garbled case
// echoes its first field after the error. The older path case logs every labeled field as empty.
// NotXml carries a token and a truncated "Resolved=" field, and the load failure names the token.
INSTANTIATE_TEST_SUITE_P(
    ActionData, BadActionDataTest,
    ::testing::Values(
        ActionDataCase{.name = "Empty",
                       .customActionData = L"",
                       .logLines = L" => Deploy Ini: \r\n !=> No document provided\r\n !=> \r\n"},
        ActionDataCase{.name = "Blanks",
                       .customActionData = L" ; ; ; ;",
                       .logLines = L" => Deploy Ini: \r\n !=> No document provided\r\n !=> \r\n"},
        ActionDataCase{.name = "LeadingSeparators",
                       .customActionData = L";;;C:\\x.ini;",
                       .logLines = L" !=> No document provided\r\n"},
        ActionDataCase{.name = "Garbled",
                       .customActionData = L"garbage\x1F;\u00e9;;",
                       .logLines = L" !=> No document provided\r\n !=> garbage\x1F\r\n"},
        // An older prepare action's data names a working file: the writer reads no file the
        // immediate phase left, and says it has nothing to write.
        ActionDataCase{.name = "OlderPath",
                       .customActionData = L"C:\\Temp\\gone.xml; ; ;",
                       .logLines = L" => Inifile Temp Document: \r\n => Standlone language pack: \r\n"
                                   L" => Target Ini File: \r\n => Deploy Ini: \r\n !=> No document provided\r\n"},
        ActionDataCase{
            .name = "NotXml",
            .customActionData = L"PlmIni-0123456789abcdef0123456789abcdef; ; ; ;Resolved=<IniFile",
            .logLines = L" !=> Failed to load the resolved description of PlmIni-0123456789abcdef0123456789abcdef: "}),
    CaseName<ActionDataCase>);

// Two Files in different folders, so one can fail while the other is still written.
constexpr char kTwoFiles[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">
    <Section Name="S"><Data Key="K">new</Data></Section>
  </File>
  <File Name="Identity.ini" Path="[INSTALLDIR]">
    <Section Name="S"><Data Key="K">new</Data></Section>
  </File>)";

// UserDataCacheFolder points at a folder that does not exist. Creating Pelmo.ini there fails with
// Win32 error 3, the path-not-found code.
TEST_F(IniDeploymentTest, MissingFolderSkipsOnlyThatFile) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kTwoFiles);
  Install(FirstInstall({{L"UserDataCacheFolder", L"C:\\Nowhere\\"}}));

  // The next "==> File: " line right after the error shows the action moves on to the second File.
  EXPECT_THAT(Log(),
              HasSubstr(L"  ==> File: C:\\Nowhere\\Pelmo.ini\r\n  !=> Failed to create C:\\Nowhere\\Pelmo.ini\r\n"
                        L"  !=> Error 3 creating C:\\Nowhere\\Pelmo.ini\r\n  ==> File: "));
  // The action does not create the missing folder.
  EXPECT_FALSE(Exists(L"C:\\Nowhere"));
  EXPECT_EQ(IniText(std::wstring(kInstallFolder) + L"Identity.ini"), L"[S]\nK=new\n");
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

// Identity.ini is read-only, and Pelmo.ini is held open with a share mode of 0, so no other open
// of it can succeed. Both must keep their bytes while the action still completes.
TEST_F(IniDeploymentTest, ReadOnlyOrHeldFilesStayIntact) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kTwoFiles);
  std::wstring identity = std::wstring(kInstallFolder) + L"Identity.ini";
  WriteBytes(kProductIni, kExisting);
  WriteBytes(identity, kExisting);
  ASSERT_TRUE(SetFileAttributesW(identity.c_str(), FILE_ATTRIBUTE_READONLY));
  // The handle stays open across the whole installation and is closed only after it.
  HANDLE held =
      CreateFileW(kProductIni, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  Install(FirstInstall());
  CloseHandle(held);

  EXPECT_EQ(ReadBytes(kProductIni), kExisting);
  EXPECT_EQ(ReadBytes(identity), kExisting);
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

// One line break placed in a value, a key or a section name, with the log line expected for it.
struct LineBreakCase {
  const char* name;
  std::string sectionName;
  std::string data;
  // Properties passed to the installation, used to carry a line break in through a formatted
  // value.
  Properties properties;
  std::wstring refusal;
  // The other key of the section is written: only the entry with the line break is refused.
  bool otherKeyWritten;
};

class LineBreakTest : public IniDeploymentTest, public ::testing::WithParamInterface<LineBreakCase> {};

// Whatever the source of the line break, the words "Partitions" and "Username" must never appear
// in the file. If they did, the break had started a section or key of its own.
TEST_P(LineBreakTest, EntryIsRefusedAndAddsNoLines) {
  const LineBreakCase& c = GetParam();
  // The section name and data are spliced into the XML unescaped, so the &#13;&#10; references in
  // the cases become CR and LF when the XML is parsed.
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name=")" + c.sectionName + R"(">)" + c.data + R"(<Data Key="Other">ok</Data></Section>
  </File>)");
  Install(FirstInstall(c.properties));

  std::wstring text = IniText(kProductIni);
  EXPECT_THAT(text, Not(HasSubstr(L"Partitions"))) << text;
  EXPECT_THAT(text, Not(HasSubstr(L"Username"))) << text;
  // In the section case the whole section is refused, so "Other" is missing as well.
  EXPECT_EQ(Value(kProductIni, L"S", L"Other"), c.otherKeyWritten ? L"ok" : L"<missing>");
  EXPECT_THAT(Log(), HasSubstr(c.refusal + L"\r\n"));
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

// Eight spaces mark a key-level message and four a section-level one, so each case checks at which
// level the refusal happened.
constexpr wchar_t kKeyRefused[] = L"        !=> The key or its value holds a line break, key not written";
constexpr wchar_t kSectionRefused[] = L"    !=> The section name holds a line break, section not written";

// A CRLF or a bare LF from a property, CR/LF character references in the value, a LF in the key
// name, and CR/LF in the section name are each refused. "[\[]" and "[\]]" are the Windows
// Installer escapes for literal brackets, so the value keeps its brackets through property
// formatting.
INSTANTIATE_TEST_SUITE_P(
    Entries, LineBreakTest,
    ::testing::Values(LineBreakCase{.name = "ValueTypedIntoAProperty",
                                    .sectionName = "S",
                                    .data = R"(<Data Key="User">[TYPED]</Data>)",
                                    .properties = {{L"TYPED", L"v\r\n[Partitions]\r\nUsername=evil"}},
                                    .refusal = kKeyRefused,
                                    .otherKeyWritten = true},
                      LineBreakCase{.name = "LineFeedOnly",
                                    .sectionName = "S",
                                    .data = R"(<Data Key="User">[TYPED]</Data>)",
                                    .properties = {{L"TYPED", L"v\n[Partitions]\nUsername=evil"}},
                                    .refusal = kKeyRefused,
                                    .otherKeyWritten = true},
                      LineBreakCase{
                          .name = "CharacterReferencesInTheValue",
                          .sectionName = "S",
                          .data = R"(<Data Key="User">v&#13;&#10;[\[]Partitions[\]]&#13;&#10;Username=evil</Data>)",
                          .properties = {},
                          .refusal = kKeyRefused,
                          .otherKeyWritten = true},
                      LineBreakCase{.name = "KeyName",
                                    .sectionName = "S",
                                    .data = R"(<Data Key="K&#10;[Partitions]&#10;Username">evil</Data>)",
                                    .properties = {},
                                    .refusal = kKeyRefused,
                                    .otherKeyWritten = true},
                      LineBreakCase{.name = "SectionName",
                                    .sectionName = "S]&#13;&#10;[Partitions]&#13;&#10;Username=evil&#13;&#10;[T",
                                    .data = "",
                                    .properties = {},
                                    .refusal = kSectionRefused,
                                    .otherKeyWritten = false}),
    CaseName<LineBreakCase>);

// A file state before installation and the text expected once a keyless section and a UI key are
// applied.
struct KeylessCase {
  const char* name;
  // The product INI file before the installation; null: there is none.
  const char* existing;
  std::wstring expected;
  // The section the description lists without keys.
  const char* keyless = "Colors";
};

class KeylessSectionTest : public IniDeploymentTest, public ::testing::WithParamInterface<KeylessCase> {};

// The description lists the keyless section before UI. The expected texts show that missing
// sections are appended in that order after the file's own.
TEST_P(KeylessSectionTest, ExistsAfterwardsAndKeepsTheUsersKeys) {
  const KeylessCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", std::string(R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name=")") + c.keyless + R"("/>
    <Section Name="UI"><Data Key="Mode">dark</Data></Section>
  </File>)");
  if (c.existing != nullptr) WriteBytes(kProductIni, c.existing);
  Install(FirstInstall());
  EXPECT_EQ(IniText(kProductIni), c.expected);
}

// A keyless section that already exists, under any of its headers or in another ASCII case, is not
// added again. When it is missing it is appended. Duplicate headers and the user's keys under
// either are kept as they stand.
INSTANTIATE_TEST_SUITE_P(
    Files, KeylessSectionTest,
    ::testing::Values(
        KeylessCase{.name = "KeysUnderASecondHeader",
                    .existing = "[Colors]\r\n[UI]\r\nMode=light\r\n[Colors]\r\nRed=255\r\n",
                    .expected = L"[Colors]\n[UI]\nMode=dark\n[Colors]\nRed=255\n"},
        KeylessCase{.name = "KeysUnderTheFirstHeader",
                    .existing = "[Colors]\r\nRed=255\r\n[UI]\r\nMode=light\r\n",
                    .expected = L"[Colors]\nRed=255\n[UI]\nMode=dark\n"},
        KeylessCase{.name = "NameInOtherCase",
                    .existing = "[colors]\r\nRed=255\r\n",
                    .expected = L"[colors]\nRed=255\n[UI]\nMode=dark\n"},
        // Beyond ASCII, letters in another case make another section, as the profile
        // functions name sections: the user's "ä" is not the description's "Ä".
        KeylessCase{.name = "NameInOtherCaseBeyondAscii",
                    .existing = "[\xE4]\r\nRed=255\r\n",
                    .expected = L"[\u00E4]\nRed=255\n[\u00C4]\n[UI]\nMode=dark\n",
                    .keyless = "\xC3\x84"},
        KeylessCase{
            .name = "SectionMissing", .existing = "[UI]\r\nMode=light\r\n", .expected = L"[UI]\nMode=dark\n[Colors]\n"},
        KeylessCase{.name = "FileMissing", .existing = nullptr, .expected = L"[Colors]\n[UI]\nMode=dark\n"}),
    CaseName<KeylessCase>);

// A property value that makes the prepared description unusable.
struct UnsavedCase {
  const char* name;
  std::wstring value;
};

class UnsavedWorkingCopyTest : public IniDeploymentTest, public ::testing::WithParamInterface<UnsavedCase> {};

// The File's Path is a literal folder. K takes the odd property, and Path takes INSTALLDIR.
TEST_P(UnsavedWorkingCopyTest, IsNeverApplied) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="C:\Users\pat\Pelmo\">
    <Section Name="S"><Data Key="K">[ODD]</Data><Data Key="Path">[INSTALLDIR]</Data></Section>
  </File>)");
  WriteBytes(kProductIni, "[S]\r\nK=old\r\n");
  // Runs the immediate prepare action in its own session, then passes the property it sets to the
  // write action as CustomActionData.
  MSIHANDLE session = Immediate(FirstInstall({{L"ODD", GetParam().value}}));
  // The prepare action still returns 0 with these values, so the installation is not stopped by
  // it.
  EXPECT_EQ(PlmPrepareWriteIni(session), 0u);
  std::optional<std::wstring> actionData = standin::Property(session, L"PlmWriteIni");
  // If the prepare action set no property, the writer runs with empty data.
  Write(actionData.value_or(L""));

  // The action data carries no resolved description, so the writer gets no document and the user's
  // file keeps its old bytes.
  EXPECT_THAT(actionData.value_or(L""), Not(HasSubstr(L"Resolved=")));
  EXPECT_EQ(ReadBytes(kProductIni), "[S]\r\nK=old\r\n");
  EXPECT_THAT(Log(), HasSubstr(L", nothing for PlmWriteIni to write\r\n"));
  EXPECT_THAT(Log(), HasSubstr(L" !=> No document provided\r\n"));
  EXPECT_THAT(Log(), Not(HasSubstr(L"PlmWriteIni complete")));
}

// U+0001 and an unpaired high surrogate are characters that XML 1.0 text cannot hold.
INSTANTIATE_TEST_SUITE_P(Values, UnsavedWorkingCopyTest,
                         ::testing::Values(UnsavedCase{.name = "ControlCharacter", .value = L"a\x01z"},
                                           UnsavedCase{.name = "UnpairedSurrogate",
                                                       .value = std::wstring(L"a") + wchar_t(0xD800)}),
                         CaseName<UnsavedCase>);

// Six Cyrillic letters, which an 8-bit file cannot hold. They appear as six "?" in the
// EightBitWithContent case.
constexpr wchar_t kCyrillic[] = L"\u041f\u0440\u043e\u0435\u043a\u0442";
constexpr wchar_t kLost[] = L"        !=> The file cannot hold every character of the value, some are lost\r\n";

struct UnicodeCase {
  const char* name;
  // The file before the installation; null: there is none.
  const char* existing;
  std::wstring value;
  bool unicode;
  std::wstring stored;
  bool lost;
};

class EmptyUnicodeFileTest : public IniDeploymentTest, public ::testing::WithParamInterface<UnicodeCase> {};

// The description asks for a Unicode file. A missing or zero-byte file is started with the FF FE
// byte order mark and logged as created. A file with 8-bit content is not converted.
TEST_P(EmptyUnicodeFileTest, IsStartedAsUnicode) {
  const UnicodeCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">
    <Section Name="S"><Data Key="K">[NAME]</Data></Section>
  </File>)");
  if (c.existing != nullptr) WriteBytes(kProductIni, c.existing);
  Install(FirstInstall({{L"NAME", c.value}}));

  // rfind with position 0 only tests whether the file starts with the byte order mark.
  EXPECT_EQ(ReadBytes(kProductIni).rfind("\xFF\xFE", 0) == 0, c.unicode);
  EXPECT_EQ(Value(kProductIni, L"S", L"K"), c.stored);
  EXPECT_EQ(Log().find(L"  => Created Unicode " + std::wstring(kProductIni)) != std::wstring::npos, c.unicode);
  EXPECT_EQ(Log().find(kLost) != std::wstring::npos, c.lost);
}

// EightBitHoldsTheText is padded with blanks. Its stored value lacks them but keeps the quotes,
// and é fits the 8-bit file, so no loss is logged.
INSTANTIATE_TEST_SUITE_P(Files, EmptyUnicodeFileTest,
                         ::testing::Values(UnicodeCase{.name = "NoBytes",
                                                       .existing = "",
                                                       .value = kCyrillic,
                                                       .unicode = true,
                                                       .stored = kCyrillic,
                                                       .lost = false},
                                           UnicodeCase{.name = "Missing",
                                                       .existing = nullptr,
                                                       .value = kCyrillic,
                                                       .unicode = true,
                                                       .stored = kCyrillic,
                                                       .lost = false},
                                           // An 8-bit file with content stays as it is; the text it cannot hold is
                                           // lost, and the log says so.
                                           UnicodeCase{.name = "EightBitWithContent",
                                                       .existing = "[S]\r\nK=old\r\n",
                                                       .value = kCyrillic,
                                                       .unicode = false,
                                                       .stored = L"??????",
                                                       .lost = true},
                                           UnicodeCase{.name = "EightBitHoldsTheText",
                                                       .existing = "[S]\r\nK=old\r\n",
                                                       .value = L" \"Caf\u00e9\" ",
                                                       .unicode = false,
                                                       .stored = L"\"Caf\u00e9\"",
                                                       .lost = false}),
                         CaseName<UnicodeCase>);

// A folder outside the product's own data, holding files and a subfolder the refused File must not
// reach.
constexpr wchar_t kVendor[] = L"C:\\Program Files\\Vendor";

struct FolderNameCase {
  const char* name;
  std::string fileName;
  // The path the File names, as the refusal shows it.
  std::wstring path;
};

class FolderNameTest : public IniDeploymentTest, public ::testing::WithParamInterface<FolderNameCase> {};

// Planted files and the access entries of the folder, its subfolder and both files are recorded
// first. The description's File then names the subfolder itself, its parent or a file outside it,
// with AddACE="yes". Contents and access entries must all come out unchanged.
TEST_P(FolderNameTest, IsRefusedAndNoGrantReachesTheFolder) {
  const FolderNameCase& c = GetParam();
  WriteBytes(std::wstring(kVendor) + L"\\a.ini", "[A]\r\nX=1\r\n");
  WriteBytes(std::wstring(kVendor) + L"\\Sub\\b.ini", "[B]\r\nY=2\r\n");
  const std::vector<std::wstring> held{kVendor, std::wstring(kVendor) + L"\\a.ini", std::wstring(kVendor) + L"\\Sub",
                                       std::wstring(kVendor) + L"\\Sub\\b.ini"};
  std::vector<std::vector<AccessEntry>> entries(held.size());
  // entries is sized first so transform has an output range, one list of access entries per held
  // path.
  std::transform(held.begin(), held.end(), entries.begin(), AccessEntries);
  std::map<fs::path, std::string> before = Snapshot(kVendor);
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name=")" + c.fileName + R"(" Path="C:\Program Files\Vendor\Sub\" AddACE="yes">
    <Section Name="A"><Data Key="X">planted</Data></Section>
  </File>)" + kLegitimateFile);
  Install(FirstInstall());

  EXPECT_EQ(Snapshot(kVendor), before);
  for (std::size_t i = 0; i < held.size(); ++i) {
    EXPECT_EQ(AccessEntries(held[i]), entries[i]) << testing::PrintToString(held[i]);
    EXPECT_FALSE(EveryUserMay(held[i], GENERIC_WRITE)) << testing::PrintToString(held[i]);
  }
  // The refusal shows Path and Name joined as written. The name is widened byte by byte, which
  // holds for these ASCII names.
  EXPECT_THAT(Log(), HasSubstr(L"  ==> File: " + c.path + L"\r\n  !=> Refused " + c.path + L": the Name \"" +
                               std::wstring(c.fileName.begin(), c.fileName.end()) +
                               L"\" names no file of its own in the Path\r\n"));
  // The legitimate file is written and opened to every user as before.
  EXPECT_EQ(Value(kProductIni, L"S", L"K"), L"v");
  EXPECT_TRUE(EveryUserMay(kProductIni, GENERIC_WRITE));
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

// An empty name gives the folder path with its trailing backslash. "." and ".." name the folder or
// its parent. Windows drops trailing dots and blanks from a path part, so ". ." names the
// subfolder. "..\a.ini" and "../a.ini" name the planted Vendor\a.ini outside the Path.
INSTANTIATE_TEST_SUITE_P(
    Names, FolderNameTest,
    ::testing::Values(
        FolderNameCase{.name = "Empty", .fileName = "", .path = L"C:\\Program Files\\Vendor\\Sub\\"},
        FolderNameCase{.name = "Dot", .fileName = ".", .path = L"C:\\Program Files\\Vendor\\Sub\\."},
        FolderNameCase{.name = "DotDot", .fileName = "..", .path = L"C:\\Program Files\\Vendor\\Sub\\.."},
        FolderNameCase{.name = "OnlyDotsAndBlanks", .fileName = ". .", .path = L"C:\\Program Files\\Vendor\\Sub\\. ."},
        FolderNameCase{
            .name = "Backslash", .fileName = "..\\a.ini", .path = L"C:\\Program Files\\Vendor\\Sub\\..\\a.ini"},
        FolderNameCase{.name = "Slash", .fileName = "../a.ini", .path = L"C:\\Program Files\\Vendor\\Sub\\../a.ini"}),
    CaseName<FolderNameCase>);

// The file the stage functions make unwritable. The test then expects the product INI to keep its
// old bytes.
constexpr wchar_t kUsersIni[] = L"C:\\Users\\pat\\Pelmo\\Pelmo.ini";

// One way of making the write fail. stage returns the handle to close afterwards, or
// INVALID_HANDLE_VALUE for none.
struct FailedWriteCase {
  const char* name;
  // Makes the write fail; returns what to release afterwards.
  std::function<HANDLE()> stage;
};

class FailedWriteTest : public IniDeploymentTest, public ::testing::WithParamInterface<FailedWriteCase> {};

// The description asks for a grant. When the write fails, no access entry is added at all and the
// action still completes.
TEST_P(FailedWriteTest, GrantsNothing) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kLegitimateFile);
  WriteBytes(kProductIni, "[S]\r\nK=old\r\n");
  HANDLE held = GetParam().stage();
  Install(FirstInstall());
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

  EXPECT_EQ(ReadBytes(kProductIni), "[S]\r\nK=old\r\n");
  EXPECT_FALSE(EveryUserMay(kProductIni, GENERIC_WRITE));
  EXPECT_THAT(Log(), HasSubstr(L"    !=> Not granting GENERIC_WRITE on " + std::wstring(kProductIni) +
                               L": it was not written\r\n"));
  EXPECT_THAT(Log(), Not(HasSubstr(L"ACE: GRANT_ACCESS")));
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedWriteTest,
                         ::testing::Values(FailedWriteCase{.name = "ReadOnly",
                                                           .stage =
                                                               [] {
                                                                 // Read-only is an attribute rather than an open
                                                                 // handle, so nothing needs closing afterwards.
                                                                 SetFileAttributesW(kUsersIni, FILE_ATTRIBUTE_READONLY);
                                                                 return INVALID_HANDLE_VALUE;
                                                               }},
                                           // The running product holds it without sharing writing.
                                           FailedWriteCase{.name = "HeldByTheProduct",
                                                           .stage =
                                                               [] {
                                                                 // Only FILE_SHARE_READ is granted, so any open for
                                                                 // writing fails while this handle stays open.
                                                                 return CreateFileW(
                                                                     kUsersIni, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                                                               }}),
                         CaseName<FailedWriteCase>);

// The size the product INI is grown to before the installation.
struct SizeCase {
  const char* name;
  std::uintmax_t size;
};

class OversizedFileTest : public IniDeploymentTest, public ::testing::WithParamInterface<SizeCase> {};

// An oversized product INI is left out, while a second File in the same description is written and
// granted as usual.
TEST_P(OversizedFileTest, IsRefusedAndTheInstallationGoesOn) {
  const SizeCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", std::string(kLegitimateFile) + R"(
  <File Name="Identity.ini" Path="[INSTALLDIR]" AddACE="yes">
    <Section Name="Folders"><Data Key="A">v</Data></Section>
  </File>)");
  // These 12 bytes stay at the start. resize_file pads the rest with zero bytes up to c.size.
  WriteBytes(kProductIni, "[S]\r\nK=old\r\n");
  fs::resize_file(Host(kProductIni), c.size);
  // Prepare and Write run apart so the prepared data's first field can be inspected. Its manifest
  // lists Identity.ini but not the refused file.
  std::wstring actionData = Prepare(FirstInstall());
  Write(actionData);

  EXPECT_EQ(fs::file_size(Host(kProductIni)), c.size);
  std::string head(12, '\0');
  std::ifstream(Host(kProductIni), std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, "[S]\r\nK=old\r\n");
  EXPECT_FALSE(EveryUserMay(kProductIni, GENERIC_WRITE));
  // The log gives the exact size and the cap. For JustOverTheCap, the size is kLargestFileRead +
  // 1.
  EXPECT_THAT(Log(), HasSubstr(L"  !=> Refused " + std::wstring(kProductIni) + L": it holds " +
                               std::to_wstring(c.size) + L" bytes, more than the " +
                               std::to_wstring(fsutil::kLargestFileRead) + L" a file the actions read may hold\r\n"));
  std::wstring identity = std::wstring(kInstallFolder) + L"Identity.ini";
  EXPECT_THAT(ManifestPaths(Fields(actionData)[0]), AllOf(Contains(identity), Not(Contains(kProductIni))));
  EXPECT_EQ(Value(identity, L"Folders", L"A"), L"v");
  EXPECT_TRUE(EveryUserMay(identity, GENERIC_WRITE));
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

// One byte past the cap tests the boundary. 1 << 30 is 1073741824 bytes, far beyond it.
INSTANTIATE_TEST_SUITE_P(Sizes, OversizedFileTest,
                         ::testing::Values(SizeCase{.name = "JustOverTheCap", .size = fsutil::kLargestFileRead + 1},
                                           SizeCase{.name = "SparseGibibyte", .size = std::uintmax_t{1} << 30}),
                         CaseName<SizeCase>);

}  // namespace
}  // namespace inideploy_test
