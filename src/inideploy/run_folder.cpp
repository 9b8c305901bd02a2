/*
 * Names a run "PlmIni-" followed by 32 lowercase hexadecimal digits taken from a fresh UUID,
 * accepts only names of exactly that form, and maps such a name to a folder of that name inside
 * the account's own temporary folder.
 */
#include "inideploy/run_folder.h"

#include <algorithm>

#include "fsutil/file_path.h"
#include "platform/win32.h"
#include "runtime/trust.h"
#include "text/hex.h"

namespace inideploy {

namespace {

constexpr std::size_t kRandomDigits = 32;

std::wstring RandomHex(const UUID& uuid) {
  std::wstring text;
  // The fields give 8 + 4 + 4 + 8×2 = 32 digits, the count kRandomDigits demands.
  text::AppendHex(text, uuid.Data1, 8);
  text::AppendHex(text, uuid.Data2, 4);
  text::AppendHex(text, uuid.Data3, 4);
  for (BYTE byte : uuid.Data4) text::AppendHex(text, byte, 2);
  return text;
}

}  // namespace

std::wstring NewRunName() {
  UUID uuid{};
  if (UuidCreate(&uuid) != RPC_S_OK) return {};
  return kRunNamePrefix + RandomHex(uuid);
}

bool IsRunName(std::wstring_view name) {
  std::wstring_view prefix = kRunNamePrefix;
  if (!name.starts_with(prefix) || name.size() != prefix.size() + kRandomDigits) return false;
  name.remove_prefix(prefix.size());
  return std::all_of(name.begin(), name.end(),
                     [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

std::wstring RunFolder(const std::wstring& runName) {
  // Only a checked name is joined, so no separator or ".." reaches the path.
  if (!IsRunName(runName)) return {};
  std::wstring parent = runtime::OwnTemporaryFolder().folder;
  return parent.empty() ? std::wstring() : fsutil::FilePath(parent).Combine(runName);
}

}  // namespace inideploy
