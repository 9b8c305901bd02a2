#include "inideploy/profile_read.h"

#include <cwctype>
#include <vector>

#include "platform/win32.h"

namespace inideploy {

namespace {

constexpr DWORD kProfileBuffer = 2080;

bool NamesEqual(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t index = 0; index < a.size(); ++index) {
    if (std::towlower(static_cast<wint_t>(a[index])) != std::towlower(static_cast<wint_t>(b[index]))) return false;
  }
  return true;
}

std::wstring TextUpToNull(const std::vector<wchar_t>& buffer) {
  std::size_t length = 0;
  while (length < buffer.size() && buffer[length] != L'\0') ++length;
  return std::wstring(buffer.data(), length);
}

// A list of null-terminated names as the profile functions return it. A list that does not fit
// (the functions then return the size less two) is asked again with a larger buffer, so that no
// name past the first buffer is missed.
template <typename Read>
std::vector<std::wstring> NameList(Read read) {
  std::vector<wchar_t> buffer(kProfileBuffer, L'\0');
  DWORD length = 0;
  while ((length = read(buffer.data(), static_cast<DWORD>(buffer.size()))) + 2 >= buffer.size()) {
    buffer.assign(buffer.size() * 2, L'\0');
  }
  std::vector<std::wstring> names;
  for (std::size_t start = 0; start < length;) {
    names.emplace_back(buffer.data() + start);
    start += names.back().size() + 1;
  }
  return names;
}

std::vector<std::wstring> SectionNames(const std::wstring& filePath) {
  return NameList(
      [&](wchar_t* buffer, DWORD size) { return GetPrivateProfileSectionNamesW(buffer, size, filePath.c_str()); });
}

}  // namespace

std::wstring ReadProfileString(const std::wstring& filePath, const std::wstring& section, const std::wstring& key,
                               const wchar_t* defaultValue) {
  std::vector<wchar_t> buffer(kProfileBuffer, L'\0');
  GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue, buffer.data(), kProfileBuffer, filePath.c_str());
  return TextUpToNull(buffer);
}

std::wstring FirstSectionEntry(const std::wstring& filePath, const std::wstring& section) {
  std::vector<wchar_t> buffer(kProfileBuffer, L'\0');
  GetPrivateProfileSectionW(section.c_str(), buffer.data(), kProfileBuffer, filePath.c_str());
  return TextUpToNull(buffer);
}

bool HasSection(const std::wstring& filePath, const std::wstring& section) {
  for (const std::wstring& name : SectionNames(filePath)) {
    if (NamesEqual(name, section)) return true;
  }
  return false;
}

bool HoldsAnyKey(const std::wstring& filePath) {
  for (const std::wstring& section : SectionNames(filePath)) {
    std::vector<std::wstring> keys = NameList([&](wchar_t* buffer, DWORD size) {
      return GetPrivateProfileStringW(section.c_str(), nullptr, L"", buffer, size, filePath.c_str());
    });
    for (const std::wstring& key : keys) {
      if (!key.empty() && key.front() != L';') return true;
    }
  }
  return false;
}

}  // namespace inideploy
