// Reads one log, the library's action log or an installer's verbose log, into the records of the
// actions it holds and, for a verbose log, the installer's runs around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "action_record.h"
#include "log_line_formats.h"
#include "log_line_source.h"

namespace msisim {

enum class LogKind : std::uint8_t { kActionLog, kVerboseLog };

struct LogInfo {
  std::string path;
  LogKind kind = LogKind::kActionLog;
  LogEncoding encoding = LogEncoding::kAnsi;
  std::size_t lines = 0;
  std::size_t bytes = 0;
  std::size_t actions = 0;
  std::string refusal;             // not read as a log, and why
  std::vector<std::string> notes;  // what is odd about it
  std::vector<UnknownLine> stray;  // lines of the library's shape outside any action
  bool wine = false;               // a verbose log in the form Wine's installer writes
};

// One installer run in a verbose log ("=== Logging started" to its end).
struct InstallerSession {
  std::size_t log = 0;
  bool windows = false;
  std::optional<bool> failed;             // how the installation ended, when the log says
  std::vector<std::string> started;       // the actions the installer started, each once
  std::vector<std::string> skipped;       // actions whose condition was false
  std::vector<std::string> shown;         // properties the closing list shows with a value, not masked
  std::vector<std::string> hiddenListed;  // MsiHiddenProperties as the closing list gives it
  bool ended = false;                     // the run's top action (INSTALL) has ended
  // Actions started after the top action ended: Wine's rollback script, whose actions' lines its
  // log leaves out.
  std::vector<std::string> startedAfterEnd;
};

struct LogContents {
  std::vector<ActionRecord> actions;
  std::vector<InstallerSession> sessions;
};

// Reads the log `in` (the logIndex-th read), appending its actions and sessions to `contents`
// and describing it in `info`. Whether it is a verbose log is told from its first lines.
void ReadLog(std::istream& in, std::size_t logIndex, const LineClassifier& classifier, LogInfo& info,
             LogContents& contents);

}  // namespace msisim
