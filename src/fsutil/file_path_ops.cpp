// The FilePath operations on single files and folders: temporary names, folder creation and the
// extension change with its rename on disk.
#include <vector>

#include "fsutil/file_checks.h"
#include "fsutil/file_path.h"

namespace fsutil {

std::wstring FilePath::TempFileName() const {
  // The buffer stays zero-filled when the call fails, which yields the empty name.
  std::vector<wchar_t> name(runtime::kPathBufferSize, L'\0');
  static_cast<void>(GetTempFileNameW(text_.c_str(), L"bex", 0, name.data()));
  return runtime::TextUpToNull(name);
}

BOOL FilePath::CreateFolder(const std::wstring& name) const {
  if (text_.empty()) return FALSE;
  // Creates the path itself after its missing ancestors; a failure shows in the final call.
  if (!runtime::Exists(text_)) static_cast<void>(FilePath(ParentFolder()).CreateFolder(FileName()));
  if (name.empty()) return TRUE;
  return CreateDirectoryW((text_ + name).c_str(), nullptr);
}

void FilePath::ChangeExtension(const std::wstring& extension, bool renameOnDisk) {
  std::wstring renamed = text_.substr(0, text_.size() - Extension().size());
  std::size_t firstKept = extension.find_first_not_of(L'.');
  renamed += L'.';
  if (firstKept != std::wstring::npos) renamed += extension.substr(firstKept);

  if (renameOnDisk) {
    BOOL moved = FALSE;
    if (IsFolder(text_) && Root() != FilePath(renamed).Root()) {
      moved = Copy(renamed, false);
      // What cannot be removed of the old folder stays as a second copy; the new name holds all.
      if (moved) static_cast<void>(Delete(true));
    } else {
      moved = MoveFileW(text_.c_str(), renamed.c_str());
    }
    // The new name may belong to someone else's file (a temporary file of an earlier run): a
    // path that took it would hand that file out as this one. The path keeps its own name.
    if (!moved) return;
  }
  text_ = std::move(renamed);
}

}  // namespace fsutil
