#include "inideploy/backup_set.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fsutil/access_list.h"
#include "fsutil/directory_search.h"
#include "fsutil/file_content.h"
#include "fsutil/file_path.h"
#include "fsutil/target_file.h"
#include "inideploy/link_guard.h"
#include "inideploy/local_files.h"
#include "inideploy/write_ini_action_data.h"
#include "platform/unicode.h"
#include "platform/win32.h"
#include "runtime/text.h"
#include "runtime/trust.h"
#include "runtime/win32_calls.h"

namespace inideploy {

namespace {

constexpr wchar_t kManifestName[] = L"manifest";
// The manifest's first line: the account the write action ran as.
constexpr wchar_t kAccount[] = L"account";
constexpr std::wstring_view kBackupExtension = L".bak";
constexpr wchar_t kExisted[] = L"existed";
constexpr wchar_t kAbsent[] = L"absent";
// Whether a file's access list was protected from what its folder passes on.
constexpr wchar_t kProtected[] = L"protected";
constexpr wchar_t kInherits[] = L"inherits";
// Put in a set whose rollback could not put every file back: the set then holds the only copy of
// a user's former settings, and no clean-up deletes it.
constexpr wchar_t kKeptMark[] = L"kept";
// A set untouched this long belongs to no installation still running: one that ended without its
// rollback or commit left it (a package without the commit action, a failed maintenance run whose
// rollback the installer skipped). It holds the former contents of INI files, secrets included.
constexpr std::uint64_t kAbandonedAfter = 24ULL * 60 * 60 * 10'000'000;  // a day, in 100 ns
// A folder anyone may create in a shared temporary folder costs each run a look and a line; a
// run looks at no more than these.
constexpr std::size_t kAbandonedSetsLookedAt = 16;

// The account the write action ran as, then one line per file: state, backup name, access list
// in hex, its protection (empty for a file that did not exist), path. Windows paths hold no tab or
// line break (KeepFile refuses one that does), and the path comes last.
std::wstring ManifestText(const std::wstring& account, const std::vector<BackupSet::Entry>& entries) {
  std::wstring text = std::wstring(kAccount) + L"\t" + account + L"\r\n";
  for (const BackupSet::Entry& entry : entries) {
    std::wstring protection = !entry.existed ? L"" : entry.accessList.isProtected ? kProtected : kInherits;
    text += std::wstring(entry.existed ? kExisted : kAbsent) + L"\t" + entry.backupName + L"\t" +
            runtime::HexOfBytes(entry.accessList.bytes) + L"\t" + protection + L"\t" + entry.path + L"\r\n";
  }
  return text;
}

// "1.bak", "2.bak", ...: the names the run gives its backups, and the only ones a rollback reads.
bool IsBackupName(std::wstring_view name) {
  std::wstring_view number = name.substr(0, name.size() - std::min(name.size(), kBackupExtension.size()));
  return name.ends_with(kBackupExtension) && !number.empty() && number.front() != L'0' &&
         std::all_of(number.begin(), number.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// The next field of a manifest line, up to its tab; nothing when no tab follows.
std::optional<std::wstring_view> NextField(std::wstring_view& line) {
  std::size_t tab = line.find(L'\t');
  if (tab == std::wstring_view::npos) return std::nullopt;
  std::wstring_view field = line.substr(0, tab);
  line.remove_prefix(tab + 1);
  return field;
}

// An entry in the form the run writes it, and nothing else: a state of the two words; for a file
// that existed a backup name of the run's, a valid access list and its protection, for one that
// did not none of them; a path without a control character. A line of an earlier version has no
// protection field: its list is put back as one that takes what its folder passes on.
std::optional<BackupSet::Entry> ParseEntry(std::wstring_view line) {
  std::array<std::wstring_view, 3> fields;
  for (std::wstring_view& field : fields) {
    std::optional<std::wstring_view> next = NextField(line);
    if (!next) return std::nullopt;
    field = *next;
  }
  const auto [state, backupName, accessListHex] = fields;
  bool existed = state == kExisted;
  // The path holds no tab: a field before it is the protection.
  std::wstring_view protection = line.find(L'\t') != std::wstring_view::npos ? NextField(line).value_or(L"")
                                 : existed                                   ? kInherits
                                                                             : L"";
  std::optional<std::string> accessList = runtime::BytesOfHex(accessListHex);
  if (!accessList || (!existed && state != kAbsent) || line.empty() || fsutil::HoldsControlCharacter(line)) {
    return std::nullopt;
  }
  bool ofTheRun = existed ? IsBackupName(backupName) && fsutil::IsWholeAccessList(*accessList) &&
                                (protection == kProtected || protection == kInherits)
                          : backupName.empty() && accessList->empty() && protection.empty();
  if (!ofTheRun) return std::nullopt;
  return BackupSet::Entry{
      std::wstring(line), existed, std::wstring(backupName), {std::move(*accessList), protection == kProtected}};
}

struct Manifest {
  std::wstring account;
  std::vector<BackupSet::Entry> entries;
};

// The set's manifest; nothing when the set has none (the write action changed no file).
std::optional<Manifest> ReadManifest(runtime::CustomActionSession& session, const std::wstring& folder) {
  std::string bytes;
  if (!fsutil::ReadFileContent(fsutil::FilePath(folder).Combine(kManifestName), GENERIC_READ, bytes).Ok()) {
    return std::nullopt;
  }
  std::string_view stored = bytes;
  if (stored.starts_with(unicode::kUtf16LeMark)) stored.remove_prefix(unicode::kUtf16LeMark.size());
  std::wstring text = unicode::FromUtf16LeBytes(stored);
  Manifest manifest;
  bool first = true;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring_view line = std::wstring_view(text).substr(start, end - start);
    start = end + 2;
    if (line.empty()) continue;
    std::wstring_view accountTag = kAccount;
    // The run writes its account once, first.
    if (first && line.size() > accountTag.size() && line.starts_with(accountTag) && line[accountTag.size()] == L'\t') {
      manifest.account = line.substr(accountTag.size() + 1);
    } else if (std::optional<BackupSet::Entry> entry = ParseEntry(line)) {
      manifest.entries.push_back(std::move(*entry));
    } else {
      session.LogLine(L"  !=> Unreadable backup entry: %s", fsutil::OnOneLine(line));
    }
    first = false;
  }
  return manifest;
}

// Puts the backup's bytes in the file's place with its former access list and its protection, in
// one step. The entry is one ParseEntry let through: its backup name is one of the run's, a file
// of the set itself.
runtime::Result RestoreFile(const std::wstring& folder, const BackupSet::Entry& entry, fsutil::TargetFile& target) {
  std::string bytes;
  runtime::Result read =
      fsutil::ReadFileContent(fsutil::FilePath(folder).Combine(entry.backupName), GENERIC_READ, bytes);
  return read.Ok() ? target.Restore(bytes, entry.accessList) : read;
}

bool RollBackEntry(runtime::CustomActionSession& session, const std::wstring& folder, const BackupSet::Entry& entry,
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

// The names the run itself creates in its set: the manifest, the backups, and the file a
// replacement of the manifest writes aside first (one an interrupted write may leave).
bool IsNameOfTheRun(std::wstring_view name) {
  if (name == kManifestName || name == kKeptMark || IsBackupName(name)) return true;
  return name.size() > 7 && runtime::SameTextLowerFolded(name.substr(0, 3), L"ini") &&
         runtime::SameTextLowerFolded(name.substr(name.size() - 4), L".tmp");
}

// Deletes the files the run created in the set, one by one, and then the folder. The set is the
// writer's own folder in its own account's temporary folder, which no one else may change, and it
// is held while its names go. Nothing else is deleted and nothing is followed: a link or folder
// found in it stays, and so does the set. The set's handle is let go before its folder goes. On
// failure the first error (ERROR_DIR_NOT_EMPTY when something not the run's is left in the set).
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

// Opens the set's folder for the rollback or the commit: never through a link, and only when no
// one but the acting account, the system account and the administrators may change it (a set
// that someone else made or may change could hold backups of their choosing). The handle is held
// while the set is used. False, with the "!=>" line that says why, when the set must not be used;
// `missing` tells a set that is not there.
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

// Whether the set was made by the account this action runs as: the rollback and the commit act
// only for a write action of their own identity (one impersonated for a write action that ran as
// the system account would act with other rights than the run had).
bool SameAccount(runtime::CustomActionSession& session, const std::wstring& folder, const Manifest& manifest,
                 const wchar_t* refusal) {
  std::wstring acting = runtime::ActingAccount();
  if (!manifest.account.empty() && manifest.account == acting) return true;
  session.LogLine(L" !=> %s %s: PlmWriteIni ran as %s, this action runs as %s", std::wstring(refusal), folder,
                  manifest.account.empty() ? std::wstring(L"an unrecorded account") : manifest.account, acting);
  return false;
}

// The installation succeeded: the set is no longer needed.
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

// An entry the rollback may act on: a file the write action was to change, per the rollback's
// own data. A manifest someone edited names others.
bool IsTarget(runtime::CustomActionSession& session, const BackupSet::Entry& entry,
              const std::vector<std::wstring>& targets) {
  bool target = std::any_of(targets.begin(), targets.end(), [&entry](const std::wstring& path) {
    return runtime::SameTextLowerFolded(path, entry.path);
  });
  if (!target) session.LogLine(L"  !=> Not rolling back %s: the write action was not to change it", entry.path);
  return target;
}

// The run records each file once and gives each backup a name of its own. Entries that share a
// file or a backup cannot be told from one added to the manifest (the backup of the user's file
// named again for a program file): none of them is used. True when any was left out.
bool LeaveOutSharedEntries(runtime::CustomActionSession& session, std::vector<BackupSet::Entry>& entries) {
  std::vector<bool> shared(entries.size(), false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const BackupSet::Entry& a = entries[i];
      const BackupSet::Entry& b = entries[j];
      if (runtime::SameTextLowerFolded(a.path, b.path) || (!a.backupName.empty() && a.backupName == b.backupName)) {
        shared[i] = true;
        shared[j] = true;
      }
    }
  }
  std::vector<BackupSet::Entry> kept;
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
  std::vector<BackupSet::Entry> entries;
  for (BackupSet::Entry& entry : manifest->entries) {
    if (IsTarget(session, entry, targets)) entries.push_back(std::move(entry));
  }
  // The files of entries left out are not put back: the set keeps their backups.
  bool restored = !LeaveOutSharedEntries(session, entries);
  for (const BackupSet::Entry& entry : entries) {
    // Put back or removed through the handle checked, even over a read-only file; never through a
    // link (a folder of its path swapped for one after the write would take the restore or the
    // removal elsewhere, with the system account's rights).
    fsutil::TargetFile target = OpenTarget(entry.path, DELETE | FILE_WRITE_ATTRIBUTES);
    if (!RefusedThroughLink(session, target)) restored = RollBackEntry(session, folder, entry, target) && restored;
  }
  if (!restored) {
    session.LogLine(L" !=> Keeping the backup set %s", folder);
    if (runtime::Result marked = WriteWholeFile(fsutil::FilePath(folder).Combine(kKeptMark), {}); !marked.Ok()) {
      session.LogLine(L" !=> Failed to mark the backup set %s as kept, ErrorCode: %u.", folder, marked.Code());
    }
    return;
  }
  // Let go so that the commit's own open may hold the set; nothing was done through it.
  static_cast<void>(held.Close());
  DeleteBackupSet(session, folder);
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

BackupSet::BackupSet(runtime::CustomActionSession& session, std::wstring folder)
    : session_(session), folder_(std::move(folder)), account_(runtime::ActingAccount()) {}

bool BackupSet::KeepFile(const fsutil::TargetFile& target) {
  const std::wstring& path = target.Path();
  // An empty name names no file: nothing changes and nothing is kept.
  if (path.empty()) return true;
  if (fsutil::HoldsControlCharacter(path)) {
    session_.LogLine(L"  !=> Refused %s: a path with a control character is neither backed up nor changed",
                     fsutil::OnOneLine(path));
    return false;
  }
  for (const Entry& entry : entries_) {
    if (runtime::SameTextLowerFolded(entry.path, path)) return true;
  }
  Entry entry{path, false, {}, {}};
  runtime::Result kept = folder_.empty() ? runtime::Result::Win32(ERROR_PATH_NOT_FOUND) : Take(target, entry);
  if (kept.Ok()) {
    entries_.push_back(entry);
    kept = WriteManifest();
    if (!kept.Ok()) entries_.pop_back();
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
runtime::Result BackupSet::Take(const fsutil::TargetFile& target, Entry& entry) {
  if (runtime::Result made = CreateFolder(); !made.Ok()) return made;
  entry.existed = !target.Missing();
  if (!entry.existed) return {};
  std::string bytes;
  if (runtime::Result read = target.ReadForCopy(bytes); !read.Ok()) return read;
  entry.backupName = std::to_wstring(entries_.size() + 1) + std::wstring(kBackupExtension);
  if (runtime::Result written = WriteWholeFile(fsutil::FilePath(folder_).Combine(entry.backupName), bytes);
      !written.Ok()) {
    return written;
  }
  return target.ReadAccessList(entry.accessList);
}

runtime::Result BackupSet::WriteManifest() const {
  fsutil::TargetFile manifest(fsutil::FilePath(folder_).Combine(kManifestName), false);
  // UTF-16 with a byte-order mark, so that a person can read the manifest.
  return manifest.Replace(std::string(unicode::kUtf16LeMark) +
                          unicode::ToUtf16LeBytes(ManifestText(account_, entries_)));
}

namespace {

std::wstring BackupSetOfRun(runtime::CustomActionSession& session) {
  std::wstring runName = ReadBackupSetActionData(session);
  std::wstring folder = RunFolder(runName);
  if (folder.empty() && !runName.empty()) {
    session.LogLine(L" !=> Refused the backup set %s: not the name of a run", fsutil::OnOneLine(runName));
  }
  session.LogLine(L" => Backup set: %s", folder);
  return folder;
}

}  // namespace

void RollBackWriteIni(runtime::CustomActionSession& session) {
  std::wstring folder = BackupSetOfRun(session);
  RollBackSet(session, folder, ReadRollbackTargets(session));
  session.LogLine(L"PlmWriteIniRollback complete");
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
