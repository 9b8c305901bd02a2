/*
 * Turns one assembled run into a RunExplanation that reports and counts are built from. ExplainRun
 * takes the time, library and product code from the actions, keeps pointers to the first prepare,
 * writer, rollback and commit records, then calls DecideKind, DecideOutcome, ActionDid for each
 * action, FindLeftBehind and FindPitfalls, in that order. The order matters because FindLeftBehind
 * reads ex.outcome and FindPitfalls is handed the otherwise complete explanation. Every pointer in
 * the result points into run.actions, so the Run must outlive the explanation it produced.
 */
#include "run_explanation.h"

#include <algorithm>

namespace msisim {

namespace {

// Splits the dwInstallType text at each " | " and compares whole pieces, so "IT_PATCH" does not
// match inside "IT_PATCHREMOVE". For "IT_NEWINSTALL | IT_ADDREMOVE" the pieces tested are
// "IT_NEWINSTALL" and then "IT_ADDREMOVE". An empty text is never entered and gives false.
bool HasFlag(const std::string& flags, std::string_view flag) {
  for (std::string_view rest = flags; !rest.empty();) {
    std::size_t bar = rest.find(" | ");
    if (rest.substr(0, bar) == flag) return true;
    // With no separator left, the piece just tested was the last one and the empty view ends the
    // loop; otherwise the three characters of " | " are skipped.
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 3);
  }
  return false;
}

// Returns the earliest action of that kind in run order, as a pointer into run.actions, or nullptr
// when the run has none.
const ActionRecord* FirstOf(const Run& run, ActionKind kind) {
  for (const ActionRecord& action : run.actions) {
    if (action.kind == kind) return &action;
  }
  return nullptr;
}

// One matching action is enough: a languagePack field of "1", or an export whose name marks the
// language pack's install or uninstall.
bool IsLanguagePack(const Run& run) {
  return std::any_of(run.actions.begin(), run.actions.end(), [](const ActionRecord& a) {
    return a.languagePack == "1" || a.exportName.starts_with("PelmoSetSLP") || a.exportName == "PelmoSLPUninstall";
  });
}

// The flag tests run in a fixed order and the first hit decides. Uninstall comes before the
// language-pack test, so removing a language pack is a removal. The language-pack test comes
// before the patch and install flags. An upgrade needs a prepare record that passed over at least
// one description flagged otherVersion.
void DecideFromFlags(const Run& run, const ActionRecord& classified, const ActionRecord* prepare, RunExplanation& ex) {
  const std::string& flags = classified.installType;
  bool upgrade =
      prepare != nullptr && std::any_of(prepare->prepare.passedOver.begin(), prepare->prepare.passedOver.end(),
                                        [](const PassedOver& p) { return p.otherVersion; });
  auto set = [&ex](RunKind kind, std::string detail) {
    ex.kind = kind;
    ex.kindDetail = std::move(detail);
  };
  if (HasFlag(flags, "IT_UNINSTALL")) {
    set(RunKind::kRemoval, IsLanguagePack(run) ? "of a standalone language pack" : "REMOVE=ALL");
  } else if (IsLanguagePack(run)) {
    set(RunKind::kLanguagePack, "the installation of a standalone language pack");
  } else if (HasFlag(flags, "IT_PATCH")) {
    set(RunKind::kUpdate, "a patch");
  } else if (HasFlag(flags, "IT_PATCHREMOVE")) {
    set(RunKind::kUpdate, "a patch's removal");
  } else if (HasFlag(flags, "IT_NEWINSTALL")) {
    // A new installation counts as a major upgrade only when the prepare record saw another
    // version's description; without a prepare record it is always a first installation.
    if (upgrade) {
      set(RunKind::kUpdate, "a major upgrade: a new product code, over a description another version placed");
    } else {
      set(RunKind::kFirstInstallation, "");
    }
  } else if (HasFlag(flags, "IT_ADDREMOVE")) {
    set(RunKind::kChangeOfFeatures, "");
  } else if (HasFlag(flags, "IT_MAINTENANCE")) {
    set(RunKind::kPlainMaintenance, "a second run of the installed product that asks for nothing");
  } else if (HasFlag(flags, "IT_REINSTALL")) {
    // A 'v' anywhere in REINSTALLMODE makes a reinstall an update. For example "vomus" gives a
    // minor update, while "omus" gives a repair.
    if (classified.reinstallMode.find('v') != std::string::npos) {
      set(RunKind::kUpdate, "a minor update: REINSTALLMODE=" + classified.reinstallMode);
    } else {
      set(RunKind::kRepair, "REINSTALLMODE=" + classified.reinstallMode);
    }
  } else {
    set(RunKind::kUnknown, "dwInstallType: " + flags);
  }
}

// The prepare record is preferred when it carries the install type; otherwise the first action in
// run order that has one is used.
void DecideKind(const Run& run, RunExplanation& ex) {
  const ActionRecord* classified = nullptr;
  if (ex.prepare != nullptr && ex.prepare->hasInstallType) classified = ex.prepare;
  // Once classified is set the loop keeps running but changes nothing, so only the earliest
  // carrier counts.
  for (const ActionRecord& action : run.actions) {
    if (classified == nullptr && action.hasInstallType) classified = &action;
  }
  if (classified != nullptr) {
    DecideFromFlags(run, *classified, ex.prepare, ex);
  } else if (IsLanguagePack(run)) {
    ex.kind = RunKind::kLanguagePack;
    ex.kindDetail = "told by the writer; no immediate action is in these logs";
  } else {
    ex.kind = RunKind::kUnknown;
    ex.kindDetail = "no immediate action is in these logs, and only those tell the kind of run";
  }
}

// No recorded return, or a return of 1, is never a failure. Inside a session marked windows only 3
// counts as failed; in any other case only 0 counts. For example, a return of 0 from an action in
// a windows session is not reported as failed.
bool InstallerFailed(const ActionRecord& action, const std::vector<InstallerSession>& sessions) {
  if (!action.installerReturn || *action.installerReturn == 1) return false;
  bool windows = action.session && sessions[*action.session].windows;
  return windows ? *action.installerReturn == 3 : *action.installerReturn == 0;
}

// The evidence is checked in priority order and the first match returns. That order is: a session
// logged as failed, a prepare that found its required description missing, an action failure, a
// rollback seen, a session logged as succeeded, and a commit seen in commit mode. Failure evidence
// always outranks success evidence.
void DecideOutcome(const Run& run, const std::vector<InstallerSession>& sessions, RunExplanation& ex) {
  auto set = [&ex](RunOutcome outcome, std::string detail) {
    ex.outcome = outcome;
    ex.outcomeDetail = std::move(detail);
  };
  for (std::size_t s : run.sessions) {
    // Only sessions whose log states a failure match here; sessions that say nothing are passed
    // over and may still decide the outcome at the success check further down.
    if (sessions[s].failed == true) return set(RunOutcome::kFailed, "the installer's log says the installation failed");
  }
  if (ex.prepare != nullptr && ex.prepare->prepare.requiredMissing) {
    return set(RunOutcome::kFailed, "PlmPrepareWriteIni stopped it: the package requires its own description");
  }
  for (const ActionRecord& action : run.actions) {
    // A failure recorded by the rollback or commit action itself does not mark the run failed
    // here; those actions are judged through the rollback and commit checks below.
    bool scriptAction = action.kind == ActionKind::kRollback || action.kind == ActionKind::kCommit;
    if (action.failure && !scriptAction) return set(RunOutcome::kFailed, action.exportName + " failed");
    if (InstallerFailed(action, sessions))
      return set(RunOutcome::kFailed, "the installer counts " + action.exportName + " as failed");
  }
  // A rollback counts when its record shows the rollback run mode, or when a verbose log shows
  // PlmWriteIniRollback started but no log read holds its lines.
  if ((ex.rollback != nullptr && ex.rollback->InMode("MSIRUNMODE_ROLLBACK")) || ex.rollbackWithoutLines) {
    return set(RunOutcome::kFailed, "the installer ran its rollback script");
  }
  for (std::size_t s : run.sessions) {
    if (sessions[s].failed == false) return set(RunOutcome::kSucceeded, "the installer's log says so");
  }
  if (ex.commit != nullptr && ex.commit->InMode("MSIRUNMODE_COMMIT")) {
    return set(RunOutcome::kSucceeded, "the installer ran its commit script");
  }
  set(RunOutcome::kUnknown, "no rollback or commit ran, and no installer's log says how the installation ended");
}

// Count(1, "file", "files") gives "1 file"; a count of 0 or 2 takes the plural, as in "0 files".
std::string Count(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The first state that holds decides the text, so a prepare that stopped the installation is never
// also reported as having skipped or handed anything over.
std::string PrepareDid(const PrepareRecord& prepare) {
  if (prepare.requiredMissing) return "stopped the installation: the package requires its own description";
  if (prepare.skipped) return "wrote nothing: " + *prepare.skipped;
  if (prepare.writerData && prepare.resolved) return "handed the writer its resolved description";
  if (prepare.writerData) return "handed the writer no description";
  return "handed the writer nothing";
}

// The files counted as written are all files minus the refused ones. For example, 5 files with 2
// refused give "wrote 3 INI files, refused 2 files".
std::string WriterDid(const WriterRecord& writer) {
  if (writer.noDocument) return "wrote nothing: its data holds no resolved description";
  std::size_t refused = static_cast<std::size_t>(std::count_if(
      writer.files.begin(), writer.files.end(), [](const IniFileRecord& f) { return f.refused.has_value(); }));
  std::string text = "wrote " + Count(writer.files.size() - refused, "INI file", "INI files");
  if (refused > 0) text += ", refused " + Count(refused, "file", "files");
  return writer.complete ? text : text + ", and ended before its last line";
}

// A refused set and a missing set return at once. Otherwise the rolled-back file counts come first
// and the set's fate is joined with ", ".
std::string BackupSetDid(const ActionRecord& action) {
  const BackupSetRecord& set = action.backupSet;
  if (set.refused) return "refused the backup set";
  if (set.none)
    return action.kind == ActionKind::kRollback ? "found no backup set: nothing to roll back" : "found no backup set";
  std::string text;
  if (set.rolledBack) {
    text = "put back " + Count(set.restored.size(), "file", "files") + ", removed " +
           Count(set.removed.size(), "file", "files") + " the writer had made";
  }
  // Deleted wins over kept; with neither, no fate is added. For example, 2 restored files, 1
  // removed file and a deleted set give "put back 2 files, removed 1 file the writer had made,
  // deleted the backup set".
  std::string fate = set.deleted ? "deleted the backup set" : set.kept ? "kept the backup set" : "";
  if (!fate.empty()) text += (text.empty() ? "" : ", ") + fate;
  // A set that was not rolled back and has no fate recorded means the action's lines stop before
  // any of this was logged.
  return text.empty() ? "ended before its last line" : text;
}

// Starts from a per-kind text. A recorded failure replaces that text entirely, and the notes about
// running unscheduled, refusals, an installer-counted failure and a cut-off log are appended in
// that order.
std::string ActionDid(const ActionRecord& action, const std::vector<InstallerSession>& sessions) {
  std::string text;
  switch (action.kind) {
    case ActionKind::kPrepare:
      text = PrepareDid(action.prepare);
      break;
    case ActionKind::kWriter:
      text = WriterDid(action.writer);
      break;
    case ActionKind::kRollback:
    case ActionKind::kCommit:
      text = BackupSetDid(action);
      break;
    default:
      text = "done";
      break;
  }
  if (action.failure) text = "failed: " + *action.failure;
  bool script =
      action.kind == ActionKind::kWriter || action.kind == ActionKind::kRollback || action.kind == ActionKind::kCommit;
  // Only the writer, rollback and commit actions are meant to run from the installer's script, so
  // only they get this note when they were not scheduled.
  if (script && !action.Scheduled()) text += "; it ran at once, not from the installer's script";
  if (action.refusalCount > 0) text += "; " + Count(action.refusalCount, "refusal", "refusals");
  if (InstallerFailed(action, sessions)) text += "; the installer counts it as failed";
  if (action.cutOff) text += "; the log ends inside it";
  return text;
}

// Counts as a change only when the writer placed a description, or when some file that was neither
// refused nor hit by a save error got values written, was created as Unicode, or had sections
// removed or counted.
bool WriterChanged(const ActionRecord* writer) {
  if (writer == nullptr || writer->writer.noDocument) return false;
  const WriterRecord& w = writer->writer;
  return !w.placed.empty() || std::any_of(w.files.begin(), w.files.end(), [](const IniFileRecord& f) {
    return !f.refused && !f.saveError &&
           (!f.written.empty() || f.createdUnicode || !f.sectionsRemoved.empty() || f.sections > 0);
  });
}

// The checks run in order and the first one that fits explains the set. The rollback's kept or
// refused state comes first, then the commit's. Without either action, the outcome decides which
// missing script is named.
std::string SetLeftBecause(const RunExplanation& ex) {
  if (ex.rollback != nullptr && ex.rollback->backupSet.kept) return "the rollback kept it: not every file went back";
  if (ex.rollback != nullptr && ex.rollback->backupSet.refused) return "the rollback refused it";
  if (ex.commit != nullptr && !ex.commit->Scheduled()) return "the commit ran at once, not from the commit script";
  if (ex.commit != nullptr && ex.commit->backupSet.kept) return "the commit could not delete it";
  if (ex.commit != nullptr && ex.commit->backupSet.refused) return "the commit refused it";
  if (ex.commit != nullptr) return "the commit did not delete it";
  return ex.outcome == RunOutcome::kFailed ? "no rollback ran" : "no commit ran";
}

// Must run after DecideOutcome, since failed runs list the files the writer left. When the
// rollback ran with no lines read, nothing is listed, because what it restored is unknown.
void FindLeftBehind(RunExplanation& ex) {
  if (ex.rollbackWithoutLines) return;  // what it put back and deleted is in a log not read
  const ActionRecord* writer = ex.writer;
  bool changed = WriterChanged(writer);
  // A commit's deletion counts only when the commit ran from the script; a commit that ran at once
  // does not remove the set from what is listed here.
  bool setGone = (ex.rollback != nullptr && ex.rollback->backupSet.deleted) ||
                 (ex.commit != nullptr && ex.commit->backupSet.deleted && ex.commit->Scheduled());
  // changed is false without a writer, so writer is non-null in this branch.
  if (changed && !writer->writer.backupSetMissing && !setGone) {
    // The set's path is taken from the commit record, then from the rollback record; if neither
    // names one, the writer's run name in its temporary folder is used.
    std::string path = ex.commit != nullptr && !ex.commit->backupSet.set.empty()       ? ex.commit->backupSet.set
                       : ex.rollback != nullptr && !ex.rollback->backupSet.set.empty() ? ex.rollback->backupSet.set
                                                                                       : "";
    std::string set = path.empty() ? writer->runName + " in the writer's temporary folder" : path;
    ex.leftBehind.push_back("the backup set " + set + ", with the files' former bytes (" + SetLeftBecause(ex) + ")");
  }
  // Each file the writer did not refuse is listed only when the run failed and no rollback put the
  // files back.
  if (changed && ex.outcome == RunOutcome::kFailed && (ex.rollback == nullptr || !ex.rollback->backupSet.rolledBack)) {
    for (const IniFileRecord& file : writer->writer.files) {
      if (!file.refused) ex.leftBehind.push_back(file.path + " as the writer left it: no rollback put it back");
    }
  }
  if (ex.rollback != nullptr) {
    for (const std::string& path : ex.rollback->backupSet.notRestored) {
      ex.leftBehind.push_back(path + " as the writer left it: the rollback did not put it back");
    }
  }
  if (writer != nullptr && !writer->writer.generatedCopy.empty()) {
    ex.leftBehind.push_back("the generated Pelmo.ini kept as " + writer->writer.generatedCopy);
  }
  if (writer != nullptr && !writer->writer.placed.empty()) {
    ex.leftBehind.push_back("the description placed at " + writer->writer.placed +
                            ", which later runs of this version load");
  }
}

}  // namespace

// kUnknown, and any value outside the listed cases, falls through to "unknown".
const char* RunKindName(RunKind kind) {
  switch (kind) {
    case RunKind::kFirstInstallation:
      return "first installation";
    case RunKind::kRepair:
      return "repair";
    case RunKind::kChangeOfFeatures:
      return "change of features";
    case RunKind::kUpdate:
      return "update";
    case RunKind::kRemoval:
      return "removal";
    case RunKind::kPlainMaintenance:
      return "plain maintenance";
    case RunKind::kLanguagePack:
      return "language pack";
    case RunKind::kUnknown:
      break;
  }
  return "unknown";
}

const char* RunOutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::kSucceeded:
      return "succeeded";
    case RunOutcome::kFailed:
      return "failed";
    case RunOutcome::kUnknown:
      break;
  }
  return "unknown";
}

// Needs at least one action, because front() is read. The library and product code are taken from
// the first action that has a non-empty value, while refusal and unknown counts are summed over
// every action.
RunExplanation ExplainRun(const Run& run, const std::vector<InstallerSession>& sessions) {
  RunExplanation ex;
  ex.run = &run;
  const ActionRecord& first = run.actions.front();
  // The action's stamp is preferred; startTime is used only when the stamp is empty.
  ex.when = first.stamp.empty() ? first.startTime : first.stamp;
  for (const ActionRecord& action : run.actions) {
    if (ex.library.empty()) ex.library = action.library;
    if (ex.productCode.empty()) ex.productCode = action.productCode;
    ex.refusals += action.refusalCount;
    ex.unknown += action.unknownCount;
  }
  ex.prepare = FirstOf(run, ActionKind::kPrepare);
  ex.writer = FirstOf(run, ActionKind::kWriter);
  ex.rollback = FirstOf(run, ActionKind::kRollback);
  ex.commit = FirstOf(run, ActionKind::kCommit);
  // A run taken from any verbose-log session is treated as showing both halves.
  ex.bothHalves = !run.sessions.empty();
  // Checked only when no rollback record was read: some session of the run must list
  // PlmWriteIniRollback among the actions that started after its end.
  ex.rollbackWithoutLines =
      ex.rollback == nullptr && std::any_of(run.sessions.begin(), run.sessions.end(), [&](std::size_t s) {
        const auto& after = sessions[s].startedAfterEnd;
        return std::find(after.begin(), after.end(), "PlmWriteIniRollback") != after.end();
      });
  DecideKind(run, ex);
  DecideOutcome(run, sessions, ex);
  // Each ActionOutcome points at the action inside run.actions, in run order.
  for (const ActionRecord& action : run.actions) ex.actions.push_back({&action, ActionDid(action, sessions)});
  FindLeftBehind(ex);
  // Comes last, because FindPitfalls reads every other field of ex.
  ex.pitfalls = FindPitfalls(ex, sessions);
  return ex;
}

}  // namespace msisim
