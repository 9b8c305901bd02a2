/*
 * Checks BexIoFile against the test machine's files. Open reports failures as the Win32 error in
 * an HRESULT. Open also sets the character width from the file's start: one byte, unless the
 * UTF-16 little-endian mark is there, and it leaves the position at offset zero. Write encodes
 * text at that width at the current position, and each test calls Close before reading the file
 * back with ReadBytes.
 */
#include "runtime/bex_io_file.h"

#include <gtest/gtest.h>

#include "test_machine.h"

namespace {

using runtime::BexIoFile;

class BexIoFileTest : public testing_support::MachineTest {};

// An empty file has no mark to look at, so it is taken as one byte per character.
TEST_F(BexIoFileTest, AnEmptyFileIsNotUnicode) {
  WriteBytes(L"C:\\f.txt", "");
  BexIoFile file;
  ASSERT_EQ(file.Open(L"C:\\f.txt", GENERIC_READ, OPEN_EXISTING), S_OK);
  EXPECT_EQ(file.FileSize(), 0u);
  EXPECT_EQ(file.CharSize(), 1);
}

// The mark tells the width; the file is left at its start, mark and all.
TEST_F(BexIoFileTest, AFileWithTheUtf16MarkIsTwoBytesPerCharacter) {
  const std::string bytes = std::string("\xFF\xFE", 2) + testing_support::Utf16(L"a\r\n");
  WriteBytes(L"C:\\f.txt", bytes);
  BexIoFile file;
  ASSERT_EQ(file.Open(L"C:\\f.txt", GENERIC_READ, OPEN_EXISTING), S_OK);
  EXPECT_EQ(file.CharSize(), 2);
  EXPECT_EQ(file.FileSize(), bytes.size());
  std::string head(2, '\0');
  DWORD read = 0;
  // Reading two bytes straight after Open gives back the mark, so the position is still at zero
  // after Open looked at it.
  ASSERT_TRUE(ReadFile(file.Handle(), head.data(), 2, &read, nullptr));
  EXPECT_EQ(head, "\xFF\xFE");
}

TEST_F(BexIoFileTest, EightBitFilesAreWrittenOneBytePerCharacter) {
  WriteBytes(L"C:\\f.txt", "one\ntwo");
  BexIoFile file;
  ASSERT_EQ(file.Open(L"C:\\f.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING), S_OK);
  EXPECT_EQ(file.CharSize(), 1);
  // Moves to the end so that Write appends; without this the text would overwrite the file from
  // offset zero.
  ASSERT_NE(SetFilePointer(file.Handle(), 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(file.Write(L"!\u20ac"), S_OK);
  file.Close();
  // The euro sign has no one-byte form here and is expected as '?', so the file grows by exactly
  // two bytes.
  EXPECT_EQ(ReadBytes(L"C:\\f.txt"), "one\ntwo!?");
}

// A failed write must not look like a successful one: its result is the Win32 error, not merely
// something other than zero.
TEST_F(BexIoFileTest, AFailedWriteGivesTheWin32Error) {
  WriteBytes(L"C:\\f.txt", "one");
  BexIoFile file;
  ASSERT_EQ(file.Open(L"C:\\f.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING), S_OK);
  // With no disk space left, Write must fail and leave the file's three bytes as they were.
  standin::SetDiskSpace(0);
  EXPECT_EQ(file.Write(L"two"), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  file.Close();
  EXPECT_EQ(ReadBytes(L"C:\\f.txt"), "one");
}

TEST_F(BexIoFileTest, OpenFailsWithTheWin32ErrorAndFailsAgainstAnExclusiveHolder) {
  BexIoFile missing;
  EXPECT_EQ(missing.Open(L"C:\\missing.txt", GENERIC_READ, OPEN_EXISTING), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  // holder stays open through the second Open, which is expected to be refused with a sharing
  // violation.
  BexIoFile holder;
  ASSERT_EQ(holder.Open(L"C:\\held.txt", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS), S_OK);
  BexIoFile second;
  EXPECT_EQ(second.Open(L"C:\\held.txt", GENERIC_READ, OPEN_EXISTING), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
}

}  // namespace
