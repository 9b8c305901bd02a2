#include <nlohmann/json.hpp>

#include "file_text.h"
#include "platform/unicode.h"
#include "report.h"

namespace msisim {

using nlohmann::ordered_json;

namespace {

// What the actions printed, one object per line, apart from the log: the XML layer and the
// access grant report there, not in the log.
ordered_json Diagnostics(const RunResult& result) {
  ordered_json diagnostics = ordered_json::array();
  for (const ActionRun& run : result.actions) {
    for (const std::string& line : SplitLines(run.output))
      diagnostics.push_back({{"action", run.name}, {"text", line}});
  }
  return diagnostics;
}

}  // namespace

std::string JsonReport(const RunResult& result) {
  ordered_json actions = ordered_json::array();
  for (const ActionRun& run : result.actions) {
    ordered_json set = ordered_json::object();
    // A removed property reads as empty, which is how the installer removes one.
    for (const auto& [name, value] : run.propertiesSet)
      set[unicode::ToUtf8(name)] = unicode::ToUtf8(value.value_or(L""));
    ordered_json installerLog = ordered_json::array();
    for (const std::wstring& line : run.installerLog) installerLog.push_back(unicode::ToUtf8(line));
    ordered_json entry{{"name", run.name}};
    if (run.script != Script::kNow) entry["script"] = run.script == Script::kRollback ? "rollback" : "commit";
    entry["result"] = run.result;
    entry["properties_set"] = set;
    entry["installer_log"] = installerLog;
    actions.push_back(entry);
  }
  ordered_json properties = ordered_json::object();
  for (const auto& [name, value] : result.properties) properties[unicode::ToUtf8(name)] = unicode::ToUtf8(value);
  ordered_json files = ordered_json::object();
  for (const FileChange& change : result.files) {
    std::string path = unicode::ToUtf8(change.path);
    if (!change.after) {
      files[path] = {{"deleted", true}};
      continue;
    }
    FileText text = DecodeFile(*change.after);
    files[path] = {{"encoding", EncodingName(text.encoding)}, {"text", text.text}};
  }
  ordered_json report{
      {"actions", actions}, {"properties", properties},           {"files", files},
      {"log", result.log},  {"diagnostics", Diagnostics(result)},
  };
  // Only a preview says what it took for granted.
  if (!result.assumptions.empty()) {
    ordered_json assumed = ordered_json::array();
    for (const Assumption& a : result.assumptions) {
      bool property = a.kind == Assumption::Kind::kProperty;
      assumed.push_back(
          {{property ? "property" : "feature", a.name}, {property ? "value" : "states", a.value}, {"given", a.given}});
    }
    report["assumptions"] = assumed;
  }
  // Only a run whose conditions asked for a feature or component nobody gave, or a preview that
  // wrote an 8-bit file, has notes.
  if (!result.notes.empty()) report["notes"] = result.notes;
  // Only a run of a package's sequence has its rows.
  if (!result.packageRows.empty()) report["package_rows"] = result.packageRows;
  // Only a failed installation says so; a successful one is what every other report shows.
  if (result.failed) report["outcome"] = "failed";
  // Only a machine with accounts has who acted and what the attacker did.
  if (result.attack) {
    report["attack"] = {{"accounts", result.attack->accounts},
                        {"steps", result.attack->steps},
                        {"refused", result.attack->refused},
                        {"read", result.attack->read},
                        {"harm", result.attack->harm}};
  }
  return report.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace msisim
