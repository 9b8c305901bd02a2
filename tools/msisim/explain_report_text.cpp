/*
 * Writes the readable report of one machine's logs: first the logs read, then each run explanation
 * as a numbered block of indented sections. RunText fixes the section order. Each section helper
 * writes nothing when its part of the run is absent or empty, except Pitfalls and Unknown lines,
 * which say "none". Refusals and unknown lines are each capped at kShownLines, followed by an "and
 * N more" line.
 */
#include <algorithm>
#include <sstream>

#include "explain_report.h"
#include "ini_file_outcome.h"
#include "win32_error_names.h"

namespace msisim {

namespace {

// The lines of each kind a readable report shows; --json has every one kept.
constexpr std::size_t kShownLines = 30;

// Gives "1 line", "0 lines" or "3 lines": the singular is used only for exactly one.
std::string Count(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Separates items with ", "; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

void Logs(const MachineLogs& machine, std::ostream& out) {
  out << "Logs read\n";
  for (const std::string& path : machine.missing) out << "  " << path << ": no such file or folder\n";
  for (const LogInfo& log : machine.logs) {
    out << "  " << log.path << ": ";
    if (!log.refusal.empty()) {
      out << "not read: " << log.refusal << "\n";
      continue;
    }
    bool verbose = log.kind == LogKind::kVerboseLog;
    // Wine's logs get their own name only among verbose logs.
    out << (verbose ? (log.wine ? "Wine's verbose installer log" : "verbose installer log") : "action log") << ", "
        << LogEncodingName(log.encoding) << ", " << Count(log.lines, "line", "lines") << ", "
        << Count(log.actions, "action", "actions") << "\n";
    for (const std::string& note : log.notes) out << "    " << note << "\n";
    for (const UnknownLine& stray : log.stray) {
      out << "    line " << stray.place.line << ", outside any action: " << stray.text << "\n";
    }
  }
}

void Actions(const RunExplanation& ex, std::ostream& out) {
  out << "  Actions\n";
  std::size_t width = 0;
  // width is the longest export name, so every action's text starts in one column. Names "A" and
  // "Abc" get 4 and 2 spaces after them.
  for (const ActionOutcome& a : ex.actions) width = std::max(width, a.action->exportName.size());
  for (const ActionOutcome& a : ex.actions) {
    out << "    " << a.action->startTime << "  " << a.action->exportName
        << std::string(width - a.action->exportName.size() + 2, ' ') << a.text << "\n";
  }
}

void Description(const RunExplanation& ex, std::ostream& out) {
  if (ex.prepare == nullptr) return;
  const PrepareRecord& p = ex.prepare->prepare;
  out << "  Description\n";
  if (!p.edition.empty()) out << "    for         " << p.edition << "\n";
  if (!p.loaded.empty()) out << "    loaded      " << p.loaded << ", " << p.loadedHow << "\n";
  if (!p.notFound.empty()) out << "    not found   " << Joined(p.notFound) << "\n";
  for (const PassedOver& passed : p.passedOver)
    out << "    passed over " << passed.path << ": " << passed.reason << "\n";
  if (p.skipped) out << "    none loaded: " << *p.skipped << "\n";
}

std::string Keys(const std::vector<std::string>& keys, std::size_t beyond = 0) {
  constexpr std::size_t kNamed = 8;
  // When the names plus `beyond` come to more than eight, only the count is given, which includes
  // `beyond`. Otherwise the names are listed, e.g. "2 keys (a, b)".
  if (keys.size() + beyond > kNamed) return Count(keys.size() + beyond, "key", "keys");
  return Count(keys.size(), "key", "keys") + " (" + Joined(keys) + ")";
}

// What the rollback did to a file the writer wrote, if it ran.
std::string AfterRollback(const RunExplanation& ex, const std::string& path) {
  if (ex.rollback == nullptr) return "";
  const BackupSetRecord& set = ex.rollback->backupSet;
  auto has = [&path](const std::vector<std::string>& paths) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
  };
  // Checks restored, then removed, then not restored, so a path in several lists gets the first
  // match. A path in none of them gives an empty suffix.
  if (has(set.restored)) return "; the rollback put it back";
  if (has(set.removed)) return "; the rollback removed it";
  return has(set.notRestored) ? "; the rollback did not put it back" : "";
}

void IniFiles(const RunExplanation& ex, std::ostream& out) {
  if (ex.writer == nullptr || ex.writer->writer.files.empty()) return;
  out << "  INI files\n";
  for (const IniFileRecord& file : ex.writer->writer.files) {
    IniFileState state = StateOf(file);
    out << "    " << file.path << ": " << state.state << " (" << state.reason << ")" << AfterRollback(ex, file.path)
        << "\n";
    if (!file.written.empty())
      out << "      written  " << Keys(file.written) << " in " << Count(file.sections, "section", "sections") << "\n";
    if (!file.kept.empty()) out << "      kept     " << Joined(file.kept) << " (Overwrite=\"no\", the file had them)\n";
    for (const KeyOutcome& key : file.failed) {
      out << "      refused  " << key.name << (key.error ? ": error " + NamedError(*key.error) : "") << "\n";
    }
    if (!file.sectionsRemoved.empty()) out << "      removed  " << Joined(file.sectionsRemoved) << "\n";
    if (file.backupError) out << "      not backed up: error " << NamedError(*file.backupError) << "\n";
    if (file.charactersLost) out << "      characters of a value its 8-bit text cannot hold were lost\n";
  }
}

void Deployment(const RunExplanation& ex, std::ostream& out) {
  if (ex.writer == nullptr || ex.writer->writer.deploymentIni.empty()) return;
  const WriterRecord& w = ex.writer->writer;
  out << "  Deployment INI file\n    " << w.deploymentIni << ": ";
  // There are three cases: laid over (naming the generated copy when one was kept), the file held
  // no key, or otherwise not laid over.
  if (!w.deploymentLaid.empty()) {
    out << "laid over " << w.deploymentLaid
        << (w.generatedCopy.empty() ? "" : ", the generated one kept as " + w.generatedCopy);
  } else if (w.deploymentEmpty) {
    out << "held no key (missing, refused or unreadable): the generated file stays";
  } else {
    out << "not laid over (see the refusals)";
  }
  out << "\n";
}

void EarlierSets(const RunExplanation& ex, std::ostream& out) {
  if (ex.writer == nullptr) return;
  const WriterRecord& w = ex.writer->writer;
  if (w.earlierSetsDeleted.empty() && w.earlierSetsLeft.empty()) return;
  out << "  Backup sets earlier runs left\n";
  for (const PassedOver& set : w.earlierSetsDeleted) out << "    deleted " << set.path << ", " << set.reason << "\n";
  for (const PassedOver& set : w.earlierSetsLeft) out << "    left    " << set.path << ": " << set.reason << "\n";
}

void Grants(const RunExplanation& ex, std::ostream& out) {
  if (ex.writer == nullptr) return;
  std::vector<std::string> grants;
  for (const IniFileRecord& file : ex.writer->writer.files) {
    std::string grant = GrantOf(file);
    if (!grant.empty()) grants.push_back(file.path + ": " + grant);
  }
  if (grants.empty()) return;
  out << "  Access grants\n";
  for (const std::string& grant : grants) out << "    " << grant << "\n";
}

void ScriptAction(const char* name, const ActionRecord* action, std::ostream& out) {
  if (action == nullptr) return;
  const BackupSetRecord& set = action->backupSet;
  out << "    " << name << (set.set.empty() ? "" : " on " + set.set) << "\n";
  for (const std::string& path : set.restored) out << "      restored " << path << "\n";
  for (const std::string& path : set.removed) out << "      removed  " << path << " (the writer had created it)\n";
  for (const std::string& path : set.notRestored) out << "      not put back " << path << "\n";
  if (set.none) out << "      no backup set was there\n";
  if (set.refused) out << "      refused the set (see its refusal)\n";
  if (set.deleted) out << "      deleted the set\n";
  if (set.kept) out << "      kept the set\n";
}

void RollbackAndCommit(const RunExplanation& ex, std::ostream& out) {
  // The section appears when the rollback or commit action ran, or when the rollback ran with no
  // log lines.
  if (ex.rollback == nullptr && ex.commit == nullptr && !ex.rollbackWithoutLines) return;
  out << "  Rollback and commit\n";
  if (ex.rollbackWithoutLines) {
    out << "    PlmWriteIniRollback ran from the installer's rollback script, but no log read holds its lines (Wine's\n"
           "      verbose log leaves them out): the writer's PelmoCustom.log says what it put back\n";
  }
  ScriptAction("PlmWriteIniRollback", ex.rollback, out);
  ScriptAction("PlmWriteIniCommit", ex.commit, out);
}

void Refusals(const MachineLogs& machine, const RunExplanation& ex, std::ostream& out) {
  if (ex.refusals == 0) return;
  out << "  Refusals\n";
  std::size_t shown = 0;
  for (const ActionRecord& action : ex.run->actions) {
    for (const Refusal& refusal : action.refusals) {
      // Once shown reaches kShownLines, the inner loop breaks at its first refusal in every later
      // action, so at most that many are printed. The "more" line counts from ex.refusals, the
      // run's total.
      if (shown++ >= kShownLines) break;
      out << "    " << PlaceText(machine, refusal.place) << ": " << refusal.text;
      if (refusal.error) out << "\n      error " << NamedError(*refusal.error);
      out << "\n";
    }
  }
  if (ex.refusals > kShownLines) out << "    and " << ex.refusals - kShownLines << " more\n";
}

void Unknown(const MachineLogs& machine, const RunExplanation& ex, std::ostream& out) {
  out << "  Unknown lines" << (ex.unknown == 0 ? ": none\n" : "\n");
  std::size_t shown = 0;
  for (const ActionRecord& action : ex.run->actions) {
    for (const UnknownLine& line : action.unknown) {
      // Every unknown line passes through the loop and raises shown, but only the first
      // kShownLines are printed.
      if (shown++ < kShownLines) out << "    " << PlaceText(machine, line.place) << ": " << line.text << "\n";
    }
  }
  if (ex.unknown > kShownLines) out << "    and " << ex.unknown - kShownLines << " more\n";
}

void RunText(const MachineLogs& machine, std::size_t index, std::ostream& out) {
  const RunExplanation& ex = machine.explanations[index];
  // Runs are numbered from 1 out of the total, e.g. "Run 2 of 3".
  out << "\nRun " << index + 1 << " of " << machine.explanations.size() << ": " << RunKindName(ex.kind) << ", "
      << RunOutcomeName(ex.outcome) << "\n";
  out << "  when        " << ex.when << "\n";
  if (!ex.library.empty()) out << "  library     " << ex.library << "\n";
  if (!ex.productCode.empty()) out << "  ProductCode " << ex.productCode << "\n";
  if (!ex.kindDetail.empty()) out << "  kind        " << RunKindName(ex.kind) << ": " << ex.kindDetail << "\n";
  out << "  outcome     " << RunOutcomeName(ex.outcome) << ": " << ex.outcomeDetail << "\n";
  std::vector<std::string> logs;
  // ex.run must be set; its log indices become paths through machine.logs.
  for (std::size_t log : ex.run->logs) logs.push_back(machine.logs[log].path);
  out << "  logs        " << Joined(logs) << "\n";
  Actions(ex, out);
  Description(ex, out);
  IniFiles(ex, out);
  Deployment(ex, out);
  Grants(ex, out);
  RollbackAndCommit(ex, out);
  EarlierSets(ex, out);
  if (!ex.leftBehind.empty()) {
    out << "  Left behind\n";
    for (const std::string& item : ex.leftBehind) out << "    " << item << "\n";
  }
  Refusals(machine, ex, out);
  out << "  Pitfalls" << (ex.pitfalls.empty() ? ": none\n" : "\n");
  for (const Pitfall& pitfall : ex.pitfalls) {
    out << "    " << pitfall.id << ": " << pitfall.text << "\n      see " << pitfall.doc << "\n";
  }
  Unknown(machine, ex, out);
}

}  // namespace

std::string PlaceText(const MachineLogs& machine, const LinePlace& place) {
  // place.log must be a valid index into machine.logs; the line number is printed as stored.
  return machine.logs[place.log].path + ":" + std::to_string(place.line);
}

std::string ExplainText(const MachineLogs& machine) {
  std::ostringstream out;
  Logs(machine, out);
  // With no run explained, the report is the logs section and this one line.
  if (machine.explanations.empty()) out << "\nNo run of the library's actions in these logs.\n";
  for (std::size_t i = 0; i < machine.explanations.size(); ++i) RunText(machine, i, out);
  return out.str();
}

}  // namespace msisim
