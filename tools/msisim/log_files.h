// The logs a command line names: files, and the logs in folders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace msisim {

// Logs read one after the other as one: a log's ".1" (the older part, rotated away at 10 MB),
// then the log.
using LogStream = std::vector<std::filesystem::path>;

struct FoundLogs {
  std::vector<LogStream> streams;
  std::vector<std::string> missing;  // paths that are not there
};

// The logs of `paths`: a file is read whatever its name; a folder gives, throughout its tree, the
// files named "*.log" and "*.log.N" (letter case aside), in the order of their paths.
FoundLogs FindLogs(const std::vector<std::filesystem::path>& paths);

}  // namespace msisim
