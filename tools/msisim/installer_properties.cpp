#include "installer_properties.h"

#include <algorithm>
#include <array>

namespace msisim {

namespace {

// Sorted, for a binary search.
constexpr auto kInstallerProperties = std::to_array<std::wstring_view>({
    L"ACTION",
    L"ADDDEFAULT",
    L"ADDLOCAL",
    L"ADDSOURCE",
    L"ALLUSERS",
    L"AdminToolsFolder",
    L"AdminUser",
    L"AppDataFolder",
    L"CommonAppDataFolder",
    L"CommonFiles64Folder",
    L"CommonFilesFolder",
    L"ComputerName",
    L"CostingComplete",
    L"DATABASE",
    L"Date",
    L"DesktopFolder",
    L"FavoritesFolder",
    L"FontsFolder",
    L"INSTALLLEVEL",
    L"Installed",
    L"Intel",
    L"LocalAppDataFolder",
    L"LogonUser",
    L"MSIINSTANCEGUID",
    L"MSIPATCHREMOVE",
    L"Manufacturer",
    L"MsiNTProductType",
    L"Msix64",
    L"MyPicturesFolder",
    L"NetHoodFolder",
    L"OriginalDatabase",
    L"OutOfDiskSpace",
    L"PATCH",
    L"PersonalFolder",
    L"PhysicalMemory",
    L"Preselected",
    L"PrimaryVolumePath",
    L"PrintHoodFolder",
    L"Privileged",
    L"ProductCode",
    L"ProductLanguage",
    L"ProductName",
    L"ProductState",
    L"ProductVersion",
    L"ProgramFiles64Folder",
    L"ProgramFilesFolder",
    L"ProgramMenuFolder",
    L"REINSTALL",
    L"REINSTALLMODE",
    L"REMOVE",
    L"ROOTDRIVE",
    L"RecentFolder",
    L"RemoteAdminTS",
    L"Resume",
    L"SendToFolder",
    L"ServicePackLevel",
    L"SharedWindows",
    L"ShellAdvtSupport",
    L"SourceDir",
    L"StartMenuFolder",
    L"StartupFolder",
    L"System16Folder",
    L"System64Folder",
    L"SystemFolder",
    L"SystemLanguageID",
    L"TARGETDIR",
    L"TempFolder",
    L"TemplateFolder",
    L"TerminalServer",
    L"Time",
    L"UILevel",
    L"UpgradeCode",
    L"UserLanguageID",
    L"UserSID",
    L"VersionDatabase",
    L"VersionMsi",
    L"VersionNT",
    L"VersionNT64",
    L"WindowsBuild",
    L"WindowsFolder",
    L"WindowsVolume",
});

}  // namespace

bool IsInstallerProperty(std::wstring_view name) {
  static_assert(std::is_sorted(kInstallerProperties.begin(), kInstallerProperties.end()));
  return std::binary_search(kInstallerProperties.begin(), kInstallerProperties.end(), name);
}

}  // namespace msisim
