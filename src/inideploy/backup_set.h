// The way back for the write action. Before the write action first changes a file in a run, the
// file's bytes and access list, or the fact that it did not exist, go into the run's backup set:
// the run's folder (run_folder.h), which the write action creates new in the temporary folder of
// the account it runs as, where the user of an immediate phase cannot reach it. The set's manifest
// (backup_manifest.h) lists the files taken so far; it is written aside and put in place in one
// step after each backup and before the file changes, so that wherever the write action is
// stopped, the manifest names every file that may have changed, each with a whole backup.
//
// The rollback (rollback_action.h) and the commit (commit_action.h) find the set again through the
// functions below, which open it only when it is the run's own.
#pragma once

#include <optional>
#include <string>

#include "fsutil/target_file.h"
#include "inideploy/backup_manifest.h"
#include "platform/win32.h"
#include "runtime/custom_action_session.h"
#include "runtime/result.h"
#include "runtime/win32_calls.h"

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

 private:
  // Creates the set's folder new, once, with an access list of its own; a folder of that name
  // that is there already is not this run's and is never used.
  runtime::Result CreateFolder();
  runtime::Result Take(const fsutil::TargetFile& target, BackupEntry& entry);
  runtime::Result WriteManifest() const;

  enum class FolderState { NotYet, Made, Refused };

  runtime::CustomActionSession& session_;
  std::wstring folder_;
  FolderState folderState_ = FolderState::NotYet;
  DWORD folderError_ = ERROR_SUCCESS;
  // The files taken so far and the account the write action runs as, which the rollback and the
  // commit check.
  Manifest manifest_;
};

// The names in a set's folder besides the backups: the manifest, and the mark of a set whose
// rollback could not put every file back (the set then holds the only copy of a user's former
// settings, and no clean-up deletes it).
inline constexpr wchar_t kManifestName[] = L"manifest";
inline constexpr wchar_t kKeptMark[] = L"kept";

// The set of the run the session's CustomActionData names, with its " => Backup set:" line (and a
// "!=>" line for a name that is not a run's); empty then.
std::wstring BackupSetOfRun(runtime::CustomActionSession& session);

// Opens the set's folder for the rollback, the commit or the clean-up: never through a link, and
// only when no one but the acting account, the system account and the administrators may change
// it (a set that someone else made or may change could hold backups of their choosing). The handle
// is held while the set is used. False, with the "!=>" line that says why, when the set must not
// be used; `missing` tells a set that is not there.
bool OpenTrustedSet(runtime::CustomActionSession& session, const std::wstring& folder, runtime::KernelHandle& held,
                    bool& missing);

// The set's manifest, each line that is not an entry of the run's logged with a "!=>" line;
// nothing when the set has none (the write action changed no file).
std::optional<Manifest> ReadManifest(runtime::CustomActionSession& session, const std::wstring& folder);

// Whether the set was made by the account this action runs as: the rollback and the commit act
// only for a write action of their own identity (one impersonated for a write action that ran as
// the system account would act with other rights than the run had). Otherwise a "!=>" line that
// starts with the refusal.
bool SameAccount(runtime::CustomActionSession& session, const std::wstring& folder, const Manifest& manifest,
                 const wchar_t* refusal);

}  // namespace inideploy
