// CreateFolder on a stand-in machine.
#include <gtest/gtest.h>

#include "fsutil/file_path.h"
#include "test_machine.h"

namespace {

using fsutil::FilePath;
namespace fs = std::filesystem;

class FilePathOpsTest : public testing_support::MachineTest {};

TEST_F(FilePathOpsTest, CreateFolderCreatesMissingAncestorsFirst) {
  const FilePath path(L"C:\\x\\");
  EXPECT_EQ(path.CreateFolder(L"y"), TRUE);
  EXPECT_TRUE(fs::is_directory(Host(L"C:\\x\\y")));
  // The folder exists now, so creating it fails.
  EXPECT_EQ(path.CreateFolder(L"y"), FALSE);

  EXPECT_EQ(FilePath(L"C:\\p\\q").CreateFolder(L""), TRUE);
  EXPECT_TRUE(fs::is_directory(Host(L"C:\\p\\q")));
}

TEST_F(FilePathOpsTest, CreateFolderOnAnEmptyPathFails) {
  EXPECT_EQ(FilePath(L"").CreateFolder(L""), FALSE);
  EXPECT_EQ(FilePath(L"").CreateFolder(L"C:\\z"), FALSE);
  EXPECT_FALSE(Exists(L"C:\\z"));
}

TEST_F(FilePathOpsTest, CreateFolderWithAnEmptyNameReportsSuccessEvenWhenNothingCouldBeMade) {
  // The drive does not exist: the recursion stops at its empty parent and creates nothing.
  EXPECT_EQ(FilePath(L"Q:\\a\\b").CreateFolder(L""), TRUE);
  EXPECT_FALSE(Exists(L"Q:\\a"));
  EXPECT_EQ(FilePath(L"Q:\\a\\").CreateFolder(L"b"), FALSE);
}

}  // namespace
