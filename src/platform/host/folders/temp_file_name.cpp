// GetTempFileNameW: "<folder>\<up to three prefix characters><hexadecimal number>.tmp".
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "files/path_map.h"
#include "folders/folder_paths.h"
#include "kernel/machine.h"
#include "security/access_check.h"
#include "text/hex.h"

namespace fs = std::filesystem;
using standin::Fail;

namespace {

std::wstring TempName(const std::wstring& folder, LPCWSTR prefix, UINT number) {
  std::wstring name = folder;
  if (name.back() != L'\\') name += L'\\';
  if (prefix != nullptr) name += std::wstring(prefix).substr(0, 3);
  text::AppendHex(name, number, text::HexDigitsOf(number), text::HexCase::Upper);
  return name + L".tmp";
}

// Where the search for a free number starts, as Windows takes it from the tick count: here from
// the machine's clock, which the host sets, so that runs name their files alike.
UINT FirstNumber() {
  const SYSTEMTIME& now = standin::TheMachine().setup.clock;
  unsigned long milliseconds = ((now.wHour * 60ul + now.wMinute) * 60ul + now.wSecond) * 1000ul + now.wMilliseconds;
  return static_cast<UINT>(milliseconds & 0xFFFF);
}

UINT Deliver(const std::wstring& name, LPWSTR out, UINT number) {
  name.copy(out, name.size());
  out[name.size()] = L'\0';
  return number;
}

}  // namespace

extern "C" UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  standin::InjectedFault("GetTempFileNameW");
  if (lpPathName == nullptr || lpTempFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER, UINT{0});
  if (*lpPathName == L'\0') return Fail(standin::kErrorDirectory, UINT{0});
  const std::wstring folder = lpPathName;
  std::error_code error;
  if (!fs::is_directory(standin::MapToHost(folder), error)) return Fail(standin::kErrorDirectory, UINT{0});

  // Only the low 16 bits of a number count; the longest name decides whether the buffer holds it.
  if (TempName(folder, lpPrefixString, 0xFFFF).size() >= MAX_PATH) return Fail(standin::kErrorBufferOverflow, UINT{0});
  if (uUnique == 0) {
    if (DWORD refused = standin::CheckCreate(standin::MapToHost(folder), false); refused != ERROR_SUCCESS) {
      return Fail(refused, UINT{0});
    }
  }
  if (uUnique != 0) {
    return Deliver(TempName(folder, lpPrefixString, uUnique & 0xFFFF), lpTempFileName, uUnique & 0xFFFF);
  }

  // As Windows does: only a ".tmp" file of the same number makes the search go on; a name of that
  // number under another extension does not. The file is created exclusively and never through
  // a link, so a name someone planted a link under is just taken.
  UINT number = FirstNumber();
  for (UINT tried = 0; tried < 0xFFFF; ++tried, number = (number + 1) & 0xFFFF) {
    if (number == 0) number = 1;
    std::wstring name = TempName(folder, lpPrefixString, number);
    int fd = ::open(standin::MapToHost(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      if (DWORD secured = standin::SecureNewEntry(standin::MapToHost(name), nullptr); secured != ERROR_SUCCESS) {
        return Fail(secured, UINT{0});
      }
      standin::RaiseFileEvent(standin::FileEvent::kCreated, name);
      return Deliver(name, lpTempFileName, number);
    }
    if (errno != EEXIST) return Fail(standin::ErrorFromErrno(errno), UINT{0});
  }
  return Fail(ERROR_FILE_EXISTS, UINT{0});
}
