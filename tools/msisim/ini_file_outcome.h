// What became of an INI file in a run, in words: created, changed or left alone, and its grant.
#pragma once

#include <string>

#include "action_record.h"

namespace msisim {

struct IniFileState {
  const char* state;   // "created", "changed" or "left alone"
  std::string reason;  // why it was left alone; for "changed", what the log cannot tell
};

IniFileState StateOf(const IniFileRecord& file);

// "granted GENERIC_WRITE to every user", ...; empty when the description asked for no grant.
std::string GrantOf(const IniFileRecord& file);

}  // namespace msisim
