// The properties every Windows Installer session has, whatever the package: folders, the system,
// the user, the product and the run, as the installer's property reference lists them.
#pragma once

#include <string_view>

namespace msisim {

// Names are case-sensitive, as the installer's property table is.
bool IsInstallerProperty(std::wstring_view name);

}  // namespace msisim
