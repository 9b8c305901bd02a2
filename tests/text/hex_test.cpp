#include "text/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using text::HexCase;

// The digits a run folder, a temporary name, a log line and the manifest are written with: the
// value's last digits, most significant first, zero-padded, in the case asked for.
TEST(Text, HexDigitsKeepTheirWidthAndCase) {
  struct Case {
    std::uint64_t value;
    int digits;
    HexCase letters;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {0x1, 4, HexCase::Upper, L"0001"},
      {0xABCD, 4, HexCase::Upper, L"ABCD"},
      {0x1ABCD, 4, HexCase::Lower, L"abcd"},
      {0x1F, 2, HexCase::Lower, L"1f"},
      {0xDEADBEEF, 8, HexCase::Lower, L"deadbeef"},
  };
  for (const Case& c : cases) {
    std::wstring text = L"x";
    text::AppendHex(text, c.value, c.digits, c.letters);
    EXPECT_EQ(text, std::wstring(L"x") + c.expected) << c.value;
  }
}

// A manifest's access list comes back only as it was written: lowercase pairs.
TEST(Text, BytesOfHexReadsOnlyWhatHexOfBytesWrites) {
  const std::string bytes("\x00\x7F\x80\xFF", 4);
  EXPECT_EQ(text::HexOfBytes(bytes), L"007f80ff");
  EXPECT_EQ(text::BytesOfHex(L"007f80ff"), bytes);
  EXPECT_EQ(text::BytesOfHex(L""), std::string());
  for (const wchar_t* refused : {L"007F", L"0", L"0g", L" 0"}) {
    EXPECT_EQ(text::BytesOfHex(refused), std::nullopt) << testing::PrintToString(std::wstring(refused));
  }
}

}  // namespace
