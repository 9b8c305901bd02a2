/*
 * Opens target files with the link check that fits the current elevation. It turns a link found on
 * a file, or on folders being made, into a logged refusal.
 */
#include "inideploy/link_guard.h"

#include "runtime/trust.h"

namespace inideploy {

namespace {

void LogRefusal(runtime::CustomActionSession& session, const std::wstring& path) {
  session.LogLine(L"  !=> Refused %s: it is a link or is reached through one", path);
}

}  // namespace

fsutil::TargetFile OpenTarget(const std::wstring& path, DWORD extraAccess) {
  return fsutil::TargetFile(path, runtime::RunsElevated(), extraAccess);
}

bool RefusedThroughLink(runtime::CustomActionSession& session, const fsutil::TargetFile& target) {
  if (!target.ReachedThroughLink()) return false;
  LogRefusal(session, target.Path());
  return true;
}

bool RefusedFolderThroughLink(runtime::CustomActionSession& session, const std::wstring& folder) {
  runtime::Result made = fsutil::CreateFolderPath(folder, runtime::RunsElevated());
  // Only ERROR_CANT_RESOLVE_FILENAME counts as a refusal. The logged path is the result's context,
  // not the requested folder.
  if (made.Code() != ERROR_CANT_RESOLVE_FILENAME) return false;
  LogRefusal(session, made.Context());
  return true;
}

}  // namespace inideploy
