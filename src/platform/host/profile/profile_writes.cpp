/*
 * Applies each profile write to a parsed IniDocument and answers whether the document changed,
 * leaving the file itself to the caller. In WriteString and WriteStruct a null key removes the
 * first section of the name and null data removes the key. WriteStruct first encodes its bytes
 * through HexWithChecksum.
 */
#include "profile/profile_writes.h"

#include <string>

#include "text/hex.h"

namespace standin::profile {

namespace {

// Upper-case hex, two digits per byte, followed by the low byte of the sum: bytes AB 01 give
// "AB01AC".
std::wstring HexWithChecksum(const unsigned char* data, std::uint32_t size) {
  std::wstring text;
  text.reserve(2 * static_cast<std::size_t>(size) + 2);
  unsigned sum = 0;
  auto put = [&text](unsigned byte) { text::AppendHex(text, byte, 2, text::HexCase::Upper); };
  for (std::uint32_t i = 0; i < size; ++i) {
    put(data[i]);
    sum += data[i];
  }
  put(sum & 0xFF);
  return text;
}

}  // namespace

bool WriteString(inifile::IniDocument& document, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  if (key == nullptr) return document.RemoveFirstSection(section);
  if (value == nullptr) return document.RemoveKey(section, key);
  return document.SetValue(section, key, value, false);
}

bool WriteSection(inifile::IniDocument& document, const wchar_t* section, const wchar_t* entries) {
  if (entries == nullptr) return document.RemoveFirstSection(section);
  // Clearing first drops the old keys, so the section ends up with only the listed entries.
  bool changed = document.ClearSections(section);
  bool added = false;
  // Each step skips one string and its NUL, and the empty string that ends the list stops the
  // loop.
  for (const wchar_t* entry = entries; *entry != L'\0'; entry += std::wstring_view(entry).size() + 1) {
    std::wstring_view text(entry);
    std::size_t equals = text.find(L'=');
    if (equals == std::wstring_view::npos) continue;
    changed |= document.SetValue(section, text.substr(0, equals), text.substr(equals + 1), true);
    added = true;
  }
  // Entries create a missing section themselves; an empty list must too.
  if (!added) changed |= document.EnsureSection(section);
  return changed;
}

bool WriteStruct(inifile::IniDocument& document, const wchar_t* section, const wchar_t* key, const void* data,
                 std::uint32_t size) {
  if (key == nullptr) return document.RemoveFirstSection(section);
  if (data == nullptr) return document.RemoveKey(section, key);
  return document.SetValue(section, key, HexWithChecksum(static_cast<const unsigned char*>(data), size), false);
}

}  // namespace standin::profile
