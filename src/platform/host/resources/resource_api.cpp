// The kernel32 calls that find a module and the resources it carries.
#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string_view>

#include "kernel/machine.h"
#include "resources/module_resources.h"

using standin::Fail;

namespace {

constexpr DWORD kErrorModNotFound = 126;
constexpr DWORD kErrorProcNotFound = 127;

// The system module whose calls the library looks up; a handle that only GetProcAddress reads.
int kernel32Module = 0;

bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(static_cast<std::wint_t>(x)) == std::towlower(static_cast<std::wint_t>(y));
         });
}

}  // namespace

extern "C" BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
  if (phModule == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  *phModule = nullptr;
  HMODULE module = nullptr;
  if ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0) {
    module = standin::ModuleContaining(lpModuleName);
  } else if (lpModuleName == nullptr) {
    module = standin::MainProgramModule();
  }
  // Modules of the stand-in have no Windows names, so a lookup by name finds none.
  if (module == nullptr) return Fail(kErrorModNotFound, FALSE);
  *phModule = module;
  return TRUE;
}

extern "C" HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  if (lpModuleName != nullptr &&
      (SameNameIgnoringCase(lpModuleName, L"kernel32.dll") || SameNameIgnoringCase(lpModuleName, L"kernel32"))) {
    return &kernel32Module;
  }
  return lpModuleName == nullptr ? standin::MainProgramModule() : Fail(kErrorModNotFound, HMODULE{nullptr});
}

// Of kernel32 only the calls newer systems add are looked up; a machine set up as an older
// system (or as Wine 8) has no GetTempPath2W.
extern "C" FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (hModule == &kernel32Module && lpProcName != nullptr && std::strcmp(lpProcName, "GetTempPath2W") == 0 &&
      !standin::TheMachine().setup.withoutTempPath2) {
    // Callers cast it back to its own type, as they do with what Windows answers.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&GetTempPath2W));
  }
  return Fail(kErrorProcNotFound, FARPROC{nullptr});
}

extern "C" HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  if (lpName == nullptr || lpType == nullptr) return Fail(ERROR_INVALID_PARAMETER, nullptr);
  HMODULE module = hModule != nullptr ? hModule : standin::MainProgramModule();
  return const_cast<standin::RegisteredResource*>(standin::FindModuleResource(module, lpName, lpType));
}

extern "C" HGLOBAL LoadResource(HMODULE /*hModule*/, HRSRC hResInfo) {
  if (!standin::IsRegisteredResource(hResInfo)) return Fail(ERROR_INVALID_HANDLE, nullptr);
  return const_cast<void*>(static_cast<const standin::RegisteredResource*>(hResInfo)->resource.data);
}

extern "C" DWORD SizeofResource(HMODULE /*hModule*/, HRSRC hResInfo) {
  if (!standin::IsRegisteredResource(hResInfo)) return Fail(ERROR_INVALID_HANDLE, DWORD{0});
  return static_cast<DWORD>(static_cast<const standin::RegisteredResource*>(hResInfo)->resource.size);
}

// Resource data is loaded with its module, so locking only hands the pointer back.
extern "C" LPVOID LockResource(HGLOBAL hResData) { return hResData; }
