/*
 * Checks the two encoding detectors against a table of openings. ByteOrderMark looks only for a
 * byte-order mark. OpeningWith also recognises an expected first character stored in either 16-bit
 * order. Each row gives both expected encodings and one mark length, which both calls must report.
 */
#include "text/byte_order.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using text::Encoding;

// One row holds the input bytes, what ByteOrderMark finds, what OpeningWith finds when given '<',
// and the mark length.
struct OpeningCase {
  const char* name;
  std::string bytes;
  Encoding marked;
  Encoding withLessThan;
  std::size_t markSize;
};

// A mark wins over whatever follows it; without one, only a "<" in 16 bits tells 16-bit text, and
// a byte-order mark's look-alike that is cut short is no mark.
TEST(ByteOrder, MarksAndTheFirstCharacterTellTheEncoding) {
  // Inputs with embedded zeros are built with an explicit length, since a plain literal would stop
  // at the first \0.
  const OpeningCase cases[] = {
      {.name = "Utf8Mark",
       .bytes = "\xEF\xBB\xBF<a/>",
       .marked = Encoding::Utf8,
       .withLessThan = Encoding::Utf8,
       .markSize = 3},
      {.name = "Utf16LeMark",
       .bytes = std::string("\xFF\xFE<\0", 4),
       .marked = Encoding::Utf16Le,
       .withLessThan = Encoding::Utf16Le,
       .markSize = 2},
      {.name = "Utf16BeMark",
       .bytes = std::string("\xFE\xFF\0<", 4),
       .marked = Encoding::Utf16Be,
       .withLessThan = Encoding::Utf16Be,
       .markSize = 2},
      {.name = "Utf16LeWithoutMark",
       .bytes = std::string("<\0a\0", 4),
       .marked = Encoding::EightBit,
       .withLessThan = Encoding::Utf16Le,
       .markSize = 0},
      {.name = "Utf16BeWithoutMark",
       .bytes = std::string("\0<\0a", 4),
       .marked = Encoding::EightBit,
       .withLessThan = Encoding::Utf16Be,
       .markSize = 0},
      {.name = "OtherCharacterIn16Bits",
       .bytes = std::string("a\0", 2),
       .marked = Encoding::EightBit,
       .withLessThan = Encoding::EightBit,
       .markSize = 0},
      {.name = "EightBit",
       .bytes = "<a/>",
       .marked = Encoding::EightBit,
       .withLessThan = Encoding::EightBit,
       .markSize = 0},
      {.name = "CutUtf8Mark",
       .bytes = "\xEF\xBB",
       .marked = Encoding::EightBit,
       .withLessThan = Encoding::EightBit,
       .markSize = 0},
      {.name = "OneByte",
       .bytes = "<",
       .marked = Encoding::EightBit,
       .withLessThan = Encoding::EightBit,
       .markSize = 0},
      {.name = "Empty", .bytes = "", .marked = Encoding::EightBit, .withLessThan = Encoding::EightBit, .markSize = 0},
  };
  for (const OpeningCase& c : cases) {
    // Failures are labelled with the case name.
    SCOPED_TRACE(c.name);
    text::Opening marked = text::ByteOrderMark(c.bytes);
    EXPECT_EQ(marked.encoding, c.marked);
    EXPECT_EQ(marked.markSize, c.markSize);
    // markSize stays 0 when the encoding comes from the '<' alone. For "<\0a\0" the result is
    // Utf16Le with nothing to skip, so the first character is kept.
    text::Opening opening = text::OpeningWith(c.bytes, '<');
    EXPECT_EQ(opening.encoding, c.withLessThan);
    EXPECT_EQ(opening.markSize, c.markSize);
  }
}

}  // namespace
