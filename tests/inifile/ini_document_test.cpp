// The INI engine's lookups and edits on long documents, where sections and keys are found through
// the name index, against the same edits on short ones, where they are searched directly.
#include "inifile/ini_document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using inifile::IniDocument;

// Lines of unrelated names that make the lists long enough to be indexed (none for short lists).
std::wstring PaddingKeys(int count) {
  std::wstring text;
  for (int i = 0; i < count; ++i) text += L"pad" + std::to_wstring(i) + L"=v\r\n";
  return text;
}
std::wstring PaddingSections(int count) {
  std::wstring text;
  for (int i = 0; i < count; ++i) text += L"[Pad" + std::to_wstring(i) + L"]\r\n";
  return text;
}

std::wstring Value(const IniDocument& document, const wchar_t* section, const wchar_t* key) {
  const inifile::IniKey* found = document.FindKey(section, key);
  return found != nullptr && found->value ? *found->value : L"<missing>";
}

class LongDocuments : public testing::TestWithParam<int> {};

TEST_P(LongDocuments, FindAndChangeTheSameNamesAsShortOnes) {
  const int padding = GetParam();
  IniDocument document =
      IniDocument::Parse(L"[A]\r\n" + PaddingKeys(padding) + L"k=1\r\nK=2\r\n[B]\r\nb=1\r\n[a]\r\nk=3\r\n" +
                         PaddingSections(padding) + L"[]\r\ne=5\r\n");

  // The first key of a name in the first section of a name, without regard to case or blanks.
  EXPECT_EQ(Value(document, L" a ", L" K "), L"1");
  EXPECT_EQ(Value(document, L"", L"e"), L"5");

  // Each removal takes the first key left, through every section of the name.
  EXPECT_TRUE(document.RemoveKey(L"A", L"K"));
  EXPECT_EQ(Value(document, L"A", L"k"), L"2");
  EXPECT_TRUE(document.RemoveKey(L"A", L"k"));
  EXPECT_TRUE(document.RemoveKey(L"A", L"k"));
  EXPECT_FALSE(document.RemoveKey(L"A", L"k"));
  EXPECT_EQ(Value(document, L"a", L"k"), L"<missing>");

  // With the first [A] gone, its namesake takes the writes.
  EXPECT_TRUE(document.RemoveFirstSection(L"A"));
  EXPECT_TRUE(document.SetValue(L"A", L"n", L"4", false));
  EXPECT_FALSE(document.SetValue(L"a", L"N", L" 4", false));

  // A section and a key appended after the lists were searched are found by the next search.
  EXPECT_TRUE(document.SetValue(L"New", L"x", L"6", false));
  EXPECT_TRUE(document.SetValue(L"NEW", L"X", L"7", false));
  EXPECT_TRUE(document.SetValue(L"new", L"y", L"8", true));
  EXPECT_EQ(Value(document, L"nEw", L"x"), L"7");
  EXPECT_FALSE(document.EnsureSection(L"new"));
  EXPECT_TRUE(document.ClearSections(L"B"));

  // A "[]" header is not written back: its keys join the section before it.
  EXPECT_EQ(document.Serialize(),
            L"[B]\r\n[a]\r\nn=4\r\n" + PaddingSections(padding) + L"e=5\r\n[New]\r\nx=7\r\ny=8\r\n");
}

INSTANTIATE_TEST_SUITE_P(ShortAndLong, LongDocuments, testing::Values(0, 40));

}  // namespace
