// The way back for the write action. Before the write action first changes a file in a run, the
// file's bytes and access list, or the fact that it did not exist, go into the run's backup set:
// the run's folder (local_files.h), which the write action creates new in the temporary folder of
// the account it runs as, where the user of an immediate phase cannot reach it. The set's manifest
// lists the files taken so far; it is written aside and put in place in one step after each
// backup and before the file changes, so that wherever the write action is stopped, the
// manifest names every file that may have changed, each with a whole backup.
#pragma once

#include <string>
#include <vector>

#include "fsutil/target_file.h"
#include "platform/win32.h"
#include "runtime/custom_action_session.h"
#include "runtime/result.h"

namespace inideploy {

class BackupSet {
 public:
  BackupSet(runtime::CustomActionSession& session, std::wstring folder);

  // Call before every change of a file: its first call for a file takes the file's backup. A
  // backup that cannot be taken has a "!=>" line with the reason, and the change goes ahead, as
  // it would in an installation that never rolls back (true). A path holding a control character
  // would write lines of its own into the manifest: it is refused with a "!=>" line, nothing is
  // recorded, and the file must not be changed (false).
  [[nodiscard]] bool KeepFile(const fsutil::TargetFile& target);

  struct Entry {
    std::wstring path;
    bool existed = false;
    // The copy of the file's bytes, inside the set's folder.
    std::wstring backupName;
    // The file's access list in its binary layout (empty when it had none), and whether it was
    // protected from what its folder passes on.
    fsutil::AccessList accessList;
  };

 private:
  // Creates the set's folder new, once, with an access list of its own; a folder of that name
  // that is there already is not this run's and is never used.
  runtime::Result CreateFolder();
  runtime::Result Take(const fsutil::TargetFile& target, Entry& entry);
  runtime::Result WriteManifest() const;

  enum class FolderState { NotYet, Made, Refused };

  runtime::CustomActionSession& session_;
  std::wstring folder_;
  // The account the write action runs as, which the manifest records for the rollback and commit.
  std::wstring account_;
  FolderState folderState_ = FolderState::NotYet;
  DWORD folderError_ = ERROR_SUCCESS;
  std::vector<Entry> entries_;
};

// PlmWriteIniRollback and PlmWriteIniCommit: the end of the write action's run, as the
// installer's rollback or commit script reaches it. Both read only CustomActionData, the run's
// name, and find its set in their own temporary folder.

// The installation failed or was cancelled: every file the write action changed is put back, each
// in one step, the files that did not exist are removed, and the set goes. A file that cannot be
// put back is logged and the set stays, so that a later rollback can try again.
void RollBackWriteIni(runtime::CustomActionSession& session);

// The installation succeeded: the backup set goes.
void CommitWriteIni(runtime::CustomActionSession& session);

// Deletes the sets earlier runs left in this account's temporary folder and nothing will roll
// back or commit any more: only a run's own folder, held and checked as the commit checks one,
// untouched for a day, whose manifest names this account, and not kept by a failed rollback. The
// log names each set deleted or left, and why. `ownRun` is the running write action's own run.
void DeleteAbandonedSets(runtime::CustomActionSession& session, const std::wstring& ownRun);

}  // namespace inideploy
