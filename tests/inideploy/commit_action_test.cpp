// PlmWriteIniCommit and the clean-up of sets earlier runs abandoned.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "backup_run_fixture.h"
#include "ini_deployment_fixture.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(RollbackTest, ACommitKeepsTheWrittenFilesAndDeletesTheBackup) {
  RunData run = PrepareRun(Repair());
  Write(run.write);
  EXPECT_TRUE(Exists(SetOf(run)));
  std::string written = ReadBytes(kProductIni);
  CommitRun(run);
  EXPECT_FALSE(Exists(SetOf(run)));
  EXPECT_EQ(ReadBytes(kProductIni), written);
  EXPECT_TRUE(Exists(kOtherIni));
  EXPECT_THAT(Log(), HasSubstr(L" => Deleted the backup set " + SetOf(run) + L"\r\n"));
  // After the commit there is nothing to roll back.
  RollBack(run);
  EXPECT_EQ(ReadBytes(kProductIni), written);
}

// A set whose run ended without its rollback or commit (a package without the commit action, a
// failed maintenance run whose rollback the installer skipped) goes at a later run's write, once
// untouched for a day and provably this account's own. Anything else stays.
class AbandonedSetTest;

struct AbandonedCase {
  const char* name;
  // How the earlier run, written and not committed, ended.
  std::function<void(AbandonedSetTest&, const RunData&)> end;
  int hoursUntouched;
  bool deleted;
  // The later run's line about the set, after the set's folder.
  const wchar_t* line;
};

class AbandonedSetTest : public RollbackTest, public ::testing::WithParamInterface<AbandonedCase> {
 public:
  using RollbackTest::RollBack;
  using RollbackTest::SetOf;

  // The set's folder last changed this long before the machine's clock.
  void Age(const std::wstring& set, int hours) {
    SYSTEMTIME now{2026, 1, 0, 4, 12, 0, 0, 0};
    standin::SetClock(now);
    std::tm civil{};
    civil.tm_year = now.wYear - 1900;
    civil.tm_mon = now.wMonth - 1;
    civil.tm_mday = now.wDay;
    civil.tm_hour = now.wHour;
    struct timespec times[2]{};
    times[0].tv_sec = times[1].tv_sec = timegm(&civil) - static_cast<time_t>(hours) * 3600;
    ASSERT_EQ(::utimensat(AT_FDCWD, Host(set).c_str(), times, 0), 0);
  }
};

TEST_P(AbandonedSetTest, GoesOnlyWhenProvablyOwnAndUntouchedForADay) {
  const AbandonedCase& c = GetParam();
  RunData earlier = PrepareRun(Repair());
  Write(earlier.write);
  c.end(*this, earlier);
  ASSERT_TRUE(Exists(SetOf(earlier)));
  Age(SetOf(earlier), c.hoursUntouched);

  RunData later = PrepareRun(Repair());
  Write(later.write);
  EXPECT_EQ(Exists(SetOf(earlier)), !c.deleted);
  // The later run's own set is not an earlier one's.
  EXPECT_TRUE(Exists(SetOf(later)));
  if (*c.line != L'\0') {
    EXPECT_THAT(Log(), HasSubstr(SetOf(earlier) + c.line));
  } else {
    EXPECT_THAT(Log(), Not(HasSubstr(L"set " + SetOf(earlier) + L":")));
    EXPECT_THAT(Log(), Not(HasSubstr(L"abandoned")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    EarlierRuns, AbandonedSetTest,
    ::testing::Values(AbandonedCase{.name = "NotCommittedTwoDaysAgo",
                                    .end = [](AbandonedSetTest&, const RunData&) {},
                                    .hoursUntouched = 48,
                                    .deleted = true,
                                    .line = L", untouched for 48 hours\r\n"},
                      // Another installation's, perhaps running now.
                      AbandonedCase{.name = "NotCommittedAnHourAgo",
                                    .end = [](AbandonedSetTest&, const RunData&) {},
                                    .hoursUntouched = 1,
                                    .deleted = false,
                                    .line = L""},
                      // The set holds the only copy of what the user had.
                      AbandonedCase{.name = "KeptByARollbackThatCouldNotRestore",
                                    .end =
                                        [](AbandonedSetTest& test, const RunData& run) {
                                          for (const auto& entry :
                                               std::filesystem::directory_iterator(test.Host(test.SetOf(run)))) {
                                            if (entry.path().extension() == ".bak")
                                              std::filesystem::remove(entry.path());
                                          }
                                          test.RollBack(run);
                                        },
                                    .hoursUntouched = 48,
                                    .deleted = false,
                                    .line = L": its rollback could not put every file back\r\n"},
                      // As the system account, in a temporary folder users may write to: a junction
                      // named like a run's set leads to a folder of the planter's choosing.
                      AbandonedCase{.name = "ALinkInItsPlace",
                                    .end =
                                        [](AbandonedSetTest& test, const RunData& run) {
                                          std::wstring set = test.SetOf(run);
                                          ASSERT_TRUE(CreateDirectoryW(L"C:\\Victim", nullptr));
                                          ASSERT_TRUE(MoveFileW(set.c_str(), L"C:\\Victim\\set"));
                                          ASSERT_EQ(standin::CreateJunction(set, L"C:\\Victim\\set"),
                                                    static_cast<DWORD>(ERROR_SUCCESS));
                                        },
                                    .hoursUntouched = 48,
                                    .deleted = false,
                                    .line = L": it is a link or not a folder\r\n"},
                      AbandonedCase{.name = "ManifestOfAnotherAccount",
                                    .end =
                                        [](AbandonedSetTest& test, const RunData& run) {
                                          EditManifest(test, test.SetOf(run), [](std::wstring& text) {
                                            text.replace(0, text.find(L"\r\n"), L"account\tS-1-5-21-1-2-3-1001");
                                          });
                                        },
                                    .hoursUntouched = 48,
                                    .deleted = false,
                                    .line = L": PlmWriteIni ran as S-1-5-21-1-2-3-1001"}),
    CaseName<AbandonedCase>);

}  // namespace
}  // namespace inideploy_test
