// What a package's installation knows when its immediate custom actions run: what every installer
// sets, the package's Property table, its Directory table resolved as costing resolves it, and the
// values of the type-51 and type-35 actions sequenced before them.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "msi_package.h"
#include "platform/host/control.h"
#include "platform/win32.h"

namespace msisim {

struct PackageInstallation {
  std::map<std::wstring, std::wstring> properties;
  // Set during the installation to values not known beforehand (AppSearch).
  std::set<std::wstring> setLater;
  // The folders the installation makes: those of components with files or CreateFolder rows.
  std::vector<std::wstring> folders;
};

// `given` (the command line's properties, the kind of run's) replace the package's before
// costing, as properties on msiexec's command line do; `environment` is what [%NAME] reads. The
// type-51 and type-35 rows count when their sequence number is below `before` and their condition
// holds.
PackageInstallation InstallationOf(const Package& package, const std::map<std::wstring, std::wstring>& given,
                                   const std::map<std::wstring, std::wstring>& environment, int before);

// The states a run of the package gives the features of its Feature table and, through
// FeatureComponents, their components (each takes its first feature's). A first installation finds
// every feature absent and asks for it locally; an installed product's are local, asked to go with
// REMOVE=ALL (or REMOVE naming them), to come back locally with REINSTALL or ADDLOCAL naming them
// (or ALL), and otherwise left as they are. `properties` are the run's, as the session has them.
struct ItemStates {
  std::map<std::wstring, standin::ItemState> features;
  std::map<std::wstring, standin::ItemState> components;
};
ItemStates PackageItemStates(const Package& package, const std::map<std::wstring, std::wstring>& properties);

// Formatted text as the installer's session expands it.
std::wstring FormatInSession(MSIHANDLE session, const std::wstring& text);

// The custom action types that set a property (51) or a folder (35) from formatted text.
bool SetsProperty(int type);

}  // namespace msisim
