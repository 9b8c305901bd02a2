// msisim explain: what happened on a machine, and why, from its logs; or, with --fleet, across
// the machines of a folder.
#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

namespace msisim {

struct ExplainOptions {
  std::vector<std::filesystem::path> logs;  // files and folders of one machine
  std::filesystem::path fleet;              // a folder of machines' folders, instead
  bool json = false;
};

// Writes the report to `out`. Returns 0 when a log was read, 1 when none of them could be read as
// a log, 2 (with the message on `err`) for a fleet folder that is not one.
int Explain(const ExplainOptions& options, std::ostream& out, std::ostream& err);

}  // namespace msisim
