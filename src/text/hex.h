// Hexadecimal digits, written and read in one place: the run folder's name, temporary names, the
// manifest's access lists, the XML writer's character references and the stand-in's profile
// structs all go through these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

enum class HexCase { Lower, Upper };

// The digits the value needs, at least one: 1 for 0x0, 2 for 0x1F.
int HexDigitsOf(std::uint64_t value);

// Appends the value's last `digits` hexadecimal digits, the most significant first.
void AppendHex(std::wstring& text, std::uint64_t value, int digits, HexCase letters = HexCase::Lower);

// Two lowercase digits a byte.
std::wstring HexOfBytes(std::string_view bytes);
// The bytes of lowercase hexadecimal text as HexOfBytes writes it; nothing for an odd length or
// any other character (an uppercase digit included).
std::optional<std::string> BytesOfHex(std::wstring_view text);

// The value of one hexadecimal digit in either case; -1 for any other character.
int HexDigitValue(wchar_t c);

}  // namespace text
