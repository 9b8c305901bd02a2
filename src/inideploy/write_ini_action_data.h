// What the prepare action hands the write action: the CustomActionData of PlmWriteIni.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/custom_action_session.h"

namespace inideploy {

struct WriteIniActionData {
  // The resolved temporary description.
  std::wstring tempDocument;
  // SLP_PROP as read: "1" for a standalone language pack.
  std::wstring slpValue;
  // Where the description is placed afterwards, or empty.
  std::wstring targetDocument;
  // The temporary copy of the deployment INI file, when the administrator named one.
  std::optional<std::wstring> deployIniCopy;

  // Named fields, after the four above. Each travels as "Name=value" and only when it has a
  // value, so that a field added later never moves another and a reader passes over names it
  // does not know.

  // "DescriptionCopy": a temporary copy of the description as it was found, unresolved, which
  // goes to targetDocument: a resolved one would hold this user's and this run's values, and
  // every later run would take them over instead of resolving its own. Given with
  // targetDocument only.
  std::wstring descriptionCopy;
  // "ProductCode" and "ProductVersion": the product and version that place the description, as
  // its placement record says afterwards. Given with descriptionCopy.
  std::wstring productCode;
  std::wstring productVersion;
  // runtime::kHiddenValuesField: the digests of the values the writer's log must mask.
  std::wstring hiddenValues;
  // "ResolvedHash", "DescriptionHash" and "DeploymentHash": the SHA-256 of tempDocument,
  // descriptionCopy and deployIniCopy as the prepare action left them. The write action uses a
  // file only when the bytes it read have this digest: the files lie in a folder, this data comes
  // from the installer.
  std::wstring resolvedDigest;
  std::wstring descriptionDigest;
  std::wstring deploymentDigest;
};

// "a;b;c;" or "a;b;c;d;", then "Name=value;" for each named field that has a value. The
// session splits at ";" and drops empty pieces, so an empty positional field travels as one
// blank to keep the later fields in place, and a ";" inside a field as "|s" ("|" itself as "|p").
std::wstring ToCustomActionData(const WriteIniActionData& data);

// The fields of the session's CustomActionData; missing or blank fields read as empty, and an
// empty fourth field as no deployment INI file.
WriteIniActionData ReadWriteIniActionData(const runtime::CustomActionSession& session);

// The CustomActionData of PlmWriteIniCommit: the run's backup set, one field with its ";" and
// "|" travelling as in the write action's data, so that a temporary folder holding ";" reaches
// it whole.
std::wstring ToBackupSetActionData(const std::wstring& backupSet);

// The backup set named by the session's CustomActionData (its first field); empty without one.
std::wstring ReadBackupSetActionData(const runtime::CustomActionSession& session);

// The CustomActionData of PlmWriteIniRollback: the backup set as for the commit, then a named
// field "Target" for each file the write action may change. The rollback restores or removes
// those only, whatever the set's manifest names: the manifest lies in a folder, this data comes
// from the installer.
std::wstring ToRollbackActionData(const std::wstring& backupSet, const std::vector<std::wstring>& targets);

// The targets of the session's rollback data, in their order.
std::vector<std::wstring> ReadRollbackTargets(const runtime::CustomActionSession& session);

}  // namespace inideploy
