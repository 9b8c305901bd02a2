// A profile write either replaces the whole file or leaves it exactly as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

// The file every test writes to. SetUp gives it kOriginal before each test.
constexpr wchar_t kFile[] = L"C:\\cfg\\app.ini";
// The blank line makes a rewrite visible: the expected bytes after each successful write no longer
// have it.
const std::string kOriginal = "[S]\r\n\r\nA=1\r\n";

class ProfileWriteSafety : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    WriteBytes(kFile, kOriginal);
  }
  // Counts the entries in the host folder behind C:\cfg, so a temporary file left by a write would
  // show up as a second entry.
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(Host(L"C:\\cfg")), fs::directory_iterator()));
  }
};

TEST_F(ProfileWriteSafety, AReadOnlyFileRefusesEveryWrite) {
  // Only the owner's write bit is removed, so the file stays readable.
  fs::permissions(Host(kFile), fs::perms::owner_write, fs::perm_options::remove);
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"A", L"2", kFile));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Even a write that would change nothing, as the file cannot be opened for writing.
  EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"A", L"1", kFile));
  // An empty entry list and a struct write with a null key and null data must also fail without
  // touching the file.
  EXPECT_FALSE(WritePrivateProfileSectionW(L"S", L"\0", kFile));
  EXPECT_FALSE(WritePrivateProfileStructW(L"S", nullptr, nullptr, 0, kFile));
  EXPECT_EQ(ReadBytes(kFile), kOriginal);
  // A single entry means the refused writes left no temporary file behind.
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(ProfileWriteSafety, AFileHeldWithoutSharingRefusesWritesAndReadsUntilReleased) {
  // Share mode 0 allows no other opening, for reading or writing, while the handle is held.
  HANDLE held = CreateFileW(kFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"A", L"2", kFile));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  wchar_t buffer[16];
  // The read cannot open the file and falls back to the default; 4 is the length of "dflt".
  EXPECT_EQ(GetPrivateProfileStringW(L"S", L"A", L"dflt", buffer, 16, kFile), 4u);
  EXPECT_STREQ(buffer, L"dflt");
  EXPECT_EQ(ReadBytes(kFile), kOriginal);

  CloseHandle(held);
  EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"A", L"2", kFile));
  // Once the handle is released the write succeeds, and the rewrite drops the blank line of
  // kOriginal.
  EXPECT_EQ(ReadBytes(kFile), "[S]\r\nA=2\r\n");
}

TEST_F(ProfileWriteSafety, ARewriteKeepsThePermissionBits) {
  // A mode that differs from the usual owner-only bits, so the comparison after the write shows
  // whether the bits were carried over.
  fs::permissions(Host(kFile), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"B", L"2", kFile));
  EXPECT_EQ(ReadBytes(kFile), "[S]\r\nA=1\r\nB=2\r\n");
  EXPECT_EQ(fs::status(Host(kFile)).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The stand-in keeps a file's access list in an extended attribute; a rewrite must not drop it.
TEST_F(ProfileWriteSafety, ARewriteKeepsTheExtendedAttributes) {
  const std::string value = "kept";
  // Skips where the host file system refuses user attributes, rather than failing.
  if (::setxattr(Host(kFile).c_str(), "user.profile-test", value.data(), value.size(), 0) != 0) {
    GTEST_SKIP() << "the temporary folder holds no extended attributes";
  }
  ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"B", L"2", kFile));
  char read[16] = {};
  // getxattr returns the attribute's length, which is 4 for "kept".
  ASSERT_EQ(::getxattr(Host(kFile).c_str(), "user.profile-test", read, sizeof read), 4);
  EXPECT_EQ(std::string(read, 4), value);
}

// As on Windows, a link under the name is followed: reads and writes reach its target, and the
// link stays a link.
TEST_F(ProfileWriteSafety, ALinkUnderTheNameIsFollowedAndKept) {
  WriteBytes(L"C:\\elsewhere\\victim.ini", "[T]\r\nB=2\r\n");
  // The link points at the other file's host path, so the host file system resolves it.
  fs::create_symlink(Host(L"C:\\elsewhere\\victim.ini"), Host(L"C:\\cfg\\link.ini"));
  EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"A", L"1", L"C:\\cfg\\link.ini"));
  wchar_t buffer[16];
  GetPrivateProfileStringW(L"T", L"B", L"dflt", buffer, 16, L"C:\\cfg\\link.ini");
  EXPECT_STREQ(buffer, L"2");
  // The new key is appended to the target's bytes, and the target's own key reads back through the
  // link.
  EXPECT_EQ(ReadBytes(L"C:\\elsewhere\\victim.ini"), "[T]\r\nB=2\r\n[S]\r\nA=1\r\n");
  // The name is still a link, so the write went to the target rather than replacing the link with
  // a new file.
  EXPECT_TRUE(fs::is_symlink(Host(L"C:\\cfg\\link.ini")));
}

TEST_F(ProfileWriteSafety, AWriteInterruptedBeforeTheReplaceLeavesTheOldFileAndNoLeftover) {
  // Arms a throw on the next ReplaceFileContent call; the exception passes out of
  // WritePrivateProfileStringW.
  standin::ThrowOnNextCall("ReplaceFileContent", "interrupted");
  EXPECT_THROW(WritePrivateProfileStringW(L"S", L"A", L"2", kFile), std::runtime_error);
  EXPECT_EQ(ReadBytes(kFile), kOriginal);
  // A single entry means the interrupted write left no temporary file behind.
  EXPECT_EQ(FilesInFolder(), 1u);
}

// A process killed at any moment of a rewrite leaves one complete version of the file.
TEST_F(ProfileWriteSafety, AProcessKilledWhileWritingLeavesACompleteFile) {
  // Values of 200000 characters make each rewrite long enough for a kill to land inside it.
  const std::wstring first(200000, L'a');
  const std::wstring second(200000, L'b');
  ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"A", first.c_str(), kFile));
  const std::string firstBytes = ReadBytes(kFile);
  ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"A", second.c_str(), kFile));
  const std::string secondBytes = ReadBytes(kFile);

  // Five rounds kill the child after 5, 12, 19, 26 and 33 ms, so the kills land at different
  // moments of its rewrites.
  for (int round = 0; round < 5; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child rewrites forever, alternating the two values, until it is killed, and never
      // returns into the test.
      for (int i = 0;; ++i) WritePrivateProfileStringW(L"S", L"A", (i % 2 == 0 ? first : second).c_str(), kFile);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    kill(child, SIGKILL);
    // The child is reaped before the read, so it can no longer be writing.
    waitpid(child, nullptr, 0);
    std::string bytes = ReadBytes(kFile);
    // Either complete version passes; any mixture or truncation fails and reports its size.
    EXPECT_TRUE(bytes == firstBytes || bytes == secondBytes) << "round " << round << ": " << bytes.size() << " bytes";
  }
}

}  // namespace
