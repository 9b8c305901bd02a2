// The administrator's deployment INI file: the prepare action finds it next to the installation
// media and copies it aside; the write action lays the copy over the product INI file.
#pragma once

#include <optional>
#include <string>

#include "inideploy/backup_set.h"
#include "runtime/custom_action_session.h"

namespace inideploy {

// When PELMOINIDEPLOY names a deployment INI file, copies it into the new file `copy` (in the run's
// folder) and returns that path (the file is empty when the deployment INI file cannot be
// copied); nothing when no file is named.
std::optional<std::wstring> CopyDeploymentIni(runtime::CustomActionSession& session, const std::wstring& copy);

// Keeps the generated product INI file beside it as ".gen", replaces it with the deployment copy
// (without a stored "Username" of "Partitions") and lets every user read it, then deletes the
// deployment copy. A deployment copy without a key (the administrator's file was missing, could
// not be copied, or holds only a byte-order mark, blank lines or comments) is not laid over the
// product INI file: the generated file stays. Both product files go into the backup set first.
// The copy is read once and used only when its bytes have the digest the prepare action gave.
void ApplyDeploymentIni(runtime::CustomActionSession& session, const std::wstring& deployIniCopy,
                        const std::wstring& digest, const std::wstring& productIni, BackupSet& backups);

}  // namespace inideploy
