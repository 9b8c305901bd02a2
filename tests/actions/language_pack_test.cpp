// The standalone language pack actions driven through installer sessions of the stand-in, with the
// parent product installed or not.
#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "actions/exports.h"
#include "property_action_test.h"

namespace actions_test {
namespace {

using Properties = std::map<std::wstring, std::wstring>;
using ::testing::ElementsAre;

// Product code under which the parent product is installed and which the language pack names as
// PARENTPRODUCTCODE.
const std::wstring kParent = L"{6A0E3F7C-1B2D-4C5E-8F90-A1B2C3D4E5F6}";

class LanguagePackTest : public PropertyActionTest {};

struct ParentCase {
  const char* situation;
  // nullopt leaves PARENTPRODUCTCODE unset, so the actions read an empty code.
  std::optional<std::wstring> parentCode;  // PARENTPRODUCTCODE of the language pack
  std::optional<Properties> parent;        // nullopt: not installed
  // nullopt means PLM_DISCIPLINE is expected to be gone from the session afterwards, although the
  // log still shows a Set with an empty value.
  std::optional<std::wstring> discipline;  // nullopt: removed
  std::wstring installDir;
};

// INSTALLDIR is the parent's INSTALLDIR, then KRVN_INSTALL_PATH, then a backslash, with no
// separator added. So C:\Pelmo + 2021 gives C:\Pelmo2021\, and an unknown parent gives just \.
TEST_F(LanguagePackTest, TakesDisciplineAndInstallFolderFromTheParent) {
  const ParentCase cases[] = {
      {"parent folder with trailing backslash", kParent,
       Properties{{L"PLM_DISCIPLINE", L"Structure"}, {L"INSTALLDIR", L"C:\\Pelmo\\"}, {L"KRVN_INSTALL_PATH", L"2021"}},
       L"Structure", L"C:\\Pelmo\\2021\\"},
      {"parent without install path", kParent, Properties{{L"PLM_DISCIPLINE", L"All"}, {L"INSTALLDIR", L"C:\\Pelmo\\"}},
       L"All", L"C:\\Pelmo\\\\"},
      {"parent folder without trailing backslash", kParent,
       Properties{{L"INSTALLDIR", L"C:\\Pelmo"}, {L"KRVN_INSTALL_PATH", L"2021"}}, std::nullopt, L"C:\\Pelmo2021\\"},
      {"parent not installed", kParent, std::nullopt, std::nullopt, L"\\"},
      {"no parent named", std::nullopt, Properties{{L"PLM_DISCIPLINE", L"All"}}, std::nullopt, L"\\"},
  };
  for (const ParentCase& c : cases) {
    SCOPED_TRACE(c.situation);
    NextCase();
    if (c.parent) standin::InstallProduct(kParent, *c.parent);
    // Both properties start with values that no case expects, so every case shows that the action
    // overwrote or removed them.
    Properties properties{{L"PLM_DISCIPLINE", L"Old"}, {L"INSTALLDIR", L"C:\\Old\\"}};
    if (c.parentCode) properties[L"PARENTPRODUCTCODE"] = *c.parentCode;
    // The same Get line is expected from both actions, because each reads PARENTPRODUCTCODE again.
    const std::wstring getParent = L"    => Get: PARENTPRODUCTCODE: " + c.parentCode.value_or(L"");

    MSIHANDLE session = Immediate(properties);
    EXPECT_EQ(PelmoSetSLPDiscipline(session), 0u);
    EXPECT_EQ(PropertyOf(session, L"PLM_DISCIPLINE"), c.discipline);
    EXPECT_THAT(PropertyLogLines(),
                ElementsAre(getParent, L"    => Set: PLM_DISCIPLINE: " + c.discipline.value_or(L"")));

    EXPECT_EQ(PelmoSetSLPInstallDir(session), 0u);
    EXPECT_EQ(PropertyOf(session, L"INSTALLDIR"), c.installDir);
    EXPECT_THAT(PropertyLogLines(), ElementsAre(getParent, L"    => Set: INSTALLDIR: " + c.installDir));
  }
}

// Values past the installer's first buffer of 2080 characters must not be cut: a cut install
// folder would send the whole language pack to a wrong folder.
TEST_F(LanguagePackTest, ParentValuesOfAnyLengthComeBackWhole) {
  // 2081 and 6000 go past the 2080-character first buffer, and discipline, folder and path are all
  // that long at once.
  for (std::size_t length : {2079u, 2080u, 2081u, 6000u}) {
    SCOPED_TRACE(length);
    NextCase();
    const std::wstring folder = L"C:\\" + LongText(length) + L"\\";
    const std::wstring path = LongText(length);
    const std::wstring discipline = LongText(length);
    standin::InstallProduct(kParent,
                            {{L"PLM_DISCIPLINE", discipline}, {L"INSTALLDIR", folder}, {L"KRVN_INSTALL_PATH", path}});
    MSIHANDLE session = Immediate({{L"PARENTPRODUCTCODE", kParent}});
    PelmoSetSLPDiscipline(session);
    PelmoSetSLPInstallDir(session);
    EXPECT_EQ(PropertyOf(session, L"PLM_DISCIPLINE"), discipline);
    EXPECT_EQ(PropertyOf(session, L"INSTALLDIR"), folder + path + L"\\");
  }
}

// The product ini sits directly in the user data cache folder, which is passed to the action as
// UserDataCacheFolder.
const wchar_t kCacheFolder[] = L"C:\\Users\\ann\\AppData\\Roaming\\Pelmo\\";
const wchar_t kProductIni[] = L"C:\\Users\\ann\\AppData\\Roaming\\Pelmo\\Pelmo.ini";

// The returned buffer holds names separated by single nulls. Each step reads one name and skips it
// plus its null: for "A\0BC\0", start goes 0, 2, 5. The returned length stops the loop before the
// closing null.
std::vector<std::wstring> SectionNames(const std::wstring& file) {
  std::array<wchar_t, 2080> buffer{};
  DWORD length = GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
  std::vector<std::wstring> names;
  for (std::size_t start = 0; start < length;) {
    std::wstring name(buffer.data() + start);
    names.push_back(name);
    start += name.size() + 1;
  }
  return names;
}

std::wstring ProfileValue(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  std::array<wchar_t, 2080> buffer{};
  // The default "(missing)" makes an absent key visible instead of reading as an empty value.
  GetPrivateProfileStringW(section, key, L"(missing)", buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
  return buffer.data();
}

// The session's PELMOLANGUAGE, with nullopt leaving it unset, and the section names expected to
// remain in their file order.
struct UninstallCase {
  std::optional<std::wstring> language;
  std::vector<std::wstring> remaining;
  // Without a language nothing is removed, and the log says so.
  bool refused = false;
};

TEST_F(LanguagePackTest, UninstallRemovesTheLanguageFolderSectionWithItsKeys) {
  // DEU and deu both remove DirectoriesDEU, because section names are matched without case. FRA
  // names a section that does not exist, so nothing changes and no refusal is logged. An unset or
  // empty language is refused.
  const UninstallCase cases[] = {
      {L"DEU", {L"Directories", L"DirectoriesENU", L"InstallationSettings"}},
      {L"deu", {L"Directories", L"DirectoriesENU", L"InstallationSettings"}},
      {std::nullopt, {L"Directories", L"DirectoriesDEU", L"DirectoriesENU", L"InstallationSettings"}, true},
      {L"", {L"Directories", L"DirectoriesDEU", L"DirectoriesENU", L"InstallationSettings"}, true},
      {L"FRA", {L"Directories", L"DirectoriesDEU", L"DirectoriesENU", L"InstallationSettings"}},
  };
  for (const UninstallCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.language.value_or(L"(not set)")));
    NextCase();
    // Four sections of which only DirectoriesDEU belongs to a language. The value checks that
    // follow show the other sections keep their keys.
    WriteBytes(kProductIni,
               "[Directories]\r\nProjectPath=C:\\P\r\n"
               "[DirectoriesDEU]\r\nTemplates=C:\\T\\DEU\r\n"
               "[DirectoriesENU]\r\nTemplates=C:\\T\\ENU\r\n"
               "[InstallationSettings]\r\nUsage=All\r\n");
    Properties properties{{L"UserDataCacheFolder", kCacheFolder}};
    if (c.language) properties[L"PELMOLANGUAGE"] = *c.language;
    MSIHANDLE session = Immediate(properties);

    EXPECT_EQ(PelmoSLPUninstall(session), 0u);
    EXPECT_EQ(SectionNames(kProductIni), c.remaining);
    EXPECT_EQ(ProfileValue(kProductIni, L"DirectoriesENU", L"Templates"), L"C:\\T\\ENU");
    EXPECT_EQ(ProfileValue(kProductIni, L"InstallationSettings", L"Usage"), L"All");
    EXPECT_EQ(ProfileValue(kProductIni, L"Directories", L"ProjectPath"), L"C:\\P");
    std::vector<std::wstring> expectedLog{std::wstring(L"    => Get: UserDataCacheFolder: ") + kCacheFolder,
                                          L"    => Get: PELMOLANGUAGE: " + c.language.value_or(L"")};
    if (c.refused) expectedLog.push_back(std::wstring(L" !=> No language given, nothing removed from ") + kProductIni);
    EXPECT_EQ(ActionLogLines(), expectedLog);
  }
}

// Removing a section from an ini that does not exist must not create the file.
TEST_F(LanguagePackTest, UninstallLeavesAMissingProductIniMissing) {
  MSIHANDLE session = Immediate({{L"UserDataCacheFolder", kCacheFolder}, {L"PELMOLANGUAGE", L"DEU"}});
  EXPECT_EQ(PelmoSLPUninstall(session), 0u);
  EXPECT_FALSE(Exists(kProductIni));
}

// Removed as the system account, the language pack changes nothing a user's link leads to: a user
// who may change the user data folder's parent (their own profile, or a folder they made in
// C:\ProgramData before the product came) put a junction of the folder's name there, to a folder
// only administrators may write. The file there is not rewritten, nor a missing one created.
TEST_F(LanguagePackTest, UninstallAsTheSystemAccountChangesNothingALinkLeadsTo) {
  // One round with a file behind the link and one without, so the test covers both rewriting a
  // file and creating one.
  const std::optional<std::string> victims[] = {"[DirectoriesDEU]\r\nTemplates=C:\\T\\DEU\r\n", std::nullopt};
  for (const std::optional<std::string>& victim : victims) {
    SCOPED_TRACE(victim ? "FileThere" : "NoFileThere");
    // Set before NextCase, because NextCase hands setup_ to ResetMachine and the session must run
    // as the system account.
    setup_.systemAccount = true;
    NextCase();
    // Both folders are cleared first, because the previous round left the link and the target
    // folder behind.
    std::filesystem::remove_all(Host(L"C:\\Program Files\\Vendor"));
    std::filesystem::remove_all(Host(L"C:\\Users\\ann\\AppData\\Roaming\\Pelmo"));
    std::filesystem::create_directories(Host(L"C:\\Program Files\\Vendor"));
    if (victim) WriteBytes(L"C:\\Program Files\\Vendor\\Pelmo.ini", *victim);
    std::filesystem::create_directories(Host(L"C:\\Users\\ann\\AppData\\Roaming"));
    // The user data folder becomes a directory link to a folder that only administrators may
    // write, so the product ini path leads into it.
    std::filesystem::create_directory_symlink(Host(L"C:\\Program Files\\Vendor"),
                                              Host(L"C:\\Users\\ann\\AppData\\Roaming\\Pelmo"));
    MSIHANDLE session = Immediate({{L"UserDataCacheFolder", kCacheFolder}, {L"PELMOLANGUAGE", L"DEU"}});

    EXPECT_EQ(PelmoSLPUninstall(session), 0u);
    // The target must be exactly as before: still holding the same bytes, or still absent.
    EXPECT_EQ(Exists(L"C:\\Program Files\\Vendor\\Pelmo.ini"), victim.has_value());
    EXPECT_EQ(ReadBytes(L"C:\\Program Files\\Vendor\\Pelmo.ini"), victim.value_or(""));
    // The refusal names the product ini path as the action saw it, not the link's target.
    EXPECT_THAT(ActionLogLines(), testing::Contains(std::wstring(L"  !=> Refused ") + kProductIni +
                                                    L": it is a link or is reached through one"));
  }
}

}  // namespace
}  // namespace actions_test
