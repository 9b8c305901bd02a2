#include "inideploy/prepare_action.h"

#include <string>
#include <vector>

#include "fsutil/file_path.h"
#include "inideploy/deployment_ini.h"
#include "inideploy/description_source.h"
#include "inideploy/package_wiring.h"
#include "inideploy/resolution.h"
#include "inideploy/run_folder.h"
#include "inideploy/write_ini_action_data.h"
#include "runtime/custom_action_data.h"
#include "runtime/install_type.h"
#include "runtime/printf_format.h"
#include "xmldoc/xml_document_file.h"
#include "xmldoc/xml_writer.h"

namespace inideploy {

namespace {

constexpr wchar_t kRequiredDescriptionProperty[] = L"INI_FILE_DOCUMENT_REQUIRED";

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
std::vector<std::wstring> FilesTheWriterMayChange(const xmldoc::Document& document, const WriteIniActionData& data) {
  std::vector<std::wstring> files;
  for (const xmldoc::Element* file : document.Elements(L"File")) {
    std::wstring name = file->GetAttribute(L"Name");
    if (data.slpValue == L"1" && name != kProductIniName) continue;
    std::wstring path = fsutil::FilePath(file->GetAttribute(L"Path")).Combine(name);
    files.push_back(path);
    if (data.deployIni && name == kProductIniName) files.push_back(path + L".gen");
  }
  if (!data.targetDocument.empty()) files.push_back(data.targetDocument);
  return files;
}

// The installer keeps the library loaded from one immediate action to the next: what a load learnt
// about grammars it could not fetch holds for every later load of the process.
xmldoc::GrammarFallback& ProcessGrammars() {
  static xmldoc::GrammarFallback grammars;
  return grammars;
}

// The description resolved in memory, from the bytes read once. A failure names the description
// the engineer wrote. Returns the files the write action may change, none when the description
// cannot be loaded, and the resolved text, empty when it cannot be had.
struct Resolution {
  std::vector<std::wstring> targets;
  std::wstring text;
};
Resolution Resolve(runtime::CustomActionSession& session, const WriteIniActionData& data,
                   const LocatedDescription& description, const std::string& bytes) {
  xmldoc::XmlDocumentFile file(ProcessGrammars());
  xmldoc::Document* document = nullptr;
  if (runtime::Result loaded = xmldoc::OpenXmlDocument(file, description.path, bytes, document); !loaded.Ok()) {
    session.LogLine(L" !=> Failed to load %s: %s", description.path, loaded.Message());
    return {};
  }
  ResolutionContext context;
  context.standaloneLanguagePack = data.slpValue == L"1";
  context.userTemplateName = session.GetProperty(L"PELMOUTNAME");
  context.userTemplatePath = session.GetProperty(L"PELMOUTPATH");
  ResolveDescription(session, *document, context);
  Resolution resolution{FilesTheWriterMayChange(*document, data), {}};
  if (runtime::Result saved = xmldoc::WriteText(*document, resolution.text); !saved.Ok()) {
    session.LogLine(L" !=> Failed to write out %s: %s, nothing for PlmWriteIni to write", description.path,
                    saved.Message());
  }
  return resolution;
}

// A package that always ships its description says so with INI_FILE_DOCUMENT_REQUIRED=1: then a
// run that found none of its own (missing, or passed over) writes nothing and stops the
// installation, instead of writing from the description the library carries, which is the
// library's build's and may be another product's. True when the installation is stopped.
bool StopsWithoutOwnDescription(runtime::CustomActionSession& session, const LocatedDescription& description) {
  if (!description.path.empty()) return false;
  std::wstring why =
      description.passedOver.empty()
          ? std::wstring(L"none was found beside the package or where an installation placed it")
          : runtime::Printf(L"%s was passed over (the lines above say why)", PassedOverList(description.passedOver));
  std::wstring message = runtime::Printf(
      L"The package requires its own INI description (%s=1) and %s: no INI file is written and the installation "
      L"stops.",
      std::wstring(kRequiredDescriptionProperty), why);
  session.LogLine(L" !=> %s", message);
  session.FailInstallation(message);
  return true;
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
  // Everything the write action, its rollback and its commit act on travels in their
  // CustomActionData, which the installer keeps: nothing is left in a folder for them, where the
  // user of this phase could change it before an action that runs as another account reads it.
  // The run's name names the folder the write action makes for its backup set.
  data.runName = NewRunName();
  // Read without a trace line: only a run it stops shows it, in the line that says why.
  bool ownRequired = session.GetPropertyUntraced(kRequiredDescriptionProperty) == L"1";
  LocatedDescription description = LocateDescription(session, firstPath, sourceFolderValue, running, !ownRequired);
  if (ownRequired && StopsWithoutOwnDescription(session, description)) return;
  std::string bytes;
  runtime::Result read =
      description.path.empty() ? runtime::Result::Win32(ERROR_FILE_NOT_FOUND) : ReadDescription(description, bytes);
  if (description.path.empty()) {
    session.LogLine(L" !=> No description found");
  } else if (!read.Ok()) {
    session.LogLine(L" !=> Failed to read %s, error %u", description.path, read.Code());
  }
  if (std::optional<DeploymentIni> deployment = ReadDeploymentIni(session)) {
    data.deployIni = deployment->path;
    data.deployment = std::move(deployment->bytes);
  }
  if (description.foundInSourceFolder && read.Ok()) {
    data.targetDocument = firstPath;
    data.description = bytes;
    data.productCode = running.productCode;
    data.productVersion = running.productVersion;
  }
  data.hiddenValues = session.HiddenValues();

  std::wstring commitData = ToBackupSetActionData(data.runName);
  session.LogLine(L"  => Setting CustomActionData for PlmWriteIniCommit to %s", commitData);
  // Data the installer does not take reaches the deferred actions as none, which they report.
  static_cast<void>(session.SetProperty(L"PlmWriteIniCommit", std::wstring_view{commitData}));

  Resolution resolution = read.Ok() ? Resolve(session, data, description, bytes) : Resolution{};
  data.resolved = std::move(resolution.text);
  // The write action gets its data even when the description could not be resolved, and says so.
  std::wstring actionData = ToCustomActionData(data);
  session.LogLine(L"  => Setting CustomActionData for PlmWriteIni to %s", runtime::DescribedActionData(actionData));
  static_cast<void>(session.SetActionData(L"PlmWriteIni", actionData));

  // The rollback may put back only what the write action may change, which the resolution says.
  std::wstring rollbackData = ToRollbackActionData(data.runName, resolution.targets);
  session.LogLine(L"  => Setting CustomActionData for PlmWriteIniRollback to %s", rollbackData);
  static_cast<void>(session.SetProperty(L"PlmWriteIniRollback", std::wstring_view{rollbackData}));
}

}  // namespace inideploy
