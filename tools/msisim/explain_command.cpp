#include "explain_command.h"

#include <algorithm>

#include "explain_report.h"
#include "fleet_summary.h"
#include "machine_logs.h"

namespace msisim {

namespace fs = std::filesystem;

namespace {

// Every machine is read on its own and summed up before the next: a fleet's size does not show in
// the memory it takes, but for the list of its machines' names, which orders the report.
int ExplainFleet(const ExplainOptions& options, std::ostream& out, std::ostream& err) {
  std::error_code error;
  if (!fs::is_directory(options.fleet, error)) {
    err << "msisim: --fleet " << options.fleet.string() << ": not a folder\n";
    return 2;
  }
  std::vector<std::string> machines;
  std::size_t outside = 0;
  for (fs::directory_iterator it(options.fleet, error), end; !error && it != end; it.increment(error)) {
    if (it->is_directory(error)) {
      machines.push_back(it->path().filename().string());
    } else {
      ++outside;
    }
  }
  std::sort(machines.begin(), machines.end());
  LineClassifier classifier;
  FleetSummary summary;
  summary.AddOutsideMachines(outside);
  for (const std::string& machine : machines) {
    MachineLogs logs = ReadMachineLogs({options.fleet / machine}, classifier);
    summary.Add(machine, logs);
  }
  if (options.json) {
    summary.WriteJson(options.fleet.string(), out);
  } else {
    summary.WriteText(options.fleet.string(), out);
  }
  return 0;
}

}  // namespace

int Explain(const ExplainOptions& options, std::ostream& out, std::ostream& err) {
  if (!options.fleet.empty()) return ExplainFleet(options, out, err);
  LineClassifier classifier;
  MachineLogs machine = ReadMachineLogs(options.logs, classifier);
  out << (options.json ? ExplainJson(machine) : ExplainText(machine));
  return machine.ReadableLogs() > 0 ? 0 : 1;
}

}  // namespace msisim
