#include "inideploy/deploy_ini_apply.h"

#include "fsutil/file_path.h"
#include "fsutil/grant_file_access.h"
#include "fsutil/profile_file.h"
#include "inideploy/link_guard.h"
#include "inideploy/local_files.h"
#include "inideploy/profile_read.h"
#include "platform/win32.h"

namespace inideploy {

namespace {

bool CopyAndLog(runtime::CustomActionSession& session, const std::wstring& source, const std::wstring& destination) {
  BOOL copied = CopyFileW(source.c_str(), destination.c_str(), FALSE);
  DWORD error = GetLastError();
  if (copied == 1) {
    session.LogLine(L"  => Copied %s to %s.", source, destination);
    return true;
  }
  session.LogLine(L"  => Failed to copy %s to %s, ErrorCode: %u.", source, destination, error);
  return false;
}

void GrantRead(runtime::CustomActionSession& session, const std::wstring& path) {
  DWORD granted = fsutil::GrantFileAccess(path, GENERIC_READ);
  if (granted != ERROR_SUCCESS) session.LogLine(L"  !=> Failed to grant GENERIC_READ on %s, error %u", path, granted);
}

// A deployment file must not carry the administrator's own user into every installation.
void RemoveStoredUsername(runtime::CustomActionSession& session, const std::wstring& productIni) {
  fsutil::ProfileFile ini(productIni);
  if (ReadProfileString(ini, L"Partitions", L"Username", nullptr).empty()) return;
  DWORD error = ini.WriteString(L"Partitions", L"Username", nullptr) ? ini.Save() : ini.WriteError();
  if (error != ERROR_SUCCESS)
    session.LogLine(L"  !=> Failed to remove the Username of %s, error %u", productIni, error);
}

}  // namespace

void ApplyDeploymentIni(runtime::CustomActionSession& session, const std::wstring& deployIniCopy,
                        const std::wstring& productIni, BackupSet& backups) {
  // Every file of this step is read, copied over or opened to every user: each must be the file
  // it names.
  if (RefusedThroughLink(session, deployIniCopy) || RefusedThroughLink(session, productIni) ||
      RefusedThroughLink(session, productIni + L".gen")) {
    return;
  }
  backups.KeepFile(productIni + L".gen");
  backups.KeepFile(productIni);
  GrantRead(session, deployIniCopy);
  CopyAndLog(session, productIni, productIni + L".gen");
  if (fsutil::ProfileFile deployIni(deployIniCopy); !HoldsAnyKey(deployIni)) {
    session.LogLine(L"  !=> Deploy Ini %s is empty, keeping %s", deployIniCopy, productIni);
  } else if (CopyAndLog(session, deployIniCopy, productIni)) {
    RemoveStoredUsername(session, productIni);
  }
  GrantRead(session, productIni);
  // The copy holds the administrator's settings with their "Username" and every user may read
  // it; once laid over (or refused) nothing needs it any more.
  if (!fsutil::FilePath(deployIniCopy).Delete(false) && Exists(deployIniCopy)) {
    session.LogLine(L"  !=> Failed to delete %s, ErrorCode: %u.", deployIniCopy, GetLastError());
  }
}

}  // namespace inideploy
