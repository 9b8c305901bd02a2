/*
 * Compares wide text with case folded one of three ways, and converts bytes to and from hex. All
 * the folded comparisons go through one character-by-character template.
 */
#include "runtime/text.h"

#include <algorithm>
#include <cwctype>

namespace runtime {

namespace {

template <typename Fold>
bool SameFolded(std::wstring_view a, std::wstring_view b, Fold fold) {
  // The four-iterator std::equal returns false when the lengths differ.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&fold](wchar_t x, wchar_t y) { return fold(x) == fold(y); });
}

// towupper and towlower follow the current C locale.
std::wint_t Upper(wchar_t c) { return std::towupper(static_cast<std::wint_t>(c)); }
std::wint_t Lower(wchar_t c) { return std::towlower(static_cast<std::wint_t>(c)); }
int LowerHexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

}  // namespace

// Only a–z change, so the result does not depend on the locale.
wchar_t AsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool SameTextUpperFolded(std::wstring_view a, std::wstring_view b) { return SameFolded(a, b, Upper); }

bool SameTextLowerFolded(std::wstring_view a, std::wstring_view b) { return SameFolded(a, b, Lower); }

bool SameTextAsciiFolded(std::wstring_view a, std::wstring_view b) { return SameFolded(a, b, AsciiUpper); }

bool StartsWithLowerFolded(std::wstring_view text, std::wstring_view prefix) {
  // A prefix longer than the text gives false. An empty prefix always matches.
  return text.size() >= prefix.size() && SameTextLowerFolded(text.substr(0, prefix.size()), prefix);
}

void AppendHex(std::wstring& text, std::uint64_t value, int digits, HexCase letters) {
  const wchar_t* set = letters == HexCase::Lower ? L"0123456789abcdef" : L"0123456789ABCDEF";
  // Writes exactly `digits` nibbles, highest first. For example, 0x1A5 with 2 digits gives "A5",
  // and the higher nibbles are dropped.
  for (int digit = digits - 1; digit >= 0; --digit) text += set[(value >> (4 * digit)) & 0xF];
}

std::wstring HexOfBytes(std::string_view bytes) {
  std::wstring text;
  for (unsigned char byte : bytes) AppendHex(text, byte, 2);
  return text;
}

std::optional<std::string> BytesOfHex(std::wstring_view text) {
  // Odd lengths are rejected. Empty text yields empty bytes.
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = LowerHexDigit(text[i]);
    int low = LowerHexDigit(text[i + 1]);
    // Only lowercase digits parse, so "7F" gives nullopt.
    if (high < 0 || low < 0) return std::nullopt;
    // For example, "7f" becomes 7*16+15 = 127.
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace runtime
