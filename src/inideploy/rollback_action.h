// PlmWriteIniRollback: the installation failed or was cancelled, and the installer's rollback
// script reaches the write action's run.
#pragma once

#include "runtime/custom_action_session.h"

namespace inideploy {

// Every file the write action changed is put back, each in one step, the files that did not exist
// are removed, and the set goes. Only the targets the rollback's CustomActionData names are
// touched, and only from a set the write action of this identity made. A file that cannot be put
// back is logged and the set stays, marked kept, so that a later rollback can try again.
void RollBackWriteIni(runtime::CustomActionSession& session);

}  // namespace inideploy
