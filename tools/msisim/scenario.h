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

struct Scenario {
  std::string comment;
  // What GetTempPathW answers; the action log lives there.
  std::wstring temp = L"C:\\Temp\\";
  std::map<std::wstring, std::wstring> environment;
  // Folders that exist before the run (files' folders are made anyway).
  std::vector<std::wstring> folders;
  // Files present before the run, by Windows path, as bytes.
  std::map<std::wstring, std::string> files;
  // Installed products: product code to its properties.
  std::map<std::wstring, std::map<std::wstring, std::wstring>> products;
  std::map<std::wstring, std::wstring> properties;
  std::vector<ScenarioAction> actions;
  // "outcome": "failed" ends the run as a failed installation, which runs the rollback script.
  bool failed = false;
  std::optional<SYSTEMTIME> clock;
  std::optional<std::uint64_t> guidSeed;
  FieldStaging field;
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

}  // namespace msisim
