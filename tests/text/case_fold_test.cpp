/*
 * Checks that all three folded comparisons accept names that differ only in case and reject a
 * trailing extra character. Also checks that StartsWithLowerFolded matches prefixes regardless of
 * case.
 */
#include "text/case_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, FoldedComparisonsNeedTheSameLength) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  };
  const Case cases[] = {
      {L"C:\\Pelmo.INI", L"c:\\pelmo.ini", true},
      {L"PLQ", L"plq", true},
      {L"plq", L"plq ", false},
      {L"", L"", true},
      {L"a", L"b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.a) + L" / " + c.b));
    EXPECT_EQ(text::SameTextUpperFolded(c.a, c.b), c.same);
    EXPECT_EQ(text::SameTextLowerFolded(c.a, c.b), c.same);
    EXPECT_EQ(text::SameTextAsciiFolded(c.a, c.b), c.same);
  }
  EXPECT_TRUE(text::StartsWithLowerFolded(L"FILE", L"file"));
  EXPECT_TRUE(text::StartsWithLowerFolded(L"LocalHost/x", L"localhost/"));
  // A subject shorter than the prefix never matches.
  EXPECT_FALSE(text::StartsWithLowerFolded(L"fil", L"file"));
}

}  // namespace
