// Unlucky and hostile input (typed values, odd files an editor or an interrupted write left, paths
// with separators, planted links) never loses, corrupts or exposes a user's data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "actions/exports.h"
#include "ini_deployment_test.h"
#include "inideploy/description_record.h"

namespace inideploy_test {
namespace {

namespace fs = std::filesystem;

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Line breaks in names and values.

struct LineBreakCase {
  const char* name;
  std::string sectionName;
  std::string data;
  Properties properties;
  std::wstring refusal;
  // The other key of the section is written: only the entry with the line break is refused.
  bool otherKeyWritten;
};

class LineBreakTest : public IniDeploymentTest, public ::testing::WithParamInterface<LineBreakCase> {};

// Writes a description whose section holds one entry with a line break next to a plain "Other"
// key, runs a whole installation, then checks the product INI from three sides: no injected header
// or key, the right fate for "Other", and the exact refusal line in the log.
TEST_P(LineBreakTest, EntryIsRefusedAndAddsNoLines) {
  const LineBreakCase& c = GetParam();
  // The section name and data are spliced raw into the XML, so character references such as
  // &#13;&#10; reach the installation as real line breaks once the description is parsed.
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name=")" + c.sectionName + R"(">)" + c.data + R"(<Data Key="Other">ok</Data></Section>
  </File>)");
  Install(FirstInstall(c.properties));

  std::wstring text = IniText(kProductIni);
  // Had a line break got through, the file would gain a "[Partitions]" header with "Username=evil"
  // under it; both words must be absent.
  EXPECT_THAT(text, Not(HasSubstr(L"Partitions"))) << text;
  EXPECT_THAT(text, Not(HasSubstr(L"Username"))) << text;
  // A refused key still lets section S get Other=ok, while a refused section name drops the whole
  // section, so the fixture's Value reports "<missing>".
  EXPECT_EQ(Value(kProductIni, L"S", L"Other"), c.otherKeyWritten ? L"ok" : L"<missing>");
  EXPECT_THAT(Log(), HasSubstr(c.refusal + L"\r\n"));
  // A refusal does not end the run: the writer still logs its completion.
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

// The indent is part of the expected line: eight spaces before a key refusal, four before a
// section refusal.
constexpr wchar_t kKeyRefused[] = L"        !=> The key or its value holds a line break, key not written";
constexpr wchar_t kSectionRefused[] = L"    !=> The section name holds a line break, section not written";

// Five routes to a line break: CR LF and bare LF in a property value, character references in a
// value, in a key name and in the section name; "[\[]" and "[\]]" are installer escapes for
// literal brackets.
INSTANTIATE_TEST_SUITE_P(
    Entries, LineBreakTest,
    ::testing::Values(
        LineBreakCase{"ValueTypedIntoAProperty",
                      "S",
                      R"(<Data Key="User">[TYPED]</Data>)",
                      {{L"TYPED", L"v\r\n[Partitions]\r\nUsername=evil"}},
                      kKeyRefused,
                      true},
        LineBreakCase{"LineFeedOnly",
                      "S",
                      R"(<Data Key="User">[TYPED]</Data>)",
                      {{L"TYPED", L"v\n[Partitions]\nUsername=evil"}},
                      kKeyRefused,
                      true},
        LineBreakCase{"CharacterReferencesInTheValue",
                      "S",
                      R"(<Data Key="User">v&#13;&#10;[\[]Partitions[\]]&#13;&#10;Username=evil</Data>)",
                      {},
                      kKeyRefused,
                      true},
        LineBreakCase{
            "KeyName", "S", R"(<Data Key="K&#10;[Partitions]&#10;Username">evil</Data>)", {}, kKeyRefused, true},
        LineBreakCase{"SectionName",
                      "S]&#13;&#10;[Partitions]&#13;&#10;Username=evil&#13;&#10;[T",
                      "",
                      {},
                      kSectionRefused,
                      false}),
    CaseName<LineBreakCase>);

// A key-less section of the description.

struct KeylessCase {
  const char* name;
  // The product INI file before the installation; null: there is none.
  const char* existing;
  // The whole expected product INI text, written with bare "\n" ends though the files laid down
  // beforehand use "\r\n".
  std::wstring expected;
  // The section the description lists without keys.
  const char* keyless = "Colors";
};

class KeylessSectionTest : public IniDeploymentTest, public ::testing::WithParamInterface<KeylessCase> {};

// The comparison covers the whole text, so section order, repeated headers and the user's own keys
// all have to come out exactly as expected.
TEST_P(KeylessSectionTest, ExistsAfterwardsAndKeepsTheUsersKeys) {
  const KeylessCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", std::string(R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name=")") + c.keyless + R"("/>
    <Section Name="UI"><Data Key="Mode">dark</Data></Section>
  </File>)");
  // A null existing leaves no product INI at all before the installation.
  if (c.existing != nullptr) WriteBytes(kProductIni, c.existing);
  Install(FirstInstall());
  EXPECT_EQ(IniText(kProductIni), c.expected);
}

// With "[Colors]" twice, both headers and Red=255 stay where they were and only Mode changes;
// "[colors]" counts as the same section, so none is added; a missing section is appended after
// "[UI]"; a missing file follows the description's order.
INSTANTIATE_TEST_SUITE_P(
    Files, KeylessSectionTest,
    ::testing::Values(KeylessCase{"KeysUnderASecondHeader", "[Colors]\r\n[UI]\r\nMode=light\r\n[Colors]\r\nRed=255\r\n",
                                  L"[Colors]\n[UI]\nMode=dark\n[Colors]\nRed=255\n"},
                      KeylessCase{"KeysUnderTheFirstHeader", "[Colors]\r\nRed=255\r\n[UI]\r\nMode=light\r\n",
                                  L"[Colors]\nRed=255\n[UI]\nMode=dark\n"},
                      KeylessCase{"NameInOtherCase", "[colors]\r\nRed=255\r\n",
                                  L"[colors]\nRed=255\n[UI]\nMode=dark\n"},
                      // Beyond ASCII, letters in another case make another section, as the profile
                      // functions name sections: the user's "ä" is not the description's "Ä".
                      KeylessCase{"NameInOtherCaseBeyondAscii", "[\xE4]\r\nRed=255\r\n",
                                  L"[\u00E4]\nRed=255\n[\u00C4]\n[UI]\nMode=dark\n", "\xC3\x84"},
                      KeylessCase{"SectionMissing", "[UI]\r\nMode=light\r\n", L"[UI]\nMode=dark\n[Colors]\n"},
                      KeylessCase{"FileMissing", nullptr, L"[Colors]\n[UI]\nMode=dark\n"}),
    CaseName<KeylessCase>);

// The deployment INI file.

constexpr char kGeneratingDescription[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">
    <Section Name="Directories"><Data Key="P">[INSTALLDIR]</Data></Section>
  </File>)";
// WithDeployIni always sets the deployment file name and the package path together; the package
// sits under D:\Media\A\B.
constexpr wchar_t kDeployIni[] = L"D:\\Media\\CustomSettings\\deploy.ini";

Properties WithDeployIni(Properties properties) {
  properties[L"PELMOINIDEPLOY"] = L"deploy.ini";
  properties[L"OriginalDatabase"] = L"D:\\Media\\A\\B\\x.msi";
  return properties;
}

struct KeylessDeployCase {
  const char* name;
  std::string deployIni;
};

class KeylessDeployIniTest : public IniDeploymentTest, public ::testing::WithParamInterface<KeylessDeployCase> {};

TEST_P(KeylessDeployIniTest, IsNotLaidOverTheProductIni) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kGeneratingDescription);
  WriteBytes(kDeployIni, GetParam().deployIni);
  std::wstring actionData = Prepare(WithDeployIni(FirstInstall()));
  // Field index 3 of the action data is the deployment copy's path, which the log lines below
  // name.
  std::wstring deployCopy = Fields(actionData).at(3);
  Write(actionData);

  // Only the generated key remains, P set to the install folder, and Unicode="yes" makes the file
  // begin with the FF FE mark.
  EXPECT_EQ(IniText(kProductIni), L"[Directories]\nP=" + std::wstring(kInstallFolder) + L"\n");
  EXPECT_THAT(ReadBytes(kProductIni), StartsWith("\xFF\xFE"));
  // None of these deployment files holds a key, so the copy is reported empty and the product INI
  // is kept as generated rather than laid over.
  EXPECT_THAT(Log(), HasSubstr(L"  !=> Deploy Ini " + deployCopy + L" is empty, keeping " + kProductIni + L"\r\n"));
  EXPECT_THAT(Log(), Not(HasSubstr(L"Copied " + deployCopy)));
}

// A byte order mark alone, blank lines, comments, and headers without keys: each case has no line
// of the form key=value.
INSTANTIATE_TEST_SUITE_P(DeploymentFiles, KeylessDeployIniTest,
                         ::testing::Values(KeylessDeployCase{"Utf16ByteOrderMarkOnly", "\xFF\xFE"},
                                           KeylessDeployCase{"Utf8ByteOrderMarkOnly", "\xEF\xBB\xBF"},
                                           KeylessDeployCase{"BlankLines", "\r\n  \r\n\r\n"},
                                           KeylessDeployCase{"CommentsOnly", "; settings\r\n;Username=x\r\n"},
                                           KeylessDeployCase{"HeadersAndCommentsOnly",
                                                             "[Partitions]\r\n; none yet\r\n[Custom]\r\n"}),
                         CaseName<KeylessDeployCase>);

struct DeployCopyCase {
  const char* name;
  // The deployment file; null: it is missing.
  const char* deployIni;
  // When true, the product INI exists and is held open without sharing while the writer runs.
  bool holdProductIni;
};

class DeployCopyTest : public IniDeploymentTest, public ::testing::WithParamInterface<DeployCopyCase> {};

// The administrator's file carries their "Username": no copy of it is made anywhere, whatever the
// deployment step finds.
TEST_P(DeployCopyTest, LeavesNoCopyBehind) {
  const DeployCopyCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kGeneratingDescription);
  if (c.deployIni != nullptr) WriteBytes(kDeployIni, c.deployIni);
  std::wstring actionData = Prepare(WithDeployIni(FirstInstall()));
  HANDLE held = INVALID_HANDLE_VALUE;
  if (c.holdProductIni) {
    WriteBytes(kProductIni, "[Directories]\r\nP=old\r\n");
    // A share mode of 0 makes every other open of the file fail until the handle is closed.
    held = CreateFileW(kProductIni, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
  }
  Write(actionData);
  // The handle is closed only when it was opened, after the writer is done.
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

  // The writer's backup set, the run's own, lies there until a commit.
  for (const auto& entry : std::filesystem::directory_iterator(Host(L"C:\\Temp"))) {
    // Entries named "PlmIni-" are the run's own backup sets and are allowed; any other entry must
    // be the log.
    if (!entry.path().filename().string().starts_with("PlmIni-")) {
      EXPECT_EQ(entry.path().filename(), "PelmoCustom.log");
    }
  }
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

INSTANTIATE_TEST_SUITE_P(
    DeploymentSteps, DeployCopyTest,
    ::testing::Values(DeployCopyCase{"LaidOver", "[Partitions]\r\nUsername=admin\r\n[Custom]\r\nK=V\r\n", false},
                      DeployCopyCase{"ReadOnlyDeploymentFile", "[Custom]\r\nK=V\r\n", false},
                      DeployCopyCase{"EmptyCopyNotLaidOver", nullptr, false},
                      DeployCopyCase{"ProductIniHeld", "[Custom]\r\nK=V\r\n", true}),
    CaseName<DeployCopyCase>);

// A ";" in a path of the write action's data.

struct SeparatorCase {
  const char* name;
  std::wstring tempFolder;
  std::wstring documentFolder;
};

class PathSeparatorTest : public IniDeploymentTest, public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(PathSeparatorTest, PathsReachTheWriteActionWhole) {
  const SeparatorCase& c = GetParam();
  // The fixture's setup is copied and only the temporary folder changed before the machine is
  // rebuilt.
  standin::MachineSetup setup = setup_;
  setup.tempFolder = c.tempFolder;
  ResetMachine(setup);
  // The description is found in the source folder only, so it is copied to the document folder.
  PutDescription(L"E:\\Source\\inifile.xml", kGeneratingDescription);
  WriteBytes(kDeployIni, "[Custom]\r\nK=V\r\n");
  std::wstring actionData = Prepare(WithDeployIni(
      FirstInstall({{L"INI_FILE_DOCUMENT", c.documentFolder}, {L"SRC_INI_FILE_DOCUMENT", L"E:\\Source\\"}})));
  Write(actionData);

  // The deployment file is laid over the product INI, and the generated content is kept beside it
  // with ".gen" appended.
  EXPECT_EQ(IniText(kProductIni), L"[Custom]\nK=V\n");
  EXPECT_EQ(IniText(std::wstring(kProductIni) + L".gen"), L"[Directories]\nP=" + std::wstring(kInstallFolder) + L"\n");
  // The copy placed in the document folder is the source bytes followed by an empty placement
  // record.
  EXPECT_EQ(ReadBytes(c.documentFolder + L"inifile.xml"),
            inideploy::WithPlacementRecord(ReadBytes(L"E:\\Source\\inifile.xml"), {}));
  // Nothing lands at a path cut at the ";".
  for (const wchar_t* cut : {L"C:\\Program Files\\Maker", L"C:\\Temp\\a", L"b\\bex1.xml", L"C:\\b\\bex1.xml"}) {
    EXPECT_FALSE(Exists(cut)) << testing::PrintToString(std::wstring(cut));
  }
  // The log is read from the rebuilt temporary folder, so its path may itself hold the ";".
  std::wstring log = testing_support::FromUtf16(ReadBytes(c.tempFolder + L"PelmoCustom.log"));
  EXPECT_THAT(log, HasSubstr(L" => Target Ini File: " + c.documentFolder + L"inifile.xml\r\n"));
  EXPECT_THAT(log, HasSubstr(L"PlmWriteIni complete"));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PathSeparatorTest,
    ::testing::Values(SeparatorCase{"TemporaryFolder", L"C:\\Temp\\a;b\\", L"C:\\Docs\\"},
                      SeparatorCase{"DocumentFolder", L"C:\\Temp\\", L"C:\\Program Files\\Maker;Pelmo\\"},
                      SeparatorCase{"Both", L"C:\\Temp\\a;;b;\\", L"C:\\Program Files\\Maker;Pelmo\\"}),
    CaseName<SeparatorCase>);

// An older prepare action named working files in a folder; the write action reads no file the
// immediate phase left, reads the fields as they were and writes nothing.
struct OlderDataCase {
  const char* name;
  std::wstring customActionData;
  std::wstring fields;
};

class OlderActionDataTest : public IniDeploymentTest, public ::testing::WithParamInterface<OlderDataCase> {};

TEST_P(OlderActionDataTest, ReadsAsItAlwaysDidAndUsesNoWorkingFile) {
  // This file names the fixture's product INI folder, so had the writer read it, kProductIni would
  // exist afterwards.
  PutDescription(L"C:\\Temp\\resolved.xml", R"(
  <File Name="Pelmo.ini" Path="C:\Users\pat\Pelmo\">
    <Section Name="S"><Data Key="K">v</Data></Section>
  </File>)");
  // Old-style data goes to the writer directly, with no prepare step before it.
  Write(GetParam().customActionData);
  EXPECT_FALSE(Exists(kProductIni));
  // A single-space field is logged as empty: in "FourFields" the " " leaves the target empty, "0"
  // is the language pack, the fourth field is the deployment file, and the named "ResolvedHash=00"
  // is passed over.
  EXPECT_THAT(Log(), HasSubstr(GetParam().fields));
  EXPECT_THAT(Log(), HasSubstr(L" !=> No document provided\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Data, OlderActionDataTest,
    ::testing::Values(OlderDataCase{"ThreeFields", L"C:\\Temp\\resolved.xml; ;C:\\Docs\\inifile.xml;",
                                    L" => Inifile Temp Document: \r\n"
                                    L" => Standlone language pack: \r\n"
                                    L" => Target Ini File: C:\\Docs\\inifile.xml\r\n => Deploy Ini: \r\n"},
                      OlderDataCase{"FourFields", L"C:\\Temp\\resolved.xml;0; ;C:\\Temp\\bex2.ini;ResolvedHash=00;",
                                    L" => Inifile Temp Document: \r\n"
                                    L" => Standlone language pack: 0\r\n => Target Ini File: \r\n"
                                    L" => Deploy Ini: C:\\Temp\\bex2.ini\r\n"}),
    CaseName<OlderDataCase>);

// A working copy that could not be saved resolved.

struct UnsavedCase {
  const char* name;
  std::wstring value;
};

class UnsavedWorkingCopyTest : public IniDeploymentTest, public ::testing::WithParamInterface<UnsavedCase> {};

TEST_P(UnsavedWorkingCopyTest, IsNeverApplied) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="C:\Users\pat\Pelmo\">
    <Section Name="S"><Data Key="K">[ODD]</Data><Data Key="Path">[INSTALLDIR]</Data></Section>
  </File>)");
  WriteBytes(kProductIni, "[S]\r\nK=old\r\n");
  // The value typed into ODD goes into a key of the description.
  MSIHANDLE session = Immediate(FirstInstall({{L"ODD", GetParam().value}}));
  // The prepare step still returns success: a description it cannot save resolved is not an
  // installation failure.
  EXPECT_EQ(PlmPrepareWriteIni(session), 0u);
  std::optional<std::wstring> actionData = standin::Property(session, L"PlmWriteIni");
  // When no action data was set, the writer is handed an empty string.
  Write(actionData.value_or(L""));

  EXPECT_THAT(actionData.value_or(L""), Not(HasSubstr(L"Resolved=")));
  // The product INI keeps its bytes exactly, old value included.
  EXPECT_EQ(ReadBytes(kProductIni), "[S]\r\nK=old\r\n");
  EXPECT_THAT(Log(), HasSubstr(L", nothing for PlmWriteIni to write\r\n"));
  EXPECT_THAT(Log(), HasSubstr(L" !=> No document provided\r\n"));
  EXPECT_THAT(Log(), Not(HasSubstr(L"PlmWriteIni complete")));
}

// A control character and a lone high surrogate are the two values tried.
INSTANTIATE_TEST_SUITE_P(Values, UnsavedWorkingCopyTest,
                         ::testing::Values(UnsavedCase{"ControlCharacter", L"a\x01z"},
                                           UnsavedCase{"UnpairedSurrogate", std::wstring(L"a") + wchar_t(0xD800)}),
                         CaseName<UnsavedCase>);

// A product INI file of no bytes.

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

TEST_P(EmptyUnicodeFileTest, IsStartedAsUnicode) {
  const UnicodeCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">
    <Section Name="S"><Data Key="K">[NAME]</Data></Section>
  </File>)");
  // An empty existing string writes a file of zero bytes; null writes nothing.
  if (c.existing != nullptr) WriteBytes(kProductIni, c.existing);
  Install(FirstInstall({{L"NAME", c.value}}));

  // rfind with position 0 tests whether the file begins with the FF FE mark.
  EXPECT_EQ(ReadBytes(kProductIni).rfind("\xFF\xFE", 0) == 0, c.unicode);
  EXPECT_EQ(Value(kProductIni, L"S", L"K"), c.stored);
  EXPECT_EQ(Log().find(L"  => Created Unicode " + std::wstring(kProductIni)) != std::wstring::npos, c.unicode);
  EXPECT_EQ(Log().find(kLost) != std::wstring::npos, c.lost);
}

// The six Cyrillic letters become six "?" in an 8-bit file with content; in the last case the
// value's outer spaces are dropped while the quotes and "é" are stored.
INSTANTIATE_TEST_SUITE_P(Files, EmptyUnicodeFileTest,
                         ::testing::Values(UnicodeCase{"NoBytes", "", kCyrillic, true, kCyrillic, false},
                                           UnicodeCase{"Missing", nullptr, kCyrillic, true, kCyrillic, false},
                                           // An 8-bit file with content stays as it is; the text it cannot hold is
                                           // lost, and the log says so.
                                           UnicodeCase{"EightBitWithContent", "[S]\r\nK=old\r\n", kCyrillic, false,
                                                       L"??????", true},
                                           UnicodeCase{"EightBitHoldsTheText", "[S]\r\nK=old\r\n", L" \"Caf\u00e9\" ",
                                                       false, L"\"Caf\u00e9\"", false}),
                         CaseName<UnicodeCase>);

// Links planted in the user's own folders.

constexpr wchar_t kVictim[] = L"C:\\Windows\\victim.ini";
constexpr char kVictimText[] = "[Secret]\r\nX=1\r\n";
// The fixture's product INI file, where a link is planted in place of the file.
constexpr wchar_t kPlantedIni[] = L"C:\\Users\\pat\\Pelmo\\Pelmo.ini";

struct LinkCase {
  const char* name;
  bool systemAccount;
  // Where the link is planted and what it leads to.
  std::wstring link;
  std::wstring target;
  std::wstring fileFolder;
  std::wstring fileName;
  bool deployment;
  // The path of the refusal line; empty: nothing is refused.
  std::wstring refused;
};

class LinkTest : public IniDeploymentTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkTest, TargetsReachedThroughALinkAreRefusedToTheSystemAccount) {
  const LinkCase& c = GetParam();
  standin::MachineSetup setup = setup_;
  setup.systemAccount = c.systemAccount;
  ResetMachine(setup);
  WriteBytes(kVictim, kVictimText);
  // Only the owner may read or write the victim file, so any grant of read access to every user
  // would show in the check below.
  fs::permissions(Host(kVictim), fs::perms::owner_read | fs::perms::owner_write);
  // A link to a folder and a link to a file are made by different calls, so the target's kind
  // picks which one.
  if (fs::is_directory(Host(c.target))) {
    fs::create_directory_symlink(Host(c.target), Host(c.link));
  } else {
    fs::create_symlink(Host(c.target), Host(c.link));
  }
  std::string fileFolder(c.fileFolder.begin(), c.fileFolder.end());
  std::string fileName(c.fileName.begin(), c.fileName.end());
  // AddACE="yes" asks for access to be granted on the written file, which is why a refused target
  // must not end up readable by every user.
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name=")" + fileName + R"(" Path=")" + fileFolder + R"(" AddACE="yes">
    <Section Name="S"><Data Key="K">v</Data></Section>
  </File>)");
  WriteBytes(kDeployIni, "[Custom]\r\nK=V\r\n");
  // The deployment variant also produces the ".gen" copy, which one case plants as a link.
  Install(c.deployment ? WithDeployIni(FirstInstall()) : FirstInstall());

  std::wstring refusal = L"  !=> Refused " + c.refused + L": it is a link or is reached through one\r\n";
  // Running as the user, the write goes through the link and changes the victim, and nothing is
  // refused.
  if (c.refused.empty()) {
    EXPECT_NE(ReadBytes(kVictim), kVictimText);
    EXPECT_THAT(Log(), Not(HasSubstr(L"Refused")));
  } else {
    // Under the system account the victim keeps its bytes and its owner-only access, and the log
    // names the refused path.
    EXPECT_EQ(ReadBytes(kVictim), kVictimText);
    EXPECT_FALSE(EveryUserMay(kVictim, GENERIC_READ));
    EXPECT_THAT(Log(), HasSubstr(refusal));
  }
  EXPECT_THAT(Log(), HasSubstr(L"PlmWriteIni complete"));
}

// The link is the product INI itself, a folder in its path, a folder given as a literal path, or
// the generated copy; the last case runs the first as the user.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkTest,
    ::testing::Values(LinkCase{"ProductIniIsALink", true, kPlantedIni, kVictim, L"[UserDataCacheFolder]", L"Pelmo.ini",
                               false, kPlantedIni},
                      LinkCase{"FolderIsALink", true, L"C:\\Users\\pat\\Pelmo\\Sub", L"C:\\Windows",
                               L"[UserDataCacheFolder]Sub\\", L"victim.ini", false,
                               L"C:\\Users\\pat\\Pelmo\\Sub\\victim.ini"},
                      LinkCase{"UpperFolderIsALink", true, L"C:\\Users\\pat\\Data", L"C:\\Windows",
                               L"C:\\Users\\pat\\Data\\", L"victim.ini", false, L"C:\\Users\\pat\\Data\\victim.ini"},
                      LinkCase{"GeneratedCopyIsALink", true, std::wstring(kPlantedIni) + L".gen", kVictim,
                               L"[UserDataCacheFolder]", L"Pelmo.ini", true, std::wstring(kPlantedIni) + L".gen"},
                      LinkCase{"ProductIniIsALinkAsTheUser", false, kPlantedIni, kVictim, L"[UserDataCacheFolder]",
                               L"Pelmo.ini", false, L""}),
    CaseName<LinkCase>);

}  // namespace
}  // namespace inideploy_test
