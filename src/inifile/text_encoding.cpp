/*
 * Converts a profile file's bytes to wide text and back. The encoding is chosen only from a
 * leading byte-order mark and is written back with its mark. Big-endian UTF-16 reuses the
 * little-endian converters by swapping each byte pair before decoding and after encoding. Text
 * without a mark goes through the supplied ANSI code page functions.
 */
#include "inifile/text_encoding.h"

#include "text/byte_order.h"
#include "text/unicode.h"

namespace inifile {

namespace {

using text::kUtf16BeMark;
using text::kUtf16LeMark;
using text::kUtf8Mark;

std::string SwapByteOrder(std::string_view bytes) {
  // An odd trailing byte is dropped before the pairs are swapped: 5 bytes keep the first 4 (5 & ~1
  // = 4).
  std::string swapped(bytes.substr(0, bytes.size() & ~std::size_t{1}));
  for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  return swapped;
}

}  // namespace

// Only a byte-order mark names a profile file's encoding: one without is ANSI, whatever it holds.
DecodedText DecodeProfileBytes(std::string_view bytes, const AnsiCodePage& ansi) {
  text::Opening opening = text::ByteOrderMark(bytes);
  std::string_view encoded = bytes.substr(opening.markSize);
  switch (opening.encoding) {
    case text::Encoding::Utf8:
      return {TextEncoding::Utf8, unicode::FromUtf8(encoded)};
    case text::Encoding::Utf16Le:
      return {TextEncoding::Utf16Le, unicode::FromUtf16LeBytes(encoded)};
    case text::Encoding::Utf16Be:
      return {TextEncoding::Utf16Be, unicode::FromUtf16LeBytes(SwapByteOrder(encoded))};
    case text::Encoding::EightBit:
      break;
  }
  return {TextEncoding::Ansi, ansi.decode(bytes)};
}

std::string EncodeProfileText(TextEncoding encoding, std::wstring_view text, const AnsiCodePage& ansi) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return std::string(kUtf8Mark) + unicode::ToUtf8(text);
    case TextEncoding::Utf16Le:
      return std::string(kUtf16LeMark) + unicode::ToUtf16LeBytes(text);
    case TextEncoding::Utf16Be:
      return std::string(kUtf16BeMark) + SwapByteOrder(unicode::ToUtf16LeBytes(text));
    case TextEncoding::Ansi:
      break;
  }
  // ANSI text gets no mark, so the next read finds none and reads it as ANSI again.
  return ansi.encode(text);
}

}  // namespace inifile
