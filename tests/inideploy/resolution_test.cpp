// Which keys survive resolution, with which values, and how language sections are laid out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "actions/exports.h"
#include "ini_deployment_fixture.h"

namespace inideploy_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Each key tests one filter rule. Product must match ProductTLA exactly, case included, but "ALL"
// matches every product. A blank condition keeps its key. Of two conditions, only the first
// decides. A condition after the text still applies. The value is trimmed and then formatted.
constexpr char kFilterDescription[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Keys">
      <Data Key="Every">all</Data>
      <Data Key="Light" Product="PLX">light</Data>
      <Data Key="Full" Product="PLM">full</Data>
      <Data Key="Exact" Product="ALL">exact</Data>
      <Data Key="BlankCondition"><Condition>   </Condition>blank</Data>
      <Data Key="FirstConditionDecides"><Condition>Flag="off"</Condition><Condition>Flag="on"</Condition>x</Data>
      <Data Key="TextBeforeCondition">before<Condition>Flag="on"</Condition></Data>
      <Data Key="TextAfterCondition">
        <Condition>Flag="on"</Condition>
        after [Flag]
      </Data>
      <Data Key="Failing"><Condition>Flag="off"</Condition>failing</Data>
      <Data Key="DefaultTemplate">Metric=[Templates]m.tpl</Data>
    </Section>
  </File>)";

// product becomes ProductTLA and userTemplate becomes PELMOUTNAME. expected is the whole text
// IniText gives back.
struct FilterCase {
  const char* name;
  friend void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }
  std::wstring product;
  std::wstring userTemplate;
  std::wstring expected;
};

class FilterTest : public IniDeploymentTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, KeepsKeysWhoseConditionAndProductHold) {
  const FilterCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kFilterDescription);
  // Flag is "on", so FirstConditionDecides and Failing drop out in every case. PELMOUTPATH is
  // always set, but DefaultTemplate gains a user entry only when PELMOUTNAME is not empty.
  Install(FirstInstall({{L"ProductTLA", c.product},
                        {L"Flag", L"on"},
                        {L"Templates", L"C:\\T\\"},
                        {L"PELMOUTNAME", c.userTemplate},
                        {L"PELMOUTPATH", L"C:\\Mine\\u.tpl"}}));
  // The whole text is compared, so a stray key, a missing key or a change of order all fail.
  EXPECT_EQ(IniText(kProductIni), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Products, FilterTest,
    ::testing::Values(
        FilterCase{
            .name = "LightEdition",
            .product = L"PLX",
            .userTemplate = L"",
            .expected =
                L"[Keys]\nEvery=all\nLight=light\nExact=exact\nBlankCondition=blank\nTextBeforeCondition=before\n"
                L"TextAfterCondition=after on\nDefaultTemplate=Metric=C:\\T\\m.tpl\n"},
        FilterCase{
            .name = "FullProductWithUserTemplate",
            .product = L"PLM",
            .userTemplate = L"Mine",
            .expected = L"[Keys]\nEvery=all\nFull=full\nExact=exact\nBlankCondition=blank\nTextBeforeCondition=before\n"
                        L"TextAfterCondition=after on\nDefaultTemplate=Mine=C:\\Mine\\u.tpl, Metric=C:\\T\\m.tpl\n"},
        FilterCase{.name = "ProductComparedExactly",
                   .product = L"plm",
                   .userTemplate = L"",
                   .expected = L"[Keys]\nEvery=all\nExact=exact\nBlankCondition=blank\nTextBeforeCondition=before\n"
                               L"TextAfterCondition=after on\nDefaultTemplate=Metric=C:\\T\\m.tpl\n"}),
    CaseName<FilterCase>);

// Percent signs are the installer's environment prefix and printf's specifier: both must pass
// through untouched, in values and in conditions.
TEST_F(IniDeploymentTest, PercentSignsReachTheInstallerAndTheFileUnchanged) {
  // Literal carries percent signs directly, Expanded gets them through a property, and Conditioned
  // compares them inside a condition.
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Percent">
      <Data Key="Literal">%USERPROFILE%\%s %d %%</Data>
      <Data Key="Expanded">[Pattern]</Data>
      <Data Key="Conditioned"><Condition>Pattern="%s%n 100%"</Condition>kept</Data>
    </Section>
  </File>)");
  // The property's value ends in a lone "%" and holds "%n", which a printf-style call would try to
  // use.
  Install(FirstInstall({{L"Pattern", L"%s%n 100%"}}));

  EXPECT_EQ(IniText(kProductIni),
            L"[Percent]\nLiteral=%USERPROFILE%\\%s %d %%\nExpanded=%s%n 100%\nConditioned=kept\n");
  // The log quotes the condition as the description wrote it, with every percent sign intact.
  EXPECT_THAT(Log(), HasSubstr(L"    => Condition \"Pattern=\"%s%n 100%\"\" evaluates as TRUE"));
}

// A hidden value (short, so that no log masks it inside other text) and what a property's value
// may hold that formatted text would expand: the value must stand as it is.
constexpr wchar_t kSecret[] = L"Zq7";

// Fixture for values that contain formatted-text syntax. It runs both actions and then searches
// the logs and the machine's files for the hidden value.
class PropertyValueTest : public IniDeploymentTest {
 protected:
  // LICENSE_PASSWORD holds kSecret and is listed in MsiHiddenProperties. KEYNAME names it, so
  // "[[KEYNAME]]" could reach it by indirection. X gives groups a set property, and Templates
  // resolves the list.
  Properties WithHiddenValue(const Properties& overrides) const {
    Properties properties = FirstInstall({{L"LICENSE_PASSWORD", kSecret},
                                          {L"MsiHiddenProperties", L"LICENSE_PASSWORD"},
                                          {L"KEYNAME", L"LICENSE_PASSWORD"},
                                          {L"X", L"x"},
                                          {L"Templates", L"C:\\T\\"}});
    // Overrides are applied last, so they replace any property of the same name.
    for (const auto& [name, value] : overrides) properties[name] = value;
    return properties;
  }

  // Both actions; the lines of this library's log and of what both sent to the installer's log.
  std::wstring InstallAndLog(const Properties& properties) {
    // The deferred session's data is whatever the prepare session stored in PlmWriteIni, or empty
    // when nothing was stored. Both actions must return 0.
    MSIHANDLE prepare = Immediate(properties);
    EXPECT_EQ(PlmPrepareWriteIni(prepare), 0u);
    MSIHANDLE write = Deferred(standin::Property(prepare, L"PlmWriteIni").value_or(L""));
    EXPECT_EQ(PlmWriteIni(write), 0u);
    std::wstring logs = Log();
    // The messages of both sessions are collected, since either action could send the hidden value
    // to the installer's log.
    for (MSIHANDLE session : {prepare, write}) {
      for (const std::wstring& line : standin::InstallerLogMessages(session)) logs += line + L"\n";
    }
    return logs;
  }

  // The files of the machine that hold the text, in UTF-16 or in 8 bits.
  std::vector<std::string> FilesHolding(const std::wstring& text) const {
    // The narrow copy cuts each character to one byte, which only suits ASCII text such as
    // kSecret. Both forms are searched so a file in either encoding is caught.
    std::string narrow(text.begin(), text.end());
    std::string wide = testing_support::Utf16(text);
    std::vector<std::string> files;
    // Every file under root_ is searched, not only the INI file, so a stray temporary or backup
    // file would be caught too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (bytes.find(narrow) != std::string::npos || bytes.find(wide) != std::string::npos) {
        files.push_back(entry.path().string());
      }
    }
    return files;
  }
};

struct UserTemplateCase {
  const char* name;
  friend void PrintTo(const UserTemplateCase& c, std::ostream* out) { *out << c.name; }
  std::wstring templateName;
  std::wstring templatePath;
};

class UserTemplateTest : public PropertyValueTest, public ::testing::WithParamInterface<UserTemplateCase> {};

// PELMOUTNAME and PELMOUTPATH go in front of the description's list as they stand; only the list
// is formatted.
TEST_P(UserTemplateTest, UserTemplateIsWrittenAsThePropertiesGiveIt) {
  // The expected value joins name, "=", path and ", " to the formatted list. So "[\[]" must stay
  // as written rather than becoming "[".
  const UserTemplateCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Templates"><Data Key="DefaultTemplate">Metric=[Templates]m.tpl</Data></Section>
  </File>)");
  std::wstring logs =
      InstallAndLog(WithHiddenValue({{L"PELMOUTNAME", c.templateName}, {L"PELMOUTPATH", c.templatePath}}));

  EXPECT_EQ(Value(kProductIni, L"Templates", L"DefaultTemplate"),
            c.templateName + L"=" + c.templatePath + L", Metric=C:\\T\\m.tpl");
  // The hidden value must not appear in this library's log or in either installer log.
  EXPECT_THAT(logs, Not(HasSubstr(kSecret)));
  EXPECT_THAT(FilesHolding(kSecret), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, UserTemplateTest,
    ::testing::Values(
        UserTemplateCase{
            .name = "HiddenPropertyInPath", .templateName = L"Mine", .templatePath = L"[LICENSE_PASSWORD]"},
        UserTemplateCase{
            .name = "HiddenPropertyInName", .templateName = L"[LICENSE_PASSWORD]", .templatePath = L"C:\\Mine\\u.tpl"},
        UserTemplateCase{
            .name = "HiddenPropertyByIndirection", .templateName = L"Mine", .templatePath = L"C:\\[[KEYNAME]]\\u.tpl"},
        UserTemplateCase{.name = "Escape", .templateName = L"[\\[]", .templatePath = L"C:\\Mine\\u.tpl"},
        UserTemplateCase{.name = "Group", .templateName = L"{[X]}", .templatePath = L"C:\\{[X]}\\u.tpl"},
        UserTemplateCase{
            .name = "GroupAcrossBothValues", .templateName = L"Mine{[UNSET]", .templatePath = L"}C:\\u.tpl"},
        UserTemplateCase{
            .name = "UnclosedBracketBeforeTheList", .templateName = L"[Mine", .templatePath = L"C:\\u.tpl"},
        UserTemplateCase{.name = "EnvironmentVariable", .templateName = L"Mine", .templatePath = L"[%PATH]"},
        UserTemplateCase{.name = "FileKey", .templateName = L"Mine", .templatePath = L"[#File]"}),
    CaseName<UserTemplateCase>);

struct InstalledLanguageCase {
  const char* name;
  friend void PrintTo(const InstalledLanguageCase& c, std::ostream* out) { *out << c.name; }
  std::wstring language;
};

class InstalledLanguageTest : public PropertyValueTest, public ::testing::WithParamInterface<InstalledLanguageCase> {};

// PELMOLANGUAGE goes into the section's name and into its values as it stands: nothing in it is
// expanded when the values are formatted, and no token in it lays out other sections.
TEST_P(InstalledLanguageTest, InstalledLanguageIsWrittenAsThePropertyGivesIt) {
  // The same description serves every case. Only PELMOLANGUAGE varies, and its value may look like
  // a token.
  const InstalledLanguageCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Own[PELMOLANGUAGE]">
      <Data Key="Folder">C:\Lib\[ALL_LANGUAGES]\</Data>
      <Data Key="Language">[PELMOLANGUAGE]</Data>
    </Section>
    <Section Name="Lib[ALL_LANGUAGES]"><Data Key="Name">[ALL_LANGNAMES]</Data></Section>
    <Section Name="Both[PELMOLANGUAGE][ALL_LANGUAGES]"><Data Key="N">1</Data></Section>
  </File>)");
  // The hidden-value properties are set, so "[LICENSE_PASSWORD]" and "[[KEYNAME]]" would reveal
  // kSecret if the language were expanded.
  std::wstring logs = InstallAndLog(WithHiddenValue({{L"PELMOLANGUAGE", c.language}}));

  // The language text stays literal in the section's name, for example "Own[LICENSE_PASSWORD]".
  std::wstring own = L"Own" + c.language;
  // None of these cases' languages equals a code, so all 14 Lib sections are expected. In the Both
  // sections, the language stays as it is and only [ALL_LANGUAGES] is replaced.
  const std::vector<std::wstring> codes{L"CHS", L"CHT", L"CSY", L"DEU", L"ENU", L"ENG", L"ESP",
                                        L"FRA", L"ITA", L"JPN", L"KOR", L"PLK", L"PTB", L"RUS"};
  std::vector<std::wstring> sections{own};
  for (const std::wstring& code : codes) sections.push_back(L"Lib" + code);
  for (const std::wstring& code : codes) sections.push_back(L"Both" + c.language + code);
  // The expected order is the own section, then the Lib sections, then the Both sections. With
  // "[ALL_LANGUAGES]" as the language, the own section stays a single section.
  EXPECT_THAT(SectionNames(kProductIni), ElementsAreArray(sections));
  EXPECT_EQ(Value(kProductIni, own, L"Folder"), L"C:\\Lib\\" + c.language + L"\\");
  EXPECT_EQ(Value(kProductIni, own, L"Language"), c.language);
  // In LibDEU, [ALL_LANGNAMES] becomes the table's "German". A language whose text is
  // "[ALL_LANGNAMES]" is still written as it stands.
  EXPECT_EQ(Value(kProductIni, L"LibDEU", L"Name"), L"German");
  EXPECT_THAT(logs, Not(HasSubstr(kSecret)));
  EXPECT_THAT(FilesHolding(kSecret), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, InstalledLanguageTest,
    ::testing::Values(InstalledLanguageCase{.name = "HiddenProperty", .language = L"[LICENSE_PASSWORD]"},
                      InstalledLanguageCase{.name = "HiddenPropertyByIndirection", .language = L"[[KEYNAME]]"},
                      InstalledLanguageCase{.name = "Escape", .language = L"[\\[]"},
                      InstalledLanguageCase{.name = "Group", .language = L"{[X]}"},
                      InstalledLanguageCase{.name = "EnvironmentVariable", .language = L"[%PATH]"},
                      InstalledLanguageCase{.name = "FileKey", .language = L"[#File]"},
                      InstalledLanguageCase{.name = "EveryLanguageToken", .language = L"[ALL_LANGUAGES]"},
                      InstalledLanguageCase{.name = "LanguageNameToken", .language = L"[ALL_LANGNAMES]"}),
    CaseName<InstalledLanguageCase>);

// The Lib section is laid out once per code, with both tokens replaced and the surrounding
// whitespace trimmed. In the own section, [ALL_LANGUAGES] becomes the installed language, while
// [ALL_LANGNAMES] is left to the ALL_LANGNAMES property.
constexpr char kLanguageDescription[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">
    <Section Name="First"><Data Key="A">1</Data></Section>
    <Section Name="Lib[ALL_LANGUAGES]">
      <Data Key="Folder">
        [Root][ALL_LANGUAGES]\[ALL_LANGNAMES]
      </Data>
    </Section>
    <Section Name="Own[PELMOLANGUAGE]">
      <Data Key="Folder"><![CDATA[[Root][ALL_LANGUAGES]\[ALL_LANGNAMES]]]></Data>
    </Section>
    <Section Name="Last"><Data Key="B">2</Data></Section>
  </File>)";

// Codes in the order their Lib sections are expected, with each code's name for the Folder value.
// ENU and ENG both give "English".
const std::vector<std::pair<std::wstring, std::wstring>> kTable{
    {L"CHS", L"Chinese"},    {L"CHT", L"Traditional Chinese"},
    {L"CSY", L"Czech"},      {L"DEU", L"German"},
    {L"ENU", L"English"},    {L"ENG", L"English"},
    {L"ESP", L"Spanish"},    {L"FRA", L"French"},
    {L"ITA", L"Italian"},    {L"JPN", L"Japanese"},
    {L"KOR", L"Korean"},     {L"PLK", L"Polish"},
    {L"PTB", L"Portuguese"}, {L"RUS", L"Russian"}};

// language sets PELMOLANGUAGE, and genericOnly sets CP_GENERIC_ONLY.
struct LanguageCase {
  const char* name;
  friend void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }
  std::wstring language;
  std::wstring genericOnly;
  // The installed language's section, or empty when it goes.
  std::wstring ownSection;
};

class LanguageTokensTest : public IniDeploymentTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageTokensTest, LaysOutLanguageSectionsAfterTheOthers) {
  const LanguageCase& c = GetParam();
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kLanguageDescription);
  // ALL_LANGNAMES is also set as a property, so a value from the table can be told apart from a
  // property's value.
  Install(FirstInstall({{L"PELMOLANGUAGE", c.language},
                        {L"CP_GENERIC_ONLY", c.genericOnly},
                        {L"Root", L"C:\\Lib\\"},
                        {L"ALL_LANGNAMES", L"(property)"}}));

  // First, the own section and Last come before every Lib section, even though the description
  // declares Lib before Own.
  std::vector<std::wstring> expected{L"First"};
  if (!c.ownSection.empty()) expected.push_back(c.ownSection);
  expected.push_back(L"Last");
  // Only "1" counts as on. Both "0" and empty leave the installed language's Lib section out.
  bool everyLanguage = c.genericOnly == L"1";
  for (const auto& [code, name] : kTable) {
    // For German with CP_GENERIC_ONLY empty, DEU is skipped, which leaves 13 Lib sections and
    // OwnDEU. With "1", all 14 are laid out and there is no own section. XYZ matches no code, so
    // all 14 are laid out next to OwnXYZ.
    if (code == c.language && !everyLanguage) continue;
    expected.push_back(L"Lib" + code);
    // Example: for code "FRA", Folder is "C:\Lib\" + "FRA" + "\" + "French".
    EXPECT_EQ(Value(kProductIni, L"Lib" + code, L"Folder"), L"C:\\Lib\\" + code + L"\\" + name);
  }
  EXPECT_THAT(SectionNames(kProductIni), ElementsAreArray(expected));
  // The installed language's section is no copy: its [ALL_LANGNAMES] stays a property reference.
  if (!c.ownSection.empty()) {
    // For DEU, this gives "C:\Lib\DEU\(property)".
    EXPECT_EQ(Value(kProductIni, c.ownSection, L"Folder"), L"C:\\Lib\\" + c.language + L"\\(property)");
  }
}

// NoLanguage gives a section named just "Own" and skips no Lib section.
INSTANTIATE_TEST_SUITE_P(
    Languages, LanguageTokensTest,
    ::testing::Values(
        LanguageCase{.name = "German", .language = L"DEU", .genericOnly = L"", .ownSection = L"OwnDEU"},
        LanguageCase{
            .name = "BritishEnglishGenericOff", .language = L"ENG", .genericOnly = L"0", .ownSection = L"OwnENG"},
        LanguageCase{.name = "GenericOnly", .language = L"DEU", .genericOnly = L"1", .ownSection = L""},
        LanguageCase{.name = "NoLanguage", .language = L"", .genericOnly = L"", .ownSection = L"Own"},
        LanguageCase{
            .name = "LanguageOutsideTheTable", .language = L"XYZ", .genericOnly = L"", .ownSection = L"OwnXYZ"}),
    CaseName<LanguageCase>);

}  // namespace
}  // namespace inideploy_test
