// The files of the simulated machine, read from and written to the host folder that holds it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace msisim {

// Every file of the machine by Windows path, with its bytes.
using MachineFiles = std::map<std::wstring, std::string>;

MachineFiles ReadMachineFiles(const std::filesystem::path& root);

// Puts a file on the current machine of the stand-in, making its folders.
void WriteMachineFile(const std::wstring& windowsPath, const std::string& bytes);
void MakeMachineFolder(const std::wstring& windowsPath);

// Gives a file or folder of a machine with accounts, as the system account, a protected access
// list that grants these well-known groups these rights (passed on to what a folder holds) and
// takes nothing from its folder, as an administrator sets one; throws when it cannot.
struct Grant {
  WELL_KNOWN_SID_TYPE group;
  ACCESS_MASK rights;
};
void ProtectMachineEntry(const std::wstring& windowsPath, const std::vector<Grant>& grants);

}  // namespace msisim
