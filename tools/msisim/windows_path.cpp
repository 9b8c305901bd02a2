/*
 * Recognises absolute Windows paths, maps a host file below the simulated machine's root back to
 * its Windows name, and compares paths without regard to letter case. IsWindowsPath checks only
 * the shape of the text, never whether the path exists. WindowsPathOf reads the first folder under
 * the root as either a drive letter or the unc marker. IsBelowFolder is built on
 * SamePathIgnoringCase.
 */
#include "windows_path.h"

#include <cwctype>

#include "platform/unicode.h"

namespace msisim {

namespace {
bool IsSeparator(wchar_t c) { return c == L'\\'; }
}  // namespace

bool IsWindowsPath(std::wstring_view path) {
  // The drive letter must also be below 0x80, because iswalpha alone could accept letters of other
  // alphabets; "C:" and "C:x" both fail here.
  if (path.size() >= 3 && std::iswalpha(static_cast<wint_t>(path[0])) && path[0] < 0x80 && path[1] == L':' &&
      IsSeparator(path[2])) {
    return true;
  }
  // The shortest UNC path that passes is five characters long, as in \\a\b.
  if (path.size() < 5 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return false;
  std::size_t serverEnd = path.find(L'\\', 2);
  // A backslash straight after the leading pair means the server name is empty, so the path fails.
  if (serverEnd == std::wstring_view::npos || serverEnd == 2) return false;
  std::size_t shareEnd = path.find(L'\\', serverEnd + 1);
  std::size_t shareLength = (shareEnd == std::wstring_view::npos ? path.size() : shareEnd) - (serverEnd + 1);
  return shareLength > 0;
}

std::optional<std::wstring> WindowsPathOf(const std::filesystem::path& root, const std::filesystem::path& host) {
  // lexically_relative works on the text alone, so a host path outside root begins with "..", and
  // the root itself gives "."; neither matches a branch below, so both give nothing.
  std::filesystem::path relative = host.lexically_relative(root);
  auto part = relative.begin();
  if (relative.empty() || part == relative.end()) return std::nullopt;
  std::string first = part->string();
  std::wstring windows;
  ++part;
  if (first == "unc") {
    windows = L"\\";
    // Both a server and a share are required; <root>/unc/srv alone gives nothing.
    for (int i = 0; i < 2; ++i, ++part) {
      if (part == relative.end()) return std::nullopt;
      windows += L"\\" + unicode::FromUtf8(part->string());
    }
  } else if (first.size() == 1 && first[0] >= 'a' && first[0] <= 'z') {
    windows = {static_cast<wchar_t>(std::towupper(static_cast<wint_t>(first[0]))), L':'};
  } else {
    return std::nullopt;
  }
  // A bare drive or share becomes its root folder; for example, <root>/c gives C:\.
  if (part == relative.end()) return windows + L"\\";
  for (; part != relative.end(); ++part) windows += L"\\" + unicode::FromUtf8(part->string());
  return windows;
}

bool SamePathIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  // Each character is compared after towupper, so case folding follows the current C locale; the
  // lengths must already match.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i]))) return false;
  }
  return true;
}

bool IsBelowFolder(std::wstring_view path, std::wstring_view folder) {
  if (folder.empty()) return false;
  std::wstring prefix(folder);
  // The added backslash stops C:\ab from counting as below C:\a. The strict greater-than excludes
  // the folder itself, whether it was given with or without a trailing backslash.
  if (prefix.back() != L'\\') prefix += L'\\';
  return path.size() > prefix.size() && SamePathIgnoringCase(path.substr(0, prefix.size()), prefix);
}

}  // namespace msisim
