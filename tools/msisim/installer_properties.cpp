/*
 * Gives the simulator a fixed picture of one installer session: a sorted table of the property
 * names the installer defines, the values it sets in every session, the folders among those
 * values, and the environment of its process. The two maps are function-local statics, built on
 * the first call and handed out by reference, so all callers read one instance, in key order.
 * StandardFolders derives its list from InstallerSetProperties on every call, while
 * IsInstallerProperty searches only the name table and never the maps.
 */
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

const std::map<std::wstring, std::wstring>& InstallerSetProperties() {
  // Built on the first call only; later calls return the same object. Each of its keys also
  // appears in kInstallerProperties, so IsInstallerProperty is true for every one of them, and
  // every path value here, the two drive roots included, ends in a backslash.
  static const std::map<std::wstring, std::wstring> properties{
      {L"VersionNT", L"603"},
      {L"VersionNT64", L"603"},
      {L"WindowsBuild", L"9600"},
      {L"ServicePackLevel", L"0"},
      {L"VersionMsi", L"5.00"},
      {L"Msix64", L"6"},
      {L"MsiNTProductType", L"1"},
      {L"ComputerName", L"PC"},
      {L"LogonUser", L"ann"},
      {L"AdminUser", L"1"},
      {L"Privileged", L"1"},
      {L"ALLUSERS", L"1"},
      {L"ROOTDRIVE", L"C:\\"},
      {L"WindowsVolume", L"C:\\"},
      {L"WindowsFolder", L"C:\\Windows\\"},
      {L"SystemFolder", L"C:\\Windows\\SysWOW64\\"},
      {L"System64Folder", L"C:\\Windows\\System32\\"},
      {L"System16Folder", L"C:\\Windows\\System\\"},
      {L"FontsFolder", L"C:\\Windows\\Fonts\\"},
      {L"TempFolder", L"C:\\Users\\ann\\AppData\\Local\\Temp\\"},
      {L"ProgramFilesFolder", L"C:\\Program Files (x86)\\"},
      {L"ProgramFiles64Folder", L"C:\\Program Files\\"},
      {L"CommonFilesFolder", L"C:\\Program Files (x86)\\Common Files\\"},
      {L"CommonFiles64Folder", L"C:\\Program Files\\Common Files\\"},
      {L"CommonAppDataFolder", L"C:\\ProgramData\\"},
      {L"AppDataFolder", L"C:\\Users\\ann\\AppData\\Roaming\\"},
      {L"LocalAppDataFolder", L"C:\\Users\\ann\\AppData\\Local\\"},
      {L"PersonalFolder", L"C:\\Users\\ann\\Documents\\"},
      {L"MyPicturesFolder", L"C:\\Users\\ann\\Pictures\\"},
      {L"DesktopFolder", L"C:\\Users\\Public\\Desktop\\"},
      {L"FavoritesFolder", L"C:\\Users\\ann\\Favorites\\"},
      {L"NetHoodFolder", L"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Network Shortcuts\\"},
      {L"PrintHoodFolder", L"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Printer Shortcuts\\"},
      {L"RecentFolder", L"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Recent\\"},
      {L"SendToFolder", L"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\SendTo\\"},
      {L"TemplateFolder", L"C:\\ProgramData\\Microsoft\\Windows\\Templates\\"},
      {L"StartMenuFolder", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\"},
      {L"ProgramMenuFolder", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\"},
      {L"StartupFolder", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\"},
      {L"AdminToolsFolder", L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools\\"},
  };
  return properties;
}

std::vector<std::wstring> StandardFolders() {
  std::vector<std::wstring> folders;
  // The map iterates by code unit, uppercase before lowercase, so the folders come out ordered by
  // property name, not by path: ROOTDRIVE's value comes before RecentFolder's. A fresh vector is
  // built on each call.
  for (const auto& [name, value] : InstallerSetProperties()) {
    if (name.ends_with(L"Folder") || name == L"ROOTDRIVE" || name == L"WindowsVolume") folders.push_back(value);
  }
  return folders;
}

const std::map<std::wstring, std::wstring>& DefaultEnvironment() {
  // Its paths carry no trailing backslash, unlike the folder properties. Its keys keep their mixed
  // spelling (windir, ProgramData, ProgramFiles(x86)), and the map compares them exactly, so a
  // lookup must use that spelling.
  static const std::map<std::wstring, std::wstring> environment{
      {L"ALLUSERSPROFILE", L"C:\\ProgramData"},
      {L"APPDATA", L"C:\\Users\\ann\\AppData\\Roaming"},
      {L"COMPUTERNAME", L"PC"},
      {L"LOCALAPPDATA", L"C:\\Users\\ann\\AppData\\Local"},
      {L"ProgramData", L"C:\\ProgramData"},
      {L"ProgramFiles", L"C:\\Program Files"},
      {L"ProgramFiles(x86)", L"C:\\Program Files (x86)"},
      {L"SystemDrive", L"C:"},
      {L"SystemRoot", L"C:\\Windows"},
      {L"TEMP", L"C:\\Users\\ann\\AppData\\Local\\Temp"},
      {L"TMP", L"C:\\Users\\ann\\AppData\\Local\\Temp"},
      {L"USERNAME", L"ann"},
      {L"USERPROFILE", L"C:\\Users\\ann"},
      {L"windir", L"C:\\Windows"},
  };
  return environment;
}

// std::binary_search compares wstring_view by code unit, which is the order the table is laid out
// in: every uppercase letter sorts before any lowercase one, so "TARGETDIR" precedes "TempFolder"
// and "MSIPATCHREMOVE" precedes "Manufacturer".
bool IsInstallerProperty(std::wstring_view name) {
  // std::is_sorted is constexpr since C++20, so a name inserted out of that order stops the build
  // here instead of making the search miss names at run time.
  static_assert(std::is_sorted(kInstallerProperties.begin(), kInstallerProperties.end()));
  return std::binary_search(kInstallerProperties.begin(), kInstallerProperties.end(), name);
}

}  // namespace msisim
