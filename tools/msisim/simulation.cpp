#include "simulation.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string_view>

#include "action_library.h"
#include "attacker.h"
#include "file_text.h"
#include "machine_files.h"
#include "msi_package.h"
#include "output_capture.h"
#include "package_installation.h"
#include "platform/host/control.h"
#include "preview.h"
#include "text/unicode.h"
#include "windows_path.h"

namespace msisim {

namespace {

constexpr wchar_t kLogFileName[] = L"PelmoCustom.log";
constexpr wchar_t kCurrentFolder[] = L"C:\\";

SYSTEMTIME Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto day = floor<days>(now);
  year_month_day date{day};
  hh_mm_ss time{floor<milliseconds>(now - day)};
  return SYSTEMTIME{
      static_cast<WORD>(static_cast<int>(date.year())), static_cast<WORD>(static_cast<unsigned>(date.month())),
      static_cast<WORD>(weekday{day}.c_encoding()),     static_cast<WORD>(static_cast<unsigned>(date.day())),
      static_cast<WORD>(time.hours().count()),          static_cast<WORD>(time.minutes().count()),
      static_cast<WORD>(time.seconds().count()),        static_cast<WORD>(time.subseconds().count())};
}

// Where the actions keep their log: the temporary folder GetTempPathW answers, or the root of
// the current drive when it answers nothing.
std::wstring LogPathFor(const std::wstring& temp) {
  if (temp.empty()) return std::wstring(kCurrentFolder) + kLogFileName;
  return temp + (temp.back() == L'\\' ? L"" : L"\\") + kLogFileName;
}

// The temporary folder the installation's account keeps its log and working files in, as its
// actions ask for it: GetTempPath2W's answer where the system has that call (the system account's
// own C:\Windows\SystemTemp), else GetTempPathW's.
std::wstring ActionTempFolder(bool withoutTempPath2) {
  std::wstring folder(MAX_PATH + 1, L'\0');
  auto size = static_cast<DWORD>(folder.size());
  DWORD length = withoutTempPath2 ? GetTempPathW(size, folder.data()) : GetTempPath2W(size, folder.data());
  folder.resize(length < size ? length : 0);
  return folder;
}

void BuildMachine(const Scenario& scenario, const std::filesystem::path& root) {
  standin::MachineSetup setup;
  setup.root = root;
  setup.tempFolder = scenario.temp;
  setup.withoutTempPath2 = scenario.withoutTempPath2;
  setup.currentFolder = kCurrentFolder;
  setup.environment = scenario.environment;
  setup.clock = scenario.clock.value_or(Now());
  setup.guidSeed = scenario.guidSeed;
  if (scenario.accounts) {
    setup.accounts = scenario.accounts->users;
    setup.processAccount = scenario.accounts->runsAs;
  }
  standin::ResetMachine(setup);
  for (const std::wstring& folder : scenario.folders) MakeMachineFolder(folder);
  for (const auto& [path, bytes] : scenario.files) WriteMachineFile(path, bytes);
  if (scenario.accounts) SecureDescriptionFolder();
  for (const std::wstring& path : scenario.administratorsOnly) {
    ProtectMachineEntry(path, {{WinLocalSystemSid, GENERIC_ALL}, {WinBuiltinAdministratorsSid, GENERIC_ALL}});
  }
  for (const auto& [code, properties] : scenario.products) standin::InstallProduct(code, properties);
}

// Files another process holds open while the actions run.
class HeldFiles {
 public:
  HeldFiles() = default;
  HeldFiles(const HeldFiles&) = delete;
  HeldFiles& operator=(const HeldFiles&) = delete;
  ~HeldFiles() { Release(); }
  void Hold(const std::wstring& path, DWORD shareMode) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, shareMode, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      throw std::runtime_error("field.held: " + unicode::ToUtf8(path) + " cannot be opened, error " +
                               std::to_string(GetLastError()));
    }
    handles_.push_back(handle);
  }
  void Release() {
    for (HANDLE handle : handles_) CloseHandle(handle);
    handles_.clear();
  }

 private:
  std::vector<HANDLE> handles_;
};

// The machine's state in the field: what holds, protects or lacks what the actions will touch.
void StageField(const FieldStaging& field, HeldFiles& held) {
  for (const std::wstring& folder : field.missingFolders) {
    std::error_code error;
    std::filesystem::remove_all(standin::HostPath(folder), error);
  }
  for (const std::wstring& path : field.readOnly) {
    if (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY)) {
      throw std::runtime_error("field.read_only: " + unicode::ToUtf8(path) + " is not there");
    }
  }
  for (const std::wstring& path : field.grantsRefused) standin::RefuseAccessChanges(path);
  for (const auto& [path, shareMode] : field.held) held.Hold(path, shareMode);
}

std::string ShareModeText(DWORD shareMode) {
  std::string text;
  if (shareMode & FILE_SHARE_READ) text += " read";
  if (shareMode & FILE_SHARE_WRITE) text += " write";
  if (shareMode & FILE_SHARE_DELETE) text += " delete";
  return text.empty() ? "no sharing" : "sharing" + text;
}

std::vector<std::string> StagedLines(const FieldStaging& field) {
  std::vector<std::string> lines;
  for (const std::wstring& folder : field.missingFolders) lines.push_back("missing folder " + unicode::ToUtf8(folder));
  for (const std::wstring& path : field.readOnly) lines.push_back("read-only " + unicode::ToUtf8(path));
  for (const auto& [path, shareMode] : field.held) {
    lines.push_back("held by another process (" + ShareModeText(shareMode) + ") " + unicode::ToUtf8(path));
  }
  for (const std::wstring& path : field.grantsRefused) lines.push_back("access grant refused " + unicode::ToUtf8(path));
  if (field.diskFullAfter) lines.push_back("disk full after " + std::to_string(*field.diskFullAfter) + " bytes");
  return lines;
}

// Whether MsiHiddenProperties, as the properties hold it, names the property: the installer's log
// shows such a value (a deferred action's data with its secrets) as asterisks, and so does the report.
bool IsHiddenProperty(const std::map<std::wstring, std::wstring>& properties, std::wstring_view name) {
  auto list = properties.find(L"MsiHiddenProperties");
  if (list == properties.end()) return false;
  for (std::wstring_view rest = list->second; !rest.empty();) {
    std::wstring_view listed = rest.substr(0, rest.find(L';'));
    if (listed == name) return true;
    rest.remove_prefix(std::min(rest.size(), listed.size() + 1));
  }
  return false;
}

constexpr wchar_t kHiddenValue[] = L"**********";

// The properties an action changed, as the installer's log shows them.
std::map<std::wstring, std::optional<std::wstring>> ChangedProperties(
    const std::map<std::wstring, std::wstring>& before, const std::map<std::wstring, std::wstring>& after) {
  std::map<std::wstring, std::optional<std::wstring>> changed;
  for (const auto& [name, value] : after) {
    auto old = before.find(name);
    if (old != before.end() && old->second == value) continue;
    changed[name] = IsHiddenProperty(after, name) ? std::wstring(kHiddenValue) : value;
  }
  for (const auto& [name, value] : before) {
    if (!after.contains(name)) changed[name] = std::nullopt;
  }
  return changed;
}

// A deferred action sees only what the installer hands to the script: the property named like
// its Id as its custom action data, and the two properties every deferred action may read.
standin::SessionSetup DeferredSetup(MSIHANDLE installation, const ScenarioAction& action) {
  standin::SessionSetup setup;
  setup.deferred = true;
  setup.runModes = action.runModes;
  std::wstring id = unicode::FromUtf8(action.id.empty() ? action.name : action.id);
  setup.properties[L"CustomActionData"] = standin::Property(installation, id).value_or(L"");
  for (const wchar_t* name : {L"ProductCode", L"UserSID"}) {
    if (auto value = standin::Property(installation, name)) setup.properties[name] = *value;
  }
  return setup;
}

std::optional<std::string> Take(MachineFiles& files, const std::wstring& path) {
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (SamePathIgnoringCase(it->first, path)) {
      std::string bytes = std::move(it->second);
      files.erase(it);
      return bytes;
    }
  }
  return std::nullopt;
}

std::string AddedLogText(const std::optional<std::string>& before, const std::optional<std::string>& after) {
  if (!after) return {};
  std::string now = DecodeFile(*after).text;
  if (before) {
    std::string then = DecodeFile(*before).text;
    if (now.compare(0, then.size(), then) == 0) return now.substr(then.size());
  }
  return now;
}

std::vector<FileChange> ChangedFiles(const MachineFiles& before, const MachineFiles& after) {
  std::vector<FileChange> changes;
  for (const auto& [path, bytes] : after) {
    auto old = before.find(path);
    if (old == before.end()) {
      changes.push_back({path, std::nullopt, bytes});
    } else if (old->second != bytes) {
      changes.push_back({path, old->second, bytes});
    }
  }
  for (const auto& [path, bytes] : before) {
    if (!after.contains(path)) changes.push_back({path, bytes, std::nullopt});
  }
  std::sort(changes.begin(), changes.end(), [](const FileChange& a, const FileChange& b) { return a.path < b.path; });
  return changes;
}

// A step of the run: an action of the library, or a row of the package's InstallExecuteSequence
// that the installer handles itself (a type-51 or type-35 action) or that the simulation passes
// over.
struct Step {
  ScenarioAction action;
  const SequenceRow* row = nullptr;
  const CustomActionRow* customAction = nullptr;
  bool library = true;
};

constexpr int kInScript = 1024;
// msidbCustomActionTypeContinue: the installer goes on whatever the action answers.
constexpr int kContinueOnError = 64;

bool IsLibraryAction(const CustomActionRow& row) {
  return (row.type & 0x7) == 1 && IsActionName(unicode::ToUtf8(row.target));
}

// The custom action rows of the package's sequence, in order; the standard actions are the
// installer's own work and no step.
std::vector<Step> PackageSteps(const Package& package) {
  std::vector<Step> steps;
  for (const SequenceRow& row : package.executeSequence) {
    auto action = std::find_if(package.customActions.begin(), package.customActions.end(),
                               [&row](const CustomActionRow& a) { return a.action == row.action; });
    if (action == package.customActions.end()) continue;
    Step step{{}, &row, &*action, IsLibraryAction(*action)};
    if (step.library) {
      step.action.name = unicode::ToUtf8(action->target);
      step.action.id = unicode::ToUtf8(action->action);
      step.action.deferred = (action->type & kInScript) != 0;
      step.action.impersonate = (action->type & 2048) == 0;
      if (step.action.deferred && (action->type & 256) != 0) step.action.script = Script::kRollback;
      if (step.action.deferred && (action->type & 512) != 0) step.action.script = Script::kCommit;
    }
    steps.push_back(step);
  }
  return steps;
}

// A condition on an item nobody gave reads no state: a test such as &Help=3 is false, and a key
// the installation writes would be missing from the report without a word.
std::vector<std::string> UnknownItemNotes(MSIHANDLE installation) {
  std::vector<std::string> notes;
  for (const standin::ItemReference& item : standin::UnknownItemsAsked(installation)) {
    std::string name = unicode::ToUtf8(item.name);
    std::string action = (item.component ? "$" : "&") + name;
    std::string note = "a condition asked for the state of the ";
    note += item.component ? "component " : "feature ";
    note += name;
    note += " (";
    note += action;
    note += " or ";
    note += (item.component ? "?" : "!") + name;
    note += "), which nobody gave: it has no state, so ";
    note += action;
    note += "=3 is false; give it with ";
    note += item.component ? "\"components\" in a scenario" : "--feature or \"features\" in a scenario";
    notes.push_back(std::move(note));
  }
  return notes;
}

}  // namespace

RunResult Simulate(const Scenario& scenario, const std::filesystem::path& root, const std::filesystem::path& library) {
  ActionLibrary actions(library);
  std::optional<Package> package;
  std::map<std::wstring, std::wstring> properties = scenario.properties;
  ItemStates items;
  std::vector<Step> steps;
  if (scenario.package.empty()) {
    for (const ScenarioAction& action : scenario.actions) steps.push_back({action});
  } else {
    package = ReadPackage(scenario.package);
    if (package->tables == 0) throw std::runtime_error(scenario.package.string() + ": a database without tables");
    steps = PackageSteps(*package);
    // The installer runs an installed product's immediate actions in maintenance mode.
    if (auto installed = scenario.properties.find(L"Installed");
        installed != scenario.properties.end() && !installed->second.empty()) {
      for (Step& step : steps) {
        if (step.library && !step.action.deferred) step.action.runModes = {MSIRUNMODE_MAINTENANCE};
      }
    }
    // The package's properties and folders; the scenario's properties are given on the command
    // line. Set before the machine is built: resolving the folders resets the machine.
    properties = InstallationOf(*package, scenario.properties, scenario.environment, 0).properties;
    items = PackageItemStates(*package, properties);
  }
  for (const auto& [name, state] : scenario.features) items.features[name] = state;
  for (const auto& [name, state] : scenario.components) items.components[name] = state;
  std::vector<ActionLibrary::Action> entries;
  entries.reserve(steps.size());
  for (const Step& step : steps) entries.push_back(step.library ? actions.Find(step.action.name) : nullptr);

  BuildMachine(scenario, root);
  HeldFiles held;
  StageField(scenario.field, held);
  MachineFiles before = ReadMachineFiles(root);
  if (scenario.field.diskFullAfter) standin::SetDiskSpace(scenario.field.diskFullAfter);

  standin::SessionSetup installationSetup;
  installationSetup.properties = properties;
  installationSetup.package = scenario.package;
  installationSetup.features = items.features;
  installationSetup.components = items.components;
  MSIHANDLE installation = standin::OpenSession(installationSetup);

  RunResult result;
  result.assumptions = scenario.assumptions;
  result.temp = ActionTempFolder(scenario.withoutTempPath2);
  std::optional<Attacker> attacker;
  if (scenario.accounts) {
    result.attack.emplace();
    attacker.emplace(*scenario.accounts, root);
    attacker->AtStart();
  }
  result.failed = scenario.failed;
  result.staged = StagedLines(scenario.field);
  OutputCapture capture;
  auto call = [&](std::size_t i, const std::optional<standin::SessionSetup>& deferred) {
    const ScenarioAction& action = steps[i].action;
    ActionRun run{action.name, action.deferred, {}, 0, {}, {}, {}, action.script};
    MSIHANDLE session = installation;
    if (deferred) {
      std::wstring id = unicode::FromUtf8(action.id.empty() ? action.name : action.id);
      run.customActionData = IsHiddenProperty(standin::Properties(installation), id)
                                 ? std::wstring(kHiddenValue)
                                 : deferred->properties.at(L"CustomActionData");
      session = standin::OpenSession(*deferred);
    } else {
      standin::SetRunModes(installation, action.runModes);
    }
    auto propertiesBefore = standin::Properties(session);
    std::size_t messagesBefore = standin::InstallerLogMessages(session).size();
    if (scenario.accounts) {
      // Each action runs in a process of its own account: immediate ones and impersonated
      // deferred ones as the installation's, the others as the system account.
      std::wstring account = !action.deferred || action.impersonate ? scenario.accounts->runsAs : L"SYSTEM";
      static_cast<void>(standin::SetProcessAccount(account));  // the parser let only known accounts through
      result.attack->accounts.push_back(action.name + " runs as " + unicode::ToUtf8(account));
      attacker->Before(action.name);
    }
    capture.Start();
    run.result = entries[i](session);
    run.output = capture.Stop();
    if (attacker) attacker->After(action.name);
    run.propertiesSet = ChangedProperties(propertiesBefore, standin::Properties(session));
    std::vector<std::wstring> messages = standin::InstallerLogMessages(session);
    run.installerLog.assign(messages.begin() + static_cast<std::ptrdiff_t>(messagesBefore), messages.end());
    if (session != installation) MsiCloseHandle(session);
    result.actions.push_back(std::move(run));
  };
  // Rollback and commit actions take their CustomActionData where they are scheduled and run
  // when the installation ends: the rollback script backwards after a failure, the commit script
  // after a success.
  std::vector<std::pair<std::size_t, standin::SessionSetup>> rollbackScript;
  std::vector<std::pair<std::size_t, standin::SessionSetup>> commitScript;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.row != nullptr) {
      std::string row = std::to_string(step.row->sequence) + " " + unicode::ToUtf8(step.row->action);
      if (MsiEvaluateConditionW(installation, step.row->condition.c_str()) == MSICONDITION_FALSE) {
        result.packageRows.push_back(row + ": skipped, its condition " + unicode::ToUtf8(step.row->condition) +
                                     " is false");
        continue;
      }
      if (!step.library) {
        const CustomActionRow& action = *step.customAction;
        if (SetsProperty(action.type)) {
          std::wstring value = FormatInSession(installation, action.target);
          MsiSetPropertyW(installation, action.source.c_str(), value.c_str());
          result.packageRows.push_back(row + ": set " + unicode::ToUtf8(action.source) + " to \"" +
                                       unicode::ToUtf8(value) + "\"");
        } else {
          result.packageRows.push_back(row + ": skipped, not an action of the library (type " +
                                       std::to_string(action.type) + ")");
        }
        continue;
      }
      result.packageRows.push_back(row + ": " + step.action.name + ", " +
                                   (step.action.script == Script::kNow ? "ran" : "scheduled"));
    }
    const ScenarioAction& action = step.action;
    std::optional<standin::SessionSetup> deferred;
    if (action.deferred) deferred = DeferredSetup(installation, action);
    if (action.script == Script::kNow) {
      call(i, deferred);
      // An action that fails stops the installation, as the installer does, unless its type asks
      // the installer to ignore its result; the rollback script then runs what was scheduled.
      bool ignoresResult = step.customAction != nullptr && (step.customAction->type & kContinueOnError) != 0;
      if (result.actions.back().result != ERROR_SUCCESS && !ignoresResult) {
        result.failed = true;
        break;
      }
      continue;
    }
    bool rollback = action.script == Script::kRollback;
    deferred->runModes.push_back(rollback ? MSIRUNMODE_ROLLBACK : MSIRUNMODE_COMMIT);
    (rollback ? rollbackScript : commitScript).emplace_back(i, *deferred);
  }
  if (result.failed) {
    for (auto it = rollbackScript.rbegin(); it != rollbackScript.rend(); ++it) call(it->first, it->second);
  } else {
    for (const auto& [i, setup] : commitScript) call(i, setup);
  }
  result.properties = standin::Properties(installation);
  result.notes = UnknownItemNotes(installation);
  MsiCloseHandle(installation);
  held.Release();
  standin::SetDiskSpace(std::nullopt);

  MachineFiles after = ReadMachineFiles(root);
  if (attacker) attacker->Finish(*result.attack);
  result.logPath = LogPathFor(result.temp);
  auto logBefore = Take(before, result.logPath);
  auto logAfter = Take(after, result.logPath);
  result.log = AddedLogText(logBefore, logAfter);
  result.files = ChangedFiles(before, after);
  return result;
}

}  // namespace msisim
