// The exported custom actions, in export order. Each names itself and runs its work in the
// shared frame.
#include "actions/action_frame.h"
#include "actions/custom_properties.h"
#include "actions/engine_install_dir.h"
#include "actions/language_pack.h"
#include "inideploy/commit_action.h"
#include "inideploy/prepare_action.h"
#include "inideploy/rollback_action.h"
#include "inideploy/write_action.h"

extern "C" {

UINT WINAPI PelmoEngineSetInstallDir(MSIHANDLE hInstall) {
  return actions::RunAction(hInstall, L"PelmoEngineSetInstallDir", actions::EngineSetInstallDir);
}

UINT WINAPI PelmoSLPUninstall(MSIHANDLE hInstall) {
  return actions::RunAction(hInstall, L"PelmoSLPUninstall", actions::SlpUninstall);
}

UINT WINAPI PelmoSetSLPDiscipline(MSIHANDLE hInstall) {
  return actions::RunAction(hInstall, L"PelmoSetSLPDiscipline", actions::SetSlpDiscipline);
}

UINT WINAPI PelmoSetSLPInstallDir(MSIHANDLE hInstall) {
  return actions::RunAction(hInstall, L"PelmoSetSLPInstallDir", actions::SetSlpInstallDir);
}

UINT WINAPI PlmPrepareWriteIni(MSIHANDLE hInstall) {
  return actions::RunAction(hInstall, L"PrepareWriteIni", &inideploy::PrepareWriteIni);
}

UINT WINAPI PlmSetCustomProperties(MSIHANDLE hInstall) {
  return actions::RunAction(hInstall, L"PlmSetCustomProperties", actions::SetCustomProperties);
}

UINT WINAPI PlmWriteIni(MSIHANDLE hInstall) { return actions::RunAction(hInstall, L"WriteIni", &inideploy::WriteIni); }

// A rollback or commit action that fails would stop the installer's own rollback or end of the
// installation; RunAction has logged any failure, and the installer is always told 0.
UINT WINAPI PlmWriteIniRollback(MSIHANDLE hInstall) {
  actions::RunAction(hInstall, L"WriteIniRollback", &inideploy::RollBackWriteIni);
  return ERROR_SUCCESS;
}

UINT WINAPI PlmWriteIniCommit(MSIHANDLE hInstall) {
  actions::RunAction(hInstall, L"WriteIniCommit", &inideploy::CommitWriteIni);
  return ERROR_SUCCESS;
}

}  // extern "C"
