/*
 * Ends the write action's run. The rollback and the commit each read the run's backup set from
 * CustomActionData, log it, then either roll back that set or delete it, and log that they are
 * complete.
 */
#include "inideploy/write_outcome_actions.h"

#include "inideploy/backup_set.h"
#include "inideploy/write_ini_action_data.h"

namespace inideploy {

namespace {

std::wstring BackupSetOfRun(runtime::CustomActionSession& session) {
  std::wstring folder = ReadBackupSetActionData(session);
  session.LogLine(L" => Backup set: %s", folder);
  return folder;
}

}  // namespace

void RollBackWriteIni(runtime::CustomActionSession& session) {
  RollBackSet(session, BackupSetOfRun(session));
  session.LogLine(L"PlmWriteIniRollback complete");
}

void CommitWriteIni(runtime::CustomActionSession& session) {
  DeleteBackupSet(session, BackupSetOfRun(session));
  session.LogLine(L"PlmWriteIniCommit complete");
}

}  // namespace inideploy
