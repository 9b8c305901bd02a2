// PlmWriteIniRollback and PlmWriteIniCommit: the end of the write action's run, as the installer's
// rollback or commit script reaches it. Both read only CustomActionData, the run's backup set.
#pragma once

#include "runtime/custom_action_session.h"

namespace inideploy {

// The installation failed or was cancelled: every file the write action changed is put back.
void RollBackWriteIni(runtime::CustomActionSession& session);

// The installation succeeded: the backup set goes.
void CommitWriteIni(runtime::CustomActionSession& session);

}  // namespace inideploy
