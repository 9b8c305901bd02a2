#include "inideploy/deployment_ini.h"

#include "fsutil/file_path.h"
#include "fsutil/profile_file.h"
#include "fsutil/target_file.h"
#include "inideploy/link_guard.h"
#include "inideploy/local_files.h"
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

std::optional<std::wstring> CopyDeploymentIni(runtime::CustomActionSession& session, const std::wstring& copy) {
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
  // "..\", would lead the elevated copy anywhere.
  std::wstring deployIni =
      DeployIniFolder(database, !vorq.empty()) + fsutil::NameAfterLastSeparator(session.FormatText(deployIniName));
  session.LogLine(L" => sDeployIniDocument is: %s", deployIni);
  if (copy.empty()) {
    session.LogLine(L" !=> No temporary file for the deployment INI file %s, error %u", deployIni, GetLastError());
    return copy;
  }
  std::optional<SourceFile> checked = CheckedWhenElevated(deployIni);
  runtime::Result copied;
  if (checked && checked->Refused()) {
    // Treated as missing: the generated product INI file stays.
    LogPassingOver(session, deployIni, *checked);
    copied = checked->read;
  } else if (copied = CopySource(deployIni, checked, copy); !copied.Ok()) {
    session.LogLine(L" !=> Failed to copy %s to %s, error %u", deployIni, copy, copied.Code());
  }
  // An empty copy tells the write action that there is nothing to lay over; one that cannot be
  // made either reads as missing there, which it also treats as empty.
  if (!copied.Ok()) static_cast<void>(WriteWholeFile(copy, {}));
  return copy;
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

// The checked bytes of the copy replace the product INI file, in one step.
bool LayOver(runtime::CustomActionSession& session, const std::wstring& copy, const std::string& bytes,
             fsutil::TargetFile& productIni) {
  runtime::Result replaced = productIni.Replace(bytes);
  if (replaced.Ok()) {
    session.LogLine(L"  => Copied %s to %s.", copy, productIni.Path());
    return true;
  }
  session.LogLine(L"  => Failed to copy %s to %s, ErrorCode: %u.", copy, productIni.Path(), replaced.Code());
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

// The copy as the prepare action left it, read once through the handle checked: false, with the
// "!=>" line that says why, otherwise.
bool ReadVerifiedCopy(runtime::CustomActionSession& session, const fsutil::TargetFile& copy, const std::wstring& digest,
                      std::string& bytes) {
  if (runtime::Result read = copy.ReadContent(bytes); !read.Ok()) {
    session.LogLine(L" !=> Failed to read %s, error %u", copy.Path(), read.Code());
    return false;
  }
  if (HasDigest(session, copy.Path(), bytes, digest)) return true;
  bytes.clear();
  return false;
}

}  // namespace

void ApplyDeploymentIni(runtime::CustomActionSession& session, const std::wstring& deployIniCopy,
                        const std::wstring& digest, const std::wstring& productIni, BackupSet& backups) {
  // Every file of this step is read, copied over or opened to every user: each must be the file
  // it names, and the copy the one the prepare action made.
  fsutil::TargetFile copy = OpenTarget(deployIniCopy, DELETE);
  if (RefusedThroughLink(session, copy)) return;
  fsutil::TargetFile product = OpenTarget(productIni, WRITE_DAC);
  if (RefusedThroughLink(session, product)) return;
  fsutil::TargetFile generated = OpenTarget(productIni + L".gen");
  std::string bytes;
  if (RefusedThroughLink(session, generated) || !ReadVerifiedCopy(session, copy, digest, bytes)) return;
  // A backup that fails has its own " !=> " line, and the step goes on as it always did; so does
  // a ".gen" copy that fails, which CopyAndLog logs. A path the backup set refuses is not changed.
  if (!backups.KeepFile(generated) || !backups.KeepFile(product)) return;
  static_cast<void>(CopyAndLog(session, product, generated));
  if (fsutil::ProfileFile deployIni(copy); !deployIni.HoldsAnyKey()) {
    session.LogLine(L"  !=> Deploy Ini %s is empty, keeping %s", deployIniCopy, productIni);
  } else if (LayOver(session, deployIniCopy, bytes, product)) {
    RemoveStoredUsername(session, product);
  }
  GrantRead(session, product);
  // The copy holds the administrator's settings with their "Username": only this action reads
  // it, and once laid over (or refused) nothing needs it any more.
  if (runtime::Result deleted = copy.Delete(); !deleted.Ok() && !copy.Missing()) {
    session.LogLine(L"  !=> Failed to delete %s, ErrorCode: %u.", deployIniCopy, deleted.Code());
  }
}

}  // namespace inideploy
