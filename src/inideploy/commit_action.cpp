#include "inideploy/commit_action.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fsutil/directory_search.h"
#include "fsutil/file_content.h"
#include "fsutil/file_path.h"
#include "inideploy/backup_manifest.h"
#include "inideploy/backup_set.h"
#include "inideploy/run_folder.h"
#include "platform/win32.h"
#include "runtime/trust.h"
#include "text/case_fold.h"

namespace inideploy {

namespace {

// A set untouched this long belongs to no installation still running: one that ended without its
// rollback or commit left it (a package without the commit action, a failed maintenance run whose
// rollback the installer skipped). It holds the former contents of INI files, secrets included.
constexpr std::uint64_t kAbandonedAfter = 24ULL * 60 * 60 * 10'000'000;  // a day, in 100 ns
// A folder anyone may create in a shared temporary folder costs each run a look and a line; a
// run looks at no more than these.
constexpr std::size_t kAbandonedSetsLookedAt = 16;

// The names the run itself creates in its set: the manifest, the backups, and the file a
// replacement of the manifest writes aside first (one an interrupted write may leave).
bool IsNameOfTheRun(std::wstring_view name) {
  if (name == kManifestName || name == kKeptMark || IsBackupName(name)) return true;
  return name.size() > 7 && text::SameTextLowerFolded(name.substr(0, 3), L"ini") &&
         text::SameTextLowerFolded(name.substr(name.size() - 4), L".tmp");
}

// The time since the set's folder last changed, in 100 ns; nothing when it cannot be read.
std::optional<std::uint64_t> Untouched(HANDLE set) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(set, FileBasicInfo, &basic, sizeof basic)) return std::nullopt;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  std::uint64_t current = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  auto changed = static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart);
  return current > changed ? current - changed : 0;
}

// Deletes one earlier run's set when it is provably this account's and abandoned: held and
// checked as the commit checks a set, untouched for a day, its manifest naming this account, and
// not kept by a rollback that failed. Anything else stays as it is.
void DeleteIfAbandoned(runtime::CustomActionSession& session, const std::wstring& folder) {
  runtime::KernelHandle held;
  bool missing = false;
  if (!OpenTrustedSet(session, folder, held, missing)) return;
  std::optional<std::uint64_t> untouched = Untouched(held.Get());
  // A younger set may be another installation's, running now.
  if (!untouched || *untouched < kAbandonedAfter) return;
  if (fsutil::FileSize(fsutil::FilePath(folder).Combine(kKeptMark)).has_value()) {
    session.LogLine(L" => Left the backup set %s: its rollback could not put every file back", folder);
    return;
  }
  std::optional<Manifest> manifest = ReadManifest(session, folder);
  if (!manifest) {
    session.LogLine(L" => Left the backup set %s: it has no manifest that names its account", folder);
    return;
  }
  if (!SameAccount(session, folder, *manifest, L"Not deleting the backup set")) return;
  if (runtime::Result deleted = DeleteSetFolder(folder, held); !deleted.Ok()) {
    session.LogLine(L" !=> Failed to delete the abandoned backup set %s, ErrorCode: %u.", folder, deleted.Code());
    return;
  }
  session.LogLine(L" => Deleted the abandoned backup set %s, untouched for %llu hours", folder,
                  static_cast<unsigned long long>(*untouched / (60ULL * 60 * 10'000'000)));
}

}  // namespace

runtime::Result DeleteSetFolder(const std::wstring& folder, runtime::KernelHandle& held) {
  runtime::Result first;
  fsutil::DirectorySearch search;
  for (bool found = search.Start(fsutil::FilePath(folder).Combine(L"*")); found; found = search.Next()) {
    if (search.IsDotEntry()) continue;
    if (search.IsLink() || search.IsFolder() || !IsNameOfTheRun(search.Name())) {
      if (first.Ok()) first = runtime::Result::Win32(ERROR_DIR_NOT_EMPTY);
      continue;
    }
    if (DeleteFileW(search.FullPath().c_str()) == FALSE && first.Ok()) {
      first = runtime::Result::LastErrorOr(ERROR_ACCESS_DENIED);
    }
  }
  // The folder was only listed through the handle; a failed close shows in the removal below.
  static_cast<void>(held.Close());
  if (RemoveDirectoryW(folder.c_str()) == FALSE && first.Ok()) {
    first = runtime::Result::LastErrorOr(ERROR_DIR_NOT_EMPTY);
  }
  return first;
}

void DeleteBackupSet(runtime::CustomActionSession& session, const std::wstring& folder) {
  runtime::KernelHandle held;
  bool missing = false;
  if (folder.empty() || !OpenTrustedSet(session, folder, held, missing)) {
    if (folder.empty() || missing) session.LogLine(L" => No backup set in %s", folder);
    return;
  }
  if (std::optional<Manifest> manifest = ReadManifest(session, folder);
      manifest && !SameAccount(session, folder, *manifest, L"Not deleting the backup set")) {
    return;
  }
  if (runtime::Result deleted = DeleteSetFolder(folder, held); !deleted.Ok()) {
    session.LogLine(L" !=> Failed to delete the backup set %s, ErrorCode: %u.", folder, deleted.Code());
    return;
  }
  session.LogLine(L" => Deleted the backup set %s", folder);
}

void DeleteAbandonedSets(runtime::CustomActionSession& session, const std::wstring& ownRun) {
  std::wstring parent = runtime::OwnTemporaryFolder().folder;
  if (parent.empty()) return;
  // The names first, the deletions after: the folder's listing changes as sets go.
  std::vector<std::wstring> sets;
  fsutil::DirectorySearch search;
  for (bool found = search.Start(fsutil::FilePath(parent).Combine(std::wstring(kRunNamePrefix) + L"*"));
       found && sets.size() < kAbandonedSetsLookedAt; found = search.Next()) {
    if (IsRunName(search.Name()) && search.Name() != ownRun) sets.push_back(search.FullPath());
  }
  for (const std::wstring& folder : sets) DeleteIfAbandoned(session, folder);
}

void CommitWriteIni(runtime::CustomActionSession& session) {
  DeleteBackupSet(session, BackupSetOfRun(session));
  session.LogLine(L"PlmWriteIniCommit complete");
}

}  // namespace inideploy
