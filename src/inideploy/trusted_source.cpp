#include "inideploy/trusted_source.h"

#include <memory>
#include <utility>
#include <vector>

#include "fsutil/file_content.h"
#include "fsutil/file_path.h"
#include "runtime/trust.h"
#include "runtime/win32_calls.h"

namespace inideploy {

namespace {

// Reading and writing are shared as the profile functions share them; deletion never, so that
// neither the file nor a folder above it can be renamed, deleted or replaced while it is read.
constexpr DWORD kShareAllButDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Refuses the source: someone other than the trusted accounts may change `changeable`.
void Refuse(SourceFile& source, std::wstring who, std::wstring changeable) {
  source.read = runtime::Result::Win32(ERROR_ACCESS_DENIED);
  source.who = std::move(who);
  source.changeable = std::move(changeable);
}

// True when only the trusted accounts may change what the handle holds; else the source is refused.
bool OnlyTrusted(SourceFile& source, HANDLE handle, runtime::Changing changing, const std::wstring& path) {
  std::wstring who;
  if (runtime::OnlyTrustedMayChange(handle, who, changing).Ok()) return true;
  Refuse(source, std::move(who), path);
  return false;
}

// Checks each folder from the innermost (where it really is, with its trailing backslash) up to the
// drive or share root, and keeps each open in `held`. False when the source is refused.
bool FoldersTrusted(SourceFile& source, const std::wstring& innermost,
                    std::vector<std::unique_ptr<runtime::KernelHandle>>& held) {
  std::wstring root = fsutil::FilePath(innermost).Root();
  for (std::wstring folder = innermost; !folder.empty(); folder = fsutil::FilePath(folder).ParentFolder()) {
    // The folder itself, not what a link swapped in since would lead to: the check that follows
    // the walk then finds the file elsewhere.
    HANDLE handle = CreateFileW(folder.c_str(), READ_CONTROL, kShareAllButDelete, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      Refuse(source, L"unknown (it cannot be opened to be checked, error " + std::to_wstring(GetLastError()) + L")",
             folder);
      return false;
    }
    held.push_back(std::make_unique<runtime::KernelHandle>(handle));
    if (!OnlyTrusted(source, handle, runtime::Changing::kFolderAbove, folder)) return false;
    if (folder == root) return true;
  }
  // No root on the way: a path the walk cannot vouch for.
  Refuse(source, L"unknown (its folders cannot be told)", innermost);
  return false;
}

// A file that is there but cannot be opened (its access list shuts the action out, or another
// process holds it without sharing reads) is passed over like a planted one: any user may put such
// a file where users may create files, and taken for the engineer's it would stop every write of
// this run and of every repair after it. Its owner and list, where they can be read, and its
// folders name who could have planted it; failing that, the open's error says why.
void JudgeUnopenedFile(SourceFile& source, const std::wstring& path, DWORD error) {
  runtime::KernelHandle file(CreateFileW(path.c_str(), READ_CONTROL, kShareAllButDelete, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Holds() && !OnlyTrusted(source, file.Get(), runtime::Changing::kReadFile, path)) return;
  runtime::KernelHandle folder(CreateFileW(fsutil::FilePath(path).ParentFolder().c_str(), READ_CONTROL,
                                           kShareAllButDelete, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                           nullptr));
  std::wstring folderPath = folder.Holds() ? runtime::FinalPathOf(folder.Get()) : std::wstring();
  std::vector<std::unique_ptr<runtime::KernelHandle>> held;
  if (!folderPath.empty() && !FoldersTrusted(source, fsutil::FilePath(folderPath).Combine(), held)) return;
  Refuse(source, L"unknown (it cannot be opened to be read, error " + std::to_wstring(error) + L")", path);
}

SourceFile ReadTrustedSource(const std::wstring& path) {
  SourceFile source;
  runtime::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ | READ_CONTROL, kShareAllButDelete, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Holds()) {
    source.read = runtime::Result::LastError();
    DWORD error = source.read.Code();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) JudgeUnopenedFile(source, path, error);
    return source;
  }
  // The folders checked are those of the file the handle holds, wherever links on the way led.
  std::wstring finalPath = runtime::FinalPathOf(file.Get());
  if (finalPath.empty()) {
    Refuse(source, L"unknown (where it lies cannot be read)", path);
    return source;
  }
  std::vector<std::unique_ptr<runtime::KernelHandle>> folders;
  if (!OnlyTrusted(source, file.Get(), runtime::Changing::kReadFile, finalPath) ||
      !FoldersTrusted(source, fsutil::FilePath(finalPath).ParentFolder(), folders)) {
    return source;
  }
  // A folder renamed away and replaced between the file's open and the folder's leaves the
  // folders held not the file's own.
  if (runtime::FinalPathOf(file.Get()) != finalPath) {
    Refuse(source, L"unknown (it moved while it was checked)", finalPath);
    return source;
  }
  source.read = fsutil::ReadWholeFile(file.Get(), source.bytes);
  return source;
}

}  // namespace

std::optional<SourceFile> CheckedWhenElevated(const std::wstring& path) {
  if (!runtime::RunsElevated()) return std::nullopt;
  return ReadTrustedSource(path);
}

void LogPassingOver(runtime::CustomActionSession& session, const std::wstring& path, const SourceFile& source) {
  session.LogLine(
      L" !=> Passing over %s: %s may change %s, and an elevated installation reads only what no other "
      L"user may change",
      path, source.who, source.changeable);
}

runtime::Result ReadSource(const std::wstring& path, const std::optional<SourceFile>& checked, std::string& bytes) {
  if (!checked) return fsutil::ReadFileContent(path, GENERIC_READ, bytes);
  if (checked->read.Ok()) bytes = checked->bytes;
  return checked->read;
}

}  // namespace inideploy
