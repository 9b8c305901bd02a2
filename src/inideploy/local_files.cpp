#include "inideploy/local_files.h"

#include <vector>

#include "fsutil/file_content.h"
#include "fsutil/file_path.h"
#include "platform/win32.h"
#include "runtime/win32_calls.h"

namespace inideploy {

namespace {

// How many temporary names a new temporary file may try before it gives up.
constexpr std::size_t kTempNameAttempts = 100;

}  // namespace

bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  runtime::KernelHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Holds()) return false;
  DWORD written = 0;
  bool ok = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
  if (ok && written != bytes.size()) {
    ok = false;
    SetLastError(ERROR_DISK_FULL);
  }
  DWORD error = GetLastError();
  ok = file.Close() && ok;
  if (ok) return true;
  // Half a file (a Unicode file without its whole byte-order mark) would be read as something else.
  // The write's error is what the caller gets; a file that cannot be deleted either is the half file.
  static_cast<void>(DeleteFileW(path.c_str()));
  SetLastError(error);
  return false;
}

bool IsEmptyFile(const std::wstring& path) { return fsutil::FileSize(path) == std::uint64_t{0}; }

std::wstring NewTempFile(const std::wstring& extension) {
  std::wstring folder = runtime::TemporaryFolder();
  if (folder.empty()) return {};
  // A temporary name is unique only as ".tmp": the same number may be left under this extension
  // by an earlier run, and then the rename fails. Such names are held until a free one is found,
  // so that the next temporary name is another number, and removed afterwards.
  std::vector<std::wstring> taken;
  std::wstring result;
  while (result.empty() && taken.size() < kTempNameAttempts) {
    std::wstring name = fsutil::FilePath(folder).TempFileName();
    if (name.empty()) break;
    fsutil::FilePath file(name);
    file.ChangeExtension(extension, true);
    if (file.Text() == name) {
      taken.push_back(name);
    } else {
      result = file.Text();
    }
  }
  DWORD error = result.empty() ? GetLastError() : ERROR_SUCCESS;
  // A name passed over that cannot be deleted stays in the temporary folder as an empty ".tmp" file.
  for (const std::wstring& name : taken) static_cast<void>(DeleteFileW(name.c_str()));
  if (result.empty() && error == ERROR_SUCCESS) error = ERROR_FILE_EXISTS;
  SetLastError(error);
  return result;
}

}  // namespace inideploy
