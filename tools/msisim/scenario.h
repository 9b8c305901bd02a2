// A scenario: the machine before the run, the installed products, the installation's properties
// and the custom actions to call, in order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/control.h"
#include "platform/win32.h"

namespace msisim {

// Where the installer puts an action: run where it is listed, or only scheduled there into the
// rollback script (run if the installation fails) or the commit script (run if it succeeds).
enum class Script { kNow, kRollback, kCommit };

struct ScenarioAction {
  std::string name;  // the export's name
  // Rollback and commit actions are deferred too: they see only their CustomActionData.
  bool deferred = false;
  std::vector<MSIRUNMODE> runModes;
  Script script = Script::kNow;
  // A deferred action impersonates the installation's account unless its type says it does not;
  // then it runs as the system account.
  bool impersonate = true;
  // The CustomAction row's Id when a package's sequence names the action: the installer hands a
  // deferred action the property of that name. Empty: the export's name.
  std::string id = {};
};

// What another account does while the installation runs: one step, when it happens.
struct AttackerStep {
  enum class When { kStart, kBefore, kAfter, kCreated, kOpened, kDeleted };
  When when = When::kStart;
  // Before or after the action of that name (its next run), or when the actions create, open or
  // delete a path matching the pattern ('*' and '?' as wildcards).
  std::string action;
  std::wstring pattern;
  // create_folder, create_file, write, replace, delete, rename, junction, hard_link, redirect,
  // hold, set_access, read.
  std::string what;
  std::wstring path;
  std::wstring target;  // the new name of a rename; where a junction, hard link or redirect leads
  std::wstring name;    // the object-manager link's name of a redirect
  std::string bytes;    // what create_file, write and replace put in the file (its encoding's bytes)
  DWORD shareMode = 0;  // what a held file still allows others
  std::string access;   // set_access: "everyone" (full control, inherited) or "owner_only"
  // The control step: the attacker tries the victim directly.
  bool control = false;
};

// Who acts. Without accounts the machine has one account that may do everything.
struct Accounts {
  std::vector<standin::AccountSetup> users;
  // The account the installation runs as; immediate actions run as it.
  std::wstring runsAs = L"SYSTEM";
  // An account of `users`, or an administrator's unelevated half (standin::UnelevatedAccount).
  std::wstring attacker;
  std::vector<AttackerStep> steps;
  // What the attacker must not reach: files only the system account may write or read, folders
  // only it may delete in. The report decides harm from their state before and after the run.
  std::vector<std::wstring> victims;
};

// Conditions of a machine in the field, staged after its files are in place.
struct FieldStaging {
  // Files that carry the read-only attribute.
  std::vector<std::wstring> readOnly;
  // Files held open by another process for the whole run, with the share mode it granted.
  std::map<std::wstring, DWORD> held;
  // Folders removed after the files were placed.
  std::vector<std::wstring> missingFolders;
  // The disk takes this many more bytes once the run starts, then it is full.
  std::optional<std::uint64_t> diskFullAfter;
  // Files whose access list the installing account may not change.
  std::vector<std::wstring> grantsRefused;

  bool Empty() const {
    return readOnly.empty() && held.empty() && missingFolders.empty() && !diskFullAfter && grantsRefused.empty();
  }
};

// What a preview took for granted about the installation, for its report's header: a property
// with its value, or a feature with its states, and whether the command line gave it.
struct Assumption {
  enum class Kind { kProperty, kFeature };
  Kind kind = Kind::kProperty;
  std::string name;
  std::string value;  // a property's value; a feature's states as "installed absent, requested local"
  bool given = false;
};

struct Scenario {
  std::string comment;
  // Only a preview has them.
  std::vector<Assumption> assumptions;
  // What GetTempPathW answers; the action log lives there.
  std::wstring temp = L"C:\\Temp\\";
  // An older system: kernel32 has no GetTempPath2W, so the system account's temporary folder is
  // C:\Windows\Temp, which every user may create things in.
  bool withoutTempPath2 = false;
  std::map<std::wstring, std::wstring> environment;
  // Folders that exist before the run (files' folders are made anyway).
  std::vector<std::wstring> folders;
  // Files present before the run, by Windows path, as bytes.
  std::map<std::wstring, std::string> files;
  // Those of them an administrator kept from every user: a protected access list that names only
  // the system account and the administrators, nothing passed on from the folder.
  std::vector<std::wstring> administratorsOnly;
  // Installed products: product code to its properties.
  std::map<std::wstring, std::map<std::wstring, std::wstring>> products;
  std::map<std::wstring, std::wstring> properties;
  // The states of features and components that conditions read (&Name, !Name, $Name, ?Name) in
  // the immediate actions; with a package they replace what its Feature table gives.
  std::map<std::wstring, standin::ItemState> features;
  std::map<std::wstring, standin::ItemState> components;
  std::vector<ScenarioAction> actions;
  // A Windows Installer package (a host path): its InstallExecuteSequence decides the actions
  // instead, its tables give the properties the scenario does not, and MsiGetActiveDatabase
  // answers from it.
  std::filesystem::path package;
  // "outcome": "failed" ends the run as a failed installation, which runs the rollback script.
  bool failed = false;
  std::optional<SYSTEMTIME> clock;
  std::optional<std::uint64_t> guidSeed;
  FieldStaging field;
  std::optional<Accounts> accounts;
};

// A scenario that breaks the format; the message names the place ("actions[2].name: ...").
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads and checks a whole scenario before anything is run; a description named by file is read
// from `folder`.
Scenario ParseScenario(std::string_view jsonText, const std::filesystem::path& folder = {});
// The same for a file; the message starts with the file's name.
Scenario LoadScenario(const std::filesystem::path& file);

// The run modes by the names the action log shows ("MSIRUNMODE_ROLLBACK").
std::optional<MSIRUNMODE> RunModeNamed(std::string_view name);

// A feature's or component's state by name (unknown, advertised, absent, local, source, default)
// or by its number (-1, 1 to 5), as conditions compare it.
std::optional<INSTALLSTATE> InstallStateNamed(std::string_view name);
// The name InstallStateNamed takes for a state.
std::string InstallStateName(INSTALLSTATE state);

// `--feature NAME=STATE` texts: each sets the feature's requested state; its installed state stays
// what `features` holds for it, else `installed`. Throws ScenarioError for a bad text.
void ApplyFeatureAssignments(std::map<std::wstring, standin::ItemState>& features,
                             const std::vector<std::string>& assignments, INSTALLSTATE installed);

}  // namespace msisim
