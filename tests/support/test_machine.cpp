#include "test_machine.h"

#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "runtime/custom_action_session.h"
#include "text/unicode.h"

namespace testing_support {

namespace fs = std::filesystem;

void MachineTest::SetUp() {
  std::random_device random;
  // Two random numbers make the folder name, e.g. standin-test-1234567890, so separate tests
  // almost surely get separate folders.
  root_ = fs::temp_directory_path() / ("standin-test-" + std::to_string(random()) + std::to_string(random()));
  setup_.root = root_;
  standin::ResetMachine(setup_);
}

void MachineTest::TearDown() {
  // As the frame of every action does, before the machine the log lies on goes.
  runtime::TheSession().ReleaseLog();
  // The machine is reset into a folder inside the root, so it no longer lies on the files removed
  // below.
  standin::MachineSetup closed;
  closed.root = root_ / "closed";
  standin::ResetMachine(closed);
  std::error_code error;
  // Owner rights are restored on the root before removal. Both calls report into error instead of
  // throwing, so a failed cleanup does not fail the test.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(root_, error);
}

void MachineTest::ResetMachine(standin::MachineSetup setup) {
  setup.root = root_;
  setup_ = setup;
  standin::ResetMachine(setup_);
}

void MachineTest::WriteBytes(const std::wstring& windowsPath, const std::string& bytes) const {
  fs::path host = Host(windowsPath);
  // Missing parent folders are created, and trunc replaces any earlier content.
  fs::create_directories(host.parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file is read as the installer finds it after an action: the action log held by a session
// begun without the frame is let go first, with the lines that wait.
std::string MachineTest::ReadBytes(const std::wstring& windowsPath) const {
  runtime::TheSession().ReleaseLog();
  std::ifstream in(Host(windowsPath), std::ios::binary);
  // Reads the whole file. A missing file yields an empty string, because the failed stream makes
  // the iterators meet at once.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool MachineTest::Exists(const std::wstring& windowsPath) const { return fs::exists(Host(windowsPath)); }

MSIHANDLE MachineTest::Immediate(std::map<std::wstring, std::wstring> properties) {
  standin::SessionSetup setup;
  setup.properties = std::move(properties);
  return standin::OpenSession(setup);
}

MSIHANDLE MachineTest::Deferred(const std::wstring& customActionData) {
  standin::SessionSetup setup;
  setup.deferred = true;
  setup.properties[L"CustomActionData"] = customActionData;
  return standin::OpenSession(setup);
}

std::string Utf16(const std::wstring& text) { return unicode::ToUtf16LeBytes(text); }
std::wstring FromUtf16(const std::string& bytes) { return unicode::FromUtf16LeBytes(bytes); }

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Every \n gains a \r before it, even one already preceded by \r: "a\r\nb" becomes "a\r\r\nb".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string HexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    // The high nibble comes first: byte 0xA5 gives "a5".
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 0xF]);
  }
  return hex;
}

std::string BytesOfHex(const std::string& hex) {
  std::string bytes;
  // Digits are read two at a time, and an odd trailing digit is ignored, so "abc" gives the single
  // byte 0xab. A pair that starts with a non-hex character makes std::stoi throw.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

bool KeepFromEveryUser(const std::wstring& path) {
  std::vector<EXPLICIT_ACCESS_W> entries;
  std::vector<std::vector<BYTE>> sids;
  for (WELL_KNOWN_SID_TYPE group : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
    // Each SID gets its own buffer kept in sids, because the entry's trustee points into that
    // buffer until SetEntriesInAclW reads it.
    std::vector<BYTE>& sid = sids.emplace_back(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    if (!CreateWellKnownSid(group, nullptr, sid.data(), &size)) return false;
    EXPLICIT_ACCESS_W& entry = entries.emplace_back();
    entry.grfAccessPermissions = GENERIC_ALL;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid.data());
  }
  PACL dacl = nullptr;
  // No existing list is passed, so the new list holds these two grants alone. LocalFree releases
  // it below.
  if (SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(), nullptr, &dacl) != ERROR_SUCCESS) {
    return false;
  }
  std::wstring name = path;
  // PROTECTED_DACL_SECURITY_INFORMATION keeps entries inherited from the parent folder from
  // applying.
  DWORD set = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    dacl, nullptr);
  LocalFree(dacl);
  return set == ERROR_SUCCESS;
}

}  // namespace testing_support
