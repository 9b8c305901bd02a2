// libFuzzer target: any bytes as the logs of one machine (split at each "\x01\x02" into up to three
// logs, each read as its own), then their runs, what each did, and both reports.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "explain_report.h"
#include "machine_logs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const msisim::LineClassifier classifier;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  msisim::MachineLogs machine;
  msisim::LogContents contents;
  std::vector<std::size_t> streams;
  for (std::size_t log = 0; log < 3 && (log == 0 || !input.empty()); ++log) {
    std::size_t end = input.find("\x01\x02");
    std::istringstream in(std::string(input.substr(0, end)));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 2);
    msisim::LogInfo info;
    info.path = "log" + std::to_string(log);
    msisim::ReadLog(in, log, classifier, info, contents);
    machine.logs.push_back(std::move(info));
    streams.push_back(log);
  }
  machine.sessions = std::move(contents.sessions);
  machine.runs = msisim::AssembleRuns(std::move(contents.actions), streams);
  for (const msisim::Run& run : machine.runs) machine.explanations.push_back(msisim::ExplainRun(run, machine.sessions));
  static_cast<void>(msisim::ExplainText(machine));  // only that it does not fail
  static_cast<void>(msisim::ExplainJson(machine));
  return 0;
}
