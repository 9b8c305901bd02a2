/*
 * Implements the fixture that drives the INI deployment actions and reads their results back from
 * the test machine. SetUp clears the session's earlier actions and creates the user and install
 * folders. FirstInstall builds the default properties, and Prepare runs the immediate action and
 * returns its "PlmWriteIni" value. Write passes that value to the deferred action, so Install must
 * run Prepare before Write. Descriptions wrap File elements in the embedded grammar, and the
 * readers parse INI files, backup manifests and file ACLs.
 */
#include "ini_deployment_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "actions/exports.h"
#include "inideploy/run_folder.h"
#include "runtime/custom_action_session.h"
#include "text/unicode.h"

namespace inideploy_test {

namespace {

// Each document carries this internal DTD, so a description is validated against its own grammar;
// Data defaults to Product "ALL" and Overwrite "yes".
constexpr char kGrammar[] = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE IniFile [
<!ELEMENT IniFile (File+)>
<!ELEMENT File (Section+)>
<!ATTLIST File Name CDATA #REQUIRED Path CDATA #REQUIRED Unicode (yes|no) "no" AddACE (yes|no) "no">
<!ELEMENT Section (Data*)>
<!ATTLIST Section Name CDATA #REQUIRED>
<!-- Inner text will be resolved against Windows Installer properties and written as the value -->
<!ELEMENT Data (#PCDATA | Condition)*>
<!ATTLIST Data Key CDATA #REQUIRED Product (PLX|PLM|ALL) "ALL" Overwrite (yes|no) "yes">
<!-- Inner text will be evaluated as a Windows Installer condition -->
<!ELEMENT Condition (#PCDATA)>
]>
)";

using testing_support::WithCrLf;

// Strips spaces, tabs and CR from both ends so CR LF files read like LF ones; for example L"
// K=v\r" gives L"K=v", and an all-blank line gives an empty string.
std::wstring Trimmed(const std::wstring& text) {
  std::size_t begin = text.find_first_not_of(L" \t\r");
  if (begin == std::wstring::npos) return {};
  return text.substr(begin, text.find_last_not_of(L" \t\r") - begin + 1);
}

}  // namespace

std::string DescriptionDocument(const std::string& files) {
  // The byte-order mark is prepended after WithCrLf so the line-ending conversion never sees it.
  return "\xEF\xBB\xBF" + WithCrLf(kGrammar + ("<IniFile>\n" + files + "\n</IniFile>\n"));
}

std::wstring ResolvedText(const std::string& document) {
  // Drops the byte-order mark and relabels the declaration as UTF-16 because the returned text is
  // wide; only the first occurrence of the declaration is replaced.
  std::string text = document.starts_with("\xEF\xBB\xBF") ? document.substr(3) : document;
  const std::string declared = R"(encoding="utf-8")";
  if (std::size_t at = text.find(declared); at != std::string::npos)
    text.replace(at, declared.size(), R"(encoding="UTF-16")");
  return unicode::FromUtf8(text);
}

void IniDeploymentTest::SetUp() {
  MachineTest::SetUp();
  // Every test starts as a fresh load of the library would.
  runtime::TheSession().ForgetEarlierActions();
  MakeFolder(kUserFolder);
  MakeFolder(kInstallFolder);
}

Properties IniDeploymentTest::FirstInstall(const Properties& overrides) const {
  Properties properties{
      {L"INI_FILE_DOCUMENT", kDocumentFolder},
      {L"UserDataCacheFolder", kUserFolder},
      {L"INSTALLDIR", kInstallFolder},
      {L"ProductTLA", L"PLM"},
      {L"PLM_DISCIPLINE", L"All"},
      {L"PELMOLANGUAGE", L"ENU"},
  };
  // Overrides replace defaults of the same name and may add properties that have no default.
  for (const auto& [name, value] : overrides) properties[name] = value;
  return properties;
}

std::wstring IniDeploymentTest::Prepare(const Properties& properties) {
  MSIHANDLE session = Immediate(properties);
  EXPECT_EQ(PlmPrepareWriteIni(session), 0u);
  // A missing property becomes "", which Install still passes to the deferred action.
  return standin::Property(session, L"PlmWriteIni").value_or(L"");
}

void IniDeploymentTest::Write(const std::wstring& customActionData) {
  EXPECT_EQ(PlmWriteIni(Deferred(customActionData)), 0u);
}

void IniDeploymentTest::Install(const Properties& properties) { Write(Prepare(properties)); }

void IniDeploymentTest::PutDescription(const std::wstring& path, const std::string& files) const {
  WriteBytes(path, DescriptionDocument(files));
}

std::wstring IniDeploymentTest::Log() const { return testing_support::FromUtf16(ReadBytes(kLog)); }

std::vector<IniSection> IniDeploymentTest::ReadIni(const std::wstring& path) const {
  std::string bytes = ReadBytes(path);
  std::wstring text;
  // A leading FF FE marks UTF-16LE; anything else is widened byte by byte, which reads ASCII
  // correctly but not multibyte UTF-8.
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    text = testing_support::FromUtf16(bytes.substr(2));
  } else {
    for (char c : bytes) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  }
  std::vector<IniSection> sections;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = Trimmed(text.substr(start, end - start));
    // When the last line has no newline, end equals the size, so start moves past it and the loop
    // stops.
    start = end + 1;
    if (line.empty()) continue;
    // A header needs both brackets after trimming, so "[S" is treated as a key line.
    if (line.front() == L'[' && line.back() == L']') {
      sections.push_back({line.substr(1, line.size() - 2), {}});
    } else if (!sections.empty()) {
      sections.back().lines.push_back(line);
    }
  }
  return sections;
}

std::wstring IniDeploymentTest::IniText(const std::wstring& path) const {
  std::wstring text;
  for (const IniSection& section : ReadIni(path)) {
    text += L"[" + section.name + L"]\n";
    for (const std::wstring& line : section.lines) text += line + L"\n";
  }
  return text;
}

std::vector<std::wstring> IniDeploymentTest::SectionNames(const std::wstring& path) const {
  std::vector<std::wstring> names;
  for (const IniSection& section : ReadIni(path)) names.push_back(section.name);
  return names;
}

std::wstring IniDeploymentTest::Value(const std::wstring& path, const std::wstring& section,
                                      const std::wstring& key) const {
  for (const IniSection& stored : ReadIni(path)) {
    if (stored.name != section) continue;
    for (const std::wstring& line : stored.lines) {
      // rfind at position 0 is a prefix test, and the "=" keeps key "K" from matching "KEY=1"; for
      // the line "K=old" the result is "old". The first match across sections of that name wins.
      if (line.rfind(key + L"=", 0) == 0) return line.substr(key.size() + 1);
    }
  }
  return L"<missing>";
}

Properties WithDeployIni(Properties properties) {
  properties[L"PELMOINIDEPLOY"] = L"deploy.ini";
  properties[L"OriginalDatabase"] = L"D:\\Media\\A\\B\\x.msi";
  return properties;
}

std::vector<std::wstring> IniDeploymentTest::Fields(const std::wstring& customActionData) {
  return runtime::SplitCustomActionData(customActionData);
}

void IniDeploymentTest::MakeFolder(const std::wstring& windowsPath) const {
  std::filesystem::create_directories(Host(windowsPath));
}

std::map<std::filesystem::path, std::string> IniDeploymentTest::Snapshot(const std::wstring& folder) const {
  std::map<std::filesystem::path, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Host(folder))) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

std::vector<std::wstring> IniDeploymentTest::ManifestPaths(const std::wstring& runName) const {
  std::string bytes = ReadBytes(inideploy::RunFolder(runName) + L"\\manifest");
  // The first two bytes are skipped as the byte-order mark; the min keeps a file shorter than two
  // bytes from throwing.
  std::wstring text = testing_support::FromUtf16(bytes.substr(std::min<std::size_t>(bytes.size(), 2)));
  std::vector<std::wstring> paths;
  // Text up to the first CR LF is a header and is skipped; each later line runs to the next CR LF
  // or to the end, and a trailing CR LF ends the loop because start + 2 equals the size.
  for (std::size_t start = text.find(L"\r\n"); start != std::wstring::npos && start + 2 < text.size();) {
    std::size_t end = text.find(L"\r\n", start + 2);
    std::wstring line = text.substr(start + 2, end == std::wstring::npos ? std::wstring::npos : end - start - 2);
    // The path follows the last tab; a line of fewer fields than any the writer writes is no entry.
    std::size_t field = std::count(line.begin(), line.end(), L'\t') >= 3 ? line.rfind(L'\t') : std::wstring::npos;
    paths.push_back(field == std::wstring::npos ? L"<unreadable> " + line : line.substr(field + 1));
    start = end;
  }
  return paths;
}

bool IniDeploymentTest::EveryUserMay(const std::wstring& path, DWORD access) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  ULONG count = 0;
  PEXPLICIT_ACCESS_W entries = nullptr;
  bool granted = false;
  if (GetExplicitEntriesFromAclW(dacl, &count, &entries) == ERROR_SUCCESS) {
    for (ULONG index = 0; index < count; ++index) {
      const EXPLICIT_ACCESS_W& entry = entries[index];
      // Only explicit grant entries that hold every requested bit and name a SID trustee are
      // considered.
      if (entry.grfAccessMode != GRANT_ACCESS || (entry.grfAccessPermissions & access) != access ||
          entry.Trustee.TrusteeForm != TRUSTEE_IS_SID) {
        continue;
      }
      LPWSTR sid = nullptr;
      if (ConvertSidToStringSidW(reinterpret_cast<PSID>(entry.Trustee.ptstrName), &sid)) {
        // S-1-5-11 is the well-known SID of Authenticated Users.
        granted = granted || std::wstring(sid) == L"S-1-5-11";
        LocalFree(sid);
      }
    }
    LocalFree(entries);
  }
  // The DACL points into the descriptor, so the descriptor is freed only after the entries have
  // been examined.
  LocalFree(descriptor);
  return granted;
}

}  // namespace inideploy_test
