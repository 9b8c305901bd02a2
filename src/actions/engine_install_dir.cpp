#include "actions/engine_install_dir.h"

#include <string>

#include "actions/product_property.h"

namespace actions {

// Each choice is read only when the one before it is empty, so the log shows how far the search
// went. The companion locations are used with whatever ending they have. When nothing is found,
// INSTALLDIR keeps the value the installation gave it. The Set line traces the value whatever the
// installer answers, and the action fails no installation, so SetProperty's result is not used.
void EngineSetInstallDir(runtime::CustomActionSession& session) {
  for (const wchar_t* companionLocation : {L"KELDAX_INSTALL_LOC", L"KELDAY_INSTALL_LOC"}) {
    std::wstring location = session.GetProperty(companionLocation);
    if (!location.empty()) {
      // A location given without its trailing backslash (D:\Kelda) must not name a sibling folder at
      // the drive's root (D:\KeldaLoaders\), which any user may create beforehand.
      if (location.back() != L'\\') location += L'\\';
      static_cast<void>(session.SetProperty(L"INSTALLDIR", location + L"Loaders\\"));
      return;
    }
  }
  InstalledProduct product(session.GetProperty(L"JQ_POSTREQ_FOR"));
  if (product.IsOpen()) static_cast<void>(session.SetProperty(L"INSTALLDIR", product.InstallFolder()));
}

}  // namespace actions
