// A fleet's logs summed up machine by machine (msisim explain --fleet): how many machines ran which
// kind of run with which outcome, the most frequent refusals and pitfalls with the machines that
// show them, and the machines whose runs failed. What it keeps does not grow with the number of
// machines: counts, a few machines' names per finding, and the failed machines' lines in a
// temporary file.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "machine_logs.h"

namespace msisim {

class FleetSummary {
 public:
  FleetSummary();

  // One machine's logs; machines come in the order of their names.
  void Add(const std::string& machine, const MachineLogs& logs);
  // Files that lie beside the machines' folders, not in one.
  void AddOutsideMachines(std::size_t files) { outside_ += files; }

  // The summary; the failed machines' lines go from the temporary file to `out` one by one.
  void WriteText(const std::string& folder, std::ostream& out) const;
  void WriteJson(const std::string& folder, std::ostream& out) const;

  // How many machines each finding names; the count says how many more there are.
  static constexpr std::size_t kNamedMachines = 10;

 private:
  struct Tally {
    std::size_t machines = 0;
    std::size_t occurrences = 0;
    std::string example;  // one line or text that shows it
    std::string doc;
    std::vector<std::string> named;
  };
  struct FailedRun {
    std::string machine, kind, when, why;
  };
  static void Note(Tally& tally, const std::string& machine, std::size_t occurrences, const std::string& example);
  void AddRefusals(const std::string& machine, const MachineLogs& logs);
  void ForEachFailedRun(const std::function<void(const FailedRun&)>& use) const;
  std::vector<std::pair<std::string, const Tally*>> ByMachines(const std::map<std::string, Tally>& tallies) const;

  std::size_t machines_ = 0;
  std::size_t withoutRuns_ = 0;
  std::size_t logs_ = 0;
  std::size_t runs_ = 0;
  std::size_t outside_ = 0;
  std::map<std::pair<std::string, std::string>, std::size_t> kinds_;  // (kind, outcome): machines
  std::map<std::string, Tally> refusals_;
  std::map<std::string, Tally> pitfalls_;
  Tally failed_;
  Tally unreadable_;
  Tally unknown_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> spill_;  // the failed runs, one line each
};

}  // namespace msisim
