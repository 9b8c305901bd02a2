// PlmWriteIniCommit, and the deletion of backup sets it shares with the rollback and with the
// write action's clean-up of sets earlier runs abandoned.
#pragma once

#include <string>

#include "runtime/custom_action_session.h"
#include "runtime/result.h"
#include "runtime/win32_calls.h"

namespace inideploy {

// The installation succeeded: the backup set goes. Reads only CustomActionData, the run's name,
// and finds the set in the action's own temporary folder.
void CommitWriteIni(runtime::CustomActionSession& session);

// Deletes the set when it is the run's own (OpenTrustedSet) and its manifest names this account,
// with a line that says what became of it.
void DeleteBackupSet(runtime::CustomActionSession& session, const std::wstring& folder);

// Deletes the files the run created in the set, one by one, and then the folder. The set is the
// writer's own folder in its own account's temporary folder, which no one else may change, and it
// is held while its names go. Nothing else is deleted and nothing is followed: a link or folder
// found in it stays, and so does the set. The set's handle is let go before its folder goes. On
// failure the first error (ERROR_DIR_NOT_EMPTY when something not the run's is left in the set).
runtime::Result DeleteSetFolder(const std::wstring& folder, runtime::KernelHandle& held);

// Deletes the sets earlier runs left in this account's temporary folder and nothing will roll
// back or commit any more: only a run's own folder, held and checked as the commit checks one,
// untouched for a day, whose manifest names this account, and not kept by a failed rollback. The
// log names each set deleted or left, and why. `ownRun` is the running write action's own run.
void DeleteAbandonedSets(runtime::CustomActionSession& session, const std::wstring& ownRun);

}  // namespace inideploy
