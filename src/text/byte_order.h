// What the first bytes of a text say about its encoding: the one place that reads byte-order
// marks and tells 16-bit text from 8-bit by its first character. INI files, descriptions, the
// action log and the backup set's manifest all ask here.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// The byte-order marks that open a text file and name its encoding.
inline constexpr std::string_view kUtf8Mark{"\xEF\xBB\xBF", 3};
inline constexpr std::string_view kUtf16LeMark{"\xFF\xFE", 2};
inline constexpr std::string_view kUtf16BeMark{"\xFE\xFF", 2};

enum class Encoding { EightBit, Utf8, Utf16Le, Utf16Be };

struct Opening {
  Encoding encoding = Encoding::EightBit;
  // The byte-order mark's length; 0 without one.
  std::size_t markSize = 0;
};

// The encoding the byte-order mark at the start names (UTF-8, UTF-16LE, UTF-16BE); EightBit
// without one, whatever follows.
Opening ByteOrderMark(std::string_view bytes);

// As ByteOrderMark, and without a mark the width and order that the first character shows when
// it is `first` in 16 bits: `first` then NUL is UTF-16LE, NUL then `first` UTF-16BE.
Opening OpeningWith(std::string_view bytes, char first);

}  // namespace text
