// What the prepare action hands the write action: the CustomActionData of PlmWriteIni.
#pragma once

#include <optional>
#include <string>

#include "runtime/custom_action_session.h"

namespace inideploy {

struct WriteIniActionData {
  // The resolved temporary description.
  std::wstring tempDocument;
  // SLP_PROP as read: "1" for a standalone language pack.
  std::wstring slpValue;
  // Where the resolved description is copied afterwards, or empty.
  std::wstring targetDocument;
  // The temporary copy of the deployment INI file, when the administrator named one.
  std::optional<std::wstring> deployIniCopy;
  // A temporary copy of the description as it was found, unresolved, which goes to
  // targetDocument: a resolved one would hold this user's and this run's values, and every
  // later run would take them over instead of resolving its own. Given with targetDocument only.
  std::wstring descriptionCopy;
  // A repair: every INI file is deleted, once backed up, and written afresh. Travels as a sixth
  // field "1", present only on a repair.
  bool rebuild = false;
};

// "a;b;c;", "a;b;c;d;", or "a;b;c;d;e;" with a description copy; a repair adds "1;" after
// all five. The session splits at ";" and
// drops empty pieces, so an empty field travels as one blank to keep the later fields in place,
// and a ";" inside a field as "|s" ("|" itself as "|p").
std::wstring ToCustomActionData(const WriteIniActionData& data);

// The fields of the session's CustomActionData; missing or blank fields read as empty, and an
// empty fourth field as no deployment INI file.
WriteIniActionData ReadWriteIniActionData(const runtime::CustomActionSession& session);

// The CustomActionData of PlmWriteIniRollback and PlmWriteIniCommit: the run's backup set, one
// field with its ";" and "|" travelling as in the write action's data, so that a temporary folder
// holding ";" reaches them whole.
std::wstring ToBackupSetActionData(const std::wstring& backupSet);

// The backup set named by the session's CustomActionData; empty without one.
std::wstring ReadBackupSetActionData(const runtime::CustomActionSession& session);

}  // namespace inideploy
