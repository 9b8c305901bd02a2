// What a run did, from its actions' records: its kind, how it ended, what each action did, what
// it left behind and the known pitfalls it shows. The reports, readable and JSON, and the fleet's
// counts are made from this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log_reader.h"
#include "run_assembly.h"

namespace msisim {

enum class RunKind : std::uint8_t {
  kFirstInstallation,
  kRepair,
  kChangeOfFeatures,
  kUpdate,
  kRemoval,
  kPlainMaintenance,
  kLanguagePack,
  kUnknown,
};
const char* RunKindName(RunKind kind);

enum class RunOutcome : std::uint8_t { kSucceeded, kFailed, kUnknown };
const char* RunOutcomeName(RunOutcome outcome);

struct ActionOutcome {
  const ActionRecord* action = nullptr;
  std::string text;  // what it did, in a few words
};

struct Pitfall {
  std::string id;    // "carried-description", "writer-never-ran", "backup-set-left",
                     // "rollback-skipped-by-wine", "hidden-value-in-property-list"
  std::string text;  // what the logs show
  std::string doc;   // the section that explains it
};

struct RunExplanation {
  const Run* run = nullptr;
  std::string when;  // the first action's date and time, UTC
  std::string library;
  std::string productCode;
  RunKind kind = RunKind::kUnknown;
  std::string kindDetail;  // why this kind, or what else it is
  RunOutcome outcome = RunOutcome::kUnknown;
  std::string outcomeDetail;
  bool bothHalves = false;  // a verbose log shows the run, its immediate and deferred halves
  std::vector<ActionOutcome> actions;
  const ActionRecord* prepare = nullptr;
  const ActionRecord* writer = nullptr;
  const ActionRecord* rollback = nullptr;
  const ActionRecord* commit = nullptr;
  // The installer ran PlmWriteIniRollback from its rollback script, but no log read holds its lines
  // (Wine's verbose log leaves the rollback script's messages out).
  bool rollbackWithoutLines = false;
  std::vector<std::string> leftBehind;
  std::vector<Pitfall> pitfalls;
  std::size_t refusals = 0;
  std::size_t unknown = 0;
};

// `sessions` are every verbose log's installer runs, which Run::sessions index.
RunExplanation ExplainRun(const Run& run, const std::vector<InstallerSession>& sessions);

// The pitfalls the run shows (pitfalls.cpp), with its explanation otherwise complete.
std::vector<Pitfall> FindPitfalls(const RunExplanation& explanation, const std::vector<InstallerSession>& sessions);

}  // namespace msisim
