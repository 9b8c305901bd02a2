// The way back from the write action: a failed or cancelled installation leaves every file the
// write action changed as it was, whatever point the write action reached.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "actions/exports.h"
#include "ini_deployment_test.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The user's own product INI file: a kept key, keys of their own, a section of their own, ANSI text.
constexpr char kUserIni[] =
    "; my settings\r\n[Keys]\r\nKept=user\r\nMine=1\r\n\r\n[Colours]\r\nBack=dark\r\n[Partitions]\r\nUsername=pat\r\n";

// Pelmo.ini exists and gets an access grant; Other.ini does not exist before.
constexpr char kDescription[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes" AddACE="yes">
    <Section Name="Keys">
      <Data Key="Kept" Overwrite="no">new</Data>
      <Data Key="Fresh">new</Data>
    </Section>
  </File>
  <File Name="Other.ini" Path="[INSTALLDIR]" Unicode="yes" AddACE="yes">
    <Section Name="Paths">
      <Data Key="Root">[INSTALLDIR]</Data>
    </Section>
  </File>)";

constexpr wchar_t kOtherIni[] = L"C:\\Program Files\\Pelmo\\Other.ini";

Properties Repair() {
  return {{L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"REINSTALLMODE", L"ecmus"}, {L"Reinstalled", L"TRUE"}};
}

// What PlmPrepareWriteIni hands the three deferred actions.
struct RunData {
  std::wstring write;
  std::wstring rollback;
  std::wstring commit;
};

class RollbackTest : public IniDeploymentTest {
 protected:
  void SetUp() override {
    IniDeploymentTest::SetUp();
    PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kDescription);
    WriteBytes(kProductIni, kUserIni);
  }

  RunData PrepareRun(const Properties& situation) {
    MSIHANDLE session = Immediate(FirstInstall(situation));
    EXPECT_EQ(PlmPrepareWriteIni(session), 0u);
    return {standin::Property(session, L"PlmWriteIni").value_or(L""),
            standin::Property(session, L"PlmWriteIniRollback").value_or(L""),
            standin::Property(session, L"PlmWriteIniCommit").value_or(L"")};
  }

  void RollBack(const RunData& run) { EXPECT_EQ(PlmWriteIniRollback(Deferred(run.rollback)), 0u); }
  void CommitRun(const RunData& run) { EXPECT_EQ(PlmWriteIniCommit(Deferred(run.commit)), 0u); }

  // The machine is as it was before the run: the user's file byte for byte with its access list,
  // no file the run created, no backup left.
  void ExpectAsBefore(const RunData& run) {
    EXPECT_EQ(ReadBytes(kProductIni), kUserIni);
    EXPECT_FALSE(EveryUserMay(kProductIni, GENERIC_WRITE));
    EXPECT_FALSE(Exists(kOtherIni));
    EXPECT_FALSE(Exists(run.rollback));
  }
};

TEST_F(RollbackTest, AFailedRepairRestoresTheUsersIniFile) {
  RunData run = PrepareRun(Repair());
  // The prepare action deletes nothing: a repair cancelled before the write loses no setting.
  EXPECT_EQ(ReadBytes(kProductIni), kUserIni);
  EXPECT_EQ(run.rollback, run.commit);

  Write(run.write);
  // The repair writes in place: the user's own keys and sections and the kept key stay.
  EXPECT_EQ(IniText(kProductIni),
            L"[Keys]\nKept=user\nMine=1\nFresh=new\n[Colours]\nBack=dark\n[Partitions]\nUsername=pat\n");
  EXPECT_TRUE(EveryUserMay(kProductIni, GENERIC_WRITE));
  EXPECT_THAT(Log(), Not(HasSubstr(L"  => Deleted ")));

  RollBack(run);
  ExpectAsBefore(run);
  EXPECT_THAT(Log(), HasSubstr(std::wstring(L"  => Restored ") + kProductIni + L"\r\n"));
  EXPECT_THAT(Log(), HasSubstr(std::wstring(L"  => Removed ") + kOtherIni + L", it did not exist before\r\n"));
}

TEST_F(RollbackTest, AFailedFirstInstallationRestoresAnExistingIniFile) {
  RunData run = PrepareRun({});
  Write(run.write);
  EXPECT_EQ(IniText(kOtherIni), L"[Paths]\nRoot=C:\\Program Files\\Pelmo\\\n");
  RollBack(run);
  ExpectAsBefore(run);
}

struct KillCase {
  const char* name;
  Properties situation;
  // The stand-in function whose call stops the write action, after this many calls of it.
  const char* function;
  std::size_t callsLetThrough = 0;
  // What the action did before it stopped.
  const wchar_t* loggedBeforeStop = L"";
};

class KilledWriteTest : public RollbackTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledWriteTest, RollingBackAfterTheWriteActionStoppedRestoresAConsistentState) {
  RunData run = PrepareRun(GetParam().situation);
  standin::ThrowOnNextCall(GetParam().function, "stopped", GetParam().callsLetThrough);
  EXPECT_EQ(PlmWriteIni(Deferred(run.write)), static_cast<UINT>(ERROR_INSTALL_FAILURE));
  EXPECT_THAT(Log(), HasSubstr(L" !=> WriteIni failed: stopped"));
  EXPECT_THAT(Log(), HasSubstr(GetParam().loggedBeforeStop));
  RollBack(run);
  ExpectAsBefore(run);
}

INSTANTIATE_TEST_SUITE_P(Points, KilledWriteTest,
                         ::testing::Values(
                             // Before the first backup is complete: nothing has changed yet.
                             KillCase{"WhileCopyingTheFirstBackup", {}, "CopyFileW"},
                             KillCase{"BeforeTheFirstManifestIsInPlace", {}, "MoveFileExW"},
                             // A repair stopped before the file's new content was in place. The first
                             // flush is the backup set's manifest.
                             KillCase{"RepairBeforeTheWrittenFileIsInPlace", Repair(), "FlushFileBuffers", 1,
                                      L"  ==> File: "},
                             // Both files written, the access grant half done.
                             KillCase{"WhileGrantingAccess", {}, "SetEntriesInAclW"},
                             KillCase{"RepairWhileGrantingAccess", Repair(), "SetNamedSecurityInfoW"}),
                         CaseName<KillCase>);

TEST_F(RollbackTest, ARollbackWithoutABackupOrRunTwiceChangesNothing) {
  RunData never = PrepareRun(Repair());
  RollBack(never);
  EXPECT_EQ(ReadBytes(kProductIni), kUserIni);
  EXPECT_THAT(Log(), HasSubstr(L" => No backup set in " + never.rollback + L", nothing to roll back\r\n"));

  RunData run = PrepareRun(Repair());
  Write(run.write);
  RollBack(run);
  // The user changes the file after the rollback; a second rollback must not undo that.
  WriteBytes(kProductIni, "[Keys]\r\nKept=later\r\n");
  RollBack(run);
  EXPECT_EQ(ReadBytes(kProductIni), "[Keys]\r\nKept=later\r\n");
  EXPECT_FALSE(Exists(kOtherIni));
}

TEST_F(RollbackTest, ACommitKeepsTheWrittenFilesAndDeletesTheBackup) {
  RunData run = PrepareRun(Repair());
  Write(run.write);
  EXPECT_TRUE(Exists(run.commit));
  std::string written = ReadBytes(kProductIni);
  CommitRun(run);
  EXPECT_FALSE(Exists(run.commit));
  EXPECT_EQ(ReadBytes(kProductIni), written);
  EXPECT_TRUE(Exists(kOtherIni));
  EXPECT_THAT(Log(), HasSubstr(L" => Deleted the backup set " + run.commit + L"\r\n"));
  // After the commit there is nothing to roll back.
  RollBack(run);
  EXPECT_EQ(ReadBytes(kProductIni), written);
}

TEST_F(RollbackTest, ABackupSetInATemporaryFolderWithASeparatorReachesRollbackAndCommitWhole) {
  const std::wstring temp = L"C:\\Temp\\a;b\\";
  standin::MachineSetup setup = setup_;
  setup.tempFolder = temp;
  ResetMachine(setup);
  auto backupSet = [&](const RunData& run) {
    std::wstring folder = run.rollback;
    std::size_t escape = folder.find(L"|s");
    if (escape != std::wstring::npos) folder.replace(escape, 2, L";");
    EXPECT_EQ(folder.rfind(temp, 0), 0u) << testing::PrintToString(run.rollback);
    return folder;
  };

  RunData failed = PrepareRun({});
  Write(failed.write);
  EXPECT_TRUE(Exists(backupSet(failed)));
  RollBack(failed);
  EXPECT_EQ(ReadBytes(kProductIni), kUserIni);
  EXPECT_FALSE(Exists(kOtherIni));
  EXPECT_FALSE(Exists(backupSet(failed)));

  RunData succeeded = PrepareRun({});
  Write(succeeded.write);
  std::string written = ReadBytes(kProductIni);
  CommitRun(succeeded);
  EXPECT_FALSE(Exists(backupSet(succeeded)));
  EXPECT_EQ(ReadBytes(kProductIni), written);
  std::wstring log = testing_support::FromUtf16(ReadBytes(temp + L"PelmoCustom.log"));
  EXPECT_THAT(log, HasSubstr(L" => Deleted the backup set " + backupSet(succeeded) + L"\r\n"));
}

TEST_F(RollbackTest, AFileWhoseBackupCannotBeTakenIsStillWrittenInPlace) {
  RunData run = PrepareRun(Repair());
  // A file holding the backup set's name leaves no room for the set.
  WriteBytes(run.rollback, "in the way");
  Write(run.write);
  EXPECT_THAT(Log(), HasSubstr(std::wstring(L"  !=> Failed to back up ") + kProductIni));
  // The user's own keys and sections stay; the description's keys are written over them.
  EXPECT_EQ(IniText(kProductIni),
            L"[Keys]\nKept=user\nMine=1\nFresh=new\n[Colours]\nBack=dark\n[Partitions]\nUsername=pat\n");
}

}  // namespace
}  // namespace inideploy_test
