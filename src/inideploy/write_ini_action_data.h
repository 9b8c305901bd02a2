// What the prepare action hands the write action, its rollback and its commit: their
// CustomActionData. The installer keeps it in its own script, so it is the one thing a deferred
// action that runs as another account (the system account after a user's immediate phase) can
// take as given: the whole work list travels in it, and no file in a folder the user may change
// carries any of it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/custom_action_session.h"

namespace inideploy {

struct WriteIniActionData {
  // The run's name.
  std::wstring runName;
  // SLP_PROP as read: "1" for a standalone language pack.
  std::wstring slpValue;
  // Where the description is placed afterwards, or empty.
  std::wstring targetDocument;
  // The administrator's deployment INI file as the prepare action found it, when one was named.
  std::optional<std::wstring> deployIni;

  // Named fields, after the four above. Each travels as "Name=value" and only when it has a
  // value, so that a field added later never moves another and a reader passes over names it
  // does not know.

  // "Resolved": the resolved description, as UTF-16 text.
  std::wstring resolved;
  // "Description": the description as it was found, unresolved, which goes to targetDocument: a
  // resolved one would hold this user's and this run's values, and every later run would take
  // them over instead of resolving its own. Its bytes as read, given with targetDocument only.
  std::optional<std::string> description;
  // "ProductCode" and "ProductVersion": the product and version that place the description, as
  // its placement record says afterwards. Given with the description.
  std::wstring productCode;
  std::wstring productVersion;
  // "Deployment": the deployment INI file's bytes as read; none when it was missing, refused or
  // unreadable (the write action then keeps the generated product INI file).
  std::optional<std::string> deployment;
  // runtime::kHiddenValueField, one per value: the values the writer's log must mask. Written
  // only: the writer's session takes them in its Begin, and no log shows them.
  std::vector<std::wstring> hiddenValues;
};

// "a;b;c;" or "a;b;c;d;", then "Name=value;" for each named field that has a value. The
// session splits at ";" and drops empty pieces, so an empty positional field travels as one
// blank to keep the later fields in place; runtime/custom_action_data.h escapes the rest.
std::wstring ToCustomActionData(const WriteIniActionData& data);

// The fields of the session's CustomActionData; missing or blank fields read as empty, an empty
// fourth field as no deployment INI file, and a content field that is not base64 as none.
WriteIniActionData ReadWriteIniActionData(const runtime::CustomActionSession& session);

// The CustomActionData of PlmWriteIniCommit: the run's name.
std::wstring ToBackupSetActionData(const std::wstring& runName);

// The run named by the session's CustomActionData (its first field); empty without one.
std::wstring ReadBackupSetActionData(const runtime::CustomActionSession& session);

// The CustomActionData of PlmWriteIniRollback: the run's name as for the commit, then a named
// field "Target" for each file the write action may change. The rollback restores or removes
// those only, whatever the set's manifest names.
std::wstring ToRollbackActionData(const std::wstring& runName, const std::vector<std::wstring>& targets);

// The targets of the session's rollback data, in their order.
std::vector<std::wstring> ReadRollbackTargets(const runtime::CustomActionSession& session);

}  // namespace inideploy
