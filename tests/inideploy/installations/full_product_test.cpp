// The descriptions the library carries, written on a first installation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../ini_deployment_fixture.h"

namespace inideploy_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The language codes in the order the expected text lists their Directories sections; the
// whole-text comparison below checks that order, so this list must follow the file's own section
// order. Fourteen codes give fourteen Directories<code> lines.
const std::vector<std::wstring> kFullProductLanguages{L"CHS", L"CHT", L"CSY", L"DEU", L"ENU", L"ENG", L"ESP",
                                                      L"FRA", L"ITA", L"JPN", L"KOR", L"PLK", L"PTB", L"RUS"};

// Adds two helpers to the deployment fixture: one runs a first installation for a product and
// discipline, the other reduces a written INI file to its section and key names so that one string
// comparison checks both layout and order.
class FullProductTest : public IniDeploymentTest {
 protected:
  // The embedded description: no description file in any folder.
  Properties Product(const std::wstring& product, const std::wstring& discipline) const {
    // INI_FILE_DOCUMENT is empty, so the embedded description is used, which the test confirms
    // through the "resource 10" log line. The two German template names feed DefaultTemplate: the
    // light edition keeps the Architektur value and the full product keeps the Bau value. The
    // project path, GUID and PRODUCTCOMMON values are checked back one by one.
    return FirstInstall({{L"INI_FILE_DOCUMENT", L""},
                         {L"ProductTLA", product},
                         {L"PLM_DISCIPLINE", discipline},
                         {L"PLM_S_PROJPATH", L"%USERPROFILE%\\Projects"},
                         {L"PLM_S_TEMPLATECONTENT", L"C:\\Templates\\"},
                         {L"PLM_ARCH_TEMPLATENAME_DEU", L"Architektur"},
                         {L"PLM_CONS_TEMPLATENAME_DEU", L"Bau"},
                         {L"PLM_PELINI_GUID", L"{11111111-2222-3333-4444-555555555555}"},
                         {L"PRODUCTCOMMON", L"C:\\ProgramData\\Pelmo\\"}});
  }

  // "Section: key key ..." per section of the file.
  std::wstring KeyNames(const std::wstring& path) const {
    // Values are dropped and only names are kept; the comparison below therefore ignores every
    // value except the ones checked explicitly.
    std::wstring text;
    for (const IniSection& section : ReadIni(path)) {
      text += section.name + L":";
      // Keeps the text before the first '='; a line with no '=' makes find return npos, and substr
      // then keeps the whole line. Example: lines "ProjectPath=x" and "IESFileLocation=y" in
      // section Directories give "Directories: ProjectPath IESFileLocation\n"; an empty section
      // gives "Colors:\n".
      for (const std::wstring& line : section.lines) text += L" " + line.substr(0, line.find(L'='));
      text += L"\n";
    }
    return text;
  }
};

struct ProductCase {
  const char* name;
  // gtest picks up this PrintTo overload through argument-dependent lookup, so a failing case is
  // reported by its name rather than as raw bytes.
  friend void PrintTo(const ProductCase& c, std::ostream* out) { *out << c.name; }
  std::wstring product;
  std::wstring discipline;
  // Says whether Directories ends with LookupTableLocation; materialLibrary says whether it keeps
  // MaterialLibraryFiles between ImportLineweightsNameDWG and IESFileLocation.
  bool lookupTables;
  bool materialLibrary;
  // The DefaultTemplate that survives, by the start of its German value; empty: none survives.
  std::wstring germanTemplateStart;
};

class FullProductCaseTest : public FullProductTest, public ::testing::WithParamInterface<ProductCase> {};

TEST_P(FullProductCaseTest, FirstInstallationWritesExactlyTheSurvivingKeys) {
  const ProductCase& c = GetParam();
  Install(Product(c.product, c.discipline));

  // Builds the expected summary with each optional key in its fixed place. Example,
  // FullProductConceptual (no material library, lookup tables): "Directories: ProjectPath
  // ImportLineweightsNameDWG IESFileLocation LookupTableLocation".
  std::wstring expected = L"Pelmo.ini:\nColors:\nDirectories: ProjectPath ImportLineweightsNameDWG";
  if (c.materialLibrary) expected += L" MaterialLibraryFiles";
  expected += L" IESFileLocation";
  if (c.lookupTables) expected += L" LookupTableLocation";
  expected += L"\n";
  for (const std::wstring& language : kFullProductLanguages) {
    expected += L"Directories" + language + L": FamilyTemplatePath DataLibraryLocations";
    // DefaultTemplate is expected in every language section or in none. The Structural and
    // Conceptual cases keep it nowhere.
    if (!c.germanTemplateStart.empty()) expected += L" DefaultTemplate";
    expected += L"\n";
  }
  expected +=
      L"SamplesDEU: DefaultSamples\nSamplesJPN: DefaultSamples\nUserInterface:\nLanguage: Select\n"
      L"Applications: Mechanical Electrical Architectural Structural\nInstallationSettings: Language Usage\n"
      L"Install: InstallGUID\n";
  // Comparing the whole text fails on any extra, missing or reordered key or section.
  EXPECT_EQ(KeyNames(kProductIni), expected);

  EXPECT_THAT(Log(), HasSubstr(L"  => Extracted from DLL resource 10"));
  // The product INI file must begin with the UTF-16 little-endian byte order mark FF FE.
  EXPECT_THAT(ReadBytes(kProductIni), StartsWith("\xFF\xFE"));
  EXPECT_EQ(Value(kProductIni, L"Directories", L"ProjectPath"), L"%USERPROFILE%\\Projects");
  EXPECT_EQ(Value(kProductIni, L"InstallationSettings", L"Usage"), c.discipline);
  EXPECT_EQ(Value(kProductIni, L"Install", L"InstallGUID"), L"{11111111-2222-3333-4444-555555555555}");
  // Only the start is checked: the value begins with the template name, then '=' and the template
  // folder. The rest of the value is not fixed by this test.
  if (!c.germanTemplateStart.empty()) {
    EXPECT_THAT(Value(kProductIni, L"DirectoriesDEU", L"DefaultTemplate"), StartsWith(c.germanTemplateStart));
  }
  std::wstring identity = std::wstring(kInstallFolder) + L"Identity.ini";
  // Identity.ini holds only the Folders section, whose CommonAppData is PRODUCTCOMMON taken
  // unchanged. Unlike the product file, it does not begin with the UTF-16 mark.
  EXPECT_EQ(IniText(identity), L"[Folders]\nCommonAppData=C:\\ProgramData\\Pelmo\\\n");
  EXPECT_THAT(ReadBytes(identity), Not(StartsWith("\xFF\xFE")));
}

// Only PLX lacks LookupTableLocation and keeps the Architektur template. PLM with discipline All
// keeps the Bau template. Structural and Conceptual keep no DefaultTemplate, and Conceptual also
// drops MaterialLibraryFiles.
INSTANTIATE_TEST_SUITE_P(Products, FullProductCaseTest,
                         ::testing::Values(ProductCase{.name = "LightEdition",
                                                       .product = L"PLX",
                                                       .discipline = L"All",
                                                       .lookupTables = false,
                                                       .materialLibrary = true,
                                                       .germanTemplateStart = L"Architektur=C:\\Templates\\"},
                                           ProductCase{.name = "FullProductAllDisciplines",
                                                       .product = L"PLM",
                                                       .discipline = L"All",
                                                       .lookupTables = true,
                                                       .materialLibrary = true,
                                                       .germanTemplateStart = L"Bau=C:\\Templates\\"},
                                           ProductCase{.name = "FullProductStructural",
                                                       .product = L"PLM",
                                                       .discipline = L"Structural",
                                                       .lookupTables = true,
                                                       .materialLibrary = true,
                                                       .germanTemplateStart = L""},
                                           ProductCase{.name = "FullProductConceptual",
                                                       .product = L"PLM",
                                                       .discipline = L"Conceptual",
                                                       .lookupTables = true,
                                                       .materialLibrary = false,
                                                       .germanTemplateStart = L""}),
                         CaseName<ProductCase>);

TEST_F(FullProductTest, EngineEditionWritesItsOwnDescription) {
  // The engine run reads its folders from properties whose names carry this suffix. No product TLA
  // or discipline is set.
  const std::wstring folderSuffix = L".D53D7C22_D946_4B75_9B91_DA5476E29581";
  Install({{L"PELMOENGINE", L"1"},
           {L"UserDataCacheFolder" + folderSuffix, kUserFolder},
           {L"PRODUCTCOMMON" + folderSuffix, L"C:\\Engine\\"}});

  EXPECT_THAT(Log(), HasSubstr(L"  => Writing ini files for Pelmo Engine\r\n"));
  EXPECT_THAT(Log(), HasSubstr(L"  => Extracted from DLL resource 10"));
  // The engine's section list differs from the full product's: it has no Colors, Samples or
  // settings sections, and ENU comes first while ENG comes last. ElementsAreArray requires this
  // exact order and count.
  std::vector<std::wstring> expected{L"Pelmo.ini", L"Directories"};
  for (const wchar_t* language : {L"ENU", L"CHS", L"CHT", L"CSY", L"DEU", L"ESP", L"FRA", L"ITA", L"JPN", L"KOR",
                                  L"PLK", L"PTB", L"RUS", L"ENG"}) {
    expected.push_back(std::wstring(L"Directories") + language);
  }
  expected.push_back(L"Install");
  EXPECT_THAT(SectionNames(kProductIni), ElementsAreArray(expected));
  // Both paths are the suffixed PRODUCTCOMMON value "C:\Engine\" with a subfolder name appended.
  EXPECT_EQ(Value(kProductIni, L"DirectoriesFRA", L"FamilyTemplatePath"), L"C:\\Engine\\Family Templates");
  EXPECT_EQ(Value(kProductIni, L"Directories", L"LookupTableLocation"), L"C:\\Engine\\Lookup Tables");
}

}  // namespace
}  // namespace inideploy_test
