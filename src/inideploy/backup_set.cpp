#include "inideploy/backup_set.h"

#include "fsutil/file_content.h"
#include "fsutil/file_path.h"
#include "inideploy/run_folder.h"
#include "inideploy/write_ini_action_data.h"
#include "runtime/trust.h"
#include "text/case_fold.h"

namespace inideploy {

BackupSet::BackupSet(runtime::CustomActionSession& session, std::wstring folder)
    : session_(session), folder_(std::move(folder)) {
  manifest_.account = runtime::ActingAccount();
}

bool BackupSet::KeepFile(const fsutil::TargetFile& target) {
  const std::wstring& path = target.Path();
  // An empty name names no file: nothing changes and nothing is kept.
  if (path.empty()) return true;
  if (fsutil::HoldsControlCharacter(path)) {
    session_.LogLine(L"  !=> Refused %s: a path with a control character is neither backed up nor changed",
                     fsutil::OnOneLine(path));
    return false;
  }
  for (const BackupEntry& entry : manifest_.entries) {
    if (text::SameTextLowerFolded(entry.path, path)) return true;
  }
  BackupEntry entry{path, false, {}, {}};
  runtime::Result kept = folder_.empty() ? runtime::Result::Win32(ERROR_PATH_NOT_FOUND) : Take(target, entry);
  if (kept.Ok()) {
    manifest_.entries.push_back(entry);
    kept = WriteManifest();
    if (!kept.Ok()) manifest_.entries.pop_back();
  }
  if (kept.Ok()) return true;
  // A partial copy the manifest does not name is never restored; the failure that matters is logged next.
  if (!entry.backupName.empty()) {
    static_cast<void>(DeleteFileW(fsutil::FilePath(folder_).Combine(entry.backupName).c_str()));
  }
  session_.LogLine(L"  !=> Failed to back up %s to %s, ErrorCode: %u.", path, folder_, kept.Code());
  return true;
}

runtime::Result BackupSet::CreateFolder() {
  if (folderState_ != FolderState::NotYet) {
    return runtime::Result::Win32(folderState_ == FolderState::Made ? ERROR_SUCCESS : folderError_);
  }
  // Its own access list, whatever the temporary folder passes on: a set that anyone but this
  // account, the system account and the administrators may change is refused by the rollback.
  runtime::PrivateAccess access;
  folderError_ = access.Status().Code();
  if (folderError_ == ERROR_SUCCESS && CreateDirectoryW(folder_.c_str(), access.Attributes()) == FALSE) {
    folderError_ = runtime::Result::LastErrorOr(ERROR_PATH_NOT_FOUND).Code();
  }
  if (folderError_ == ERROR_ALREADY_EXISTS) {
    session_.LogLine(L"  !=> The backup set %s is there already and is not this run's: no backups are kept", folder_);
  }
  folderState_ = folderError_ == ERROR_SUCCESS ? FolderState::Made : FolderState::Refused;
  return runtime::Result::Win32(folderError_);
}

// The file's bytes and access list with its protection, read through the handle the write action
// then changes it through; a new file of the set holds the bytes.
runtime::Result BackupSet::Take(const fsutil::TargetFile& target, BackupEntry& entry) {
  if (runtime::Result made = CreateFolder(); !made.Ok()) return made;
  entry.existed = !target.Missing();
  if (!entry.existed) return {};
  std::string bytes;
  if (runtime::Result read = target.ReadForCopy(bytes); !read.Ok()) return read;
  entry.backupName = BackupName(manifest_.entries.size() + 1);
  if (runtime::Result written = fsutil::WriteWholeFile(fsutil::FilePath(folder_).Combine(entry.backupName), bytes);
      !written.Ok()) {
    return written;
  }
  return target.ReadAccessList(entry.accessList);
}

runtime::Result BackupSet::WriteManifest() const {
  fsutil::TargetFile manifest(fsutil::FilePath(folder_).Combine(kManifestName), false);
  return manifest.Replace(ManifestBytes(manifest_));
}

std::wstring BackupSetOfRun(runtime::CustomActionSession& session) {
  std::wstring runName = ReadBackupSetActionData(session);
  std::wstring folder = RunFolder(runName);
  if (folder.empty() && !runName.empty()) {
    session.LogLine(L" !=> Refused the backup set %s: not the name of a run", fsutil::OnOneLine(runName));
  }
  session.LogLine(L" => Backup set: %s", folder);
  return folder;
}

bool OpenTrustedSet(runtime::CustomActionSession& session, const std::wstring& folder, runtime::KernelHandle& held,
                    bool& missing) {
  missing = false;
  *held.Receive() =
      CreateFileW(folder.c_str(), READ_CONTROL | FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (!held.Holds()) {
    DWORD error = GetLastError();
    missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    if (!missing) session.LogLine(L" !=> Refused the backup set %s: it cannot be opened, error %u", folder, error);
    return false;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  std::wstring who;
  if (!GetFileInformationByHandleEx(held.Get(), FileAttributeTagInfo, &tag, sizeof tag) ||
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    session.LogLine(L" !=> Refused the backup set %s: it is a link or not a folder", folder);
  } else if (!runtime::OnlyTrustedMayChange(held.Get(), who).Ok()) {
    session.LogLine(L" !=> Refused the backup set %s: it may be changed by %s", folder, who);
  } else {
    return true;
  }
  // A refused set is not used: nothing was done through the handle.
  static_cast<void>(held.Close());
  return false;
}

std::optional<Manifest> ReadManifest(runtime::CustomActionSession& session, const std::wstring& folder) {
  std::string bytes;
  if (!fsutil::ReadFileContent(fsutil::FilePath(folder).Combine(kManifestName), GENERIC_READ, bytes).Ok()) {
    return std::nullopt;
  }
  ParsedManifest parsed = ParseManifest(bytes);
  for (const std::wstring& line : parsed.unreadable) {
    session.LogLine(L"  !=> Unreadable backup entry: %s", fsutil::OnOneLine(line));
  }
  return std::move(parsed.manifest);
}

bool SameAccount(runtime::CustomActionSession& session, const std::wstring& folder, const Manifest& manifest,
                 const wchar_t* refusal) {
  std::wstring acting = runtime::ActingAccount();
  if (!manifest.account.empty() && manifest.account == acting) return true;
  session.LogLine(L" !=> %s %s: PlmWriteIni ran as %s, this action runs as %s", std::wstring(refusal), folder,
                  manifest.account.empty() ? std::wstring(L"an unrecorded account") : manifest.account, acting);
  return false;
}

}  // namespace inideploy
