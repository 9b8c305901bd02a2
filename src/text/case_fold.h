// Case-insensitive comparisons every library folder shares.
//
// Three foldings stay apart because they disagree on a few letters (U+0130 "İ", U+212A the Kelvin
// sign, U+017F "ſ" fold one way and not the other), and each caller's answers must stay as they
// were: a final path is compared the way the file system compares names, by upper case; the
// backup set and the entity resolver compare by lower case; edition codes are plain ASCII.
#pragma once

#include <string_view>

namespace text {

// Equal after towupper on every character.
bool SameTextUpperFolded(std::wstring_view a, std::wstring_view b);
// Equal after towlower on every character.
bool SameTextLowerFolded(std::wstring_view a, std::wstring_view b);
// A-Z for a-z; every other character as it is.
wchar_t AsciiUpper(wchar_t c);
// Equal with only A-Z and a-z folded; every other character compares exactly.
bool SameTextAsciiFolded(std::wstring_view a, std::wstring_view b);
// The text starts with the prefix, both folded by towlower.
bool StartsWithLowerFolded(std::wstring_view text, std::wstring_view prefix);

}  // namespace text
