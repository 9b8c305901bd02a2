#include "inideploy/deployment_ini.h"

#include "fsutil/file_path.h"
#include "fsutil/profile_file.h"
#include "fsutil/target_file.h"
#include "inideploy/link_guard.h"
#include "inideploy/trusted_source.h"
#include "platform/win32.h"
#include "runtime/win32_calls.h"

namespace inideploy {

namespace {

std::wstring AncestorFolder(const std::wstring& path, int levels) {
  std::wstring folder = path;
  for (int level = 0; level < levels; ++level) folder = fsutil::FilePath(folder).ParentFolder();
  return folder;
}

// The folder three levels above the installation database and "CustomSettings\"; with VORQ set the
// media are one level deeper and the file lies directly in the folder four levels up.
std::wstring DeployIniFolder(const std::wstring& databasePath, bool vorqSet) {
  if (vorqSet) return fsutil::FilePath(AncestorFolder(databasePath, 4)).Combine();
  return AncestorFolder(databasePath, 3) + L"CustomSettings\\";
}

// The installation database on the installation source; read directly, unlogged, and whole
// even when it is longer than the usual buffer.
std::wstring OriginalDatabase(MSIHANDLE installHandle) {
  std::wstring database;
  // A failed read leaves the path empty, and the deployment INI file is then looked for relative to
  // nothing, as it always was; the path is logged next.
  static_cast<void>(runtime::ReadInstallerText(runtime::kTextBufferSize, database, [&](wchar_t* buffer, DWORD* length) {
    return MsiGetPropertyW(installHandle, L"OriginalDatabase", buffer, length);
  }));
  return database;
}

}  // namespace

std::optional<DeploymentIni> ReadDeploymentIni(runtime::CustomActionSession& session) {
  std::wstring vorq = session.GetProperty(L"VORQ");
  std::wstring deployIniName = session.GetProperty(L"PELMOINIDEPLOY");
  if (!vorq.empty()) {
    fsutil::FilePath name(deployIniName);
    name.StripToFileName();
    deployIniName = name.Text();
    session.LogLine(L" => sDeployIni is: %s", deployIniName);
  }
  std::wstring database = OriginalDatabase(session.InstallHandle());
  session.LogLine(L"  => sDeployIniPath is %s", database);
  if (deployIniName.empty()) return std::nullopt;

  // The media's folders are the installer's value and go in as they stand; only the name is a
  // template (formatted once: "[Site].ini"). Only its last component is kept: a folder in it, or
  // "..\", would lead the elevated write anywhere.
  DeploymentIni deployment{
      DeployIniFolder(database, !vorq.empty()) + fsutil::NameAfterLastSeparator(session.FormatText(deployIniName)), {}};
  session.LogLine(L" => sDeployIniDocument is: %s", deployment.path);
  std::optional<SourceFile> checked = CheckedWhenElevated(deployment.path);
  if (checked && checked->Refused()) {
    // Treated as missing: the generated product INI file stays.
    LogPassingOver(session, deployment.path, *checked);
  } else if (runtime::Result read = ReadSource(deployment.path, checked, deployment.bytes); !read.Ok()) {
    session.LogLine(L" !=> Failed to read %s, error %u", deployment.path, read.Code());
  }
  return deployment;
}

namespace {

// The product INI file's bytes, as the held file has them, replace the ".gen" copy.
bool CopyAndLog(runtime::CustomActionSession& session, const fsutil::TargetFile& source,
                fsutil::TargetFile& destination) {
  std::string bytes;
  runtime::Result copied = source.ReadForCopy(bytes);
  if (copied.Ok()) copied = destination.Replace(bytes);
  if (copied.Ok()) {
    session.LogLine(L"  => Copied %s to %s.", source.Path(), destination.Path());
    return true;
  }
  session.LogLine(L"  => Failed to copy %s to %s, ErrorCode: %u.", source.Path(), destination.Path(), copied.Code());
  return false;
}

// The deployment INI file's bytes replace the product INI file, in one step.
bool LayOver(runtime::CustomActionSession& session, const DeploymentIni& deployment, fsutil::TargetFile& productIni) {
  runtime::Result replaced = productIni.Replace(deployment.bytes);
  if (replaced.Ok()) {
    session.LogLine(L"  => Copied %s to %s.", deployment.path, productIni.Path());
    return true;
  }
  session.LogLine(L"  => Failed to copy %s to %s, ErrorCode: %u.", deployment.path, productIni.Path(), replaced.Code());
  return false;
}

void GrantRead(runtime::CustomActionSession& session, const fsutil::TargetFile& productIni) {
  if (runtime::Result granted = productIni.GrantToEveryUser(GENERIC_READ); !granted.Ok()) {
    session.LogLine(L"  !=> Failed to grant GENERIC_READ on %s, error %u", productIni.Path(), granted.Code());
  }
}

// A deployment file must not carry the administrator's own user into every installation.
void RemoveStoredUsername(runtime::CustomActionSession& session, fsutil::TargetFile& productIni) {
  fsutil::ProfileFile ini(productIni);
  if (ini.ReadValue(L"Partitions", L"Username").value_or(L"").empty()) return;
  runtime::Result removed =
      ini.RemoveKey(L"Partitions", L"Username") ? ini.Save() : runtime::Result::Win32(ini.WriteError());
  if (!removed.Ok()) {
    session.LogLine(L"  !=> Failed to remove the Username of %s, error %u", productIni.Path(), removed.Code());
  }
}

}  // namespace

void ApplyDeploymentIni(runtime::CustomActionSession& session, const DeploymentIni& deployment,
                        const std::wstring& productIni, BackupSet& backups) {
  // Every file of this step is copied over or opened to every user: each must be the file it names.
  fsutil::TargetFile product = OpenTarget(productIni, WRITE_DAC);
  if (RefusedThroughLink(session, product)) return;
  fsutil::TargetFile generated = OpenTarget(productIni + L".gen");
  if (RefusedThroughLink(session, generated)) return;
  // A backup that fails has its own " !=> " line, and the step goes on as it always did; so does
  // a ".gen" copy that fails, which CopyAndLog logs. A path the backup set refuses is not changed.
  if (!backups.KeepFile(generated) || !backups.KeepFile(product)) return;
  static_cast<void>(CopyAndLog(session, product, generated));
  if (!fsutil::HoldsAnyKey(deployment.bytes)) {
    session.LogLine(L"  !=> Deploy Ini %s is empty, keeping %s", deployment.path, productIni);
  } else if (LayOver(session, deployment, product)) {
    RemoveStoredUsername(session, product);
  }
  GrantRead(session, product);
}

}  // namespace inideploy
