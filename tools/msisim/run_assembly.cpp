/*
 * Groups action records read from several logs into runs. Split walks the actions in order and
 * keeps one open segment per stream (the stream of the log the action started in), closing it when
 * the next action looks like the start of another run. AssembleRuns then joins segments of
 * different streams that share an action identity or a run name, using a union-find over segment
 * indexes. Merge folds each group into one Run, keeping a single copy of an action seen in several
 * logs. Runs, and the actions in a run, are ordered by stamp only when every one has a stamp;
 * otherwise they keep their order of first appearance.
 */
#include "run_assembly.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>

namespace msisim {

namespace {

struct Segment {
  std::size_t stream = 0;
  std::vector<std::size_t> actions;  // indexes into the actions
  std::set<std::string> names;       // their exports
  bool scheduled = false;            // one of them ran from the script
  std::string productCode;
  std::string runName;
};

// An empty product code, run name or session matches anything. For example, a segment with product
// code "A" is not split by an action that has none.
bool StartsNewRun(const Segment& segment, const std::vector<ActionRecord>& actions, const ActionRecord& next) {
  if (segment.actions.empty()) return false;
  const ActionRecord& last = actions[segment.actions.back()];
  bool repeated = segment.names.count(next.exportName) > 0;
  // A rollback or commit action of the immediate type runs at once, but belongs to the run.
  bool scriptAction = next.kind == ActionKind::kRollback || next.kind == ActionKind::kCommit;
  // A plain immediate action after anything scheduled means the script part of the run is over.
  bool afterScript = !next.Scheduled() && !scriptAction && segment.scheduled;
  auto differ = [](const std::string& a, const std::string& b) { return !a.empty() && !b.empty() && a != b; };
  bool otherSession = last.session && next.session && last.session != next.session;
  return repeated || afterScript || differ(segment.productCode, next.productCode) ||
         differ(segment.runName, next.runName) || otherSession;
}

std::vector<Segment> Split(const std::vector<ActionRecord>& actions, const std::vector<std::size_t>& streamOfLog) {
  std::map<std::size_t, Segment> open;  // by stream
  std::vector<Segment> segments;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const ActionRecord& action = actions[i];
    // The first action of a stream creates that stream's segment. at() throws when a log has no
    // stream.
    Segment& segment = open[streamOfLog.at(action.start.log)];
    // Moves the finished segment out and leaves an empty one in its place for the current action.
    if (StartsNewRun(segment, actions, action)) segments.push_back(std::exchange(segment, {}));
    segment.stream = streamOfLog.at(action.start.log);
    segment.actions.push_back(i);
    segment.names.insert(action.exportName);
    segment.scheduled = segment.scheduled || action.Scheduled();
    // The first non-empty product code and run name stick for the whole segment.
    if (segment.productCode.empty()) segment.productCode = action.productCode;
    if (segment.runName.empty()) segment.runName = action.runName;
  }
  for (auto& [stream, segment] : open) {
    if (!segment.actions.empty()) segments.push_back(std::move(segment));
  }
  // Segments are collected stream by stream, so this sort restores their order of first
  // appearance.
  std::sort(segments.begin(), segments.end(),
            [](const Segment& a, const Segment& b) { return a.actions.front() < b.actions.front(); });
  return segments;
}

// The same action read from two logs: its start's time to the millisecond and its name.
std::string Identity(const ActionRecord& action) {
  // An action without a stamp falls back to its start time plus the product code. Two such actions
  // match only if all three agree.
  if (!action.stamp.empty()) return action.stamp + " " + action.exportName;
  return action.startTime + " " + action.exportName + " " + action.productCode;
}

std::size_t Root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// The copy that says more (a verbose log's adds the installer's answer), with what the other knew.
void Keep(ActionRecord& kept, ActionRecord&& other) {
  // The copy with more lines wins; on a tie, the one that knows its session wins. After the swap,
  // `other` holds the loser, whose installer answer and session still fill any gap.
  bool swap = other.lines > kept.lines || (other.lines == kept.lines && other.session && !kept.session);
  if (swap) std::swap(kept, other);
  if (!kept.installerReturn) kept.installerReturn = other.installerReturn;
  if (!kept.session) kept.session = other.session;
}

// Moves records out of `actions`, so each index may be merged only once. Every segment belongs to
// exactly one group, so this holds.
Run Merge(std::vector<ActionRecord>& actions, const std::vector<std::size_t>& indexes) {
  Run run;
  for (std::size_t i : indexes) {
    if (std::find(run.logs.begin(), run.logs.end(), actions[i].start.log) == run.logs.end()) {
      run.logs.push_back(actions[i].start.log);
    }
  }
  std::sort(run.logs.begin(), run.logs.end());
  std::map<std::string, std::size_t> seen;
  for (std::size_t i : indexes) {
    // On an identity already seen, emplace returns that action's slot instead of adding a new one.
    auto [found, added] = seen.emplace(Identity(actions[i]), run.actions.size());
    if (added) {
      run.actions.push_back(std::move(actions[i]));
    } else {
      Keep(run.actions[found->second], std::move(actions[i]));
    }
  }
  bool stamped =
      std::all_of(run.actions.begin(), run.actions.end(), [](const ActionRecord& a) { return !a.stamp.empty(); });
  if (stamped) {
    // A stable sort, so actions with equal stamps keep their order of arrival.
    std::stable_sort(run.actions.begin(), run.actions.end(),
                     [](const ActionRecord& a, const ActionRecord& b) { return a.stamp < b.stamp; });
  }
  for (const ActionRecord& action : run.actions) {
    // Sessions are listed once each, in the order their actions appear.
    if (action.session && std::find(run.sessions.begin(), run.sessions.end(), *action.session) == run.sessions.end()) {
      run.sessions.push_back(*action.session);
    }
  }
  return run;
}

}  // namespace

std::vector<Run> AssembleRuns(std::vector<ActionRecord> actions, const std::vector<std::size_t>& streamOfLog) {
  std::vector<Segment> segments = Split(actions, streamOfLog);
  std::vector<std::size_t> parent(segments.size());
  std::iota(parent.begin(), parent.end(), 0);
  // A stream's own runs stay apart; another stream's part of one of them joins it.
  std::map<std::string, std::vector<std::size_t>> holders;  // key: segments
  for (std::size_t s = 0; s < segments.size(); ++s) {
    std::vector<std::string> keys;
    for (std::size_t i : segments[s].actions) keys.push_back(Identity(actions[i]));
    if (!segments[s].runName.empty()) keys.push_back(segments[s].runName);
    for (const std::string& key : keys) {
      for (std::size_t other : holders[key]) {
        if (segments[other].stream != segments[s].stream) parent[Root(parent, s)] = Root(parent, other);
      }
      holders[key].push_back(s);
    }
  }
  std::map<std::size_t, std::vector<std::size_t>> groups;  // by the group's first segment
  std::vector<std::size_t> order;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    std::size_t root = Root(parent, s);
    // Roots are recorded in order of each group's first segment, so runs come out in order of
    // first appearance.
    if (groups.find(root) == groups.end()) order.push_back(root);
    auto& group = groups[root];
    group.insert(group.end(), segments[s].actions.begin(), segments[s].actions.end());
  }
  std::vector<Run> runs;
  runs.reserve(order.size());
  for (std::size_t root : order) runs.push_back(Merge(actions, groups[root]));
  // Each run has at least one action because each segment does, so front() is always valid.
  bool stamped = std::all_of(runs.begin(), runs.end(), [](const Run& r) { return !r.actions.front().stamp.empty(); });
  if (stamped) {
    std::stable_sort(runs.begin(), runs.end(),
                     [](const Run& a, const Run& b) { return a.actions.front().stamp < b.actions.front().stamp; });
  }
  return runs;
}

}  // namespace msisim
