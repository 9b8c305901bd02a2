/*
 * Answers the profile reads from a document already parsed, filling the caller's wide-character
 * buffer. ReadString picks the case: a null section goes to ListSectionNames, a null key goes to
 * ListSection without values, and anything else is one key lookup, with ReadDefault preparing the
 * fallback text. ReadInteger reads through ReadString into a small buffer and then ParseInteger.
 * ReadStruct decodes hex text against its checksum byte. No state is kept between calls.
 */
#include "profile/profile_reads.h"

#include <algorithm>
#include <vector>

#include "inifile/caller_buffer.h"
#include "text/hex.h"

namespace standin::profile {

using inifile::CopyEntry;
using inifile::CopyTruncated;
using inifile::IniDocument;
using inifile::IniKey;
using inifile::IniSection;
using inifile::Naming;
using inifile::TextLength;

namespace {

// Appends one string and its NUL within the room left; answers what it took.
std::uint32_t Append(wchar_t* out, std::wstring_view text, std::uint32_t room) {
  CopyTruncated(out, text, room);
  // The count is measured from what the copy left in out, not from text, so a cut string reports
  // only what fit, plus its NUL.
  return TextLength(out) + 1;
}

// Worked example: " -0x1F" skips the blank, takes the sign, switches to base 16 and reads 1 and F
// for 31, answering 0u - 31, which is 4294967265. "0b102" stops at the 2 and answers 2.
std::uint32_t ParseInteger(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] <= L' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  unsigned base = 10;
  // Only lowercase prefixes count, and a lone "0" stays decimal. "0X1F" reads the 0, stops at X
  // and gives 0.
  if (i + 1 < text.size() && text[i] == L'0') {
    switch (text[i + 1]) {
      case L'x':
        base = 16;
        break;
      case L'o':
        base = 8;
        break;
      case L'b':
        base = 2;
        break;
      default:
        break;
    }
    if (base != 10) i += 2;
  }
  std::uint32_t total = 0;
  for (; i < text.size(); ++i) {
    wchar_t c = text[i];
    unsigned digit = c >= L'0' && c <= L'9'   ? static_cast<unsigned>(c - L'0')
                     : c >= L'a' && c <= L'z' ? static_cast<unsigned>(c - L'a' + 10)
                     : c >= L'A' && c <= L'Z' ? static_cast<unsigned>(c - L'A' + 10)
                                              : 99u;
    if (digit >= base) break;
    total = total * base + digit;
  }
  return negative ? 0u - total : total;
}

}  // namespace

std::wstring ReadDefault(const wchar_t* key, const wchar_t* defaultValue) {
  if (defaultValue == nullptr) return std::wstring();
  std::wstring text = defaultValue;
  if (key == nullptr) return text;
  std::size_t end = text.size();
  while (end > 1 && text[end - 1] == L' ') --end;
  return text.substr(0, end);
}

std::uint32_t ReadString(const IniDocument& document, const wchar_t* section, const wchar_t* key,
                         const wchar_t* defaultValue, wchar_t* buffer, std::uint32_t size) {
  if (section == nullptr) return ListSectionNames(document, buffer, size);
  if (buffer == nullptr || size == 0) return 0;
  std::wstring fallback = ReadDefault(key, defaultValue);
  if (key != nullptr) {
    const IniKey* found = document.FindKey(section, key);
    CopyEntry(buffer, found != nullptr && found->value ? *found->value : fallback, size, true);
    return TextLength(buffer);
  }
  std::uint32_t count = ListSection(document, section, buffer, size, false);
  // ListSection leaves buffer[0] NUL both for a missing section and for one with no valued keys,
  // and either way the default is copied in.
  if (buffer[0] != L'\0') return count;
  CopyEntry(buffer, fallback, size, true);
  return TextLength(buffer);
}

std::uint32_t ReadUnopened(const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer, std::uint32_t size) {
  if (buffer == nullptr || defaultValue == nullptr || size == 0) return 0;
  CopyTruncated(buffer, ReadDefault(key, defaultValue), size);
  return TextLength(buffer);
}

std::uint32_t ListSection(const IniDocument& document, std::wstring_view sectionName, wchar_t* buffer,
                          std::uint32_t size, bool withValues) {
  if (buffer == nullptr || size == 0) return 0;
  const IniSection* section = document.FirstSection(sectionName, Naming::AsGiven);
  if (section == nullptr || size == 1) {
    buffer[0] = L'\0';
    if (size > 1) buffer[1] = L'\0';
    return 0;
  }
  std::uint32_t left = size;
  wchar_t* out = buffer;
  for (const IniKey& key : section->Keys()) {
    if (left <= 2) break;
    if (key.name.empty() && !key.value) continue;
    if (!key.name.empty() && key.name.front() == L';') continue;
    if (!withValues && !key.value) continue;
    // One slot is held back from each append so that the list's closing NUL always has room.
    std::uint32_t used = Append(out, key.name, left - 1);
    left -= used;
    out += used;
    if (left < 2) break;
    if (withValues && key.value) {
      out[-1] = L'=';
      used = Append(out, *key.value, left - 1);
      left -= used;
      out += used;
    }
  }
  *out = L'\0';
  // When the buffer filled up, the NUL before out is rewritten so the cut list still ends in two
  // NULs. Otherwise, size 20 with keys "a" and "bc" leaves 15 and answers 5.
  if (left <= 1) {
    out[-1] = L'\0';
    return size - 2;
  }
  return size - left;
}

std::uint32_t ListSectionNames(const IniDocument& document, wchar_t* buffer, std::uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  if (size == 1) {
    buffer[0] = L'\0';
    return 0;
  }
  std::uint32_t room = size - 1;
  wchar_t* out = buffer;
  for (const IniSection& section : document.Sections()) {
    const std::wstring& name = section.Name();
    if (name.empty()) continue;
    auto needed = static_cast<std::uint32_t>(name.size()) + 1;
    // A name that needs all the room left is cut to room - 1 characters and closed with two NULs.
    // For example, size 6 with "ab" then "cdef" gives "ab\0c\0\0" and answers 4.
    if (needed >= room) {
      std::copy_n(name.begin(), room - 1, out);
      out += room - 1;
      *out++ = L'\0';
      *out = L'\0';
      return size - 2;
    }
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = L'\0';
    out += needed;
    room -= needed;
  }
  *out = L'\0';
  return static_cast<std::uint32_t>(out - buffer);
}

std::uint32_t ReadInteger(const IniDocument& document, const wchar_t* section, const wchar_t* key,
                          std::int32_t defaultValue) {
  wchar_t buffer[30];
  // The empty default makes a missing or empty value answer 0 characters, which selects
  // defaultValue. A value of "0" has length 1 and parses to 0. Only what fits in the 30-slot
  // buffer is parsed.
  if (ReadString(document, section, key, L"", buffer, 30) == 0) return static_cast<std::uint32_t>(defaultValue);
  return ParseInteger(buffer);
}

StructRead ReadStruct(const IniDocument& document, std::wstring_view section, std::wstring_view key, void* data,
                      std::uint32_t size) {
  const IniKey* found = document.FindKey(section, key);
  const std::wstring digits = found != nullptr && found->value ? *found->value : std::wstring();
  // Two digits per byte plus two for the checksum, so a 4-byte struct needs exactly 10 digits.
  if (digits.size() != 2 * static_cast<std::size_t>(size) + 2) return StructRead::BadLength;
  std::vector<int> nibbles;
  nibbles.reserve(digits.size());
  for (wchar_t c : digits) {
    nibbles.push_back(text::HexDigitValue(c));
    if (nibbles.back() < 0) return StructRead::InvalidData;
  }
  std::vector<unsigned char> bytes(size);
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<unsigned char>(nibbles[2 * i] << 4 | nibbles[2 * i + 1]);
    sum += bytes[i];
  }
  std::size_t checksumAt = digits.size() - 2;
  // For example, bytes 01 02 03 04 sum to 10, so the stored text is "010203040A"; any other last
  // pair is InvalidData.
  if ((nibbles[checksumAt] << 4 | nibbles[checksumAt + 1]) != static_cast<int>(sum & 0xFF)) {
    return StructRead::InvalidData;
  }
  // The caller's struct is written only after length, digits and checksum all pass, so a failed
  // read leaves it unchanged.
  std::copy(bytes.begin(), bytes.end(), static_cast<unsigned char*>(data));
  return StructRead::Read;
}

}  // namespace standin::profile
