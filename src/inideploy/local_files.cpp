/*
 * Writes a whole file as a new one and deletes it on failure. Also makes run names (a prefix plus
 * 32 hexadecimal digits from a fresh UUID), accepts back only names of that exact form, and joins
 * a checked name onto the account's temporary folder.
 */
#include "inideploy/local_files.h"

#include <algorithm>

#include "fsutil/file_path.h"
#include "inideploy/write_ini_action_data.h"
#include "platform/win32.h"
#include "runtime/trust.h"
#include "runtime/win32_calls.h"
#include "text/hex.h"

namespace inideploy {

namespace {

constexpr std::size_t kRandomDigits = 32;

// Data1 gives 8 digits, Data2 and Data3 give 4 each, and the eight Data4 bytes give 2 each:
// 8+4+4+16 = 32, matching kRandomDigits.
std::wstring RandomHex(const UUID& uuid) {
  std::wstring text;
  text::AppendHex(text, uuid.Data1, 8);
  text::AppendHex(text, uuid.Data2, 4);
  text::AppendHex(text, uuid.Data3, 4);
  for (BYTE byte : uuid.Data4) text::AppendHex(text, byte, 2);
  return text;
}

}  // namespace

runtime::Result WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  runtime::KernelHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Holds()) return runtime::Result::LastError(path);
  DWORD written = 0;
  runtime::Result result;
  if (WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == FALSE) {
    result = runtime::Result::LastError(path);
  } else if (written != bytes.size()) {
    // A write that reports success but stores fewer bytes is treated as a full disk.
    result = runtime::Result::Win32(ERROR_DISK_FULL, path);
  }
  // A failed close replaces the result only when nothing failed before, so the first error is the
  // one kept.
  if (!file.Close() && result.Ok()) result = runtime::Result::LastError(path);
  if (result.Ok()) return result;
  // Half a file (a Unicode file without its whole byte-order mark) would be read as something else.
  // The write's error is what the caller gets; a file that cannot be deleted either is the half file.
  static_cast<void>(DeleteFileW(path.c_str()));
  return result;
}

std::wstring NewRunName() {
  UUID uuid{};
  if (UuidCreate(&uuid) != RPC_S_OK) return {};
  return kRunNamePrefix + RandomHex(uuid);
}

bool IsRunName(std::wstring_view name) {
  std::wstring_view prefix = kRunNamePrefix;
  // A prefix with 31 or 33 digits fails here, before any character is checked.
  if (!name.starts_with(prefix) || name.size() != prefix.size() + kRandomDigits) return false;
  name.remove_prefix(prefix.size());
  return std::all_of(name.begin(), name.end(),
                     [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

std::wstring RunFolder(const std::wstring& runName) {
  // After the prefix only hex digits pass, so text from CustomActionData cannot put separators or
  // ".." into the path.
  if (!IsRunName(runName)) return {};
  std::wstring parent = runtime::OwnTemporaryFolder().folder;
  // With no temporary folder the result is empty, never a bare relative name.
  return parent.empty() ? std::wstring() : fsutil::FilePath(parent).Combine(runName);
}

}  // namespace inideploy
