/*
 * Writes and reads hexadecimal: AppendHex is the one writer, HexDigitsOf tells callers how many
 * digits to ask for, and BytesOfHex reverses HexOfBytes.
 */
#include "text/hex.h"

namespace text {

void AppendHex(std::wstring& text, std::uint64_t value, int digits, HexCase letters) {
  const wchar_t* set = letters == HexCase::Lower ? L"0123456789abcdef" : L"0123456789ABCDEF";
  // Digits are taken from the top down, so 0x1F with 4 digits gives "001f" and with 1 digit gives
  // only "f".
  for (int digit = digits - 1; digit >= 0; --digit) text += set[(value >> (4 * digit)) & 0xF];
}

int HexDigitsOf(std::uint64_t value) {
  int digits = 1;
  while ((value >>= 4) != 0) ++digits;
  return digits;
}

std::wstring HexOfBytes(std::string_view bytes) {
  std::wstring text;
  // Each char goes through unsigned char, so a byte 0xFF writes "ff" rather than a sign-extended
  // value.
  for (unsigned char byte : bytes) AppendHex(text, byte, 2);
  return text;
}

int HexDigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

std::optional<std::string> BytesOfHex(std::wstring_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    // Only the lowercase digits HexOfBytes writes: anything else was not written by it.
    if ((text[i] >= L'A' && text[i] <= L'F') || (text[i + 1] >= L'A' && text[i + 1] <= L'F')) return std::nullopt;
    int high = HexDigitValue(text[i]);
    int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace text
