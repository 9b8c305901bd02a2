// The administrator's deployment INI file: the prepare action finds it next to the installation
// media and reads it; the write action lays its bytes over the product INI file.
#pragma once

#include <optional>
#include <string>

#include "inideploy/backup_set.h"
#include "runtime/custom_action_session.h"

namespace inideploy {

// The administrator's deployment INI file as the prepare action hands it to the write action.
struct DeploymentIni {
  std::wstring path;
  // Empty when the file is missing, refused or cannot be read: the write action then keeps the
  // generated product INI file.
  std::string bytes;
};

// When PELMOINIDEPLOY names a deployment INI file, the file and its bytes, read once; nothing when
// no file is named.
std::optional<DeploymentIni> ReadDeploymentIni(runtime::CustomActionSession& session);

// Keeps the generated product INI file beside it as ".gen", replaces it with the deployment INI
// file's bytes (without a stored "Username" of "Partitions") and lets every user read it. Bytes
// without a key (the administrator's file was missing, could not be read, or holds only a
// byte-order mark, blank lines or comments) are not laid over the product INI file: the generated
// file stays. Both product files go into the backup set first.
void ApplyDeploymentIni(runtime::CustomActionSession& session, const DeploymentIni& deployment,
                        const std::wstring& productIni, BackupSet& backups);

}  // namespace inideploy
