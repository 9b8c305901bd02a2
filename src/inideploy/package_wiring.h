// The prepare action's look at how the running package carries the library's script actions. A
// wiring mistake there otherwise shows only as an installation that wrote nothing or rolled back
// nothing, with the log lines of one that had nothing to do; the deferred writer cannot look, as
// it sees only its CustomActionData.
#pragma once

#include "runtime/custom_action_session.h"

namespace inideploy {

// Logs a " !=> " line, saying what to change, for a writer row under another Id than PlmWriteIni,
// a rollback or commit row that runs at once (type 1, as wixl writes them) and a writer sequenced
// before the prepare action. Says nothing when the package cannot be read.
void CheckPackageWiring(runtime::CustomActionSession& session);

}  // namespace inideploy
