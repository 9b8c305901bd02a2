// How a profile file's bytes become text and back. The encoding is read from the file's
// byte-order mark and kept through every rewrite; a file without one is ANSI.
#pragma once

#include <string>
#include <string_view>

namespace inifile {

enum class TextEncoding { Ansi, Utf8, Utf16Le, Utf16Be };

struct DecodedText {
  TextEncoding encoding = TextEncoding::Ansi;
  std::wstring text;
};

// The machine's ANSI code page, which a file without a byte-order mark is in. Which one that is,
// and how it converts, belongs to the platform.
struct AnsiCodePage {
  std::wstring (*decode)(std::string_view bytes);
  // A character the code page cannot hold becomes a look-alike where it has one, else '?'.
  std::string (*encode)(std::wstring_view text);
};

DecodedText DecodeProfileBytes(std::string_view bytes, const AnsiCodePage& ansi);

// The whole file: byte-order mark (none for ANSI) and the text in that encoding.
std::string EncodeProfileText(TextEncoding encoding, std::wstring_view text, const AnsiCodePage& ansi);

}  // namespace inifile
