// The stand-in's folder, copy, move, temporary-name and full-path calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

class FolderCallsTest : public testing_support::MachineTest {
 protected:
  // Share mode 0 makes every other open of the file fail while the handle lives, and the caller
  // must CloseHandle it.
  HANDLE Hold(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
};

// The result of a call and the last error it left.
struct Outcome {
  // The BOOL the call returned.
  BOOL result;
  // GetLastError after a failure, or 0 after a success.
  DWORD error;
  bool operator==(const Outcome&) const = default;
};
// The last error is cleared first so a stale value cannot leak in. It is read only on failure and
// reported as 0 on success, so Outcome{TRUE, 0} compares equal whatever the call leaves behind.
template <typename F>
Outcome Call(F call) {
  SetLastError(0);
  BOOL result = call();
  return {result, result ? DWORD{0} : GetLastError()};
}

// googletest finds this overload by argument-dependent lookup and uses it to print an Outcome when
// an expectation fails.
void PrintTo(const Outcome& o, std::ostream* out) { *out << "{" << o.result << ", error " << o.error << "}"; }

TEST_F(FolderCallsTest, CreateAndRemoveDirectoryFailAsOnWindows) {
  WriteBytes(L"C:\\full\\f", "x");
  EXPECT_EQ(Call([] { return CreateDirectoryW(L"C:\\new", nullptr); }), (Outcome{TRUE, 0}));
  // Creating the same folder twice fails, and creating one under a missing parent gives
  // PATH_NOT_FOUND rather than creating the parent.
  EXPECT_EQ(Call([] { return CreateDirectoryW(L"C:\\new", nullptr); }), (Outcome{FALSE, ERROR_ALREADY_EXISTS}));
  EXPECT_EQ(Call([] { return CreateDirectoryW(L"C:\\no\\new", nullptr); }), (Outcome{FALSE, ERROR_PATH_NOT_FOUND}));
  EXPECT_EQ(Call([] { return RemoveDirectoryW(L"C:\\full"); }), (Outcome{FALSE, ERROR_DIR_NOT_EMPTY}));
  EXPECT_EQ(Call([] { return RemoveDirectoryW(L"C:\\full\\f"); }), (Outcome{FALSE, 267u}));
  EXPECT_EQ(Call([] { return RemoveDirectoryW(L"C:\\gone"); }), (Outcome{FALSE, ERROR_FILE_NOT_FOUND}));
  // The drive root can never be removed.
  EXPECT_EQ(Call([] { return RemoveDirectoryW(L"C:\\"); }), (Outcome{FALSE, ERROR_ACCESS_DENIED}));
  // A read-only folder refuses removal even when it is empty, and the trailing backslash still
  // names the folder.
  ASSERT_TRUE(SetFileAttributesW(L"C:\\new", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(Call([] { return RemoveDirectoryW(L"C:\\new\\"); }), (Outcome{FALSE, ERROR_ACCESS_DENIED}));
  ASSERT_TRUE(SetFileAttributesW(L"C:\\new", FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(Call([] { return RemoveDirectoryW(L"C:\\new\\"); }), (Outcome{TRUE, 0}));
  EXPECT_FALSE(Exists(L"C:\\new"));
}

TEST_F(FolderCallsTest, CopyFileRefusesHeldReadOnlyAndExistingDestinations) {
  WriteBytes(L"C:\\s.txt", "source");
  WriteBytes(L"C:\\d.txt", "destination");
  EXPECT_EQ(Call([] { return CopyFileW(L"C:\\s.txt", L"C:\\d.txt", TRUE); }), (Outcome{FALSE, ERROR_FILE_EXISTS}));
  EXPECT_EQ(Call([] { return CopyFileW(L"C:\\none", L"C:\\d.txt", FALSE); }), (Outcome{FALSE, ERROR_FILE_NOT_FOUND}));
  EXPECT_EQ(Call([] { return CopyFileW(L"C:\\s.txt", L"C:\\s.txt", FALSE); }),
            (Outcome{FALSE, ERROR_SHARING_VIOLATION}));

  // The held handle blocks the file both as the destination and as the source of a copy.
  HANDLE held = Hold(L"C:\\d.txt");
  EXPECT_EQ(Call([] { return CopyFileW(L"C:\\s.txt", L"C:\\d.txt", FALSE); }),
            (Outcome{FALSE, ERROR_SHARING_VIOLATION}));
  EXPECT_EQ(Call([] { return CopyFileW(L"C:\\d.txt", L"C:\\e.txt", FALSE); }),
            (Outcome{FALSE, ERROR_SHARING_VIOLATION}));
  CloseHandle(held);

  ASSERT_TRUE(SetFileAttributesW(L"C:\\d.txt", FILE_ATTRIBUTE_READONLY));
  // The read-only destination is refused before anything is written, so its contents stay
  // "destination".
  EXPECT_EQ(Call([] { return CopyFileW(L"C:\\s.txt", L"C:\\d.txt", FALSE); }), (Outcome{FALSE, ERROR_ACCESS_DENIED}));
  EXPECT_EQ(ReadBytes(L"C:\\d.txt"), "destination");

  // The copy carries the read-only attribute along.
  EXPECT_EQ(Call([] { return CopyFileW(L"C:\\d.txt", L"C:\\e.txt", TRUE); }), (Outcome{TRUE, 0}));
  EXPECT_EQ(ReadBytes(L"C:\\e.txt"), "destination");
  EXPECT_EQ(GetFileAttributesW(L"C:\\e.txt"), FILE_ATTRIBUTE_READONLY);
  // Nothing written aside is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(Host(L"C:\\")), fs::directory_iterator()), 5);
}

// Windows follows a link under the destination name: the copy lands on the link's target.
TEST_F(FolderCallsTest, CopyFileFollowsALinkUnderTheDestinationName) {
  WriteBytes(L"C:\\s.txt", "source");
  WriteBytes(L"C:\\elsewhere.txt", "precious");
  fs::create_symlink(Host(L"C:\\elsewhere.txt"), Host(L"C:\\d.txt"));
  EXPECT_EQ(Call([] { return CopyFileW(L"C:\\s.txt", L"C:\\d.txt", FALSE); }), (Outcome{TRUE, 0}));
  // The link itself survives, and only its target's contents are replaced.
  EXPECT_TRUE(fs::is_symlink(Host(L"C:\\d.txt")));
  EXPECT_EQ(ReadBytes(L"C:\\elsewhere.txt"), "source");
  // With fail-if-exists, the link counts as an existing destination.
  EXPECT_EQ(Call([] { return CopyFileW(L"C:\\s.txt", L"C:\\d.txt", TRUE); }), (Outcome{FALSE, ERROR_FILE_EXISTS}));
}

TEST_F(FolderCallsTest, MoveFileExReplacesOnlyADeletableFileWhenAsked) {
  WriteBytes(L"C:\\a.txt", "a");
  WriteBytes(L"C:\\b.txt", "b");
  // Without MOVEFILE_REPLACE_EXISTING, an existing destination is never replaced.
  EXPECT_EQ(Call([] { return MoveFileExW(L"C:\\a.txt", L"C:\\b.txt", 0); }), (Outcome{FALSE, ERROR_ALREADY_EXISTS}));
  HANDLE held = Hold(L"C:\\b.txt");
  EXPECT_EQ(Call([] { return MoveFileExW(L"C:\\a.txt", L"C:\\b.txt", MOVEFILE_REPLACE_EXISTING); }),
            (Outcome{FALSE, ERROR_SHARING_VIOLATION}));
  CloseHandle(held);
  ASSERT_TRUE(SetFileAttributesW(L"C:\\b.txt", FILE_ATTRIBUTE_READONLY));
  // Even with the replace flag, a held or read-only destination stops the move, and a is left in
  // place for the next step.
  EXPECT_EQ(Call([] { return MoveFileExW(L"C:\\a.txt", L"C:\\b.txt", MOVEFILE_REPLACE_EXISTING); }),
            (Outcome{FALSE, ERROR_ACCESS_DENIED}));
  ASSERT_TRUE(SetFileAttributesW(L"C:\\b.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(
      Call([] { return MoveFileExW(L"C:\\a.txt", L"C:\\b.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); }),
      (Outcome{TRUE, 0}));
  EXPECT_EQ(ReadBytes(L"C:\\b.txt"), "a");
  EXPECT_FALSE(Exists(L"C:\\a.txt"));
}

TEST_F(FolderCallsTest, MoveFileNeverReplacesAndRespectsHolders) {
  WriteBytes(L"C:\\a.txt", "a");
  WriteBytes(L"C:\\b.txt", "b");
  EXPECT_EQ(Call([] { return MoveFileW(L"C:\\a.txt", L"C:\\b.txt"); }), (Outcome{FALSE, ERROR_ALREADY_EXISTS}));
  // A missing destination folder gives PATH_NOT_FOUND.
  EXPECT_EQ(Call([] { return MoveFileW(L"C:\\a.txt", L"C:\\no\\a.txt"); }), (Outcome{FALSE, ERROR_PATH_NOT_FOUND}));
  HANDLE held = Hold(L"C:\\a.txt");
  EXPECT_EQ(Call([] { return MoveFileW(L"C:\\a.txt", L"C:\\c.txt"); }), (Outcome{FALSE, ERROR_SHARING_VIOLATION}));
  CloseHandle(held);
  // A new spelling of the same name renames in place.
  EXPECT_EQ(Call([] { return MoveFileW(L"C:\\a.txt", L"C:\\A.TXT"); }), (Outcome{TRUE, 0}));
  // On the host, drive C lives under root_/c; the rename must replace the old spelling there, not
  // leave both files.
  EXPECT_TRUE(fs::exists(root_ / "c" / "A.TXT"));
  EXPECT_FALSE(fs::exists(root_ / "c" / "a.txt"));
}

// Windows takes the first number from its tick count; the stand-in from the machine's clock, so
// a run at the same time names its files alike, and goes up past ".tmp" names that exist,
// wrapping from FFFF to 1.
TEST_F(FolderCallsTest, TempFileNameStartsFromTheClockAndGoesUpPastTakenNames) {
  struct Case {
    SYSTEMTIME clock;
    std::vector<std::wstring> taken;
    std::wstring expected;
  };
  // 12:00:00.000 is 43,200,000 ms into the day, whose low 16 bits are 0x2E00. At 0:01:05.535 the
  // count is 65535 (FFFF), which is taken, so the search wraps to 1. At 65536 the low bits are 0,
  // which is skipped to 1.
  const Case cases[] = {
      {{2026, 1, 4, 1, 12, 0, 0, 0}, {}, L"C:\\Temp\\bex2E00.tmp"},
      {{2026, 1, 4, 1, 12, 0, 0, 0}, {L"bex2E00.tmp", L"bex2E01.tmp"}, L"C:\\Temp\\bex2E02.tmp"},
      {{2026, 1, 4, 1, 0, 1, 5, 535}, {L"bexFFFF.tmp"}, L"C:\\Temp\\bex1.tmp"},
      {{2026, 1, 4, 1, 0, 1, 5, 536}, {}, L"C:\\Temp\\bex1.tmp"},
  };
  for (const Case& c : cases) {
    // Each case gets its own copy of the setup with its own clock, and the machine is rebuilt from
    // it.
    standin::MachineSetup setup = setup_;
    setup.clock = c.clock;
    ResetMachine(setup);
    for (const std::wstring& name : c.taken) WriteBytes(L"C:\\Temp\\" + name, "");
    wchar_t name[MAX_PATH] = {};
    EXPECT_NE(GetTempFileNameW(L"C:\\Temp", L"bex", 0, name), 0u);
    EXPECT_EQ(std::wstring(name), c.expected);
    // The created file and the taken names are removed so that they cannot count as taken in the
    // next case.
    fs::remove_all(Host(L"C:\\Temp"));
  }
}

TEST_F(FolderCallsTest, TempFileNameCreatesExclusivelyAndNeverThroughALink) {
  // The search starts at a number from the clock: here 1, the millisecond of the day.
  standin::MachineSetup setup = setup_;
  setup.clock = SYSTEMTIME{2026, 1, 4, 1, 0, 0, 0, 1};
  ResetMachine(setup);
  WriteBytes(L"C:\\elsewhere.txt", "precious");
  // The link occupies bex1.tmp, so the name counts as taken and is passed over rather than
  // followed; only the first three characters of the prefix "bexxx" are used.
  fs::create_symlink(Host(L"C:\\elsewhere.txt"), Host(L"C:\\Temp\\bex1.tmp"));
  wchar_t name[MAX_PATH] = {};
  EXPECT_EQ(GetTempFileNameW(L"C:\\Temp", L"bexxx", 0, name), 2u);
  EXPECT_EQ(std::wstring(name), L"C:\\Temp\\bex2.tmp");
  // The chosen name is created as an empty file.
  EXPECT_EQ(ReadBytes(L"C:\\Temp\\bex2.tmp"), "");
  EXPECT_EQ(ReadBytes(L"C:\\elsewhere.txt"), "precious");

  // As on Windows, only a ".tmp" name counts: one taken under another extension does not.
  WriteBytes(L"C:\\Temp\\BEX3.xml", "renamed earlier");
  EXPECT_EQ(GetTempFileNameW(L"C:\\Temp", L"bex", 0, name), 3u);
  EXPECT_EQ(std::wstring(name), L"C:\\Temp\\bex3.tmp");
  EXPECT_EQ(ReadBytes(L"C:\\Temp\\BEX3.xml"), "renamed earlier");

  // A number of one's own is only formatted, in hexadecimal, and nothing is created.
  EXPECT_EQ(GetTempFileNameW(L"C:\\Temp\\", L"ab", 0x12ABC, name), 0x2ABCu);
  EXPECT_EQ(std::wstring(name), L"C:\\Temp\\ab2ABC.tmp");
  EXPECT_FALSE(Exists(L"C:\\Temp\\ab2ABC.tmp"));

  wchar_t untouched[MAX_PATH] = {};
  // A missing folder makes the call return 0, leaves the buffer untouched and does not create the
  // folder.
  EXPECT_EQ(GetTempFileNameW(L"C:\\Missing", L"bex", 0, untouched), 0u);
  EXPECT_EQ(GetLastError(), 267u);
  EXPECT_EQ(untouched[0], L'\0');
  EXPECT_FALSE(Exists(L"C:\\Missing"));
}

TEST_F(FolderCallsTest, FullPathNameGivesTheAbsoluteFormAndItsLastComponent) {
  wchar_t buffer[MAX_PATH] = {};
  LPWSTR filePart = nullptr;
  // Relative to C:\, "r\..\s\*.*" collapses to "C:\s\*.*", which is 8 characters without the
  // terminator; filePart points just past the last backslash.
  EXPECT_EQ(GetFullPathNameW(L"r\\..\\s\\*.*", MAX_PATH, buffer, &filePart), 8u);
  EXPECT_EQ(std::wstring(buffer), L"C:\\s\\*.*");
  EXPECT_EQ(std::wstring(filePart), L"*.*");
  // A path ending in a backslash has no last component, so filePart becomes null.
  EXPECT_EQ(GetFullPathNameW(L"C:\\s\\", MAX_PATH, buffer, &filePart), 5u);
  EXPECT_EQ(filePart, nullptr);
  // Too small a buffer is left alone and the size it needs, with the terminator, is returned.
  wchar_t small[4] = {L'k', 0, 0, 0};
  // "C:\s\t" is 6 characters, which with the terminator needs 7, more than the 4 given.
  EXPECT_EQ(GetFullPathNameW(L"C:\\s\\t", 4, small, nullptr), 7u);
  EXPECT_EQ(small[0], L'k');
}

}  // namespace
