#include "inideploy/link_guard.h"

#include "runtime/trust.h"

namespace inideploy {

fsutil::TargetFile OpenTarget(const std::wstring& path, DWORD extraAccess) {
  return fsutil::TargetFile(path, runtime::RunsElevated(), extraAccess);
}

bool RefusedThroughLink(runtime::CustomActionSession& session, const fsutil::TargetFile& target) {
  if (!target.ReachedThroughLink()) return false;
  session.LogLine(L"  !=> Refused %s: it is a link or is reached through one", target.Path());
  return true;
}

}  // namespace inideploy
