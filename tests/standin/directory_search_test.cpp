// The stand-in's directory search: Windows wildcard rules, its order and its handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_machine.h"

namespace {

using Names = std::vector<std::wstring>;

class DirectorySearchTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The names mix letter case, several dots and a missing extension, so the patterns can test
    // case-insensitive matching, multi-dot names and names with no dot.
    for (const char* name : {"b.txt", "A.TXT", "noext", "c.tar.gz", "d.Txt.bak"}) {
      // Each char is widened one for one, which holds only because the names are ASCII; every file
      // gets the single byte "x".
      WriteBytes(L"C:\\w\\" + std::wstring(name, name + std::char_traits<char>::length(name)), "x");
    }
    // A subfolder puts a directory into the listing alongside "." and "..".
    std::filesystem::create_directories(Host(L"C:\\w\\sub"));
  }

  // Every name a search yields, or the error it fails with.
  Names Search(const std::wstring& pattern, DWORD* error = nullptr) {
    Names names;
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
      if (error != nullptr) *error = GetLastError();
      return names;
    }
    // This is a do-while because FindFirstFileW has already filled data with the first match.
    do names.push_back(data.cFileName);
    while (FindNextFileW(search, &data));
    // FindNextFileW returning FALSE must mean the list ran out, not that the search failed.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
  }
};

TEST_F(DirectorySearchTest, WildcardsFollowWindowsRules) {
  const Names everything{L".", L"..", L"A.TXT", L"b.txt", L"c.tar.gz", L"d.Txt.bak", L"noext", L"sub"};
  struct Case {
    std::wstring pattern;
    Names expected;
  };
  // noext matches "*.*" and "noext.*" because a trailing ".*" also matches a name with no dot;
  // "*t*.*" leaves out ".", ".." and sub, which contain no t.
  const Case cases[] = {
      {L"*.*", everything},
      {L"*", everything},
      {L"*.txt", {L"A.TXT", L"b.txt"}},
      {L"?.TxT", {L"A.TXT", L"b.txt"}},
      {L"noext.*", {L"noext"}},
      {L"noex?", {L"noext"}},
      {L"*.gz", {L"c.tar.gz"}},
      {L"*t*.*", {L"A.TXT", L"b.txt", L"c.tar.gz", L"d.Txt.bak", L"noext"}},
      {L"B.TXT", {L"b.txt"}},
      {L"SUB", {L"sub"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Search(L"C:\\w\\" + c.pattern), c.expected) << std::string(c.pattern.begin(), c.pattern.end());
  }
}

TEST_F(DirectorySearchTest, SearchReportsFoldersReadOnlyFilesAndSizes) {
  ASSERT_TRUE(SetFileAttributesW(L"C:\\w\\b.txt", FILE_ATTRIBUTE_READONLY));
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(L"C:\\w\\sub", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // The equality is exact: the folder must carry the directory bit and nothing else, and b.txt
  // must carry only the read-only bit.
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(search);

  search = FindFirstFileW(L"C:\\w\\b.txt", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(data.nFileSizeLow, 1u);
  FindClose(search);
}

TEST_F(DirectorySearchTest, SearchesThatCannotStartSayWhy) {
  DWORD error = 0;
  // A pattern that matches nothing in an existing folder gives FILE_NOT_FOUND, while a missing
  // folder, or a file used as a folder, gives PATH_NOT_FOUND.
  EXPECT_EQ(Search(L"C:\\w\\x*", &error), Names{});
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Search(L"C:\\missing\\*.*", &error), Names{});
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Search(L"C:\\w\\b.txt\\*.*", &error), Names{});
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
  // A single 257-character component is too long to be a name.
  EXPECT_EQ(Search(L"C:\\" + std::wstring(257, L'n'), &error), Names{});
  EXPECT_EQ(error, ERROR_FILENAME_EXCED_RANGE);
  // A volume root has no "." and "..".
  EXPECT_EQ(Search(L"C:\\*.*"), (Names{L"Temp", L"w", L"Windows"}));
}

TEST_F(DirectorySearchTest, FindCloseEndsTheSearchHandle) {
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(L"C:\\w\\*.*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FindClose(search));
  // Once closed, the handle is refused both for further searching and for a second close.
  EXPECT_FALSE(FindNextFileW(search, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindClose(search));
}

}  // namespace
