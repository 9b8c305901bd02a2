/*
 * Builds the --json report of one machine's logs as one JSON object. Its "logs" array holds each
 * missing path, refused log and read log, and its "runs" array holds one object per run
 * explanation. Each helper turns one part of a RunExplanation into a fragment, null where the run
 * lacks that part. RunJson puts the fragments together in a fixed key order, which ordered_json
 * keeps as inserted. Unlike the readable report, every refusal and unknown line is listed.
 */
#include <nlohmann/json.hpp>

#include "explain_report.h"
#include "ini_file_outcome.h"
#include "win32_error_names.h"

namespace msisim {

using nlohmann::ordered_json;

namespace {

// A missing error code becomes JSON null; a present one becomes an object with the number and the
// name NamedError gives it.
ordered_json ErrorJson(const std::optional<unsigned>& error) {
  if (!error) return nullptr;
  return {{"code", *error}, {"named", NamedError(*error)}};
}

ordered_json LogJson(const LogInfo& log) {
  ordered_json entry{{"path", log.path}};
  // A refused log carries only its path and the refusal; the other fields are left out, not set to
  // null.
  if (!log.refusal.empty()) {
    entry["refused"] = log.refusal;
    return entry;
  }
  entry["kind"] = log.kind == LogKind::kVerboseLog ? "verbose installer log" : "action log";
  // "wine" is written only for verbose installer logs.
  if (log.kind == LogKind::kVerboseLog) entry["wine"] = log.wine;
  entry["encoding"] = LogEncodingName(log.encoding);
  entry["lines"] = log.lines;
  entry["actions"] = log.actions;
  entry["notes"] = log.notes;
  ordered_json stray = ordered_json::array();
  for (const UnknownLine& line : log.stray) stray.push_back({{"line", line.place.line}, {"text", line.text}});
  entry["outside_actions"] = stray;
  return entry;
}

ordered_json DescriptionJson(const RunExplanation& ex) {
  // Null when the run has no prepare action record. "handed_over" is true only when the writer
  // data and the resolved flag both hold.
  if (ex.prepare == nullptr) return nullptr;
  const PrepareRecord& p = ex.prepare->prepare;
  ordered_json passed = ordered_json::array();
  for (const PassedOver& over : p.passedOver) passed.push_back({{"path", over.path}, {"reason", over.reason}});
  ordered_json entry{{"edition", p.edition},
                     {"loaded", p.loaded},
                     {"how", p.loadedHow},
                     {"carried", p.carried},
                     {"not_found", p.notFound},
                     {"passed_over", passed},
                     {"handed_over", p.writerData && p.resolved}};
  // An absent skip reason becomes null, not an empty string.
  entry["skipped"] = p.skipped ? ordered_json(*p.skipped) : ordered_json(nullptr);
  return entry;
}

ordered_json FileJson(const IniFileRecord& file) {
  IniFileState state = StateOf(file);
  ordered_json failed = ordered_json::array();
  for (const KeyOutcome& key : file.failed) failed.push_back({{"key", key.name}, {"error", ErrorJson(key.error)}});
  ordered_json entry{
      {"path", file.path},         {"state", state.state},    {"reason", state.reason},
      {"sections", file.sections}, {"written", file.written}, {"written_beyond", file.writtenBeyond},
      {"kept", file.kept},         {"refused", failed},       {"sections_removed", file.sectionsRemoved}};
  entry["backup_error"] = ErrorJson(file.backupError);
  std::string grant = GrantOf(file);
  // An empty grant from GrantOf is written as null.
  entry["grant"] = grant.empty() ? ordered_json(nullptr) : ordered_json(grant);
  entry["characters_lost"] = file.charactersLost;
  return entry;
}

ordered_json DeploymentJson(const RunExplanation& ex) {
  // Null when there is no writer action or when it named no deployment INI file.
  if (ex.writer == nullptr || ex.writer->writer.deploymentIni.empty()) return nullptr;
  const WriterRecord& w = ex.writer->writer;
  return {{"file", w.deploymentIni},
          {"laid_over", w.deploymentLaid},
          {"generated_copy", w.generatedCopy},
          {"empty", w.deploymentEmpty}};
}

ordered_json EarlierSetsJson(const RunExplanation& ex) {
  ordered_json sets = ordered_json::array();
  if (ex.writer == nullptr) return sets;
  // Deleted sets come first and the sets left follow, each marked by its "deleted" flag.
  for (const PassedOver& set : ex.writer->writer.earlierSetsDeleted) {
    sets.push_back({{"set", set.path}, {"deleted", true}, {"why", set.reason}});
  }
  for (const PassedOver& set : ex.writer->writer.earlierSetsLeft) {
    sets.push_back({{"set", set.path}, {"deleted", false}, {"why", set.reason}});
  }
  return sets;
}

ordered_json ScriptActionJson(const ActionRecord* action) {
  if (action == nullptr) return nullptr;
  const BackupSetRecord& set = action->backupSet;
  return {{"set", set.set},           {"refused", set.refused}, {"none", set.none},
          {"restored", set.restored}, {"removed", set.removed}, {"not_restored", set.notRestored},
          {"kept", set.kept},         {"deleted", set.deleted}, {"complete", set.complete}};
}

ordered_json ActionsJson(const RunExplanation& ex) {
  ordered_json actions = ordered_json::array();
  for (const ActionOutcome& a : ex.actions) {
    // Each ActionOutcome must point at an action record, since it is dereferenced without a check.
    const ActionRecord& r = *a.action;
    ordered_json entry{{"name", r.exportName},       {"log_name", r.logName},          {"time", r.startTime},
                       {"stamp", r.stamp},           {"run_modes", r.runModes},        {"did", a.text},
                       {"refusals", r.refusalCount}, {"unknown_lines", r.unknownCount}};
    entry["installer_return"] = r.installerReturn ? ordered_json(*r.installerReturn) : ordered_json(nullptr);
    actions.push_back(entry);
  }
  return actions;
}

ordered_json LinesJson(const MachineLogs& machine, const RunExplanation& ex) {
  ordered_json refusals = ordered_json::array();
  ordered_json unknown = ordered_json::array();
  // Walks the run's actions in order, so refusals and unknown lines come grouped by action. Each
  // line names its log by path, through its log index into machine.logs.
  for (const ActionRecord& action : ex.run->actions) {
    for (const Refusal& r : action.refusals) {
      refusals.push_back({{"log", machine.logs[r.place.log].path},
                          {"line", r.place.line},
                          {"action", action.exportName},
                          {"text", r.text},
                          {"error", ErrorJson(r.error)}});
    }
    for (const UnknownLine& u : action.unknown) {
      unknown.push_back({{"log", machine.logs[u.place.log].path},
                         {"line", u.place.line},
                         {"action", action.exportName},
                         {"text", u.text}});
    }
  }
  return {{"refusals", refusals}, {"unknown_lines", unknown}};
}

ordered_json RunJson(const MachineLogs& machine, const RunExplanation& ex) {
  ordered_json logs = ordered_json::array();
  // ex.run must be set; its log indices become paths.
  for (std::size_t log : ex.run->logs) logs.push_back(machine.logs[log].path);
  ordered_json files = ordered_json::array();
  if (ex.writer != nullptr) {
    for (const IniFileRecord& file : ex.writer->writer.files) files.push_back(FileJson(file));
  }
  ordered_json pitfalls = ordered_json::array();
  for (const Pitfall& p : ex.pitfalls) pitfalls.push_back({{"id", p.id}, {"text", p.text}, {"doc", p.doc}});
  ordered_json lines = LinesJson(machine, ex);
  return {{"when", ex.when},
          {"library", ex.library},
          {"product_code", ex.productCode},
          {"kind", RunKindName(ex.kind)},
          {"kind_detail", ex.kindDetail},
          {"outcome", RunOutcomeName(ex.outcome)},
          {"outcome_detail", ex.outcomeDetail},
          {"both_halves", ex.bothHalves},
          {"logs", logs},
          {"actions", ActionsJson(ex)},
          {"description", DescriptionJson(ex)},
          {"ini_files", files},
          {"deployment", DeploymentJson(ex)},
          {"rollback", ScriptActionJson(ex.rollback)},
          {"rollback_without_lines", ex.rollbackWithoutLines},
          {"commit", ScriptActionJson(ex.commit)},
          {"earlier_sets", EarlierSetsJson(ex)},
          {"left_behind", ex.leftBehind},
          {"pitfalls", pitfalls},
          {"refusal_count", ex.refusals},
          {"refusals", lines["refusals"]},
          {"unknown_line_count", ex.unknown},
          {"unknown_lines", lines["unknown_lines"]}};
}

}  // namespace

std::string ExplainJson(const MachineLogs& machine) {
  ordered_json logs = ordered_json::array();
  for (const std::string& path : machine.missing)
    logs.push_back({{"path", path}, {"refused", "no such file or folder"}});
  for (const LogInfo& log : machine.logs) logs.push_back(LogJson(log));
  ordered_json runs = ordered_json::array();
  for (const RunExplanation& ex : machine.explanations) runs.push_back(RunJson(machine, ex));
  ordered_json report{{"logs", logs}, {"runs", runs}};
  // Output is indented by two spaces and keeps non-ASCII as UTF-8 rather than escaping it. Invalid
  // UTF-8 in a string is replaced with U+FFFD instead of throwing. A newline ends the report.
  return report.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace msisim
