// The machine side of the control API.
#include <cwchar>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "files/path_map.h"
#include "kernel/machine.h"
#include "msi/handles.h"
#include "security/dacl_store.h"
#include "security/shipped_folders.h"

namespace standin {

void ResetMachine(const MachineSetup& setup) {
  Machine& machine = TheMachine();
  machine.kernelObjects.clear();
  ClearInstallerObjects();
  machine.failInstallerCalls = false;
  machine.throwOnCall.clear();
  machine.failCall.clear();
  machine.diskSpace.reset();
  machine.accessChangesRefused.clear();
  machine.setup = setup;
  machine.tokens = TokensOf(setup.accounts);
  machine.processToken = 0;
  machine.impersonated.reset();
  machine.refusals.clear();
  machine.linkOwners.clear();
  machine.fileEventHook = nullptr;
  if (!setup.processAccount.empty() && !SetProcessAccount(setup.processAccount)) {
    throw std::invalid_argument("the machine has no account to run the process as");
  }
  std::error_code error;
  std::filesystem::create_directories(setup.root, error);
  if (!setup.tempFolder.empty()) std::filesystem::create_directories(MapToHost(setup.tempFolder), error);
  // Profile functions put a bare file name into the Windows folder, which every machine has.
  std::filesystem::create_directories(MapToHost(L"C:\\Windows"), error);
  if (!machine.tokens.empty()) InstallShippedFolders();
  if (setup.guidSeed) {
    SetGuidSeed(*setup.guidSeed);
  } else {
    UseSystemRandomGuids();
  }
}

std::filesystem::path HostPath(std::wstring_view windowsPath) { return MapToHost(windowsPath); }

std::wstring OwnerOf(std::wstring_view windowsPath) {
  ObjectSecurity security;
  if (LoadSecurity(MapToHost(windowsPath), security) != ERROR_SUCCESS || security.owner.empty()) return {};
  return SidText(security.owner);
}

std::wstring AccessListOf(std::wstring_view windowsPath) {
  ObjectSecurity security;
  if (LoadSecurity(MapToHost(windowsPath), security) != ERROR_SUCCESS || security.owner.empty()) return {};
  // In the letters of a security descriptor's text form, the numbers in hexadecimal.
  std::wstring text = std::wstring(L"D:") + (security.protectedDacl ? L"P" : L"");
  for (const Ace& entry : security.dacl) {
    wchar_t numbers[32];
    std::swprintf(numbers, std::size(numbers), L";0x%X;0x%X;", static_cast<unsigned>(entry.flags),
                  static_cast<unsigned>(entry.mask));
    text += (entry.type == kAccessDeniedAce ? L"(D" : L"(A") + std::wstring(numbers) + SidText(entry.sid) + L")";
  }
  return text;
}

void SetTempFolder(std::wstring folder) { TheMachine().setup.tempFolder = std::move(folder); }

void SetEnvironmentVariable(const std::wstring& name, std::optional<std::wstring> value) {
  auto& environment = TheMachine().setup.environment;
  for (auto it = environment.begin(); it != environment.end();) {
    it = NamesEqualIgnoringCase(it->first, name) ? environment.erase(it) : std::next(it);
  }
  if (value) environment.emplace(name, *value);
}

std::optional<std::wstring> EnvironmentVariable(std::wstring_view name) {
  for (const auto& [key, value] : TheMachine().setup.environment) {
    if (NamesEqualIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

}  // namespace standin
