// The share-mode rule of CreateFileW: between handles of one process, across processes, and for
// the calls that open files by themselves (profile functions, deletes, copies, renames).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/win32.h"
#include "test_machine.h"

namespace {

constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, D = 0x00010000u /* DELETE */;
constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;
constexpr DWORD kSharing = ERROR_SHARING_VIOLATION;

struct Open {
  DWORD access;
  DWORD share;
};

class ShareModes : public testing_support::MachineTest {
 protected:
  static constexpr const wchar_t* kFile = L"C:\\held.ini";

  void SetUp() override {
    MachineTest::SetUp();
    WriteBytes(kFile, "[S]\r\nK=1\r\n");
  }

  static HANDLE Hold(Open open, const wchar_t* path = kFile) {
    return CreateFileW(path, open.access, open.share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  // The last error of an open, ERROR_SUCCESS when it was granted (and is closed again).
  static DWORD TryOpen(Open open, const wchar_t* path = kFile) {
    HANDLE handle = Hold(open, path);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(handle);
    return ERROR_SUCCESS;
  }
};

TEST_F(ShareModes, ASecondOpenMustFitEveryOpenHandleBothWays) {
  struct Case {
    Open held, asked;
    DWORD error;
  };
  const Case cases[] = {
      {{R, SR}, {R, SR}, ERROR_SUCCESS},
      {{R, SR}, {W, SR | SW}, kSharing},  // asks to write, the holder shares reading only
      {{R, SR | SW}, {R, SW}, kSharing},  // denies reading to a holder that reads
      {{W, SR | SW}, {R, SR}, kSharing},  // denies writing to a holder that writes
      {{W, SR | SW}, {R, SR | SW}, ERROR_SUCCESS},
      {{R | W, 0}, {0, 0}, ERROR_SUCCESS},          // attributes alone never conflict
      {{R, SR | SW}, {D, SR | SW | SD}, kSharing},  // deleting needs FILE_SHARE_DELETE
      {{R, SR | SW | SD}, {D, SR | SW | SD}, ERROR_SUCCESS},
      {{0, 0}, {R | W, 0}, ERROR_SUCCESS},  // nor does a holder without data access
  };
  for (const Case& c : cases) {
    HANDLE held = Hold(c.held);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(TryOpen(c.asked), c.error) << "held " << c.held.access << "/" << c.held.share << ", asked "
                                         << c.asked.access << "/" << c.asked.share;
    CloseHandle(held);
    EXPECT_EQ(TryOpen(c.asked), ERROR_SUCCESS) << "closing the holder must free the file";
  }
}

TEST_F(ShareModes, TheRuleHoldsForOpensInAnyCaseOfTheName) {
  HANDLE held = Hold({R, SR});
  EXPECT_EQ(TryOpen({W, SR | SW}, L"C:\\HELD.INI"), kSharing);
  CloseHandle(held);
}

TEST_F(ShareModes, CallsThatOpenFilesThemselvesFollowTheRule) {
  struct Case {
    const char* what;
    Open held;
    std::function<BOOL()> call;
    DWORD error;
  };
  WriteBytes(L"C:\\other.ini", "x");
  const Case cases[] = {
      {"profile write, holder shares reading",
       {R, SR},
       [] { return WritePrivateProfileStringW(L"S", L"K", L"2", kFile); },
       kSharing},
      {"profile write, holder shares both",
       {R, SR | SW},
       [] { return WritePrivateProfileStringW(L"S", L"K", L"2", kFile); },
       ERROR_SUCCESS},
      {"profile read, holder writes sharing writing",
       {W, SW},
       [] {
         wchar_t value[8];
         return static_cast<BOOL>(GetPrivateProfileStringW(L"S", L"K", L"", value, 8, kFile));
       },
       kSharing},
      {"delete, holder shares all but deleting", {R, SR | SW}, [] { return DeleteFileW(kFile); }, kSharing},
      {"delete, holder shares deleting", {R, SR | SW | SD}, [] { return DeleteFileW(kFile); }, ERROR_SUCCESS},
      {"copy from a file being written",
       {W, SR | SW},
       [] { return CopyFileW(kFile, L"C:\\copy.ini", FALSE); },
       kSharing},
      {"copy from a file being read", {R, SR}, [] { return CopyFileW(kFile, L"C:\\copy.ini", FALSE); }, ERROR_SUCCESS},
      {"copy over an open file", {R, SR | SW | SD}, [] { return CopyFileW(L"C:\\other.ini", kFile, FALSE); }, kSharing},
      {"rename, holder shares all but deleting",
       {R, SR | SW},
       [] { return MoveFileW(kFile, L"C:\\moved.ini"); },
       kSharing},
  };
  for (const Case& c : cases) {
    HANDLE held = Hold(c.held);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.what;
    SetLastError(0);
    BOOL done = c.call();
    EXPECT_EQ(done ? DWORD{ERROR_SUCCESS} : GetLastError(), c.error) << c.what;
    EXPECT_EQ(done != FALSE, c.error == ERROR_SUCCESS) << c.what;
    CloseHandle(held);
    if (!Exists(kFile)) WriteBytes(kFile, "[S]\r\nK=1\r\n");
  }
}

// A child process holds the file; the parent's write is refused while the child lives, and
// granted once the child has been killed without closing anything.
TEST_F(ShareModes, OpensOfOtherProcessesCountAndDieWithThem) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE held = Hold({R, SR});
    char byte = held == INVALID_HANDLE_VALUE ? '0' : '1';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, '1') << "the child could not open the file";
  EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"K", L"2", kFile));
  EXPECT_EQ(GetLastError(), kSharing);
  EXPECT_EQ(TryOpen({R, SW}), kSharing) << "the child reads, this open would deny that";
  EXPECT_EQ(TryOpen({R, SR}), ERROR_SUCCESS);

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"K", L"2", kFile));
  EXPECT_EQ(TryOpen({R | W, 0}), ERROR_SUCCESS);
}

}  // namespace
