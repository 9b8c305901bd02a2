#include "inideploy/write_action.h"

#include "fsutil/file_path.h"
#include "inideploy/backup_set.h"
#include "inideploy/deploy_ini_apply.h"
#include "inideploy/ini_file_writer.h"
#include "inideploy/write_ini_action_data.h"
#include "xmldoc/xml_document_file.h"

namespace inideploy {

namespace {

// The description goes beside the package's other documents as it was found, unresolved, so
// that later runs (another user's, a repair, a change of features) resolve it for themselves.
void PlaceDescription(runtime::CustomActionSession& session, const std::wstring& descriptionCopy,
                      const std::wstring& targetDocument) {
  if (descriptionCopy.empty()) {
    session.LogLine(L" !=> No unresolved description to copy to %s", targetDocument);
  } else if (!fsutil::FilePath(descriptionCopy).Copy(targetDocument, true)) {
    session.LogLine(L" !=> Failed to copy %s to %s, error %u", descriptionCopy, targetDocument, GetLastError());
  }
}

}  // namespace

void WriteIni(runtime::CustomActionSession& session) {
  WriteIniActionData data = ReadWriteIniActionData(session);
  session.LogLine(L" => Inifile Temp Document: %s", data.tempDocument);
  session.LogLine(L" => Standlone language pack: %s", data.slpValue);
  session.LogLine(L" => Target Ini File: %s", data.targetDocument);
  session.LogLine(L" => Deploy Ini: %s", data.deployIniCopy.value_or(L""));

  if (data.tempDocument.empty()) {
    session.LogLine(L" !=> No document provided");
    session.LogLine(L" !=> %s", data.tempDocument);
    return;
  }
  xmldoc::XmlDocumentFile file;
  xercesc::DOMDocument* document = nullptr;
  if (!xmldoc::OpenXmlDocument(file, data.tempDocument, document)) {
    session.LogLine(L" !=> Failed to open %s", data.tempDocument);
    session.LogLine(L" !=> Failed to load %s: %s", data.tempDocument, file.Problem());
    return;
  }

  BackupSet backups(session, BackupSetFolder(data.tempDocument));
  std::wstring productIni = WriteIniFiles(session, document, data.slpValue == L"1", backups, data.rebuild);
  if (data.deployIniCopy) ApplyDeploymentIni(session, *data.deployIniCopy, productIni, backups);
  if (!data.targetDocument.empty()) {
    backups.KeepFile(data.targetDocument);
    PlaceDescription(session, data.descriptionCopy, data.targetDocument);
  }
  session.LogLine(L"PlmWriteIni complete");
}

}  // namespace inideploy
