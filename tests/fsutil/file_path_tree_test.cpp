// List and Copy over folder trees on a stand-in machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fsutil/file_path.h"
#include "test_machine.h"

namespace {

using fsutil::FilePath;
using Listing = std::vector<std::wstring>;
namespace fs = std::filesystem;

// Adds two helpers to MachineTest: MakeTree builds four files across the folders a, a\b and c
// under C:\r, and Hold keeps one file locked.
class FilePathTreeTest : public testing_support::MachineTest {
 protected:
  // C:\r holding a\f1, a\b\f2, c\f3 and r.txt.
  void MakeTree() {
    WriteBytes(L"C:\\r\\a\\f1", "1");
    WriteBytes(L"C:\\r\\a\\b\\f2", "2");
    WriteBytes(L"C:\\r\\c\\f3", "3");
    WriteBytes(L"C:\\r\\r.txt", "r");
  }

  // Holds a file open without sharing, as another process might.
  HANDLE Hold(const std::wstring& path) {
    // A share mode of 0 makes every other open of the file fail until the returned handle is
    // closed, so the caller must call CloseHandle.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE);
    return held;
  }
};

TEST_F(FilePathTreeTest, ListingsArePreOrderWithAbsolutePathsAndBackslashedFolders) {
  MakeTree();
  const FilePath root(L"C:\\r");
  EXPECT_EQ(root.List(fsutil::Folders, true), (Listing{L"C:\\r\\a\\", L"C:\\r\\a\\b\\", L"C:\\r\\c\\"}));
  // With recursion, files under a subfolder come before the folder's own files: a\b\f2 precedes
  // a\f1, and the root's r.txt comes last.
  EXPECT_EQ(root.List(fsutil::Files, true),
            (Listing{L"C:\\r\\a\\b\\f2", L"C:\\r\\a\\f1", L"C:\\r\\c\\f3", L"C:\\r\\r.txt"}));
  // Without recursion, only the root's direct children are listed, so b and its f2 drop out.
  EXPECT_EQ(root.List(fsutil::Folders, false), (Listing{L"C:\\r\\a\\", L"C:\\r\\c\\"}));
  EXPECT_EQ(root.List(fsutil::Files, false), Listing{L"C:\\r\\r.txt"});
  // Any other mode lists nothing of its own.
  EXPECT_EQ(root.List(static_cast<fsutil::ListMode>(7), true), Listing{});
}

TEST_F(FilePathTreeTest, ListingTakesPatternsAndGivesTheAbsoluteFormOfRelativePaths) {
  MakeTree();
  EXPECT_EQ(FilePath(L"C:\\r\\*.txt").List(fsutil::Files, false), Listing{L"C:\\r\\r.txt"});
  // Relative paths resolve against the current folder, C:\.
  EXPECT_EQ(FilePath(L"r\\c").List(fsutil::Files, false), Listing{L"C:\\r\\c\\f3"});
  // A trailing backslash on the root gives the same listing as C:\r without one.
  EXPECT_EQ(FilePath(L"C:\\r\\").List(fsutil::Folders, false), (Listing{L"C:\\r\\a\\", L"C:\\r\\c\\"}));
}

TEST_F(FilePathTreeTest, ListingOfAFileAMissingFolderOrAnOverlongPatternIsEmpty) {
  MakeTree();
  for (fsutil::ListMode mode : {fsutil::Files, fsutil::Folders}) {
    EXPECT_EQ(FilePath(L"C:\\r\\r.txt").List(mode, true), Listing{}) << mode;
    EXPECT_EQ(FilePath(L"C:\\none").List(mode, true), Listing{}) << mode;
  }

  // The pattern "<folder>\*.*" of the deepest folder is 260 characters long; its parent's is 259.
  std::wstring parent = L"C:\\" + std::wstring(251, L'p');
  // deep is 3 + 251 + 2 = 256 characters, so Combine(L"*.*") adds four more for 260, which the
  // ASSERT below checks.
  std::wstring deep = parent + L"\\q";
  WriteBytes(deep + L"\\f", "f");
  ASSERT_EQ(FilePath(deep).Combine(L"*.*").size(), 260u);
  EXPECT_EQ(FilePath(deep).List(fsutil::Files, false), Listing{});
  EXPECT_EQ(FilePath(parent).List(fsutil::Folders, true), Listing{deep + L"\\"});
  // The recursive file listing reaches deep only through its 260-character pattern, which lists
  // nothing, so f is never found.
  EXPECT_EQ(FilePath(parent).List(fsutil::Files, true), Listing{});
}

TEST_F(FilePathTreeTest, CopyOntoAnExistingFileReplacesItOnlyWithOverwrite) {
  WriteBytes(L"C:\\s\\f.txt", "new");
  WriteBytes(L"C:\\d\\f.txt", "old");
  const FilePath source(L"C:\\s\\f.txt");
  // Without overwrite, an existing destination makes Copy answer FALSE and keeps "old".
  EXPECT_EQ(source.Copy(L"C:\\d\\f.txt", false), FALSE);
  EXPECT_EQ(ReadBytes(L"C:\\d\\f.txt"), "old");
  EXPECT_EQ(source.Copy(L"C:\\d\\f.txt", true), TRUE);
  EXPECT_EQ(ReadBytes(L"C:\\d\\f.txt"), "new");
}

TEST_F(FilePathTreeTest, CopyOfAFileCreatesTheDestinationsFolders) {
  WriteBytes(L"C:\\s\\f.txt", "data");
  // Only the drive root is made, so Copy itself must create n and m.
  fs::create_directories(Host(L"D:\\"));
  EXPECT_EQ(FilePath(L"C:\\s\\f.txt").Copy(L"D:\\n\\m\\f.txt", true), TRUE);
  EXPECT_EQ(ReadBytes(L"D:\\n\\m\\f.txt"), "data");
}

TEST_F(FilePathTreeTest, CopyOfAHeldFileFails) {
  WriteBytes(L"C:\\s\\f.txt", "data");
  HANDLE held = Hold(L"C:\\s\\f.txt");
  // The held source cannot be opened, so Copy fails and no destination file appears.
  EXPECT_EQ(FilePath(L"C:\\s\\f.txt").Copy(L"C:\\d\\f.txt", true), FALSE);
  EXPECT_FALSE(Exists(L"C:\\d\\f.txt"));
  CloseHandle(held);
}

}  // namespace
