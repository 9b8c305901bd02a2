#include "inideploy/rollback_action.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fsutil/file_content.h"
#include "fsutil/file_path.h"
#include "fsutil/target_file.h"
#include "inideploy/backup_set.h"
#include "inideploy/commit_action.h"
#include "inideploy/link_guard.h"
#include "inideploy/write_ini_action_data.h"
#include "text/case_fold.h"

namespace inideploy {

namespace {

// Puts the backup's bytes in the file's place with its former access list and its protection, in
// one step. The entry is one ParseEntry let through: its backup name is one of the run's, a file
// of the set itself.
runtime::Result RestoreFile(const std::wstring& folder, const BackupEntry& entry, fsutil::TargetFile& target) {
  std::string bytes;
  runtime::Result read =
      fsutil::ReadFileContent(fsutil::FilePath(folder).Combine(entry.backupName), GENERIC_READ, bytes);
  return read.Ok() ? target.Restore(bytes, entry.accessList) : read;
}

bool RollBackEntry(runtime::CustomActionSession& session, const std::wstring& folder, const BackupEntry& entry,
                   fsutil::TargetFile& target) {
  if (entry.existed) {
    runtime::Result restored = RestoreFile(folder, entry, target);
    if (restored.Ok()) {
      session.LogLine(L"  => Restored %s", entry.path);
      return true;
    }
    session.LogLine(L"  !=> Failed to restore %s, ErrorCode: %u.", entry.path, restored.Code());
    return false;
  }
  if (target.Missing()) {
    session.LogLine(L"  => %s did not exist before and does not exist", entry.path);
    return true;
  }
  runtime::Result removed = target.Delete();
  if (removed.Ok()) {
    session.LogLine(L"  => Removed %s, it did not exist before", entry.path);
    return true;
  }
  session.LogLine(L"  !=> Failed to remove %s, ErrorCode: %u.", entry.path, removed.Code());
  return false;
}

// An entry the rollback may act on: a file the write action was to change, per the rollback's
// own data. A manifest someone edited names others.
bool IsTarget(runtime::CustomActionSession& session, const BackupEntry& entry,
              const std::vector<std::wstring>& targets) {
  bool target = std::any_of(targets.begin(), targets.end(),
                            [&entry](const std::wstring& path) { return text::SameTextLowerFolded(path, entry.path); });
  if (!target) session.LogLine(L"  !=> Not rolling back %s: the write action was not to change it", entry.path);
  return target;
}

// The run records each file once and gives each backup a name of its own. Entries that share a
// file or a backup cannot be told from one added to the manifest (the backup of the user's file
// named again for a program file): none of them is used. True when any was left out.
bool LeaveOutSharedEntries(runtime::CustomActionSession& session, std::vector<BackupEntry>& entries) {
  std::vector<bool> shared(entries.size(), false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const BackupEntry& a = entries[i];
      const BackupEntry& b = entries[j];
      if (text::SameTextLowerFolded(a.path, b.path) || (!a.backupName.empty() && a.backupName == b.backupName)) {
        shared[i] = true;
        shared[j] = true;
      }
    }
  }
  std::vector<BackupEntry> kept;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!shared[i]) {
      kept.push_back(std::move(entries[i]));
      continue;
    }
    session.LogLine(L"  !=> Not using the backup entry of %s: another entry names the same file or the same backup",
                    entries[i].path);
  }
  bool leftOut = kept.size() != entries.size();
  entries = std::move(kept);
  return leftOut;
}

// Puts every file of the set back as it was, each in one step, removes the files that did not
// exist, logs each file and then deletes the set. Only the targets the rollback's data names are
// touched, and only from a set the write action of this identity made. A file that cannot be put
// back is logged and its set stays, so that a later rollback can try again. With no set it
// changes nothing.
void RollBackSet(runtime::CustomActionSession& session, const std::wstring& folder,
                 const std::vector<std::wstring>& targets) {
  runtime::KernelHandle held;
  bool missing = true;
  if (!folder.empty() && !OpenTrustedSet(session, folder, held, missing) && !missing) return;
  std::optional<Manifest> manifest;
  if (held.Holds()) manifest = ReadManifest(session, folder);
  if (!manifest) {
    session.LogLine(L" => No backup set in %s, nothing to roll back", folder);
    // A set stopped before its first manifest holds no file the write action changed.
    // One that cannot be deleted is left in the temporary folder; it restores nothing.
    if (held.Holds()) static_cast<void>(DeleteSetFolder(folder, held));
    return;
  }
  if (!SameAccount(session, folder, *manifest, L"Not rolling back the backup set")) return;
  session.LogLine(L" => Rolling back the backup set %s", folder);
  std::vector<BackupEntry> entries;
  for (BackupEntry& entry : manifest->entries) {
    if (IsTarget(session, entry, targets)) entries.push_back(std::move(entry));
  }
  // The files of entries left out are not put back: the set keeps their backups.
  bool restored = !LeaveOutSharedEntries(session, entries);
  for (const BackupEntry& entry : entries) {
    // Put back or removed through the handle checked, even over a read-only file; never through a
    // link (a folder of its path swapped for one after the write would take the restore or the
    // removal elsewhere, with the system account's rights).
    fsutil::TargetFile target = OpenTarget(entry.path, DELETE | FILE_WRITE_ATTRIBUTES);
    if (!RefusedThroughLink(session, target)) restored = RollBackEntry(session, folder, entry, target) && restored;
  }
  if (!restored) {
    session.LogLine(L" !=> Keeping the backup set %s", folder);
    if (runtime::Result marked = fsutil::WriteWholeFile(fsutil::FilePath(folder).Combine(kKeptMark), {});
        !marked.Ok()) {
      session.LogLine(L" !=> Failed to mark the backup set %s as kept, ErrorCode: %u.", folder, marked.Code());
    }
    return;
  }
  // Let go so that the commit's own open may hold the set; nothing was done through it.
  static_cast<void>(held.Close());
  DeleteBackupSet(session, folder);
}

}  // namespace

void RollBackWriteIni(runtime::CustomActionSession& session) {
  std::wstring folder = BackupSetOfRun(session);
  RollBackSet(session, folder, ReadRollbackTargets(session));
  session.LogLine(L"PlmWriteIniRollback complete");
}

}  // namespace inideploy
