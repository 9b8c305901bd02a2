/*
 * Works out what a package's installation knows when its immediate custom actions run, and what
 * states a run gives its features and components. InstallationOf layers properties in order: what
 * every installer sets, then the package's Property table, then the given ones. It then resolves
 * the Directory table against them and writes the folder paths back as properties. Finally it
 * opens a session on a freshly reset machine, replays the property-setting actions sequenced
 * before the cut-off, and reads the session's properties back.
 */
#include "package_installation.h"

#include <algorithm>
#include <functional>

#include "installer_properties.h"
#include "machine_root.h"
#include "platform/host/control.h"

namespace msisim {

namespace {

// The target folder's name of a DefaultDir, "[target:]source" with each "short|long".
std::wstring TargetName(const std::wstring& defaultDir) {
  // Keeps the part before the first ':'; with no ':' find gives npos and substr keeps the whole
  // value, so a DefaultDir without a source part is its own target.
  return LongFileName(std::wstring_view(defaultDir).substr(0, defaultDir.find(L':')));
}

// Lets a child's name be appended straight after its parent's path; an empty folder stays empty
// rather than becoming a lone backslash.
std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

// Costing: a folder named by a property takes its value; TARGETDIR and other roots the root
// drive; any other its parent's path and its own name ("." adds none).
std::map<std::wstring, std::wstring> ResolveDirectories(const Package& package,
                                                        const std::map<std::wstring, std::wstring>& properties) {
  // A key repeated in the Directory table keeps its last row.
  std::map<std::wstring, const DirectoryRow*> rows;
  for (const DirectoryRow& row : package.directories) rows[row.directory] = &row;
  std::map<std::wstring, std::wstring> paths;
  // Held in a std::function so the lambda can call itself; results go into `paths`, so a parent
  // shared by many rows is resolved once.
  std::function<std::wstring(const std::wstring&, int)> resolve = [&](const std::wstring& directory, int depth) {
    if (auto known = paths.find(directory); known != paths.end()) return known->second;
    std::wstring path;
    auto property = properties.find(directory);
    auto row = rows.find(directory);
    // A property set to an empty value does not count, so the row's own parent chain decides.
    if (property != properties.end() && !property->second.empty()) {
      path = WithBackslash(property->second);
    } else if (row == rows.end() || row->second->parent.empty() || row->second->parent == directory ||
               depth > static_cast<int>(rows.size())) {
      // A parent chain longer than the number of rows must loop, so `depth` ends it here instead
      // of recursing forever; at throws if ROOTDRIVE is absent.
      path = properties.at(L"ROOTDRIVE");
    } else {
      // Example: ProgramFilesFolder set to "C:\Program Files" resolves to "C:\Program Files\"; a
      // child with DefaultDir "App" gets "C:\Program Files\App\", one with "." the parent's path
      // itself.
      std::wstring name = TargetName(row->second->defaultDir);
      path = resolve(row->second->parent, depth + 1) + (name == L"." ? L"" : name + L"\\");
    }
    paths[directory] = path;
    return path;
  };
  // Every row is resolved, so the result also holds parents reached only through others and any
  // parent named without a row.
  for (const DirectoryRow& row : package.directories) resolve(row.directory, 0);
  return paths;
}

// Whether a feature list property (ADDLOCAL, REMOVE, REINSTALL: names separated by commas, or ALL)
// names the feature.
bool Names(const std::map<std::wstring, std::wstring>& properties, const wchar_t* list, const std::wstring& feature) {
  auto value = properties.find(list);
  if (value == properties.end()) return false;
  // ALL counts only as the whole value, not as one item of a list.
  if (value->second == L"ALL") return true;
  std::wstring_view rest = value->second;
  while (!rest.empty()) {
    std::wstring_view listed = rest.substr(0, rest.find(L','));
    if (listed == feature) return true;
    // The last item has no comma after it, so min stops the prefix removal at the end: for "A,B"
    // the second pass takes "B" and removes 1, not 2.
    rest.remove_prefix(std::min(rest.size(), listed.size() + 1));
  }
  return false;
}

}  // namespace

ItemStates PackageItemStates(const Package& package, const std::map<std::wstring, std::wstring>& properties) {
  auto installed = properties.find(L"Installed");
  // Maintenance is any non-empty Installed value.
  bool maintenance = installed != properties.end() && !installed->second.empty();
  ItemStates states;
  for (const std::wstring& feature : package.features) {
    standin::ItemState& state = states.features[feature];
    state.installed = maintenance ? INSTALLSTATE_LOCAL : INSTALLSTATE_ABSENT;
    // REMOVE is checked first, so a feature named in both REMOVE and ADDLOCAL is removed.
    if (Names(properties, L"REMOVE", feature)) {
      state.action = INSTALLSTATE_ABSENT;
    } else if (!maintenance || Names(properties, L"ADDLOCAL", feature) || Names(properties, L"REINSTALL", feature)) {
      state.action = INSTALLSTATE_LOCAL;
    }
  }
  for (const FeatureComponentRow& row : package.featureComponents) {
    auto feature = states.features.find(row.feature);
    // try_emplace keeps the first feature's state for a component in several features; rows naming
    // a feature missing from the Feature table are skipped.
    if (feature != states.features.end()) states.components.try_emplace(row.component, feature->second);
  }
  return states;
}

std::wstring FormatInSession(MSIHANDLE session, const std::wstring& text) {
  MSIHANDLE record = MsiCreateRecord(0);
  MsiRecordSetStringW(record, 0, text.c_str());
  // First call with an empty buffer gets the length without the terminator; the second gets size+1
  // and sets size to the length written, which resize then keeps.
  DWORD size = 0;
  wchar_t none = 0;
  MsiFormatRecordW(session, record, &none, &size);
  std::wstring value(size + 1, L'\0');
  ++size;
  MsiFormatRecordW(session, record, value.data(), &size);
  MsiCloseHandle(record);
  value.resize(size);
  return value;
}

// Only the low six bits are compared, so option bits above them (such as deferred execution's) do
// not change the match.
bool SetsProperty(int type) { return (type & 0x3F) == 51 || (type & 0x3F) == 35; }

PackageInstallation InstallationOf(const Package& package, const std::map<std::wstring, std::wstring>& given,
                                   const std::map<std::wstring, std::wstring>& environment, int before) {
  PackageInstallation installation;
  std::map<std::wstring, std::wstring>& properties = installation.properties;
  // Later layers overwrite earlier ones: given beats the package's, which beats the installer's.
  properties = InstallerSetProperties();
  for (const auto& [name, value] : package.properties) properties[name] = value;
  for (const auto& [name, value] : given) properties[name] = value;
  std::map<std::wstring, std::wstring> folders = ResolveDirectories(package, properties);
  // Folders overwrite their properties; one taken from a property comes back with a trailing
  // backslash.
  for (const auto& [name, path] : folders) properties[name] = path;
  for (const std::wstring& name : package.appSearchProperties) installation.setLater.insert(name);

  std::set<std::wstring> made(package.createFolders.begin(), package.createFolders.end());
  for (const FileRow& file : package.files) {
    auto component = std::find_if(package.components.begin(), package.components.end(),
                                  [&file](const ComponentRow& c) { return c.component == file.component; });
    // A file whose component has no Component row adds no folder.
    if (component != package.components.end()) made.insert(component->directory);
  }
  for (const std::wstring& directory : made) {
    // Directories with no resolved path are skipped; the list follows directory keys' order, not
    // paths'.
    if (auto path = folders.find(directory); path != folders.end()) installation.folders.push_back(path->second);
  }

  // The stand-in's installer formats the values and evaluates the conditions.
  MachineRoot root;
  standin::MachineSetup setup;
  setup.root = root.Path();
  setup.environment = environment;
  standin::ResetMachine(setup);
  standin::SessionSetup sessionSetup;
  sessionSetup.properties = properties;
  MSIHANDLE session = standin::OpenSession(sessionSetup);
  for (const SequenceRow& row : package.executeSequence) {
    // Relies on the sequence rows being in ascending order; the first row at or past `before` ends
    // the replay.
    if (row.sequence >= before) break;
    auto action = std::find_if(package.customActions.begin(), package.customActions.end(),
                               [&row](const CustomActionRow& a) { return a.action == row.action; });
    if (action == package.customActions.end() || !SetsProperty(action->type)) continue;
    // Only a false condition skips the row; an empty one, which evaluates to none, runs.
    if (MsiEvaluateConditionW(session, row.condition.c_str()) == MSICONDITION_FALSE) continue;
    // The target is formatted in the session, so it sees the values that earlier rows set.
    MsiSetPropertyW(session, action->source.c_str(), FormatInSession(session, action->target).c_str());
  }
  // Replaces the map built above with everything the session holds, including the replayed
  // actions' values.
  properties = standin::Properties(session);
  MsiCloseHandle(session);
  return installation;
}

}  // namespace msisim
