// The installer runs the actions in the logs belong to. One installation's actions may be spread
// over several logs (the user's and the system account's PelmoCustom.log, the verbose installer
// log, a log and its ".1"), and the same action may be in several of them.
#pragma once

#include <cstddef>
#include <vector>

#include "action_record.h"

namespace msisim {

struct Run {
  std::vector<ActionRecord> actions;  // in the order they ran, each once
  std::vector<std::size_t> logs;      // the logs its actions were read from
  std::vector<std::size_t> sessions;  // the installer runs of verbose logs it is part of
};

// Groups the actions into runs. `streamOfLog` gives each log its stream: logs read one after the
// other as one (a log's ".1" and the log). Within a stream a run ends where an action cannot
// belong to it (an immediate action after a deferred one, an action that ran already, another
// product or run name, another installer run); runs of different streams that share an action or
// a run name are one.
std::vector<Run> AssembleRuns(std::vector<ActionRecord> actions, const std::vector<std::size_t>& streamOfLog);

}  // namespace msisim
