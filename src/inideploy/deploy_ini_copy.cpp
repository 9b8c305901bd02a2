/*
 * Copies the administrator's deployment INI file to a new temporary file and returns that file's
 * path. OriginalDatabase reads the installation database path straight from the installer handle.
 * CopyDeploymentIni combines that path with the PELMOINIDEPLOY name to find the INI file, then
 * makes the temporary file and copies over it, logging each step.
 */
#include "inideploy/deploy_ini_copy.h"

#include <vector>

#include "fsutil/file_path.h"
#include "inideploy/deploy_ini_path.h"
#include "inideploy/local_files.h"
#include "platform/win32.h"

namespace inideploy {

namespace {

constexpr DWORD kDatabasePathBuffer = 2080;

// The installation database on the installation source; read directly, unlogged, and whole
// even when it is longer than the usual buffer.
std::wstring OriginalDatabase(MSIHANDLE installHandle) {
  std::vector<wchar_t> buffer(kDatabasePathBuffer, L'\0');
  DWORD length = kDatabasePathBuffer;
  // MsiGetPropertyW reports ERROR_MORE_DATA with a length that leaves out the terminating null. A
  // 3000-character path sets length to 3000, so the buffer is remade with 3001 units.
  if (MsiGetPropertyW(installHandle, L"OriginalDatabase", buffer.data(), &length) == ERROR_MORE_DATA) {
    ++length;
    buffer.assign(length, L'\0');
    MsiGetPropertyW(installHandle, L"OriginalDatabase", buffer.data(), &length);
  }
  return std::wstring(buffer.data());
}

}  // namespace

std::optional<std::wstring> CopyDeploymentIni(runtime::CustomActionSession& session) {
  std::wstring vorq = session.GetProperty(L"VORQ");
  std::wstring deployIniName = session.GetProperty(L"PELMOINIDEPLOY");
  // With VORQ set, only the file-name part of PELMOINIDEPLOY is kept.
  if (!vorq.empty()) {
    fsutil::FilePath name(deployIniName);
    name.StripToFileName();
    deployIniName = name.Text();
    session.LogLine(L" => sDeployIni is: %s", deployIniName);
  }
  std::wstring database = OriginalDatabase(session.installHandle);
  session.LogLine(L"  => sDeployIniPath is %s", database);
  // The database path is logged before this check, even when no name is set.
  if (deployIniName.empty()) return std::nullopt;

  std::wstring deployIni = session.FormatText(DeployIniPath(database, deployIniName, !vorq.empty()));
  std::wstring copy = NewTempFile(L"ini");
  session.LogLine(L" => sDeployIniDocument is: %s", deployIni);
  // A missing temporary file or a failed copy is only logged, and the returned path is whatever
  // NewTempFile gave.
  if (copy.empty()) {
    session.LogLine(L" !=> No temporary file for the deployment INI file %s, error %u", deployIni, GetLastError());
  } else if (!fsutil::FilePath(deployIni).Copy(copy, true)) {
    session.LogLine(L" !=> Failed to copy %s to %s, error %u", deployIni, copy, GetLastError());
  }
  return copy;
}

}  // namespace inideploy
