/*
 * Reads each log that FindLogs turns up into one shared LogContents, numbering each log by its
 * place in logs. It then builds runs from all the actions together and explains each run against
 * the sessions. ReadableLogs counts the logs that have no refusal.
 */
#include "machine_logs.h"

#include <algorithm>
#include <fstream>

namespace msisim {

std::size_t MachineLogs::ReadableLogs() const {
  return static_cast<std::size_t>(
      std::count_if(logs.begin(), logs.end(), [](const LogInfo& log) { return log.refusal.empty(); }));
}

MachineLogs ReadMachineLogs(const std::vector<std::filesystem::path>& paths, const LineClassifier& classifier) {
  MachineLogs machine;
  FoundLogs found = FindLogs(paths);
  machine.missing = std::move(found.missing);
  LogContents contents;
  std::vector<std::size_t> streamOfLog;
  for (std::size_t stream = 0; stream < found.streams.size(); ++stream) {
    for (const std::filesystem::path& path : found.streams[stream]) {
      LogInfo info;
      info.path = path.string();
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        info.refusal = "cannot be opened";
      } else {
        ReadLog(in, machine.logs.size(), classifier, info, contents);
      }
      machine.logs.push_back(std::move(info));
      // streamOfLog gets one entry per log, unopened ones included, so its index matches the log
      // index passed to ReadLog.
      streamOfLog.push_back(stream);
    }
  }
  machine.sessions = std::move(contents.sessions);
  machine.runs = AssembleRuns(std::move(contents.actions), streamOfLog);
  machine.explanations.reserve(machine.runs.size());
  for (const Run& run : machine.runs) machine.explanations.push_back(ExplainRun(run, machine.sessions));
  return machine;
}

}  // namespace msisim
