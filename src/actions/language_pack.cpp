#include "actions/language_pack.h"

#include <string>

#include "actions/product_property.h"
#include "fsutil/profile_file.h"
#include "inideploy/link_guard.h"

namespace actions {

// The parent's handle stays open until the property is set: some installers (Wine's) cut the
// custom-action process off from the session once a product handle is closed.

// A parent that is not installed still sets the property: the discipline is then removed. The Set
// lines trace the values whatever the installer answers, and these actions fail no installation,
// so SetProperty's results are not used.
void SetSlpDiscipline(runtime::CustomActionSession& session) {
  InstalledProduct parent(session.GetProperty(L"PARENTPRODUCTCODE"));
  static_cast<void>(session.SetProperty(L"PLM_DISCIPLINE", parent.Property(L"PLM_DISCIPLINE")));
}

// A parent that is not installed still sets the property, to a single backslash.
void SetSlpInstallDir(runtime::CustomActionSession& session) {
  InstalledProduct parent(session.GetProperty(L"PARENTPRODUCTCODE"));
  static_cast<void>(session.SetProperty(L"INSTALLDIR", parent.InstallFolder()));
}

// Installer folder properties end in a backslash, so the file name is appended as it is. Without
// a language the section name would be "Directories" itself, which every language shares and
// which holds the user's project path: nothing is removed then. A missing file or section is no
// failure. Elevated (a removal as the system account), the file is one a user may have linked
// elsewhere, to a file of their choosing or into a folder they may not write: it is opened as the
// writer opens its targets, and one reached through a link is left alone.
void SlpUninstall(runtime::CustomActionSession& session) {
  std::wstring iniFile = session.GetProperty(L"UserDataCacheFolder") + L"Pelmo.ini";
  std::wstring language = session.GetProperty(L"PELMOLANGUAGE");
  if (language.empty()) {
    session.LogLine(L" !=> No language given, nothing removed from %s", iniFile);
    return;
  }
  std::wstring section = L"Directories" + language;
  fsutil::TargetFile target = inideploy::OpenTarget(iniFile);
  if (inideploy::RefusedThroughLink(session, target)) return;
  fsutil::ProfileFile ini(target);
  DWORD error = (ini.RemoveSection(section) ? ini.Save() : runtime::Result::Win32(ini.WriteError())).Code();
  // A product INI file that is not there holds no section to remove.
  if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
  session.LogLine(L"  !=> Failed to remove section %s from %s, error %u", section, iniFile, error);
}

}  // namespace actions
