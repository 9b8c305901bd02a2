// The properties every Windows Installer session has, whatever the package: folders, the system,
// the user, the product and the run, as the installer's property reference lists them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace msisim {

// Names are case-sensitive, as the installer's property table is.
bool IsInstallerProperty(std::wstring_view name);

// What the installer sets in every session on the machine the simulator stands for: 64-bit
// Windows 11 as Windows Installer 5 reports it (VersionNT 603, WindowsBuild 9600: it reports
// Windows 8.1 on every later version), drive C:, the user "ann" of the first installation
// scenarios, an elevated per-machine installation.
const std::map<std::wstring, std::wstring>& InstallerSetProperties();
// The folders among them: every Windows has them.
std::vector<std::wstring> StandardFolders();
// The environment of the installer's process on that machine.
const std::map<std::wstring, std::wstring>& DefaultEnvironment();

}  // namespace msisim
