/*
 * Moves the simulated machine's files between the host folder and their Windows paths.
 * ReadMachineFiles loads every regular file under a root into a map keyed by Windows path.
 * WriteMachineFile and MakeMachineFolder create entries at the host path that standin::HostPath
 * gives. ProtectMachineEntry builds an access list from well-known groups and sets it while
 * impersonating the system account.
 */
#include "machine_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/host/control.h"
#include "text/unicode.h"
#include "windows_path.h"

namespace msisim {

namespace fs = std::filesystem;

MachineFiles ReadMachineFiles(const fs::path& root) {
  MachineFiles files;
  // A missing root gives an empty map rather than an error.
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    auto windowsPath = WindowsPathOf(root, entry.path());
    // Files that have no Windows path are left out.
    if (!windowsPath) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[*windowsPath] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return files;
}

void WriteMachineFile(const std::wstring& windowsPath, const std::string& bytes) {
  fs::path host = standin::HostPath(windowsPath);
  fs::create_directories(host.parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << bytes;
  // A failed write shows up at the flush, so that is where it throws.
  if (!out.flush()) throw std::runtime_error("cannot write " + host.string());
}

void MakeMachineFolder(const std::wstring& windowsPath) { fs::create_directories(standin::HostPath(windowsPath)); }

void ProtectMachineEntry(const std::wstring& windowsPath, const std::vector<Grant>& grants) {
  std::vector<EXPLICIT_ACCESS_W> entries;
  std::vector<std::vector<BYTE>> sids;
  for (const Grant& grant : grants) {
    // sids outlives the loop because each entry's trustee points at its SID bytes until
    // SetEntriesInAclW has built the list.
    std::vector<BYTE>& sid = sids.emplace_back(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    if (!CreateWellKnownSid(grant.group, nullptr, sid.data(), &size)) throw std::runtime_error("no well-known SID");
    EXPLICIT_ACCESS_W& entry = entries.emplace_back();
    entry.grfAccessPermissions = grant.rights;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid.data());
  }
  PACL dacl = nullptr;
  DWORD error = SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(), nullptr, &dacl);
  std::wstring name = windowsPath;
  // The administrators own what the machine's setup put there; the system account, one of them,
  // may set its list.
  if (error == ERROR_SUCCESS) {
    // When impersonation fails, ERROR_NO_TOKEN is reported as the error.
    error = standin::Impersonate(std::wstring(L"SYSTEM"))
                ? SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, dacl, nullptr)
                : ERROR_NO_TOKEN;
  }
  // Back to the process's own account, which the machine always has.
  static_cast<void>(standin::Impersonate(std::nullopt));
  // The list is freed before any throw, so it is released on every path.
  LocalFree(dacl);
  if (error != ERROR_SUCCESS) {
    throw std::runtime_error(unicode::ToUtf8(windowsPath) + " cannot be given its access list, error " +
                             std::to_string(error));
  }
}

}  // namespace msisim
