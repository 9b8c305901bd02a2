#include "fsutil/grant_file_access.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>

#include "../standin/access_entries.h"
#include "fsutil/target_file.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using testing_support::AccessEntries;
using testing_support::AccessEntry;

// A file passes nothing on: the entry is inherited by nothing.
constexpr DWORD kInherit = NO_INHERITANCE;
const std::wstring kAdministrators = L"S-1-5-32-544";
const std::wstring kUsers = L"S-1-5-32-545";
const std::wstring kAuthenticatedUsers = L"S-1-5-11";

class GrantFileAccessTest : public testing_support::MachineTest {
 protected:
  // A file only its owner may use.
  void MakePrivateFile(const std::wstring& path) {
    WriteBytes(path, "ini");
    fs::permissions(Host(path), fs::perms::owner_read | fs::perms::owner_write);
  }

  fs::perms Permissions(const std::wstring& path) const { return fs::status(Host(path)).permissions(); }

  // The grant's result on the file or folder opened as a target, and what it wrote to standard
  // output and standard error.
  struct Outcome {
    DWORD result;
    std::string out, err;
  };
  Outcome Grant(const std::wstring& path, DWORD mask) {
    fsutil::TargetFile target(path, false, WRITE_DAC);
    CaptureStdout();
    CaptureStderr();
    DWORD result = target.GrantToEveryUser(mask).Code();
    std::string out = GetCapturedStdout();
    return {result, out, GetCapturedStderr()};
  }
};

TEST_F(GrantFileAccessTest, AMissingPathGivesPathNotFoundSilently) {
  Outcome outcome = Grant(L"C:\\nowhere\\Pelmo.ini", GENERIC_READ);
  EXPECT_EQ(outcome.result, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST_F(GrantFileAccessTest, ReadThenWriteOpensTheFileToEveryLocalUser) {
  MakePrivateFile(L"C:\\p\\Pelmo.ini");
  using fs::perms;
  ASSERT_EQ(AccessEntries(L"C:\\p\\Pelmo.ini"),
            (std::vector<AccessEntry>{{kAdministrators, GRANT_ACCESS, GENERIC_ALL, 0}}));

  Outcome read = Grant(L"C:\\p\\Pelmo.ini", GENERIC_READ);
  EXPECT_EQ(read.result, ERROR_SUCCESS);
  EXPECT_EQ(read.out + read.err, "");
  EXPECT_EQ(Permissions(L"C:\\p\\Pelmo.ini"),
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);

  EXPECT_EQ(Grant(L"C:\\p\\Pelmo.ini", GENERIC_WRITE).result, ERROR_SUCCESS);
  EXPECT_EQ(Permissions(L"C:\\p\\Pelmo.ini"), perms::owner_read | perms::owner_write | perms::group_read |
                                                  perms::group_write | perms::others_read | perms::others_write);
  EXPECT_EQ(AccessEntries(L"C:\\p\\Pelmo.ini"),
            (std::vector<AccessEntry>{{kAdministrators, GRANT_ACCESS, GENERIC_ALL, 0},
                                      {kAuthenticatedUsers, GRANT_ACCESS, GENERIC_READ | GENERIC_WRITE, kInherit}}));
}

TEST_F(GrantFileAccessTest, EntriesAlreadyThereStay) {
  // Group members may read, everybody may execute: BUILTIN\Users and an Authenticated Users entry.
  WriteBytes(L"C:\\p\\Pelmo.ini", "ini");
  fs::permissions(Host(L"C:\\p\\Pelmo.ini"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_exec);

  ASSERT_EQ(Grant(L"C:\\p\\Pelmo.ini", GENERIC_WRITE).result, ERROR_SUCCESS);
  // The new rights join the Authenticated Users entry of the same inheritance.
  EXPECT_EQ(AccessEntries(L"C:\\p\\Pelmo.ini"),
            (std::vector<AccessEntry>{{kAdministrators, GRANT_ACCESS, GENERIC_ALL, 0},
                                      {kUsers, GRANT_ACCESS, GENERIC_READ, 0},
                                      {kAuthenticatedUsers, GRANT_ACCESS, GENERIC_EXECUTE | GENERIC_WRITE, kInherit}}));
  using fs::perms;
  EXPECT_EQ(Permissions(L"C:\\p\\Pelmo.ini"),
            perms::owner_read | perms::owner_write | perms::group_all | perms::others_write | perms::others_exec);
}

// A grant is made on a file only: on a folder it would reach every file below it.
TEST_F(GrantFileAccessTest, AGrantOnAFolderIsRefusedAndReachesNothingBelowIt) {
  MakePrivateFile(L"C:\\p\\a.ini");
  MakePrivateFile(L"C:\\p\\sub\\b.ini");
  fs::permissions(Host(L"C:\\p\\sub"), fs::perms::owner_all);
  const std::vector<std::wstring> paths{L"C:\\p", L"C:\\p\\a.ini", L"C:\\p\\sub", L"C:\\p\\sub\\b.ini"};
  std::vector<std::vector<AccessEntry>> before(paths.size());
  std::transform(paths.begin(), paths.end(), before.begin(), AccessEntries);

  for (const wchar_t* folder : {L"C:\\p", L"C:\\p\\", L"C:\\p\\sub\\.."}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(folder)));
    Outcome outcome = Grant(folder, GENERIC_WRITE);
    EXPECT_EQ(outcome.result, ERROR_NOT_SUPPORTED);
    EXPECT_EQ(outcome.out + outcome.err, "");
  }
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(AccessEntries(paths[i]), before[i]) << i;
  EXPECT_EQ(Permissions(L"C:\\p\\a.ini"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Permissions(L"C:\\p\\sub\\b.ini"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(GrantFileAccessTest, AnUnreadableAccessListIsReportedAndLeftAlone) {
  MakePrivateFile(L"C:\\p\\Pelmo.ini");
  const char damaged[] = "not an access list";
  ASSERT_EQ(::setxattr(Host(L"C:\\p\\Pelmo.ini").c_str(), "user.standin.dacl", damaged, sizeof damaged, 0), 0);

  Outcome outcome = Grant(L"C:\\p\\Pelmo.ini", GENERIC_READ);
  EXPECT_EQ(outcome.result, 1336u);
  EXPECT_EQ(outcome.out, "GetSecurityInfo Error 1336\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(Permissions(L"C:\\p\\Pelmo.ini"), fs::perms::owner_read | fs::perms::owner_write);
}

// Each step after reading the access list may fail: the grant then answers that step's error (not
// success), says which step failed, and leaves the access list as it was.
TEST_F(GrantFileAccessTest, AFailingStepGivesItsErrorAndChangesNothing) {
  struct Case {
    const char* function;
    int succeedFirst;  // LocalAlloc: the access list read takes one block first
    DWORD error;
    std::string err;
  };
  const Case cases[] = {
      {"LocalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY, "Could not allocate memory.\n"},
      {"CreateWellKnownSid", 0, ERROR_INVALID_PARAMETER, "CreateWellKnownSid Error 87"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    MakePrivateFile(L"C:\\p\\Pelmo.ini");
    standin::FailCall(c.function, c.error, c.succeedFirst);
    Outcome outcome = Grant(L"C:\\p\\Pelmo.ini", GENERIC_READ);
    EXPECT_EQ(outcome.result, c.error);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(Permissions(L"C:\\p\\Pelmo.ini"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(AccessEntries(L"C:\\p\\Pelmo.ini"),
              (std::vector<AccessEntry>{{kAdministrators, GRANT_ACCESS, GENERIC_ALL, 0}}));
  }
}

// The grant needs the group's SID only, never its text: a conversion that would fail is not made.
TEST_F(GrantFileAccessTest, TheGrantDoesNotDependOnTheSidAsText) {
  MakePrivateFile(L"C:\\p\\Pelmo.ini");
  standin::FailCall("ConvertSidToStringSidW", ERROR_NOT_ENOUGH_MEMORY, 0);
  Outcome outcome = Grant(L"C:\\p\\Pelmo.ini", GENERIC_READ);
  EXPECT_EQ(outcome.result, ERROR_SUCCESS);
  EXPECT_EQ(outcome.out + outcome.err, "");
  // Read through the permissions: the listing of entries would itself convert SIDs to text.
  using fs::perms;
  EXPECT_EQ(Permissions(L"C:\\p\\Pelmo.ini"),
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}

}  // namespace
