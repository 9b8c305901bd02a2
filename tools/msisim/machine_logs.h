// One machine's logs read together: every log, the runs their actions make and what each run did.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "log_files.h"
#include "log_reader.h"
#include "run_assembly.h"
#include "run_explanation.h"

namespace msisim {

struct MachineLogs {
  std::vector<LogInfo> logs;
  std::vector<std::string> missing;  // paths that are not there
  std::vector<InstallerSession> sessions;
  std::vector<Run> runs;
  std::vector<RunExplanation> explanations;  // one per run, pointing into runs

  MachineLogs() = default;
  MachineLogs(const MachineLogs&) = delete;
  MachineLogs& operator=(const MachineLogs&) = delete;
  MachineLogs(MachineLogs&&) = default;
  MachineLogs& operator=(MachineLogs&&) = default;

  // How many logs could be read as logs.
  std::size_t ReadableLogs() const;
};

// Reads the logs `paths` name (files, and the logs in folders) as one machine's.
MachineLogs ReadMachineLogs(const std::vector<std::filesystem::path>& paths, const LineClassifier& classifier);

}  // namespace msisim
