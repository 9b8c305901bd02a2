/*
 * Case-insensitive equality built on one helper that folds each character pair and compares them
 * in step, so texts of different lengths are never equal and no character folds to more than one.
 */
#include "text/case_fold.h"

#include <algorithm>
#include <cwctype>

namespace text {

namespace {

template <typename Fold>
bool SameFolded(std::wstring_view a, std::wstring_view b, Fold fold) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&fold](wchar_t x, wchar_t y) { return fold(x) == fold(y); });
}

std::wint_t Upper(wchar_t c) { return std::towupper(static_cast<std::wint_t>(c)); }
std::wint_t Lower(wchar_t c) { return std::towlower(static_cast<std::wint_t>(c)); }

}  // namespace

wchar_t AsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool SameTextUpperFolded(std::wstring_view a, std::wstring_view b) { return SameFolded(a, b, Upper); }

bool SameTextLowerFolded(std::wstring_view a, std::wstring_view b) { return SameFolded(a, b, Lower); }

bool SameTextAsciiFolded(std::wstring_view a, std::wstring_view b) { return SameFolded(a, b, AsciiUpper); }

bool StartsWithLowerFolded(std::wstring_view text, std::wstring_view prefix) {
  // The size check keeps a text shorter than the prefix from matching; substr then cuts the text
  // to the prefix's length for the full comparison.
  return text.size() >= prefix.size() && SameTextLowerFolded(text.substr(0, prefix.size()), prefix);
}

}  // namespace text
