// PlmSetCustomProperties driven through installer sessions of the stand-in.
#include <regex>

#include "actions/exports.h"
#include "property_action_test.h"

namespace actions_test {
namespace {

using Properties = std::map<std::wstring, std::wstring>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// An empty fixture that gives these tests their own suite name over PropertyActionTest.
class CustomPropertiesTest : public PropertyActionTest {};

// regex_match must match the whole text: braces around 8-4-4-4-12 uppercase hex digits, so
// "{abcdef01-not-a-guid}" and any lowercase GUID fail.
bool IsGuidText(const std::wstring& text) {
  static const std::wregex form(L"\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  return std::regex_match(text, form);
}

// One run of the action: the label traced on failure, the properties the session starts with, and
// the value Reinstalled must end with.
struct ReinstalledCase {
  const char* run;
  Properties properties;
  std::optional<std::wstring> reinstalled;  // nullopt: removed
};

TEST_F(CustomPropertiesTest, ReinstalledMarksRepairsOnly) {
  // As the cases show, Reinstalled ends up TRUE only when REINSTALL is set alongside Installed. A
  // TRUE given beforehand, as in the first installation, is removed.
  const ReinstalledCase cases[] = {
      {"first installation", {{L"Reinstalled", L"TRUE"}}, std::nullopt},
      {"plain repair", {{L"Installed", L"1"}, {L"REINSTALL", L"ALL"}}, L"TRUE"},
      {"registry repair", {{L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"REINSTALLMODE", L"omus"}}, L"TRUE"},
      {"file repair", {{L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"REINSTALLMODE", L"ecmus"}}, L"TRUE"},
      {"maintenance asking for nothing", {{L"Installed", L"1"}, {L"REINSTALLMODE", L"omus"}}, std::nullopt},
      {"feature added", {{L"Installed", L"1"}, {L"ADDLOCAL", L"Extras"}}, std::nullopt},
      {"deployment repair", {{L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"NIWSELECTION", L"1"}}, L"TRUE"},
      {"patch", {{L"Installed", L"1"}, {L"PATCH", L"C:\\p.msp"}}, std::nullopt},
      {"removal", {{L"Installed", L"1"}, {L"REMOVE", L"ALL"}}, std::nullopt},
      {"change of features", {{L"Installed", L"1"}, {L"CP_ADDREMOVE", L"1"}}, std::nullopt},
      {"secondary installation", {{L"Installed", L"1"}, {L"QOBE_SECONDARY_INSTALL", L"1"}}, std::nullopt},
  };
  for (const ReinstalledCase& c : cases) {
    SCOPED_TRACE(c.run);
    // NextCase comes before Immediate so that each case makes its session after it.
    NextCase();
    MSIHANDLE session = Immediate(c.properties);
    EXPECT_EQ(PlmSetCustomProperties(session), 0u);
    EXPECT_EQ(PropertyOf(session, L"Reinstalled"), c.reinstalled);
    // A removed property shows as empty, so the expected Set line ends in ": " and the condition
    // evaluates as FALSE.
    std::wstring shown = c.reinstalled.value_or(L"");
    std::vector<std::wstring> lines = ActionLogLines();
    // Only the first two log lines are compared. A shorter log is padded with empty strings, so a
    // missing line fails as a mismatch rather than by reading out of range.
    lines.resize(2);
    EXPECT_THAT(lines, ElementsAre(L"    => Set: Reinstalled: " + shown,
                                   std::wstring(L"    => Condition \"Reinstalled\" evaluates as ") +
                                       (shown.empty() ? L"FALSE" : L"TRUE")));
  }
}

// The two values joined into the identity path; an empty one is left unset.
struct IdentityCase {
  std::wstring manufacturer;
  std::wstring releaseName;
};

// The installer puts a property's value in as it stands: whatever a value holds that formatted
// text would expand (a hidden property's reference among them) is taken as written, and the path
// is never formatted. The hidden value is short, so the log would show it where it stands.
TEST_F(CustomPropertiesTest, IdentityPathJoinsManufacturerAndReleaseNameAsTheyStand) {
  // Each case holds a form that formatted text would expand: a property reference, a printf-style
  // field, a brace group, an escape, a file key or an environment reference. Every one must come
  // back exactly as written.
  const IdentityCase cases[] = {
      {L"Maker", L"2021"},
      {L"", L""},
      {L"[VENDOR] Ltd", L"[YEAR]"},
      {L"100%s Maker", L"%d"},
      {L"Maker", L"[LICENSE_PASSWORD]"},
      {L"[LICENSE_PASSWORD]", L"2027"},
      {L"Maker", L"[[KEYNAME]]"},
      {L"Maker", L"[\\[]"},
      {L"{[X]}", L"2027"},
      {L"Maker{[X]", L"}2027"},
      {L"Maker", L"{{[X]}}"},
      {L"Maker", L"[%PATH]"},
      {L"[#File]", L"2027"},
      {L"Maker", L"[~]"},
  };
  for (const IdentityCase& c : cases) {
    // Example: {"", ""} gives "\Pelmo\", because a property that is not set reads as empty.
    std::wstring identityPath = c.manufacturer + L"\\Pelmo\\" + c.releaseName;
    SCOPED_TRACE(testing::PrintToString(identityPath));
    NextCase();
    // These give each reference in the cases something to expand to, so a formatted result would
    // differ from the expected path. KEYNAME names the hidden property, which makes "[[KEYNAME]]"
    // a reference to it two steps deep.
    Properties properties{{L"VENDOR", L"Acme"},
                          {L"YEAR", L"2024"},
                          {L"X", L"x"},
                          {L"KEYNAME", L"LICENSE_PASSWORD"},
                          {L"LICENSE_PASSWORD", L"Zq7"},
                          {L"MsiHiddenProperties", L"LICENSE_PASSWORD"}};
    // Empty values are left out rather than set empty, so the {"", ""} case checks missing
    // properties.
    if (!c.manufacturer.empty()) properties[L"Manufacturer"] = c.manufacturer;
    if (!c.releaseName.empty()) properties[L"RELEASENAME"] = c.releaseName;
    MSIHANDLE session = Immediate(properties);
    EXPECT_EQ(PlmSetCustomProperties(session), 0u);
    EXPECT_EQ(PropertyOf(session, L"PLM_IDEN_PAR_PATH"), identityPath);
    std::vector<std::wstring> lines = ActionLogLines();
    // The installer's own messages are added so that the checks below cover both logs.
    for (const std::wstring& line : standin::InstallerLogMessages(session)) lines.push_back(line);
    for (const std::wstring& line : lines) {
      // The hidden value must not appear on any line, and no line may start with the msiString
      // prefix.
      EXPECT_THAT(line, Not(HasSubstr(L"Zq7")));
      EXPECT_THAT(line, Not(StartsWith(L"    => msiString: ")));
    }
  }
}

// A productTla of nullopt leaves ProductTLA unset. The switches are the values expected, in the
// order of names below.
struct EditionCase {
  std::optional<std::wstring> productTla;
  std::vector<std::wstring> switches;  // architecture, electrical, mechanical, structural
};

TEST_F(CustomPropertiesTest, DisciplineSwitchesFollowTheEditionCodeIgnoringCase) {
  // The preset value of every switch. It is expected back unchanged when the code is neither PLM
  // nor PLQ.
  const std::vector<std::wstring> kept{L"keep", L"keep", L"keep", L"keep"};
  // Letter case is ignored, but a leading blank is not trimmed: " PLM" changes nothing, just like
  // an unknown or missing code.
  const EditionCase cases[] = {
      {L"PLM", {L"1", L"0", L"0", L"0"}},
      {L"plm", {L"1", L"0", L"0", L"0"}},
      {L"PLQ", {L"0", L"1", L"1", L"0"}},
      {L"pLq", {L"0", L"1", L"1", L"0"}},
      {L"PLX", kept},
      {L" PLM", kept},
      {std::nullopt, kept},
  };
  const wchar_t* names[] = {L"PLM_APP_ARCH_BOOL", L"PLM_APP_ELEC_BOOL", L"PLM_APP_MECH_BOOL", L"PLM_APP_STRU_BOOL"};
  for (const EditionCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.productTla.value_or(L"(not set)")));
    NextCase();
    Properties properties;
    for (const wchar_t* name : names) properties[name] = L"keep";
    if (c.productTla) properties[L"ProductTLA"] = *c.productTla;
    MSIHANDLE session = Immediate(properties);
    EXPECT_EQ(PlmSetCustomProperties(session), 0u);
    std::vector<std::wstring> values;
    std::vector<std::wstring> expectedLines;
    for (std::size_t i = 0; i < 4; ++i) {
      // A removed switch reads as "(removed)", so deleting one fails as a value of its own.
      values.push_back(PropertyOf(session, names[i]).value_or(L"(removed)"));
      // Set lines are expected only when the switches change. For kept cases expectedLines stays
      // empty, so any PLM_APP_ Set line fails.
      if (c.switches != kept) expectedLines.push_back(std::wstring(L"    => Set: ") + names[i] + L": " + c.switches[i]);
    }
    EXPECT_EQ(values, c.switches);
    std::vector<std::wstring> switchLines;
    for (const std::wstring& line : ActionLogLines()) {
      if (line.starts_with(L"    => Set: PLM_APP_")) switchLines.push_back(line);
    }
    EXPECT_THAT(switchLines, ElementsAreArray(expectedLines));
  }
}

// The deployment value is copied without checking its form. The reinstall GUID is still newly made
// and must have the strict form.
TEST_F(CustomPropertiesTest, DeploymentGuidIsTakenAsItIs) {
  MSIHANDLE session = Immediate({{L"DEPLOYMENT_GUID", L"{abcdef01-not-a-guid}"}});
  EXPECT_EQ(PlmSetCustomProperties(session), 0u);
  EXPECT_EQ(PropertyOf(session, L"PLM_PELINI_GUID"), L"{abcdef01-not-a-guid}");
  std::wstring reinstallGuid = PropertyOf(session, L"PLM_PELINI_RE_GUID").value_or(L"");
  EXPECT_TRUE(IsGuidText(reinstallGuid)) << testing::PrintToString(reinstallGuid);
}

TEST_F(CustomPropertiesTest, WithoutDeploymentGuidBothGuidsAreNewAndDifferent) {
  MSIHANDLE session = Immediate();
  EXPECT_EQ(PlmSetCustomProperties(session), 0u);
  std::wstring installGuid = PropertyOf(session, L"PLM_PELINI_GUID").value_or(L"");
  std::wstring reinstallGuid = PropertyOf(session, L"PLM_PELINI_RE_GUID").value_or(L"");
  EXPECT_TRUE(IsGuidText(installGuid)) << testing::PrintToString(installGuid);
  EXPECT_TRUE(IsGuidText(reinstallGuid)) << testing::PrintToString(reinstallGuid);
  EXPECT_NE(installGuid, reinstallGuid);

  // A second run makes new ones again.
  MSIHANDLE again = Immediate();
  // The second call's return value is not checked; only the new GUIDs are.
  PlmSetCustomProperties(again);
  EXPECT_NE(PropertyOf(again, L"PLM_PELINI_GUID"), installGuid);
  EXPECT_NE(PropertyOf(again, L"PLM_PELINI_RE_GUID"), reinstallGuid);
}

TEST_F(CustomPropertiesTest, SeededMachinesRepeatTheirGuids) {
  // Resets the machine with the given seed and returns both GUIDs as a pair of optionals.
  auto guidsWithSeed = [this](std::uint64_t seed) {
    standin::MachineSetup setup;
    setup.guidSeed = seed;
    ResetMachine(setup);
    MSIHANDLE session = Immediate();
    PlmSetCustomProperties(session);
    return std::pair{PropertyOf(session, L"PLM_PELINI_GUID"), PropertyOf(session, L"PLM_PELINI_RE_GUID")};
  };
  auto first = guidsWithSeed(7);
  EXPECT_TRUE(IsGuidText(first.first.value_or(L"")));
  // The same seed must repeat the pair, and a different seed must change it.
  EXPECT_EQ(guidsWithSeed(7), first);
  EXPECT_NE(guidsWithSeed(8), first);
}

// The profile folder and project path start a session only when not empty. A written value of
// nullopt means PLM_S_PROJPATH is removed.
struct ProjectPathCase {
  std::wstring profileFolder;
  std::wstring projectPath;
  std::optional<std::wstring> written;  // nullopt: removed
};

TEST_F(CustomPropertiesTest, ProjectPathRefersToTheProfileFolderThroughTheEnvironment) {
  // The profile prefix is replaced in each ";"-separated entry. The match is case-sensitive, so
  // the lowercase path stays as it is. Without a profile folder the path stays as written, and an
  // empty path is removed.
  const ProjectPathCase cases[] = {
      {L"C:\\Users\\ann", L"C:\\Users\\ann\\Documents\\Pelmo", L"%USERPROFILE%\\Documents\\Pelmo"},
      {L"C:\\Users\\ann", L"c:\\users\\ann\\Documents", L"c:\\users\\ann\\Documents"},
      {L"C:\\Users\\ann", L"D:\\Work;C:\\Users\\ann\\A;C:\\Users\\ann\\B",
       L"D:\\Work;%USERPROFILE%\\A;%USERPROFILE%\\B"},
      {L"", L"C:\\Users\\ann\\Documents", L"C:\\Users\\ann\\Documents"},
      {L"C:\\Users\\ann", L"", std::nullopt},
  };
  for (const ProjectPathCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.projectPath));
    NextCase();
    Properties properties;
    if (!c.profileFolder.empty()) properties[L"%USERPROFILE"] = c.profileFolder;
    if (!c.projectPath.empty()) properties[L"PLM_S_PROJPATH"] = c.projectPath;
    MSIHANDLE session = Immediate(properties);
    EXPECT_EQ(PlmSetCustomProperties(session), 0u);
    EXPECT_EQ(PropertyOf(session, L"PLM_S_PROJPATH"), c.written);
  }
}

// Order: Reinstalled, identity path, edition switches, GUIDs, project path. Manufacturer is logged
// raw as "[VENDOR]", never expanded.
TEST_F(CustomPropertiesTest, LogShowsEveryStepInOrder) {
  MSIHANDLE session = Immediate({{L"Installed", L"1"},
                                 {L"REINSTALL", L"ALL"},
                                 {L"Manufacturer", L"[VENDOR]"},
                                 {L"VENDOR", L"Maker"},
                                 {L"RELEASENAME", L"2021"},
                                 {L"ProductTLA", L"PLQ"},
                                 {L"DEPLOYMENT_GUID", L"{D}"},
                                 {L"%USERPROFILE", L"C:\\Users\\ann"},
                                 {L"PLM_S_PROJPATH", L"C:\\Users\\ann\\P"}});
  EXPECT_EQ(PlmSetCustomProperties(session), 0u);
  // The reinstall GUID is newly made, so it is read back to build the expected line.
  std::wstring reinstallGuid = PropertyOf(session, L"PLM_PELINI_RE_GUID").value_or(L"");
  EXPECT_THAT(
      ActionLogLines(),
      ElementsAre(L"    => Set: Reinstalled: TRUE", L"    => Condition \"Reinstalled\" evaluates as TRUE",
                  L"    => Get: RELEASENAME: 2021", L"    => Get: Manufacturer: [VENDOR]",
                  L"    => Set: PLM_IDEN_PAR_PATH: [VENDOR]\\Pelmo\\2021", L"    => Get: ProductTLA: PLQ",
                  L"    => Set: PLM_APP_ARCH_BOOL: 0", L"    => Set: PLM_APP_ELEC_BOOL: 1",
                  L"    => Set: PLM_APP_MECH_BOOL: 1", L"    => Set: PLM_APP_STRU_BOOL: 0",
                  L"    => Get: DEPLOYMENT_GUID: {D}", L"    => Set: PLM_PELINI_GUID: {D}",
                  L"    => Set: PLM_PELINI_RE_GUID: " + reinstallGuid, L"    => Get: %USERPROFILE: C:\\Users\\ann",
                  L"    => Get: PLM_S_PROJPATH: C:\\Users\\ann\\P", L"    => Set: PLM_S_PROJPATH: %USERPROFILE%\\P"));
}

}  // namespace
}  // namespace actions_test
