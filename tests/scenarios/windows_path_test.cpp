/*
 * Checks the path helpers the scenarios rely on: which strings count as Windows drive or share
 * paths, how a file under the host root maps back to its Windows name (a one-letter folder becomes
 * a drive, unc/server/share becomes a share), and when a path lies strictly below a folder,
 * whatever the letter case or trailing backslash.
 */
#include "windows_path.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsPath, OnlyDriveAndSharePathsBelongToTheMachine) {
  for (const wchar_t* path : {L"C:\\", L"c:\\Users\\ann\\Pelmo.ini", L"\\\\srv\\share", L"\\\\srv\\share\\x.ini"}) {
    EXPECT_TRUE(msisim::IsWindowsPath(path)) << path;
  }
  // These are refused: relative, rooted without a drive, bare or drive-relative drive, forward
  // slash, missing server or share, and a digit as the drive letter.
  for (const wchar_t* path : {L"", L"/etc/passwd", L"Users\\ann", L"\\Users\\ann", L"C:", L"C:Pelmo.ini", L"C:/x",
                              L"\\\\srv", L"\\\\srv\\", L"\\\\\\share\\x", L"1:\\x"}) {
    EXPECT_FALSE(msisim::IsWindowsPath(path)) << path;
  }
}

TEST(WindowsPath, HostFilesMapBackToTheirWindowsNames) {
  const std::filesystem::path root = "/machine";
  EXPECT_EQ(msisim::WindowsPathOf(root, root / "c" / "Users" / "ann" / "Pelmo.ini"), L"C:\\Users\\ann\\Pelmo.ini");
  EXPECT_EQ(msisim::WindowsPathOf(root, root / "unc" / "srv" / "share" / "a.ini"), L"\\\\srv\\share\\a.ini");
  EXPECT_EQ(msisim::WindowsPathOf(root, root / "d"), L"D:\\");
  // A server with no share maps to nothing, and so do a folder under the root that is neither a
  // letter nor unc and any path outside the root.
  EXPECT_FALSE(msisim::WindowsPathOf(root, root / "unc" / "srv"));
  EXPECT_FALSE(msisim::WindowsPathOf(root, root / "stray" / "x"));
  EXPECT_FALSE(msisim::WindowsPathOf(root, "/elsewhere/c/x"));
}

TEST(WindowsPath, BelowAFolderIsInsideIt) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    bool below;
  };
  for (const Case& c : {
           Case{L"C:\\Temp\\PlmIni-1\\manifest", L"C:\\Temp\\", true},
           Case{L"c:\\temp\\PelmoCustom.log", L"C:\\Temp", true},  // either case, with or without the backslash
           Case{L"C:\\Temp\\", L"C:\\Temp\\", false},              // the folder itself
           Case{L"C:\\Temp", L"C:\\Temp\\", false},
           Case{L"C:\\Temp2\\x.ini", L"C:\\Temp", false},  // a sibling whose name starts the same
           Case{L"C:\\x.ini", L"", false},
       }) {
    EXPECT_EQ(msisim::IsBelowFolder(c.path, c.folder), c.below) << c.path << " in " << c.folder;
  }
}

}  // namespace
