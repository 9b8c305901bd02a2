#include "profile/profile_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "files/open_file.h"
#include "files/path_map.h"
#include "files/share_mode.h"
#include "kernel/machine.h"
#include "profile/atomic_replace.h"
#include "profile/code_page_1252.h"
#include "security/access_check.h"

namespace fs = std::filesystem;

namespace standin::profile {

namespace {

constexpr wchar_t kWindowsFolder[] = L"C:\\Windows\\";

std::wstring WindowsPathOf(LPCWSTR fileName) {
  std::wstring name = fileName == nullptr ? L"win.ini" : fileName;
  bool bare = name.find_first_of(L"\\/") == std::wstring::npos && !(name.size() >= 2 && name[1] == L':');
  return bare ? kWindowsFolder + name : name;
}

bool ReadAll(const fs::path& path, std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char chunk[65536];
  ssize_t got = 0;
  while ((got = ::read(fd, chunk, sizeof chunk)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return got == 0;
}

// The profile functions open the file sharing reading and writing, for reading alone or, to change
// it, for reading and writing; the open stands until the call is done.
DWORD ClaimProfile(ProfileFile& profile, ProfileAccess access) {
  DWORD rights = access == ProfileAccess::Write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  return ClaimShareAccess(profile.hostPath, rights, FILE_SHARE_READ | FILE_SHARE_WRITE, profile.claim);
}

}  // namespace

bool OpenProfile(LPCWSTR fileName, ProfileAccess access, ProfileFile& profile) {
  profile = ProfileFile{};
  profile.hostPath = FollowLink(MapToHost(WindowsPathOf(fileName)));
  std::error_code error;
  auto status = fs::symlink_status(profile.hostPath, error);
  if (!fs::exists(status)) {
    DWORD missing = NotFoundError(profile.hostPath);
    if (missing == ERROR_FILE_NOT_FOUND && access == ProfileAccess::Write) {
      if (DWORD refused = CheckCreate(profile.hostPath.parent_path(), false); refused != ERROR_SUCCESS) {
        return Fail(refused, false);
      }
      DWORD shareError = ClaimProfile(profile, access);
      if (shareError != ERROR_SUCCESS) return Fail(shareError, false);
    }
    SetLastError(missing);
    return missing == ERROR_FILE_NOT_FOUND;
  }
  // A link under the name was followed, as Windows follows it; a folder is refused.
  if (!fs::is_regular_file(status)) return Fail(ERROR_ACCESS_DENIED, false);
  if (access == ProfileAccess::Write && IsReadOnly(profile.hostPath)) return Fail(ERROR_ACCESS_DENIED, false);
  DWORD rights = access == ProfileAccess::Write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  if (DWORD refused = CheckAccess(profile.hostPath, rights); refused != ERROR_SUCCESS) return Fail(refused, false);
  if (DWORD shareError = ClaimProfile(profile, access); shareError != ERROR_SUCCESS) return Fail(shareError, false);

  std::string bytes;
  if (!ReadAll(profile.hostPath, bytes)) return Fail(ERROR_ACCESS_DENIED, false);
  profile.existed = true;
  profile.file = inifile::ReadIniFile(bytes, MachineAnsiCodePage());
  // A read leaves the last error as it found it; a write starts from success.
  if (access == ProfileAccess::Write) SetLastError(ERROR_SUCCESS);
  return true;
}

bool SaveProfile(const ProfileFile& profile) {
  DWORD error = ReplaceFileContent(profile.hostPath, inifile::WriteIniFile(profile.file, MachineAnsiCodePage()));
  if (error != ERROR_SUCCESS) return Fail(error, false);
  if (!profile.existed) {
    if (DWORD secured = SecureNewEntry(profile.hostPath, nullptr); secured != ERROR_SUCCESS)
      return Fail(secured, false);
  }

  // The last error after a successful rewrite follows what kernel32 leaves behind: "already
  // exists" from replacing a file, "invalid parameter" from converting the empty text of an
  // unnamed section with no keys into 8-bit text. Callers must not rely on it.
  bool convertsEmptyText = false;
  using inifile::TextEncoding;
  if (profile.file.encoding == TextEncoding::Ansi || profile.file.encoding == TextEncoding::Utf8) {
    for (const inifile::IniSection& section : profile.file.document.Sections()) {
      convertsEmptyText |= section.Name().empty() && section.Keys().empty();
    }
  }
  SetLastError(convertsEmptyText ? ERROR_INVALID_PARAMETER : profile.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return true;
}

}  // namespace standin::profile
