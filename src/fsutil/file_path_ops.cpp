// The FilePath operation on a single folder: its creation after its missing ancestors.
#include "fsutil/file_path.h"
#include "runtime/win32_calls.h"

namespace fsutil {

BOOL FilePath::CreateFolder(const std::wstring& name) const {
  if (text_.empty()) return FALSE;
  // Creates the path itself after its missing ancestors; a failure shows in the final call.
  if (!runtime::Exists(text_)) static_cast<void>(FilePath(ParentFolder()).CreateFolder(FileName()));
  if (name.empty()) return TRUE;
  return CreateDirectoryW((text_ + name).c_str(), nullptr);
}

}  // namespace fsutil
