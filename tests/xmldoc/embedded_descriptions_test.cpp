// The two IniFile descriptions the library carries: served byte for byte from the library's own
// module, valid against their own DTD, and holding what the INI files need.
#include <gtest/gtest.h>

#include <regex>
#include <string_view>

#include "platform/win32.h"
#include "text/unicode.h"
#include "xml_test_support.h"

namespace xmldoc_test {
namespace {

struct Description {
  WORD id;
  const char* file;
};
const Description kDescriptions[] = {{101, "inifile_full.xml"}, {102, "inifile_engine.xml"}};

// Finds the module that contains xmldoc::OpenSelfContainedDocument, so the resources read are
// those linked into the library rather than into the test executable. The unchanged-refcount flag
// means the handle needs no release, and on failure the expectation fails and a null module is
// returned.
HMODULE LibraryModule() {
  HMODULE module = nullptr;
  EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&xmldoc::OpenSelfContainedDocument), &module));
  return module;
}

// Returns the resource's raw bytes, or an empty string when the module has no resource of that
// name and type, so a missing resource shows up as a mismatch against the file.
std::string ResourceBytes(LPCWSTR name, LPCWSTR type = L"XML_RESOURCE") {
  HMODULE module = LibraryModule();
  HRSRC resource = FindResourceW(module, name, type);
  if (resource == nullptr) return {};
  const void* data = LockResource(LoadResource(module, resource));
  // The length comes from SizeofResource, not from a terminator, so the string holds exactly the
  // resource's bytes, zero bytes included.
  return std::string(static_cast<const char*>(data), SizeofResource(module, resource));
}

// Strips spaces, tabs, CR and LF from both ends only; for example "  [A] \r\n" becomes "[A]", and
// text made only of those characters becomes empty.
std::wstring Trimmed(const std::wstring& text) {
  const wchar_t* blanks = L" \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// What a key holds, read the way the resolution reads it.
struct Key {
  // condition holds the text of the first Condition child; cdata tells whether value came from a
  // CDATA section rather than plain text.
  std::wstring key, product, value, condition;
  bool cdata = false;
};

// Takes the Key and Product attributes, the first Condition child's text, and as value the first
// Text or CDATA child that is not blank once trimmed. For example, a Data holding a line break and
// then a CDATA section gives that section's content with cdata true. Children of other kinds, the
// Condition element among them, are passed over, and a Data with no such text yields an empty
// value.
Key ReadKey(const xmldoc::Element* data) {
  // GetAttribute also reports DTD defaults, so a Data written without Product reads here as the
  // default.
  Key key{data->GetAttribute(L"Key"), data->GetAttribute(L"Product"), L"", L""};
  auto conditions = Children(data, L"Condition");
  if (!conditions.empty()) key.condition = conditions[0]->Text();
  for (const xmldoc::Node* node = data->FirstChild(); node != nullptr; node = node->Next()) {
    auto kind = node->GetKind();
    if (kind != xmldoc::Node::Kind::Text && kind != xmldoc::Node::Kind::CData) continue;
    std::wstring value = Trimmed(std::wstring(static_cast<const xmldoc::CharacterData*>(node)->Value()));
    if (value.empty()) continue;
    key.value = value;
    key.cdata = kind == xmldoc::Node::Kind::CData;
    break;
  }
  return key;
}

// Names of the file's Section children in document order, duplicates kept.
std::vector<std::wstring> SectionNames(const xmldoc::Element* file) {
  std::vector<std::wstring> names;
  for (auto* section : Children(file, L"Section")) names.push_back(section->GetAttribute(L"Name"));
  return names;
}

// Collects the Data keys of every Section with this name, in document order. Two sections sharing
// the name give one combined list, and an absent or keyless section gives an empty one.
std::vector<Key> Keys(const xmldoc::Element* file, const std::wstring& sectionName) {
  std::vector<Key> keys;
  for (auto* section : Children(file, L"Section")) {
    if (section->GetAttribute(L"Name") != sectionName) continue;
    for (auto* data : Children(section, L"Data")) keys.push_back(ReadKey(data));
  }
  return keys;
}

class EmbeddedDescriptionTest : public XmlTest {
 protected:
  // Loads the resource through a file on the machine, as the prepare action does.
  LoadOutcome LoadDescription(xmldoc::XmlDocumentFile& file, WORD id) {
    // Each id gets its own path, e.g. 101 gives bex101.xml, so loading one description never
    // overwrites the other's copy.
    std::wstring path = L"C:\\Temp\\bex" + std::to_wstring(id) + L".xml";
    // When the resource is missing, this writes an empty file.
    WriteBytes(path, ResourceBytes(MAKEINTRESOURCEW(id)));
    return Open(file, path);
  }
};

TEST_F(EmbeddedDescriptionTest, ResourcesAreTheFilesByteForByteInUtf8WithBomAndCrLf) {
  for (const Description& description : kDescriptions) {
    SCOPED_TRACE(description.file);
    std::string bytes = ResourceBytes(MAKEINTRESOURCEW(description.id));
    EXPECT_EQ(bytes, DescriptionFileBytes(description.file));
    // rfind at position 0 is a starts-with check: the bytes must begin with the UTF-8 byte order
    // mark, directly followed by this exact declaration and a CR LF.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n", 0), 0u);
    // Walks every LF; each must follow a CR, so no bare LF line end is accepted anywhere in the
    // resource.
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
      ASSERT_EQ(bytes[at - 1], '\r') << "line end at " << at;
    }
    EXPECT_EQ(unicode::ToUtf8(unicode::FromUtf8(bytes)), bytes);  // well-formed UTF-8
  }
}

TEST_F(EmbeddedDescriptionTest, ResourceLookupFollowsTheWin32Rules) {
  // A name written as "#" followed by digits selects the integer id, here 102.
  EXPECT_EQ(ResourceBytes(L"#102"), DescriptionFileBytes("inifile_engine.xml"));
  // The type name matches whatever its letter case.
  EXPECT_EQ(ResourceBytes(MAKEINTRESOURCEW(101), L"xml_resource"), DescriptionFileBytes("inifile_full.xml"));

  HMODULE module = LibraryModule();
  // Neither lookup finds anything, and the last error tells which part was missing: an unknown id
  // under a known type reports the name, while a known id under a type the module lacks reports
  // the type.
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(103), L"XML_RESOURCE"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(101), L"RCDATA"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  // A handle that no FindResourceW call returned yields no data.
  EXPECT_EQ(LoadResource(module, reinterpret_cast<HRSRC>(&module)), nullptr);

  int onTheStack = 0;
  // Starts non-null so that the check afterwards proves the failing call wrote null into it.
  HMODULE none = reinterpret_cast<HMODULE>(1);
  // An address on the stack lies in no loaded module, so the lookup by address fails.
  EXPECT_FALSE(
      GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&onTheStack), &none));
  EXPECT_EQ(none, nullptr);
}

// Loading through the written copy of the resource must be entirely silent, while loading the
// description file from its own bytes only has to succeed.
TEST_F(EmbeddedDescriptionTest, BothLoadAndValidateFromTheResourceAndFromTheFile) {
  for (const Description& description : kDescriptions) {
    SCOPED_TRACE(description.file);
    xmldoc::XmlDocumentFile fromResource;
    LoadOutcome outcome = LoadDescription(fromResource, description.id);
    EXPECT_TRUE(outcome.loaded);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(fromResource.LastErrorText(), L"");  // not even a warning

    xmldoc::XmlDocumentFile fromFile;
    // Both descriptions are written to the same path in turn, the second replacing the first.
    WriteBytes(L"C:\\Temp\\inifile.xml", DescriptionFileBytes(description.file));
    LoadOutcome file = Open(fromFile, L"C:\\Temp\\inifile.xml");
    EXPECT_TRUE(file.loaded) << file.output;
  }
}

// The fourteen language codes in the order the full description gives its per-language Directories
// sections; the engine description checks the same codes in another order.
const wchar_t* const kLanguages[] = {L"CHS", L"CHT", L"CSY", L"DEU", L"ENU", L"ENG", L"ESP",
                                     L"FRA", L"ITA", L"JPN", L"KOR", L"PLK", L"PTB", L"RUS"};

TEST_F(EmbeddedDescriptionTest, FullProductDescriptionHoldsItsFilesSectionsAndKeysInOrder) {
  xmldoc::XmlDocumentFile file;
  LoadOutcome outcome = LoadDescription(file, 101);
  ASSERT_TRUE(outcome.loaded) << outcome.output;
  auto files = Children(outcome.document->Root(), L"File");
  ASSERT_EQ(files.size(), 2u);
  const xmldoc::Element* pelmo = files[0];
  EXPECT_EQ(pelmo->GetAttribute(L"Name"), L"Pelmo.ini");
  EXPECT_EQ(pelmo->GetAttribute(L"Path"), L"[UserDataCacheFolder]");
  EXPECT_EQ(pelmo->GetAttribute(L"Unicode"), L"yes");
  // AddACE comes from the DTD's default, and Unicode too for the second file: the description
  // writes neither.
  EXPECT_EQ(AttributeNames(pelmo), (std::vector<std::wstring>{L"Name", L"Path", L"Unicode", L"AddACE"}));
  EXPECT_EQ(files[1]->GetAttribute(L"Name"), L"Identity.ini");
  EXPECT_EQ(files[1]->GetAttribute(L"Path"), L"[INSTALLDIR]");
  EXPECT_EQ(AttributeNames(files[1]), (std::vector<std::wstring>{L"Name", L"Path", L"Unicode", L"AddACE"}));
  // The raw bytes show that no AddACE is written anywhere and that Identity.ini's start tag
  // carries only Name and Path, so the values read above come from the DTD.
  std::string bytes = DescriptionFileBytes("inifile_full.xml");
  EXPECT_EQ(bytes.find("AddACE=\""), std::string::npos);
  EXPECT_NE(bytes.find("<File Name=\"Identity.ini\" Path=\"[INSTALLDIR]\">"), std::string::npos);
  EXPECT_EQ(SectionNames(files[1]), std::vector<std::wstring>{L"Folders"});
  auto folders = Keys(files[1], L"Folders");
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].key + L"=" + folders[0].value, L"CommonAppData=[PRODUCTCOMMON]");
  EXPECT_TRUE(folders[0].cdata);

  // Expected order: three leading sections, one Directories section per language in kLanguages
  // order, then seven more, 24 in all.
  std::vector<std::wstring> sections = {L"Pelmo.ini", L"Colors", L"Directories"};
  for (const wchar_t* language : kLanguages) sections.push_back(std::wstring(L"Directories") + language);
  sections.insert(sections.end(), {L"SamplesDEU", L"SamplesJPN", L"UserInterface", L"Language", L"Applications",
                                   L"InstallationSettings", L"Install"});
  EXPECT_EQ(SectionNames(pelmo), sections);
  // These sections are present but hold no Data.
  for (const wchar_t* empty : {L"Pelmo.ini", L"Colors", L"UserInterface"}) EXPECT_TRUE(Keys(pelmo, empty).empty());

  auto directories = Keys(pelmo, L"Directories");
  ASSERT_EQ(directories.size(), 5u);
  EXPECT_EQ(directories[0].key + L"=" + directories[0].value, L"ProjectPath=[PLM_S_PROJPATH]");
  EXPECT_EQ(directories[1].key + L"=" + directories[1].value,
            L"ImportLineweightsNameDWG=[DataFolder][PLM_LINEWEIGHTSNAME]");
  EXPECT_EQ(directories[2].key + L"=" + directories[2].value, L"MaterialLibraryFiles=..\\Data\\Rendering");
  // The condition comes from the Data's Condition child, not from an attribute.
  EXPECT_EQ(directories[2].condition, L"PLM_DISCIPLINE<>\"Conceptual\"");
  EXPECT_TRUE(directories[2].cdata);
  EXPECT_EQ(directories[3].key + L"=" + directories[3].value, L"IESFileLocation=[PLM_S_IESCONTENT]");
  EXPECT_EQ(directories[4].key + L"=" + directories[4].value, L"LookupTableLocation=[PLM_S_LOOKUPTABLES]");
  EXPECT_EQ(directories[4].product, L"PLM");

  // Entries of the template lists: display name, "=", the template folder property, a path.
  const std::wregex entry(LR"(([^=,\s][^=,]*)=\[PLM_S_TEMPLATECONTENT\]([^,]+\\)?[^\\,]+\.pmt)");
  // Disciplines in the order of the non-English full template list; German keeps only three of
  // them.
  const std::wstring disciplines[] = {L"CONS", L"ARCH", L"STRUCT", L"MECH", L"SYS", L"ELEC", L"PLMB"};
  for (const wchar_t* language : kLanguages) {
    std::wstring code = language;
    SCOPED_TRACE(unicode::ToUtf8(code));
    auto keys = Keys(pelmo, L"Directories" + code);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].key, L"FamilyTemplatePath");
    EXPECT_EQ(keys[0].value.rfind(L"[PLM_S_FAMILYTEMPLATES]", 0), 0u);
    // The family template path ends in a backslash for every language except ENU.
    EXPECT_EQ(keys[0].value.back() == L'\\', code != L"ENU");
    EXPECT_EQ(keys[1].key, L"DataLibraryLocations");
    EXPECT_NE(keys[1].value.find(L"Metric Library=[PLM_S_LIBRARYCONTENT]"), std::wstring::npos);
    // Concatenating key, product and condition checks all three at once: DefaultTemplate for
    // product PLX with no condition, and for product PLM only under the discipline condition.
    EXPECT_EQ(keys[2].key + keys[2].product + keys[2].condition, L"DefaultTemplatePLX");
    EXPECT_EQ(keys[3].key + keys[3].product + keys[3].condition, L"DefaultTemplatePLMPLM_DISCIPLINE=\"All\"");

    std::vector<std::wstring> light, full;
    // Splits each template list into its display names: light from the PLX key, full from the PLM
    // key.
    for (auto [list, value] : {std::pair{&light, keys[2].value}, std::pair{&full, keys[3].value}}) {
      std::wstring rest = value;
      // Each search continues on the text after the last match. A match must start the remaining
      // text or follow exactly ", ", and nothing may remain after the last one, so any stray
      // character fails. For example, "A=[..]x.pmt, B=[..]y.pmt" gives A then B and leaves "".
      for (std::wsmatch match; std::regex_search(rest, match, entry); rest = match.suffix()) {
        EXPECT_TRUE(match.position(0) == 0 || rest.substr(0, match.position(0)) == L", ") << unicode::ToUtf8(value);
        list->push_back(Trimmed(match[1]));
      }
      EXPECT_EQ(rest, L"") << unicode::ToUtf8(value);
    }
    // English names three light templates and eight full ones, imperial and metric; every other
    // language has one light template and one full template per discipline, as placeholders
    // carrying the language code.
    if (code == L"ENU") {
      EXPECT_EQ(keys[1].value,
                L"Imperial Library=[PLM_S_LIBRARYCONTENT]English-Imperial\\, Metric "
                L"Library=[PLM_S_LIBRARYCONTENT]English\\,");
      EXPECT_EQ(light, (std::vector<std::wstring>{L"Residential-Imperial", L"Commercial-Imperial",
                                                  L"Metric-[PLM_ARCH_TEMPLATENAME_ENU]"}));
      std::vector<std::wstring> expected;
      for (const wchar_t* d : {L"CONS", L"ARCH", L"STRUCT", L"SYS"})
        expected.push_back(L"Imperial-[PLM_" + std::wstring(d) + L"_TEMPLATENAME_ENU]");
      for (const wchar_t* d : {L"CONS", L"ARCH", L"STRUCT", L"MECH"})
        expected.push_back(L"Metric-[PLM_" + std::wstring(d) + L"_TEMPLATENAME_ENU]");
      EXPECT_EQ(full, expected);
    } else {
      EXPECT_EQ(light, std::vector<std::wstring>{L"[PLM_ARCH_TEMPLATENAME_" + code + L"]"});
      std::vector<std::wstring> expected;
      for (const std::wstring& d : disciplines) {
        // German keeps only CONS, ARCH and SYS; every other language keeps all seven disciplines.
        if (code != L"DEU" || d == L"CONS" || d == L"ARCH" || d == L"SYS")
          expected.push_back(L"[PLM_" + d + L"_TEMPLATENAME_" + code + L"]");
      }
      EXPECT_EQ(full, expected);
    }
  }

  // SamplesDEU holds two sample entries and SamplesJPN three.
  for (auto [section, count] : {std::pair{L"SamplesDEU", 2}, std::pair{L"SamplesJPN", 3}}) {
    auto samples = Keys(pelmo, section);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].key, L"DefaultSamples");
    // Dropping the seven characters of "Samples" leaves the language code, e.g. "DEU".
    std::wstring language = std::wstring(section).substr(7);
    std::wstring expected;
    for (int n = 1; n <= count; ++n) {
      std::wstring name = L"[PLM_SAMPLENAME_" + std::to_wstring(n) + L"_" + language + L"]=";
      std::size_t at = samples[0].value.find(name);
      // Entry 1 must start the value and each later entry must follow ", ". For n = 2, a ", "
      // found at position p puts the name at p + 2, which must be where the name itself is first
      // found.
      EXPECT_EQ(at, n == 1 ? 0u : samples[0].value.find(L", " + name) + 2) << unicode::ToUtf8(samples[0].value);
    }
    // No entry numbered count + 1 exists, so the count is exact.
    EXPECT_EQ(samples[0].value.find(L"[PLM_SAMPLENAME_" + std::to_wstring(count + 1)), std::wstring::npos);
  }

  // Joins the section's keys as key=value; in order and checks that each value came from CDATA; a
  // section without keys gives "".
  auto cdataKeys = [&](const wchar_t* section) {
    std::wstring text;
    for (const Key& key : Keys(pelmo, section)) {
      EXPECT_TRUE(key.cdata) << unicode::ToUtf8(key.key);
      text += key.key + L"=" + key.value + L";";
    }
    return text;
  };
  EXPECT_EQ(cdataKeys(L"Language"), L"Select=[PELMOLANGUAGE];");
  EXPECT_EQ(cdataKeys(L"Applications"),
            L"Mechanical=[PLM_APP_MECH_BOOL];Electrical=[PLM_APP_ELEC_BOOL];Architectural=[PLM_APP_ARCH_BOOL];"
            L"Structural=[PLM_APP_STRU_BOOL];");
  EXPECT_EQ(cdataKeys(L"InstallationSettings"), L"Language=[PELMOLANGUAGE];Usage=[PLM_DISCIPLINE];");
}

// Checks the first File's Install section: exactly two keys, each with its own condition text.
void ExpectInstallSection(const xmldoc::Element* file) {
  auto install = Keys(file, L"Install");
  ASSERT_EQ(install.size(), 2u);
  EXPECT_EQ(install[0].key + L"=" + install[0].value, L"InstallGUID=[PLM_PELINI_GUID]");
  EXPECT_EQ(install[0].condition, L"NOT Installed or Reinstalled");
  EXPECT_EQ(install[1].key + L"=" + install[1].value, L"ReInstallGUID=[PLM_PELINI_RE_GUID]");
  EXPECT_EQ(install[1].condition, L"Installed and NOT Reinstalled");
}

TEST_F(EmbeddedDescriptionTest, InstallSectionsOfBothDescriptions) {
  for (const Description& description : kDescriptions) {
    SCOPED_TRACE(description.file);
    xmldoc::XmlDocumentFile file;
    LoadOutcome outcome = LoadDescription(file, description.id);
    ASSERT_TRUE(outcome.loaded) << outcome.output;
    // at(0) requires at least one File in the description.
    ExpectInstallSection(Children(outcome.document->Root(), L"File").at(0));
  }
}

TEST_F(EmbeddedDescriptionTest, EngineDescriptionUsesItsSuffixedFoldersAndNoProductFilter) {
  // Appended inside the bracketed folder property names checked below.
  const std::wstring suffix = L".D53D7C22_D946_4B75_9B91_DA5476E29581";
  xmldoc::XmlDocumentFile file;
  LoadOutcome outcome = LoadDescription(file, 102);
  ASSERT_TRUE(outcome.loaded) << outcome.output;
  auto files = Children(outcome.document->Root(), L"File");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]->GetAttribute(L"Name"), L"Pelmo.ini");
  EXPECT_EQ(files[0]->GetAttribute(L"Path"), L"[UserDataCacheFolder" + suffix + L"]");
  EXPECT_EQ(files[0]->GetAttribute(L"Unicode"), L"yes");

  std::vector<std::wstring> sections = {L"Pelmo.ini", L"Directories"};
  // This order, ENU first and ENG last, is also the expected order of the language sections,
  // unlike kLanguages. Each of these sections holds only a FamilyTemplatePath under the suffixed
  // common folder.
  for (const wchar_t* language : {L"ENU", L"CHS", L"CHT", L"CSY", L"DEU", L"ESP", L"FRA", L"ITA", L"JPN", L"KOR",
                                  L"PLK", L"PTB", L"RUS", L"ENG"}) {
    sections.push_back(std::wstring(L"Directories") + language);
    auto keys = Keys(files[0], sections.back());
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key + L"=" + keys[0].value, L"FamilyTemplatePath=[PRODUCTCOMMON" + suffix + L"]Family Templates");
  }
  // 17 sections in all: two leading, fourteen languages, then Install.
  sections.push_back(L"Install");
  EXPECT_EQ(SectionNames(files[0]), sections);

  auto directories = Keys(files[0], L"Directories");
  ASSERT_EQ(directories.size(), 3u);
  EXPECT_EQ(directories[0].key + L"=" + directories[0].value,
            L"ImportLineweightsNameDWG=[DataFolder" + suffix + L"][PLM_LINEWEIGHTSNAME]");
  EXPECT_EQ(directories[1].key + L"=" + directories[1].value, L"IESFileLocation=[PRODUCTCOMMON" + suffix + L"]IES");
  EXPECT_EQ(directories[2].key + L"=" + directories[2].value,
            L"LookupTableLocation=[PRODUCTCOMMON" + suffix + L"]Lookup Tables");

  // No key names a product: every one takes the DTD's "ALL".
  EXPECT_EQ(DescriptionFileBytes("inifile_engine.xml").find("Product=\""), std::string::npos);
  // Checked through the loaded tree as well as the raw bytes; a mismatch prints the key name.
  for (auto* section : Children(files[0], L"Section")) {
    for (auto* data : Children(section, L"Data")) {
      EXPECT_EQ(data->GetAttribute(L"Product"), L"ALL") << unicode::ToUtf8(data->GetAttribute(L"Key"));
    }
  }
}

}  // namespace
}  // namespace xmldoc_test
