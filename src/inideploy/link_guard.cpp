#include "inideploy/link_guard.h"

#include "fsutil/directory_search.h"
#include "platform/win32.h"
#include "runtime/trust.h"
#include "runtime/win32_calls.h"

namespace inideploy {

namespace {

// Any reparse point, whatever its tag: Wine reports a host's symbolic link with tag 0, and a
// reparse point of another kind is not worth the risk of being one that leads elsewhere.
bool IsLink(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  runtime::SearchHandle search(FindFirstFileW(path.c_str(), &found));
  return search.Holds() && (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Where the folders below the root start: after "C:\", or after "\\server\share\".
std::size_t FirstFolderOffset(const std::wstring& folder) {
  if (folder.rfind(L"\\\\", 0) != 0) return folder.find(L'\\') + 1;
  std::size_t offset = 2;
  for (int separators = 0; separators < 2 && offset != std::wstring::npos; ++separators) {
    offset = folder.find(L'\\', offset);
    if (offset != std::wstring::npos) ++offset;
  }
  return offset;
}

bool ReachedThroughLink(const std::wstring& path) {
  std::wstring folder = fsutil::AbsoluteSearchFolder(path);
  if (folder.empty()) return false;
  for (std::size_t end = folder.find(L'\\', FirstFolderOffset(folder)); end != std::wstring::npos;
       end = folder.find(L'\\', end + 1)) {
    if (IsLink(folder.substr(0, end))) return true;
  }
  return IsLink(path);
}

}  // namespace

bool RefusedThroughLink(runtime::CustomActionSession& session, const std::wstring& path) {
  if (!runtime::RunsAsSystemAccount() || !ReachedThroughLink(path)) return false;
  session.LogLine(L"  !=> Refused %s: it is a link or is reached through one", path);
  return true;
}

}  // namespace inideploy
