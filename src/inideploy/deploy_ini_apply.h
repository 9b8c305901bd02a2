// The write action's part of the deployment INI file: laying it over the product INI file.
#pragma once

#include <string>

#include "inideploy/backup_set.h"
#include "runtime/custom_action_session.h"

namespace inideploy {

// Keeps the generated product INI file beside it as ".gen", replaces it with the deployment copy
// (without a stored "Username" of "Partitions") and lets every user read it, then deletes the
// deployment copy. A deployment copy without a key (the administrator's file was missing, could
// not be copied, or holds only a byte-order mark, blank lines or comments) is not laid over the
// product INI file: the generated file stays. Both product files go into the backup set first.
void ApplyDeploymentIni(runtime::CustomActionSession& session, const std::wstring& deployIniCopy,
                        const std::wstring& productIni, BackupSet& backups);

}  // namespace inideploy
