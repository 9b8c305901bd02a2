/*
 * Sums up many machines' logs into counts that do not grow with the fleet. Add is called once per
 * machine: it folds the machine's kinds of run, pitfalls, refusals, failures, unreadable logs and
 * unknown lines into per-finding Tally records through Note, and writes each failed run as one
 * tab-separated line to a temporary file. WriteText and WriteJson then read the same state: they
 * order findings by ByMachines and replay the temporary file through ForEachFailedRun, which
 * rewinds it each time.
 */
#include "fleet_summary.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "win32_error_names.h"

namespace msisim {

using nlohmann::ordered_json;

namespace {

// The refusals listed, the most frequent first.
constexpr std::size_t kListedRefusals = 10;

// Drops leading spaces only, so formats that differ just in indentation share a refusal key.
std::string Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// A failed run's line in the spill file: its four fields, tab-separated, with no tab or line break
// inside one.
std::string Field(std::string text) {
  // For example, "a\tb" becomes "a b", so ForEachFailedRun's split at tabs and line ends still
  // finds the run's four fields.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

std::string Count(std::size_t count, const char* one, const char* many) {
  // Gives "1 machine" or "3 machines".
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Machines(const std::vector<std::string>& named, std::size_t count) {
  std::string text;
  for (const std::string& name : named) text += (text.empty() ? "" : ", ") + name;
  // Named {"A", "B"} with a count of 5 gives "A, B and 3 more"; Note caps the names at
  // kNamedMachines.
  if (count > named.size()) text += " and " + std::to_string(count - named.size()) + " more";
  return text;
}

}  // namespace

// The file is closed through fclose when the summary goes. Without a temporary file the failed
// runs have nowhere to go, so construction throws.
FleetSummary::FleetSummary() : spill_(std::tmpfile(), &std::fclose) {
  if (!spill_) throw std::runtime_error("no temporary file for the list of failed machines");
}

void FleetSummary::Note(Tally& tally, const std::string& machine, std::size_t occurrences, const std::string& example) {
  // Each call counts one machine, so Add calls Note at most once per machine and finding.
  // Occurrences add up, and only the first example and the first kNamedMachines names are kept.
  ++tally.machines;
  tally.occurrences += occurrences;
  if (tally.example.empty()) tally.example = example;
  if (tally.named.size() < kNamedMachines) tally.named.push_back(machine);
}

void FleetSummary::AddRefusals(const std::string& machine, const MachineLogs& logs) {
  std::map<std::string, std::pair<std::size_t, std::string>> found;  // key: lines, an example
  for (const Run& run : logs.runs) {
    for (const ActionRecord& action : run.actions) {
      for (const Refusal& refusal : action.refusals) {
        // Refusals from the same format with the same error share one key, whatever values their
        // lines held; a line's own text serves as the example.
        std::string key = Trimmed(refusal.format->text);
        if (refusal.error) key += " | error " + NamedError(*refusal.error);
        auto& [lines, example] = found[key];
        ++lines;
        if (example.empty()) example = refusal.text;
      }
    }
  }
  // There is one Note per key, made after all the machine's runs, so a refusal seen in several
  // runs counts the machine once and its lines in occurrences.
  for (const auto& [key, seen] : found) Note(refusals_[key], machine, seen.first, seen.second);
}

void FleetSummary::Add(const std::string& machine, const MachineLogs& logs) {
  ++machines_;
  logs_ += logs.logs.size();
  runs_ += logs.runs.size();
  if (logs.runs.empty()) ++withoutRuns_;
  // The set and map are local to this machine, so kinds_ and the pitfall tallies count machines,
  // not runs.
  std::set<std::pair<std::string, std::string>> kinds;
  std::map<std::string, std::pair<std::size_t, const Pitfall*>> pitfalls;
  std::size_t unknown = 0;
  bool failed = false;
  for (const RunExplanation& ex : logs.explanations) {
    kinds.emplace(RunKindName(ex.kind), RunOutcomeName(ex.outcome));
    for (const Pitfall& pitfall : ex.pitfalls) {
      auto& [count, first] = pitfalls[pitfall.id];
      ++count;
      // The pointer into logs is used only before Add returns.
      if (first == nullptr) first = &pitfall;
    }
    unknown += ex.unknown;
    if (ex.outcome == RunOutcome::kFailed) {
      failed = true;
      // Each failed run becomes one line in the temporary file instead of being kept in memory.
      std::string line = Field(machine) + "\t" + Field(RunKindName(ex.kind)) + "\t" + Field(ex.when) + "\t" +
                         Field(ex.outcomeDetail) + "\n";
      std::fputs(line.c_str(), spill_.get());
    }
  }
  for (const auto& kind : kinds) ++kinds_[kind];
  for (const auto& [id, seen] : pitfalls) {
    Note(pitfalls_[id], machine, seen.first, seen.second->text);
    // A pitfall's doc is overwritten by each machine that shows it, so the last one wins.
    pitfalls_[id].doc = seen.second->doc;
  }
  AddRefusals(machine, logs);
  if (failed) Note(failed_, machine, 1, "");
  // This counts missing logs plus the logs not counted as readable: 1 missing and 4 logs, of which
  // 3 are readable, gives 2.
  std::size_t unreadable = logs.missing.size() + logs.logs.size() - logs.ReadableLogs();
  if (unreadable > 0) Note(unreadable_, machine, unreadable, "");
  if (unknown > 0) Note(unknown_, machine, unknown, "");
}

void FleetSummary::ForEachFailedRun(const std::function<void(const FailedRun&)>& use) const {
  std::rewind(spill_.get());
  std::string line;
  for (int c = std::fgetc(spill_.get()); c != EOF; c = std::fgetc(spill_.get())) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    // A run whose last field is empty ends in a tab, after which getline yields no field:
    // "m\tk\tw\t" gives three fields. The resize pads to four with empty strings.
    fields.resize(4);
    use({fields[0], fields[1], fields[2], fields[3]});
    line.clear();
  }
}

std::vector<std::pair<std::string, const FleetSummary::Tally*>> FleetSummary::ByMachines(
    const std::map<std::string, Tally>& tallies) const {
  std::vector<std::pair<std::string, const Tally*>> sorted;
  sorted.reserve(tallies.size());
  for (const auto& [key, tally] : tallies) sorted.emplace_back(key, &tally);
  // Machines are ordered most first, and stable_sort keeps equal counts in the map's key order.
  // The pointers point into the tallies map and are valid only while it is unchanged.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second->machines > b.second->machines; });
  return sorted;
}

void FleetSummary::WriteText(const std::string& folder, std::ostream& out) const {
  out << "Fleet " << folder << ": " << Count(machines_, "machine", "machines") << ", " << Count(logs_, "log", "logs")
      << ", " << Count(runs_, "run", "runs") << "\n";
  if (withoutRuns_ > 0) {
    out << "  " << Count(withoutRuns_, "machine's logs hold", "machines' logs hold")
        << " no run of the library's actions\n";
  }
  if (outside_ > 0)
    out << "  " << Count(outside_, "file", "files") << " beside the machines' folders, in none, not read\n";
  out << "\nRuns, by the machines that ran them\n";
  for (const auto& [kind, machines] : kinds_)
    out << "  " << kind.first << ", " << kind.second << ": " << machines << "\n";
  out << "\nPitfalls, by the machines that show them" << (pitfalls_.empty() ? ": none\n" : "\n");
  for (const auto& [id, tally] : ByMachines(pitfalls_)) {
    out << "  " << id << ": " << Count(tally->machines, "machine", "machines") << " (see " << tally->doc << ")\n    "
        << Machines(tally->named, tally->machines) << "\n    e.g. " << tally->example << "\n";
  }
  out << "\nRefusals, by the machines that show them" << (refusals_.empty() ? ": none\n" : "\n");
  auto refusals = ByMachines(refusals_);
  // Only the kListedRefusals most widespread refusals are written out; the rest are only counted.
  for (std::size_t i = 0; i < refusals.size() && i < kListedRefusals; ++i) {
    const auto& [key, tally] = refusals[i];
    out << "  " << Count(tally->machines, "machine", "machines") << ", " << Count(tally->occurrences, "line", "lines")
        << ": " << key << "\n    " << Machines(tally->named, tally->machines) << "\n    e.g. " << tally->example
        << "\n";
  }
  if (refusals.size() > kListedRefusals) out << "  and " << refusals.size() - kListedRefusals << " other refusals\n";
  out << "\nMachines whose runs failed: " << failed_.machines << "\n";
  ForEachFailedRun([&out](const FailedRun& run) {
    out << "  " << run.machine << ": " << run.kind << " at " << run.when << ": " << run.why << "\n";
  });
  if (unreadable_.machines > 0) {
    out << "\nMachines with logs that could not be read: " << unreadable_.machines << " ("
        << Count(unreadable_.occurrences, "log", "logs") << ")\n  " << Machines(unreadable_.named, unreadable_.machines)
        << "\n";
  }
  out << "\nMachines with unknown lines: " << unknown_.machines;
  if (unknown_.machines > 0) {
    out << " (" << Count(unknown_.occurrences, "line", "lines") << ")\n  "
        << Machines(unknown_.named, unknown_.machines);
  }
  out << "\n";
}

void FleetSummary::WriteJson(const std::string& folder, std::ostream& out) const {
  // This shape is shared by pitfalls and refusals. "doc" appears only when set, and Add sets it
  // for pitfalls only.
  auto tallyJson = [](const std::string& key, const Tally& tally, const char* name) {
    ordered_json entry{{name, key},
                       {"machines", tally.machines},
                       {"occurrences", tally.occurrences},
                       {"example", tally.example},
                       {"named_machines", tally.named}};
    if (!tally.doc.empty()) entry["doc"] = tally.doc;
    return entry;
  };
  ordered_json kinds = ordered_json::array();
  for (const auto& [kind, machines] : kinds_) {
    kinds.push_back({{"kind", kind.first}, {"outcome", kind.second}, {"machines", machines}});
  }
  ordered_json pitfalls = ordered_json::array();
  for (const auto& [id, tally] : ByMachines(pitfalls_)) pitfalls.push_back(tallyJson(id, *tally, "id"));
  ordered_json refusals = ordered_json::array();
  for (const auto& [key, tally] : ByMachines(refusals_)) refusals.push_back(tallyJson(key, *tally, "refusal"));
  ordered_json report{
      {"fleet", folder},
      {"machines", machines_},
      {"logs", logs_},
      {"runs", runs_},
      {"machines_without_runs", withoutRuns_},
      {"files_outside_machines", outside_},
      {"runs_by_kind", kinds},
      {"pitfalls", pitfalls},
      {"refusals", refusals},
      {"unreadable",
       {{"machines", unreadable_.machines}, {"logs", unreadable_.occurrences}, {"named_machines", unreadable_.named}}},
      {"unknown",
       {{"machines", unknown_.machines}, {"lines", unknown_.occurrences}, {"named_machines", unknown_.named}}}};
  // The failed runs come last, streamed from the temporary file into the object's text.
  std::string text = report.dump(2, ' ', false, ordered_json::error_handler_t::replace);
  // A dump with indent 2 ends the object with a line break and its closing brace. Cutting them
  // lets "failed" be appended as the last member.
  text.erase(text.size() - 2);  // the object's closing "\n}"
  out << text << ",\n  \"failed\": [";
  bool first = true;
  ForEachFailedRun([&](const FailedRun& run) {
    ordered_json entry{{"machine", run.machine}, {"kind", run.kind}, {"when", run.when}, {"why", run.why}};
    // Each entry goes on one line, with invalid UTF-8 replaced as in the report.
    out << (first ? "\n    " : ",\n    ") << entry.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    first = false;
  });
  // With no failed runs, the array closes at once as [].
  out << (first ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace msisim
