// Conversions between wide strings and their byte forms, the same code for both builds.
//
// wchar_t is UTF-16 on Windows and UTF-32 elsewhere; the branch on its size is decided at compile
// time, so the Windows build compiles these to plain copies. Invalid input never throws: an
// unpaired surrogate or a malformed UTF-8 sequence becomes U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace unicode {

constexpr char32_t kReplacement = 0xFFFD;

// Appends the text to `out`, which keeps what it held.
inline void AppendToUtf16(std::u16string& out, std::wstring_view text) {
  std::size_t at = out.size();
  out.resize(at + text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<char32_t>(wc);
    if (sizeof(wchar_t) == 2 || c < 0x10000) {
      out[at++] = static_cast<char16_t>(c);
    } else if (c <= 0x10FFFF) {
      // A character beyond the first plane takes two units.
      out.resize(out.size() + 1);
      c -= 0x10000;
      out[at++] = static_cast<char16_t>(0xD800 + (c >> 10));
      out[at++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out[at++] = static_cast<char16_t>(kReplacement);
    }
  }
}

inline std::u16string ToUtf16(std::wstring_view text) {
  std::u16string out;
  AppendToUtf16(out, text);
  return out;
}

// Appends the text to `out`, which keeps what it held.
inline void AppendFromUtf16(std::wstring& out, std::u16string_view text) {
  std::size_t at = out.size();
  out.resize(at + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (sizeof(wchar_t) != 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    // A lone surrogate is kept as it is, as Windows keeps it in a UTF-16 string.
    out[at++] = static_cast<wchar_t>(c);
  }
  out.resize(at);
}

inline std::wstring FromUtf16(std::u16string_view text) {
  std::wstring out;
  AppendFromUtf16(out, text);
  return out;
}

// Appends the bytes of the text as UTF-16 little endian, without a byte-order mark.
inline void AppendUtf16LeBytes(std::string& out, std::wstring_view text) {
  std::size_t at = out.size();
  out.resize(at + text.size() * 2);
  auto put = [&out, &at](char16_t unit) {
    out[at++] = static_cast<char>(unit & 0xFF);
    out[at++] = static_cast<char>(unit >> 8);
  };
  for (wchar_t wc : text) {
    auto c = static_cast<char32_t>(wc);
    if (sizeof(wchar_t) == 2 || c < 0x10000) {
      put(static_cast<char16_t>(c));
    } else if (c <= 0x10FFFF) {
      // A character beyond the first plane takes two units.
      out.resize(out.size() + 2);
      c -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (c >> 10)));
      put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      put(static_cast<char16_t>(kReplacement));
    }
  }
}

inline std::string ToUtf16LeBytes(std::wstring_view text) {
  std::string bytes;
  AppendUtf16LeBytes(bytes, text);
  return bytes;
}

// Reads UTF-16 little-endian bytes; an odd last byte is dropped.
inline std::wstring FromUtf16LeBytes(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return FromUtf16(units);
}

// Appends one character's UTF-8 bytes; the caller has replaced what is no character.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

inline std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  std::wstring decoded = FromUtf16(ToUtf16(text));  // joins surrogate pairs on UTF-16 builds
  for (wchar_t wc : decoded) {
    auto c = static_cast<char32_t>(wc);
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    AppendUtf8(out, c);
  }
  return out;
}

inline std::wstring FromUtf8(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  auto emit = [&units](char32_t c) {
    if (c >= 0x10000) {
      c -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
      emit(kReplacement);
      ++i;
      continue;
    }
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto cont = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((cont & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (cont & 0x3F);
    }
    if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      emit(kReplacement);
      ++i;
      continue;
    }
    emit(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return FromUtf16(units);
}

}  // namespace unicode
