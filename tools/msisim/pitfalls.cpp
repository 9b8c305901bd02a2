// The known pitfalls a run's logs show, each with the section of the docs that explains it.
#include <algorithm>

#include "run_explanation.h"

namespace msisim {

namespace {

// Sections of the docs each pitfall points to.
constexpr const char* kRequiring = "docs/packaging.md#requiring-the-packages-own-description";
constexpr const char* kRows = "docs/packaging.md#binary-and-customaction-rows";
constexpr const char* kSequence = "docs/packaging.md#sequence";
constexpr const char* kCondition = "docs/packaging.md#running-the-writer-only-when-there-is-something-to-write";
constexpr const char* kWine = "docs/packaging.md#what-wines-installer-does-differently";

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  // Example: {"a", "b"} gives "a, b"; an empty list gives "".
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

bool WriterChangedFiles(const ActionRecord* writer) {
  // Only a scheduled writer that had a document can have changed files; a missing record counts as
  // no change.
  if (writer == nullptr || writer->writer.noDocument || !writer->Scheduled()) return false;
  const WriterRecord& w = writer->writer;
  return !w.placed.empty() || std::any_of(w.files.begin(), w.files.end(), [](const IniFileRecord& f) {
    // A refused file or one that failed to save does not count, even if it had keys.
    return !f.refused && !f.saveError && (!f.written.empty() || f.createdUnicode || f.sections > 0);
  });
}

void CarriedDescription(const RunExplanation& ex, std::vector<Pitfall>& found) {
  // Reports only when the carried description was used while at least one other was passed over.
  if (ex.prepare == nullptr || !ex.prepare->prepare.carried || ex.prepare->prepare.passedOver.empty()) return;
  std::vector<std::string> passed;
  for (const PassedOver& p : ex.prepare->prepare.passedOver) passed.push_back(p.path);
  found.push_back({"carried-description",
                   "the INI files were written from " + ex.prepare->prepare.loaded +
                       ", the description the library carries, in place of " + Joined(passed) +
                       ", which was passed over: they get the keys of the library's build, not of this package's",
                   kRequiring});
}

// Why the writer did not run, from what the verbose logs of the run show; empty when they show it ran.
std::string WriterAbsence(const RunExplanation& ex, const std::vector<InstallerSession>& sessions, const char*& doc) {
  // The run has no installer sessions, so the logs cannot tell whether the writer was skipped or
  // scheduled.
  if (ex.run->sessions.empty()) {
    doc = kSequence;
    return "no PlmWriteIni is in these logs although PlmPrepareWriteIni handed it a description: it was not "
           "scheduled (not in InstallExecuteSequence, or its condition was false), or it ran as another account, "
           "whose PelmoCustom.log is not among these logs";
  }
  // A skip in any of the run's sessions settles it.
  for (std::size_t s : ex.run->sessions) {
    if (Contains(sessions[s].skipped, "PlmWriteIni")) {
      doc = kCondition;
      return "the installer skipped PlmWriteIni: its condition was false";
    }
  }
  bool started = std::any_of(ex.run->sessions.begin(), ex.run->sessions.end(),
                             [&](std::size_t s) { return Contains(sessions[s].started, "PlmWriteIni"); });
  doc = kSequence;
  if (started) return "the installer scheduled PlmWriteIni, but it never ran";
  return "the installer never scheduled PlmWriteIni: it is not in InstallExecuteSequence, or its condition was false";
}

// The cases are tried in order and at most one is reported: an immediate writer first, then a
// misnamed one, then one sequenced too early.
void WriterNeverRan(const RunExplanation& ex, const std::vector<InstallerSession>& sessions,
                    std::vector<Pitfall>& found) {
  const PrepareRecord* prepare = ex.prepare == nullptr ? nullptr : &ex.prepare->prepare;
  // A writer record that was not scheduled ran at once rather than from the script.
  if (ex.writer != nullptr && !ex.writer->Scheduled()) {
    found.push_back({"writer-never-ran",
                     "PlmWriteIni ran at once, before the installer's script, with no data: its CustomAction is "
                     "immediate, not deferred (type 1025)",
                     kRows});
  } else if (prepare != nullptr && prepare->writerMisnamed) {
    found.push_back({"writer-never-ran",
                     "the writer's CustomAction row is not named PlmWriteIni, so it never gets the data the prepare "
                     "action handed over, and writes nothing",
                     kRows});
  } else if (prepare != nullptr && prepare->writerSequencedBefore && ex.writer == nullptr) {
    found.push_back({"writer-never-ran",
                     "the writer is sequenced before PlmPrepareWriteIni, so its condition was false when the "
                     "installer scheduled it",
                     kSequence});
  } else if (prepare != nullptr && prepare->writerData && prepare->resolved && ex.writer == nullptr &&
             ex.outcome != RunOutcome::kFailed) {
    const char* doc = kSequence;
    std::string why = WriterAbsence(ex, sessions, doc);
    found.push_back({"writer-never-ran", why, doc});
  }
}

bool CommitAfterWriter(const RunExplanation& ex) {
  // A scheduled commit after the writer means the backup set was dealt with, so
  // SetLeftOrRollbackSkipped reports nothing.
  return ex.commit != nullptr && ex.writer != nullptr && ex.commit->Scheduled() && ex.commit > ex.writer;
}

bool RollbackRan(const RunExplanation& ex) {
  // A rollback counts when its record was scheduled or when the run shows one without its log
  // lines.
  return (ex.rollback != nullptr && ex.rollback->Scheduled()) || ex.rollbackWithoutLines;
}

bool WineSkipsRollback(const RunExplanation& ex, const std::vector<InstallerSession>& sessions) {
  // Reinstall-like runs: a repair, or an update whose detail says it is a minor update.
  bool reinstall =
      ex.kind == RunKind::kRepair || (ex.kind == RunKind::kUpdate && ex.kindDetail.starts_with("a minor update"));
  // One session off Windows is enough.
  bool wine = std::any_of(ex.run->sessions.begin(), ex.run->sessions.end(),
                          [&](std::size_t s) { return !sessions[s].windows; });
  return reinstall && wine;
}

void SetLeftOrRollbackSkipped(const RunExplanation& ex, const std::vector<InstallerSession>& sessions,
                              std::vector<Pitfall>& found) {
  // Nothing is reported unless the writer changed files and its backup set exists, and neither a
  // rollback nor a later commit dealt with it.
  if (!WriterChangedFiles(ex.writer) || ex.writer->writer.backupSetMissing || RollbackRan(ex) ||
      CommitAfterWriter(ex)) {
    return;
  }
  // The Wine case is tested first, so a failed reinstall on Wine gets its own pitfall rather than
  // the general one.
  if (ex.outcome == RunOutcome::kFailed && WineSkipsRollback(ex, sessions)) {
    found.push_back({"rollback-skipped-by-wine",
                     "the " + std::string(RunKindName(ex.kind)) +
                         " failed and Wine's installer skipped its rollback script, as it does whenever REINSTALL is "
                         "set: the INI files keep what the writer wrote, and the backup set stays",
                     kWine});
  } else if (ex.outcome == RunOutcome::kFailed) {
    found.push_back({"backup-set-left",
                     "the installation failed after the writer and no PlmWriteIniRollback ran: the INI files keep "
                     "what the writer wrote, and the backup set stays in the writer's temporary folder",
                     kRows});
  } else {
    // On success, a commit record that did not pass CommitAfterWriter is reported as having run at
    // once.
    std::string why = ex.commit != nullptr ? "PlmWriteIniCommit ran at once, not from the commit script, and found no "
                                             "backup set: its CustomAction is immediate, not type 1537"
                                           : "no PlmWriteIniCommit ran after the writer";
    found.push_back({"backup-set-left",
                     why + ": the backup set, with the INI files' former bytes, stays in the writer's temporary folder",
                     kRows});
  }
}

void HiddenValueShown(const RunExplanation& ex, const std::vector<InstallerSession>& sessions,
                      std::vector<Pitfall>& found) {
  // Hidden names come from each action's record and each session's own list; duplicates do no
  // harm, as they are only searched.
  std::vector<std::string> hidden;
  for (const ActionRecord& action : ex.run->actions) {
    hidden.insert(hidden.end(), action.hiddenProperties.begin(), action.hiddenProperties.end());
  }
  for (std::size_t s : ex.run->sessions) {
    hidden.insert(hidden.end(), sessions[s].hiddenListed.begin(), sessions[s].hiddenListed.end());
  }
  std::vector<std::string> shown;
  for (std::size_t s : ex.run->sessions) {
    for (const std::string& name : sessions[s].shown) {
      // Each shown name is reported once, in the order it is first met.
      if (Contains(hidden, name) && !Contains(shown, name)) shown.push_back(name);
    }
  }
  if (shown.empty()) return;
  found.push_back({"hidden-value-in-property-list",
                   "the installer's own property list at the end of its log shows the values of hidden properties (" +
                       Joined(shown) +
                       "): Wine's installer does not mask them there, Windows does. Treat this log "
                       "as holding those secrets",
                   kWine});
}

}  // namespace

std::vector<Pitfall> FindPitfalls(const RunExplanation& explanation, const std::vector<InstallerSession>& sessions) {
  std::vector<Pitfall> found;
  // The checks run in this fixed order, and each adds at most one pitfall, so the result holds up
  // to four.
  CarriedDescription(explanation, found);
  WriterNeverRan(explanation, sessions, found);
  SetLeftOrRollbackSkipped(explanation, sessions, found);
  HiddenValueShown(explanation, sessions, found);
  return found;
}

}  // namespace msisim
