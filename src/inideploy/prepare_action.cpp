#include "inideploy/prepare_action.h"

#include <string>

#include "fsutil/file_path.h"
#include "inideploy/backup_set.h"
#include "inideploy/deployment_ini.h"
#include "inideploy/description_source.h"
#include "inideploy/local_files.h"
#include "inideploy/resolution.h"
#include "inideploy/write_ini_action_data.h"
#include "runtime/install_type.h"
#include "xmldoc/xml_document_file.h"

namespace inideploy {

namespace {

// First installations, feature changes and repairs write INI files; removals, patches and a
// maintenance run that asks for nothing do not, and the log says which.
bool WritesIniFiles(runtime::CustomActionSession& session) {
  session.EvaluateCondition(L"Reinstalled");
  std::uint32_t installType = session.dwInstallType;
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

// The working copy is a temporary file; a failure names the description the engineer wrote.
void ResolveWorkingCopy(runtime::CustomActionSession& session, const std::wstring& tempDocument,
                        const std::wstring& slpValue, const std::wstring& descriptionPath) {
  xmldoc::XmlDocumentFile file;
  xercesc::DOMDocument* document = nullptr;
  if (!xmldoc::OpenXmlDocument(file, tempDocument, document)) {
    session.LogLine(L" !=> Failed to open %s", tempDocument);
    session.LogLine(L" !=> Failed to load %s: %s", descriptionPath, file.Problem());
    return;
  }
  ResolutionContext context;
  context.standaloneLanguagePack = slpValue == L"1";
  context.userTemplateName = session.GetProperty(L"PELMOUTNAME");
  context.userTemplatePath = session.GetProperty(L"PELMOUTPATH");
  ResolveDescription(session, document, context);
  // The working copy on disk is still the unresolved description: applied, it would write
  // unexpanded folders and values.
  if (!file.Save(L"UTF-16", L"\r\n")) {
    session.LogLine(L" !=> Failed to save %s: %s, nothing for PlmWriteIni to write", tempDocument, file.Problem());
    session.SetProperty(L"PlmWriteIni", std::wstring_view{});
  }
}

void CopyDescription(runtime::CustomActionSession& session, const std::wstring& description, const std::wstring& copy) {
  if (description.empty()) {
    session.LogLine(L" !=> No description found to copy to %s", copy);
  } else if (copy.empty()) {
    session.LogLine(L" !=> No temporary file for the description %s, error %u", description, GetLastError());
  } else if (!fsutil::FilePath(description).Copy(copy, true)) {
    session.LogLine(L" !=> Failed to copy %s to %s, error %u", description, copy, GetLastError());
  }
}

}  // namespace

void PrepareWriteIni(runtime::CustomActionSession& session) {
  WriteIniActionData data;
  data.slpValue = session.GetProperty(L"SLP_PROP");

  const DescriptionKind& kind = ChooseDescriptionKind(session);
  std::wstring documentFolderValue = session.GetProperty(kind.documentProperty);
  std::wstring sourceFolderValue = session.GetProperty(kind.sourceProperty);
  session.LogLine(L"%s", std::wstring(kind.logLine));
  std::wstring documentFolder = session.FormatText(documentFolderValue);
  std::wstring firstPath = fsutil::FilePath(documentFolder).Combine(DescriptionFileName(session, kind));

  if (!WritesIniFiles(session)) return;

  DescriptionPlacement running{session.GetPropertyUntraced(L"ProductCode"),
                               session.GetPropertyUntraced(L"ProductVersion")};
  LocatedDescription description = LocateDescription(session, firstPath, sourceFolderValue, running);
  data.tempDocument = NewTempFile(L"xml");
  CopyDescription(session, description.path, data.tempDocument);
  data.deployIniCopy = CopyDeploymentIni(session);
  if (description.foundInSourceFolder) {
    data.targetDocument = firstPath;
    data.descriptionCopy = NewTempFile(L"xml");
    CopyDescription(session, description.path, data.descriptionCopy);
    data.productCode = running.productCode;
    data.productVersion = running.productVersion;
  }

  // The write action gets its data even when the working copy cannot be resolved below.
  std::wstring actionData = ToCustomActionData(data);
  session.LogLine(L"  => Setting CustomActionData for PlmWriteIni to %s", actionData);
  session.SetProperty(L"PlmWriteIni", std::wstring_view{actionData});
  // The rollback and commit actions of the write need only the run's backup set.
  std::wstring backupSet = ToBackupSetActionData(BackupSetFolder(data.tempDocument));
  for (const wchar_t* action : {L"PlmWriteIniRollback", L"PlmWriteIniCommit"}) {
    session.LogLine(L"  => Setting CustomActionData for %s to %s", std::wstring(action), backupSet);
    session.SetProperty(action, std::wstring_view{backupSet});
  }

  ResolveWorkingCopy(session, data.tempDocument, data.slpValue, description.path);
}

}  // namespace inideploy
