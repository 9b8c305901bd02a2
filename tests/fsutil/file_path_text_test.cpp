/*
 * Checks the exact texts that FilePath's text operations give, how ReplaceAll replaces and counts,
 * and which characters HoldsControlCharacter finds. Each FilePath case builds a fresh FilePath
 * from its path and applies one operation through a function object. For operations that change
 * the path in place, the object's Text() afterwards is the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "fsutil/file_path.h"

namespace {

using fsutil::FilePath;

// operation only names the case in a failure message; apply gives the text compared with expected.
struct TextCase {
  const char* operation;
  std::wstring path;
  std::function<std::wstring(FilePath&)> apply;
  std::wstring expected;
};

// The lambda owns its moved-in name, so each case's argument lives as long as the case does.
std::function<std::wstring(FilePath&)> Combine(std::wstring name) {
  return [name = std::move(name)](FilePath& p) { return p.Combine(name); };
}
// The Combine overload without a name appends only a separator, as the cases show.
std::wstring CombineNoName(FilePath& p) { return p.Combine(); }
std::wstring FileName(FilePath& p) { return p.FileName(); }
std::wstring ParentFolder(FilePath& p) { return p.ParentFolder(); }
std::wstring Root(FilePath& p) { return p.Root(); }
// StripToFileName and RemoveLastComponent return nothing, so these wrappers report the changed
// Text().
std::wstring StripToFileName(FilePath& p) {
  p.StripToFileName();
  return p.Text();
}
std::wstring RemoveLastComponent(FilePath& p) {
  p.RemoveLastComponent();
  return p.Text();
}

// Worked examples: separators meeting at the join collapse to one, so "C:\a\\" and "\b" give
// "C:\a\b". A leading double separator in the name stays when the path ends without one, so "C:\a"
// and "\\b" give "C:\a\\b". RemoveLastComponent keeps "C:\" of "C:\a" but gives "" for "\a". Root
// keeps a UNC share's "\\srv\share\" but is "" for "\\srv" and for "C:".
TEST(FilePathText, OperationsGiveTheirExactTexts) {
  const TextCase cases[] = {
      {"Combine", L"C:\\a", Combine(L"b.ini"), L"C:\\a\\b.ini"},
      {"Combine", L"C:\\a\\", Combine(L"b"), L"C:\\a\\b"},
      {"Combine", L"C:\\a\\\\", Combine(L"\\b"), L"C:\\a\\b"},
      {"Combine", L"C:\\a", Combine(L"\\\\b"), L"C:\\a\\\\b"},
      {"Combine", L"C:\\a", CombineNoName, L"C:\\a\\"},
      {"Combine", L"C:\\a", Combine(L""), L"C:\\a\\"},
      {"Combine", L"C:\\a", Combine(L"\\"), L"C:\\a\\"},
      {"Combine", L"", Combine(L"b"), L"\\b"},
      {"Combine", L"", CombineNoName, L"\\"},
      {"FileName", L"C:\\a\\b.txt", FileName, L"b.txt"},
      {"FileName", L"C:\\a\\b\\\\", FileName, L"b"},
      {"FileName", L"b.txt", FileName, L"b.txt"},
      {"FileName", L"C:\\", FileName, L"C:\\"},
      {"FileName", L"\\b", FileName, L"\\b"},
      {"StripToFileName", L"C:\\a\\b\\", StripToFileName, L"b"},
      {"StripToFileName", L"C:\\", StripToFileName, L"C:"},
      {"StripToFileName", L"", StripToFileName, L""},
      {"RemoveLastComponent", L"C:\\a\\b", RemoveLastComponent, L"C:\\a\\"},
      {"RemoveLastComponent", L"C:\\a\\\\b\\", RemoveLastComponent, L"C:\\a\\"},
      {"RemoveLastComponent", L"C:\\a", RemoveLastComponent, L"C:\\"},
      {"RemoveLastComponent", L"C:\\", RemoveLastComponent, L""},
      {"RemoveLastComponent", L"a\\b", RemoveLastComponent, L"a\\"},
      {"RemoveLastComponent", L"\\a", RemoveLastComponent, L""},
      {"RemoveLastComponent", L"\\\\srv\\share\\d", RemoveLastComponent, L"\\\\srv\\share\\"},
      {"ParentFolder", L"", ParentFolder, L""},
      {"ParentFolder", L"C:\\a\\b.txt", ParentFolder, L"C:\\a\\"},
      {"Root", L"C:\\a\\b.txt", Root, L"C:\\"},
      {"Root", L"\\\\srv\\share\\d\\e", Root, L"\\\\srv\\share\\"},
      {"Root", L"\\\\srv\\share", Root, L"\\\\srv\\share\\"},
      {"Root", L"\\\\srv", Root, L""},
      {"Root", L"a\\b", Root, L"a\\"},
      {"Root", L"b.txt", Root, L""},
      {"Root", L"\\a", Root, L""},
      {"Root", L"C:", Root, L""},
      // A forward slash is an ordinary character.
      {"FileName", L"C:/a/b.txt", FileName, L"C:/a/b.txt"},
  };
  // The failure message narrows the wide path one character at a time, which reads correctly for
  // these ASCII paths.
  for (const TextCase& c : cases) {
    FilePath path(c.path);
    EXPECT_EQ(c.apply(path), c.expected) << c.operation << " of \"" << std::string(c.path.begin(), c.path.end())
                                         << "\"";
  }
}

// Replacing "a" with "aa" in "aaa" gives six a's and a count of 3, not an endless loop. An empty
// old text changes nothing and counts 0, and "aaaa" with "aa" counts 2 matches that do not
// overlap.
TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanningInsertedText) {
  struct Case {
    std::wstring text, old, replacement, expected;
    int count;
  };
  const Case cases[] = {
      {L"aaa", L"a", L"aa", L"aaaaaa", 3}, {L"x", L"", L"y", L"x", 0},       {L"C:/a/b", L"/", L"\\", L"C:\\a\\b", 2},
      {L"abcabc", L"bc", L"", L"aa", 2},   {L"aaaa", L"aa", L"b", L"bb", 2}, {L"abc", L"x", L"y", L"abc", 0},
  };
  for (const Case& c : cases) {
    std::wstring text = c.text;
    EXPECT_EQ(fsutil::ReplaceAll(text, c.old, c.replacement), c.count);
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace

// No-break space U+00A0 and "ü" are at or above a space and so are not control characters; an
// empty text holds none.
TEST(HoldsControlCharacter, FindsEveryCharacterBelowSpaceAndNothingElse) {
  EXPECT_FALSE(fsutil::HoldsControlCharacter(L"C:\\Program Files\\Pelmo\\Pelmo.ini"));
  EXPECT_FALSE(fsutil::HoldsControlCharacter(L"C:\\Daten\\Pr\u00FCfung \u00A0x\\a.ini"));
  EXPECT_FALSE(fsutil::HoldsControlCharacter(L""));
  for (wchar_t c : {L'\r', L'\n', L'\t', L'\x01', L'\x1F'}) {
    EXPECT_TRUE(fsutil::HoldsControlCharacter(std::wstring(L"C:\\a") + c + L"b.ini")) << static_cast<int>(c);
  }
  // The explicit length of 10 keeps the embedded zero, which constructing from the bare pointer
  // would stop at.
  EXPECT_TRUE(fsutil::HoldsControlCharacter(std::wstring(L"C:\\a\0b.ini", 10)));
}
