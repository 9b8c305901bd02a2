// One run of a scenario: the machine is built, the actions are called the way an installer calls
// them, and what changed is collected for the reports.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scenario.h"

namespace msisim {

struct ActionRun {
  std::string name;
  bool deferred = false;
  // What a deferred action was given; empty for an immediate one.
  std::wstring customActionData;
  UINT result = 0;
  // Each property whose value the action changed, with its new value; nothing when removed.
  std::map<std::wstring, std::optional<std::wstring>> propertiesSet;
  // What it printed on standard output and standard error.
  std::string output;
  // The lines it sent to the installer's log (MsiProcessMessage), in order.
  std::vector<std::wstring> installerLog;
  Script script = Script::kNow;
};

struct FileChange {
  std::wstring path;
  std::optional<std::string> before;  // bytes; nothing when the file was not there
  std::optional<std::string> after;
};

// What the accounts did: the account of each action, each attacker step as it ran, every access
// refused, what the attacker read and the harm to the victims, one readable line each.
struct AttackResult {
  std::vector<std::string> accounts;
  std::vector<std::string> steps;
  std::vector<std::string> refused;
  std::vector<std::string> read;
  std::vector<std::string> harm;
};

struct RunResult {
  // What a preview took for granted (its report's header); nothing for a scenario.
  std::vector<Assumption> assumptions;
  // Features and components the conditions asked about that nobody gave (and, in a preview, the
  // files written as 8-bit text), one readable line each.
  std::vector<std::string> notes;
  std::wstring temp;
  bool failed = false;
  // The field conditions the run was staged in, one readable line each.
  std::vector<std::string> staged;
  std::vector<ActionRun> actions;
  // With a package: each custom action row of its InstallExecuteSequence, what became of it and
  // why, one readable line each.
  std::vector<std::string> packageRows;
  // The installation's properties after the run.
  std::map<std::wstring, std::wstring> properties;
  // Files created, changed or deleted, the action log aside, by Windows path.
  std::vector<FileChange> files;
  std::wstring logPath;
  // The text the run added to the action log (all of it when the log was made anew).
  std::string log;
  std::optional<AttackResult> attack;
};

// Builds the scenario's machine under `root` (which must be empty or missing) and runs it with
// the library at `library`. Throws std::runtime_error when the library or the machine fails.
RunResult Simulate(const Scenario& scenario, const std::filesystem::path& root, const std::filesystem::path& library);

}  // namespace msisim
