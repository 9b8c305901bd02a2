/*
 * Builds the scenario the preview command simulates and checks the files it wrote. PreviewScenario
 * layers the properties in this order: installer-set ones, then a fixed first installation, then
 * the given NAME=VALUE assignments. It records what it assumed, places the description file in a
 * fixed folder, and lists as folders the properties whose values are folder paths.
 * PlaceDescription runs after the assignments, so a given PELMOENGINE or JQ_TLA picks the file
 * name. The listing of folders runs after PlaceDescription, so the description folder is made too.
 * NoteEightBitFiles works on the finished run's result.
 */
#include "preview.h"

#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "installer_properties.h"
#include "machine_files.h"
#include "platform/host/control.h"
#include "platform/unicode.h"
#include "windows_path.h"

namespace msisim {

namespace {

// Ends in a backslash, so PlaceDescription can append a file name directly. PreviewScenario also
// picks this value up as a folder to create.
constexpr wchar_t kDescriptionFolder[] = L"C:\\Preview\\";

// A plain first installation for one user, as the shipped first-installation scenario has it.
const std::map<std::wstring, std::wstring>& FirstInstallation() {
  // A function-local static, built on its first call and shared by all callers. Being a std::map,
  // it is visited in name order, which is the order its assumptions are listed in.
  static const std::map<std::wstring, std::wstring> properties{
      {L"ProductCode", L"{6F1C2A4E-3B5D-4E7F-8A91-2C3D4E5F6A7B}"},
      {L"ProductName", L"Pelmo 2027"},
      {L"ProductTLA", L"PLM"},
      {L"UserSID", L"S-1-5-21-1004336348-1177238915-682003330-1001"},
      {L"Manufacturer", L"Maker"},
      {L"RELEASENAME", L"2027"},
      {L"PELMOLANGUAGE", L"ENU"},
      {L"PLM_DISCIPLINE", L"All"},
      {L"%USERPROFILE", L"C:\\Users\\ann"},
      {L"INSTALLDIR", L"C:\\Program Files\\Maker\\Pelmo 2027\\"},
      {L"UserDataCacheFolder", L"C:\\Users\\ann\\AppData\\Roaming\\Maker\\Pelmo 2027\\"},
      {L"PRODUCTCOMMON", L"C:\\ProgramData\\Maker\\Pelmo 2027\\"},
      {L"DataFolder", L"C:\\ProgramData\\Maker\\Pelmo 2027\\Data\\"},
      {L"PLM_LINEWEIGHTSNAME", L"importlineweights-dwg-default.txt"},
      {L"PLM_S_PROJPATH", L"C:\\Users\\ann\\Documents\\Pelmo 2027\\Projects"},
      {L"PLM_S_IESCONTENT", L"C:\\ProgramData\\Maker\\Pelmo 2027\\IES\\"},
      {L"PLM_S_LOOKUPTABLES", L"C:\\ProgramData\\Maker\\Pelmo 2027\\Lookup Tables\\"},
      {L"PLM_S_FAMILYTEMPLATES", L"C:\\ProgramData\\Maker\\Pelmo 2027\\Family Templates\\"},
      {L"PLM_S_LIBRARYCONTENT", L"C:\\ProgramData\\Maker\\Pelmo 2027\\Libraries\\"},
      {L"PLM_S_TEMPLATECONTENT", L"C:\\ProgramData\\Maker\\Pelmo 2027\\Templates\\"},
      {L"PLM_CONS_TEMPLATENAME_ENU", L"Construction"},
      {L"PLM_ARCH_TEMPLATENAME_ENU", L"Architectural"},
      {L"PLM_STRUCT_TEMPLATENAME_ENU", L"Structural Analysis"},
      {L"PLM_SYS_TEMPLATENAME_ENU", L"Systems"},
      {L"PLM_MECH_TEMPLATENAME_ENU", L"Mechanical"},
      {L"SRC_INI_FILE_DOCUMENT", L"[SourceDir]"},
      {L"OriginalDatabase", L"D:\\Img\\x64\\Pelmo\\Pelmo.msi"},
      {L"SourceDir", L"D:\\Img\\x64\\Pelmo\\"},
  };
  return properties;
}

}  // namespace

bool IsDescriptionFolderProperty(std::wstring_view name) {
  // An exact, case-sensitive match. A name in another case is not recognized here.
  return name == L"INI_FILE_DOCUMENT" || name == L"JQ_INI_FILE_DOCUMENT";
}

namespace {

std::pair<std::wstring, std::wstring> Assignment(const std::string& text, const char* option) {
  // Splits at the first '=', so the value may itself contain '=': "A=b=c" gives name "A" and value
  // "b=c". "A=" gives an empty value; "=b" and "A" are rejected. The option text appears only in
  // the error message.
  std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) {
    throw ScenarioError(std::string(option) + " " + text + ": expected NAME=VALUE");
  }
  return {unicode::FromUtf8(text.substr(0, equals)), unicode::FromUtf8(text.substr(equals + 1))};
}

// What the preview took for granted: every property of its first installation, each given
// property and each given feature, with the values the run takes. An engineer whose package sets
// them otherwise sees it here.
std::vector<Assumption> Assumptions(const Scenario& scenario, const std::vector<std::string>& propertyAssignments) {
  std::set<std::wstring> given;
  // Only the names are kept, so a property given twice is listed once.
  for (const std::string& text : propertyAssignments) given.insert(Assignment(text, "--property").first);
  std::vector<Assumption> assumptions;
  // Looks up the value the scenario holds now. A name with no value is shown as empty; a name is
  // marked given when it was assigned.
  auto add = [&](const std::wstring& name) {
    auto value = scenario.properties.find(name);
    assumptions.push_back({Assumption::Kind::kProperty, unicode::ToUtf8(name),
                           value == scenario.properties.end() ? "" : unicode::ToUtf8(value->second),
                           given.contains(name)});
  };
  // The fixed properties come first, in name order. Then come the given names the fixed set lacks,
  // so no name is listed twice.
  for (const auto& [name, value] : FirstInstallation()) add(name);
  for (const std::wstring& name : given) {
    if (!FirstInstallation().contains(name)) add(name);
  }
  // Every feature counts as given, since features come only from the assignments.
  for (const auto& [name, state] : scenario.features) {
    assumptions.push_back(
        {Assumption::Kind::kFeature, unicode::ToUtf8(name),
         "installed " + InstallStateName(state.installed) + ", requested " + InstallStateName(state.action), true});
  }
  return assumptions;
}

std::string ReadBytes(const std::filesystem::path& file) {
  // Binary mode, so the bytes reach the scenario without any line-ending translation.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void PlaceDescription(Scenario& scenario, std::string bytes) {
  // Reads a property, or an empty string when it is unset.
  auto property = [&scenario](const wchar_t* name) {
    auto it = scenario.properties.find(name);
    return it == scenario.properties.end() ? std::wstring() : it->second;
  };
  // The engine edition is chosen only when PELMOENGINE is exactly "1". With JQ_TLA "ABC" the file
  // becomes C:\Preview\ABCinifile.xml, and JQ_INI_FILE_DOCUMENT points at the folder. If JQ_TLA is
  // unset, the name is just "inifile.xml".
  bool engine = property(L"PELMOENGINE") == L"1";
  std::wstring fileName = (engine ? property(L"JQ_TLA") : L"") + L"inifile.xml";
  scenario.properties[engine ? L"JQ_INI_FILE_DOCUMENT" : L"INI_FILE_DOCUMENT"] = kDescriptionFolder;
  scenario.files[std::wstring(kDescriptionFolder) + fileName] = std::move(bytes);
}

void SecureDescriptionFolder() {
  // Does nothing when the folder does not exist on this machine.
  if (GetFileAttributesW(kDescriptionFolder) == INVALID_FILE_ATTRIBUTES) return;
  // Full control goes to the local system account and the administrators; ordinary users may only
  // read and execute.
  ProtectMachineEntry(kDescriptionFolder, {{WinLocalSystemSid, GENERIC_ALL},
                                           {WinBuiltinAdministratorsSid, GENERIC_ALL},
                                           {WinBuiltinUsersSid, GENERIC_READ | GENERIC_EXECUTE}});
}

void ApplyAssignments(Scenario& scenario, const std::vector<std::string>& propertyAssignments,
                      const std::vector<std::string>& environmentAssignments,
                      const std::vector<std::string>& featureAssignments) {
  // Environment assignments are applied first. A malformed one throws before any property is
  // touched.
  for (const std::string& text : environmentAssignments) {
    auto [name, value] = Assignment(text, "--env");
    scenario.environment[name] = value;
  }
  for (const std::string& text : propertyAssignments) {
    auto [name, value] = Assignment(text, "--property");
    // Rejected because PlaceDescription sets these after the assignments and would silently
    // replace the given value.
    if (IsDescriptionFolderProperty(name)) {
      throw ScenarioError("--property " + text + ": the preview puts the description in its own folder");
    }
    scenario.properties[name] = value;
  }
  // Features named here get their requested state, with absent as the installed state.
  ApplyFeatureAssignments(scenario.features, featureAssignments, INSTALLSTATE_ABSENT);
}

Scenario PreviewScenario(const std::filesystem::path& description, const std::vector<std::string>& propertyAssignments,
                         const std::vector<std::string>& environmentAssignments,
                         const std::vector<std::string>& featureAssignments) {
  Scenario scenario;
  scenario.comment = "What a first installation writes from " + description.string();
  scenario.temp = L"C:\\Users\\ann\\AppData\\Local\\Temp\\";
  scenario.environment = DefaultEnvironment();
  // The installer's own properties come first, so the fixed first-installation values replace any
  // with the same name. ApplyAssignments then replaces both.
  scenario.properties = InstallerSetProperties();
  for (const auto& [name, value] : FirstInstallation()) scenario.properties[name] = value;
  ApplyAssignments(scenario, propertyAssignments, environmentAssignments, featureAssignments);
  // Runs after the assignments, so each assumption shows the value the run will actually take.
  scenario.assumptions = Assumptions(scenario, propertyAssignments);
  PlaceDescription(scenario, ReadBytes(description));
  // The installer makes the folders of the installation before the deferred actions run.
  for (const auto& [name, value] : scenario.properties) {
    // Every property whose value is a Windows path ending in '\' becomes a folder. Two properties
    // with the same value add it twice.
    if (IsWindowsPath(value) && value.back() == L'\\') scenario.folders.push_back(value);
  }
  // Runs in this order: the custom properties are set, the prepare action runs, then the writer.
  // Only the writer has its flag set.
  scenario.actions = {
      {"PlmSetCustomProperties", false, {}}, {"PlmPrepareWriteIni", false, {}}, {"PlmWriteIni", true, {}}};
  return scenario;
}

void NoteEightBitFiles(RunResult& result) {
  for (const FileChange& change : result.files) {
    // Skips deleted files, files that begin with FF FE (the UTF-16 little-endian byte-order mark),
    // and working files under the run's temporary folder. Every other written file gets one note.
    if (!change.after || change.after->starts_with("\xFF\xFE") || IsBelowFolder(change.path, result.temp)) continue;
    result.notes.push_back(unicode::ToUtf8(change.path) +
                           " is written as 8-bit text (code page 1252): its File has no Unicode=\"yes\", so "
                           "characters outside that code page become look-alikes or \"?\"; add Unicode=\"yes\" "
                           "where Unicode was meant (an existing file keeps its encoding)");
  }
}

}  // namespace msisim
