#include "inideploy/profile_read.h"

#include <string_view>
#include <vector>

#include "runtime/win32_calls.h"

namespace inideploy {

namespace {

// A default no real value takes: the read gives it back only when the key is missing.
constexpr std::wstring_view kMissingKey = L"{7E8054E7-F7BA-4FA5-B150-52031E63E8AD}";

// A list of null-terminated names as the profile functions return it. A list that does not fit
// (the functions then return the size less two) is asked again with a larger buffer, so that no
// name past the first buffer is missed.
template <typename Read>
std::vector<std::wstring> NameList(Read read) {
  std::vector<wchar_t> buffer(runtime::kTextBufferSize, L'\0');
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

std::vector<std::wstring> SectionNames(fsutil::ProfileFile& file) {
  return NameList([&](wchar_t* buffer, DWORD size) { return file.ReadSectionNames(buffer, size); });
}

}  // namespace

std::wstring ReadProfileString(fsutil::ProfileFile& file, const std::wstring& section, const std::wstring& key,
                               const wchar_t* defaultValue) {
  std::vector<wchar_t> buffer(runtime::kTextBufferSize, L'\0');
  file.ReadString(section.c_str(), key.c_str(), defaultValue, buffer.data(), runtime::kTextBufferSize);
  return runtime::TextUpToNull(buffer);
}

bool ProfileKeyExists(fsutil::ProfileFile& file, const std::wstring& section, const std::wstring& key) {
  return ReadProfileString(file, section, key, std::wstring(kMissingKey).c_str()) != kMissingKey;
}

std::wstring FirstSectionEntry(fsutil::ProfileFile& file, const std::wstring& section) {
  std::vector<wchar_t> buffer(runtime::kTextBufferSize, L'\0');
  file.ReadSection(section.c_str(), buffer.data(), runtime::kTextBufferSize);
  return runtime::TextUpToNull(buffer);
}

bool HoldsAnyKey(fsutil::ProfileFile& file) {
  for (const std::wstring& section : SectionNames(file)) {
    std::vector<std::wstring> keys = NameList(
        [&](wchar_t* buffer, DWORD size) { return file.ReadString(section.c_str(), nullptr, L"", buffer, size); });
    for (const std::wstring& key : keys) {
      if (!key.empty() && key.front() != L';') return true;
    }
  }
  return false;
}

}  // namespace inideploy
