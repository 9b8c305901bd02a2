#include "inideploy/prepare_action.h"

#include <string>
#include <vector>

#include "fsutil/file_content.h"
#include "fsutil/file_path.h"
#include "inideploy/backup_set.h"
#include "inideploy/deployment_ini.h"
#include "inideploy/description_source.h"
#include "inideploy/local_files.h"
#include "inideploy/package_wiring.h"
#include "inideploy/resolution.h"
#include "inideploy/trusted_source.h"
#include "inideploy/write_ini_action_data.h"
#include "runtime/install_type.h"
#include "runtime/trust.h"
#include "xmldoc/dom_access.h"
#include "xmldoc/xml_document_file.h"

namespace inideploy {

using xmldoc::ElementsNamed;
using xmldoc::GetAttribute;

namespace {

// First installations, feature changes and repairs write INI files; removals, patches and a
// maintenance run that asks for nothing do not, and the log says which.
bool WritesIniFiles(runtime::CustomActionSession& session) {
  static_cast<void>(session.EvaluateCondition(L"Reinstalled"));  // traced only
  std::uint32_t installType = session.InstallType();
  if ((installType & (runtime::IT_NEWINSTALL | runtime::IT_ADDREMOVE)) != 0 || runtime::IsRepair(installType)) {
    return true;
  }
  if ((installType & runtime::IT_MAINTENANCE) != 0) {
    session.LogLine(L"  => A maintenance run that neither repairs nor changes features - skipping ini file writes");
  } else {
    session.LogLine(L"  => Unknown InstallType - skipping ini file writes");
  }
  return false;
}

// The files the write action may change for this resolved description: each File's (a standalone
// language pack's only the product INI file), the product INI file's ".gen" copy under a
// deployment INI file, and the placed description.
std::vector<std::wstring> FilesTheWriterMayChange(const xercesc::DOMDocument* document,
                                                  const WriteIniActionData& data) {
  std::vector<std::wstring> files;
  for (const xercesc::DOMElement* file : ElementsNamed(document, L"File")) {
    std::wstring name = GetAttribute(file, L"Name");
    if (data.slpValue == L"1" && name != kProductIniName) continue;
    std::wstring path = fsutil::FilePath(GetAttribute(file, L"Path")).Combine(name);
    files.push_back(path);
    if (data.deployIniCopy && name == kProductIniName) files.push_back(path + L".gen");
  }
  if (!data.targetDocument.empty()) files.push_back(data.targetDocument);
  return files;
}

// The working copy lies in the run's folder; a failure names the description the engineer wrote.
// Returns the files the write action may change, none when the description cannot be loaded, and
// whether the working copy now holds the resolved description.
struct Resolution {
  std::vector<std::wstring> targets;
  bool loaded = false;
  bool saved = true;
};
Resolution ResolveWorkingCopy(runtime::CustomActionSession& session, const WriteIniActionData& data,
                              const std::wstring& descriptionPath) {
  const std::wstring& tempDocument = data.tempDocument;
  xmldoc::XmlDocumentFile file;
  xercesc::DOMDocument* document = nullptr;
  if (runtime::Result loaded = xmldoc::OpenXmlDocument(file, tempDocument, document); !loaded.Ok()) {
    session.LogLine(L" !=> Failed to open %s", tempDocument);
    session.LogLine(L" !=> Failed to load %s: %s", descriptionPath, loaded.Message());
    return {};
  }
  ResolutionContext context;
  context.standaloneLanguagePack = data.slpValue == L"1";
  context.userTemplateName = session.GetProperty(L"PELMOUTNAME");
  context.userTemplatePath = session.GetProperty(L"PELMOUTPATH");
  ResolveDescription(session, document, context);
  Resolution resolution{FilesTheWriterMayChange(document, data), true, true};
  // The working copy on disk is still the unresolved description: applied, it would write
  // unexpanded folders and values.
  if (runtime::Result saved = file.Save(L"UTF-16", L"\r\n"); !saved.Ok()) {
    session.LogLine(L" !=> Failed to save %s: %s, nothing for PlmWriteIni to write", tempDocument, saved.Message());
    resolution.saved = false;
  }
  return resolution;
}

// Copies the description into a new file of the run's folder.
void CopyDescription(runtime::CustomActionSession& session, const LocatedDescription& description,
                     const std::wstring& copy) {
  if (description.path.empty()) {
    session.LogLine(L" !=> No description found to copy to %s", copy);
  } else if (copy.empty()) {
    session.LogLine(L" !=> No temporary file for the description %s, error %u", description.path, GetLastError());
  } else if (runtime::Result copied = CopySource(description.path, description.checked, copy); !copied.Ok()) {
    session.LogLine(L" !=> Failed to copy %s to %s, error %u", description.path, copy, copied.Code());
  }
}

// The digest of the file as the prepare action leaves it; empty when it cannot be read (the
// write action then refuses it).
std::wstring DigestOf(const std::wstring& path) {
  std::string bytes;
  if (path.empty() || !fsutil::ReadFileContent(path, GENERIC_READ, bytes).Ok()) return {};
  return runtime::Sha256Text(bytes);
}

std::wstring InRunFolder(const std::wstring& runFolder, const wchar_t* name) {
  return runFolder.empty() ? std::wstring() : fsutil::FilePath(runFolder).Combine(name);
}

}  // namespace

void PrepareWriteIni(runtime::CustomActionSession& session) {
  WriteIniActionData data;
  data.slpValue = session.GetProperty(L"SLP_PROP");

  const DescriptionKind& kind = ChooseDescriptionKind(session);
  std::wstring documentFolderValue = session.GetProperty(kind.documentProperty);
  std::wstring sourceFolderValue = session.GetProperty(kind.sourceProperty);
  session.LogLine(L"%s", std::wstring(kind.logLine));
  CheckPackageWiring(session);
  std::wstring documentFolder = session.FormatText(documentFolderValue);
  std::wstring firstPath = fsutil::FilePath(documentFolder).Combine(DescriptionFileName(session, kind));

  if (!WritesIniFiles(session)) return;

  DescriptionPlacement running{session.GetPropertyUntraced(L"ProductCode"),
                               session.GetPropertyUntraced(L"ProductVersion")};
  // Everything this run leaves for the write action, its rollback and its commit lies in a folder
  // of its own that no other user can change.
  std::wstring runFolder = CreateRunFolder(session);
  LocatedDescription description = LocateDescription(session, firstPath, sourceFolderValue, running, runFolder);
  data.tempDocument = InRunFolder(runFolder, kResolvedFileName);
  CopyDescription(session, description, data.tempDocument);
  data.deployIniCopy = CopyDeploymentIni(session, InRunFolder(runFolder, kDeploymentFileName));
  if (description.foundInSourceFolder) {
    data.targetDocument = firstPath;
    data.descriptionCopy = InRunFolder(runFolder, kUnresolvedFileName);
    CopyDescription(session, description, data.descriptionCopy);
    data.productCode = running.productCode;
    data.productVersion = running.productVersion;
  }
  // Copied where it is needed; a copy that cannot be deleted goes with the run's folder.
  if (description.extracted) static_cast<void>(DeleteFileW(description.path.c_str()));

  data.hiddenValues = session.HiddenValueDigests();
  std::wstring backupSet = BackupSetFolder(data.tempDocument);
  std::wstring commitData = ToBackupSetActionData(backupSet);
  session.LogLine(L"  => Setting CustomActionData for PlmWriteIniCommit to %s", commitData);
  // Data the installer does not take reaches the deferred actions as none, which they report.
  static_cast<void>(session.SetProperty(L"PlmWriteIniCommit", std::wstring_view{commitData}));

  Resolution resolution = ResolveWorkingCopy(session, data, description.path);
  // The write action reads each file once and uses it only when it is still what is left here.
  // A description that did not load is not resolved: the write action gets no digest and refuses it.
  if (resolution.loaded) data.resolvedDigest = DigestOf(data.tempDocument);
  data.descriptionDigest = DigestOf(data.descriptionCopy);
  if (data.deployIniCopy) data.deploymentDigest = DigestOf(*data.deployIniCopy);
  // The write action gets its data even when the working copy could not be loaded, and says so.
  std::wstring actionData = resolution.saved ? ToCustomActionData(data) : std::wstring();
  if (resolution.saved) session.LogLine(L"  => Setting CustomActionData for PlmWriteIni to %s", actionData);
  static_cast<void>(session.SetProperty(L"PlmWriteIni", std::wstring_view{actionData}));

  // The rollback may put back only what the write action may change, which the resolution says.
  std::wstring rollbackData = ToRollbackActionData(backupSet, resolution.targets);
  session.LogLine(L"  => Setting CustomActionData for PlmWriteIniRollback to %s", rollbackData);
  static_cast<void>(session.SetProperty(L"PlmWriteIniRollback", std::wstring_view{rollbackData}));
}

}  // namespace inideploy
