// The way back from the write action: a failed or cancelled installation leaves every file the
// write action changed as it was, whatever point the write action reached.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <vector>

#include "actions/exports.h"
#include "ini_deployment_test.h"
#include "inideploy/local_files.h"
#include "platform/unicode.h"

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
 public:
  // The machine's files, for cases that tamper with them from outside the test's body.
  using IniDeploymentTest::Host;
  using IniDeploymentTest::ReadBytes;
  using IniDeploymentTest::WriteBytes;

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
  // The run's backup set, in the temporary folder of the account the deferred actions run as.
  static std::wstring SetOf(const RunData& run) { return inideploy::RunFolder(run.commit); }

  // The machine is as it was before the run: the user's file byte for byte with its access list,
  // no file the run created, no backup left.
  void ExpectAsBefore(const RunData& run) {
    EXPECT_EQ(ReadBytes(kProductIni), kUserIni);
    EXPECT_FALSE(EveryUserMay(kProductIni, GENERIC_WRITE));
    EXPECT_FALSE(Exists(kOtherIni));
    EXPECT_FALSE(Exists(SetOf(run)));
  }
};

TEST_F(RollbackTest, AFailedRepairRestoresTheUsersIniFile) {
  RunData run = PrepareRun(Repair());
  // The prepare action deletes nothing: a repair cancelled before the write loses no setting.
  EXPECT_EQ(ReadBytes(kProductIni), kUserIni);
  // The rollback gets the set and the files the write action may change; the commit the set.
  EXPECT_EQ(run.rollback, run.commit + L";Target=" + kProductIni + L";Target=" + kOtherIni + L";");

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
                             // Before the first backup is complete: nothing has changed yet. The log's
                             // own check reads its access list first.
                             KillCase{"WhileTakingTheFirstBackup", {}, "GetSecurityInfo", 1},
                             KillCase{"BeforeTheFirstManifestIsInPlace", {}, "SetFileInformationByHandle"},
                             // A repair stopped before the file's new content was in place. The first
                             // flush is the backup set's manifest.
                             KillCase{"RepairBeforeTheWrittenFileIsInPlace", Repair(), "FlushFileBuffers", 1,
                                      L"  ==> File: "},
                             // Both files written, the access grant half done.
                             KillCase{"WhileGrantingAccess", {}, "SetEntriesInAclW"},
                             // The first change of an access list puts the file's own on its new content.
                             KillCase{"RepairWhileGrantingAccess", Repair(), "SetSecurityInfo", 1, L"  ==> File: "}),
                         CaseName<KillCase>);

TEST_F(RollbackTest, ARollbackWithoutABackupOrRunTwiceChangesNothing) {
  RunData never = PrepareRun(Repair());
  RollBack(never);
  EXPECT_EQ(ReadBytes(kProductIni), kUserIni);
  EXPECT_THAT(Log(), HasSubstr(L" => No backup set in " + SetOf(never) + L", nothing to roll back\r\n"));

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

TEST_F(RollbackTest, ABackupSetInATemporaryFolderWithASeparatorReachesRollbackAndCommitWhole) {
  const std::wstring temp = L"C:\\Temp\\a;b\\";
  standin::MachineSetup setup = setup_;
  setup.tempFolder = temp;
  ResetMachine(setup);
  auto backupSet = [&](const RunData& run) {
    std::wstring folder = SetOf(run);
    EXPECT_EQ(folder.rfind(temp, 0), 0u) << testing::PrintToString(folder);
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
  WriteBytes(SetOf(run), "in the way");
  Write(run.write);
  EXPECT_THAT(Log(), HasSubstr(std::wstring(L"  !=> Failed to back up ") + kProductIni));
  // The user's own keys and sections stay; the description's keys are written over them.
  EXPECT_EQ(IniText(kProductIni),
            L"[Keys]\nKept=user\nMine=1\nFresh=new\n[Colours]\nBack=dark\n[Partitions]\nUsername=pat\n");
}

// The backup set lies in a folder; what the rollback and the commit act on comes from their own
// data. Someone who could write in the set (an edited manifest, a backup name that leaves the set,
// a link put inside) changes nothing outside the write action's targets.
class TamperedSetTest;

struct TamperCase {
  const char* name;
  // Done to the set of a written, not yet rolled back or committed run.
  std::function<void(TamperedSetTest&, const std::wstring& set)> tamper;
  bool commit;
  const wchar_t* refusal;
};

constexpr wchar_t kVictim[] = L"C:\\Victim\\secret.ini";
constexpr char kVictimBytes[] = "[Secret]\r\nKey=only mine\r\n";

class TamperedSetTest : public RollbackTest, public ::testing::WithParamInterface<TamperCase> {};

// Rewrites the set's manifest (UTF-16 with its byte-order mark) through an edit of its text.
void EditManifest(RollbackTest& test, const std::wstring& set, const std::function<void(std::wstring&)>& edit) {
  std::wstring manifest = set + L"\\manifest";
  std::wstring text = unicode::FromUtf16LeBytes(std::string_view(test.ReadBytes(manifest)).substr(2));
  edit(text);
  test.WriteBytes(manifest, "\xFF\xFE" + unicode::ToUtf16LeBytes(text));
}

TEST_P(TamperedSetTest, ChangesNothingOutsideTheTargets) {
  const TamperCase& c = GetParam();
  WriteBytes(kVictim, kVictimBytes);
  RunData run = PrepareRun({});
  Write(run.write);
  std::string written = ReadBytes(kProductIni);
  c.tamper(*this, SetOf(run));

  if (c.commit) {
    CommitRun(run);
    EXPECT_EQ(ReadBytes(kProductIni), written);
  } else {
    RollBack(run);
  }
  EXPECT_EQ(ReadBytes(kVictim), kVictimBytes);
  EXPECT_THAT(Log(), HasSubstr(c.refusal));
}

INSTANTIATE_TEST_SUITE_P(
    Tampering, TamperedSetTest,
    ::testing::Values(
        TamperCase{"ManifestNamesAnotherFileToRemove",
                   [](TamperedSetTest& test, const std::wstring& set) {
                     EditManifest(test, set, [](std::wstring& text) {
                       text += L"absent\t\t\t" + std::wstring(kVictim) + L"\r\n";
                     });
                   },
                   false, L"  !=> Not rolling back C:\\Victim\\secret.ini: the write action was not to change it\r\n"},
        TamperCase{"ManifestNamesAnotherFileToOverwrite",
                   [](TamperedSetTest& test, const std::wstring& set) {
                     EditManifest(test, set, [](std::wstring& text) {
                       text += L"existed\t1.bak\t\t" + std::wstring(kVictim) + L"\r\n";
                     });
                   },
                   false, L"  !=> Not rolling back C:\\Victim\\secret.ini: the write action was not to change it\r\n"},
        // The target would get the bytes of a file outside the set.
        TamperCase{"BackupNameLeavesTheSet",
                   [](TamperedSetTest& test, const std::wstring& set) {
                     EditManifest(test, set, [](std::wstring& text) {
                       text.replace(text.find(L"\t1.bak\t"), 7, L"\t..\\..\\Victim\\secret.ini\t");
                     });
                   },
                   false, L"  !=> Unreadable backup entry: existed\\t..\\..\\Victim\\secret.ini\\t"},
        // A rollback in another identity than the writer's (an impersonated one for a writer that
        // ran as the system account) would act with other rights than the run had.
        TamperCase{"SetOfAnotherAccount",
                   [](TamperedSetTest& test, const std::wstring& set) {
                     EditManifest(test, set, [](std::wstring& text) {
                       text.replace(0, text.find(L"\r\n"), L"account\tS-1-5-18");
                     });
                   },
                   false, L"!=> Not rolling back the backup set "},
        // A folder of someone else's, linked into the set under a name of the run's and another.
        TamperCase{"LinkInTheSetAtCommit",
                   [](TamperedSetTest& test, const std::wstring& set) {
                     std::filesystem::create_directory_symlink(test.Host(L"C:\\Victim"), test.Host(set + L"\\9.bak"));
                     std::filesystem::create_directory_symlink(test.Host(L"C:\\Victim"), test.Host(set + L"\\other"));
                   },
                   true, L"!=> Failed to delete the backup set "},
        TamperCase{"LinkInTheSetAtRollback",
                   [](TamperedSetTest& test, const std::wstring& set) {
                     std::filesystem::create_directory_symlink(test.Host(L"C:\\Victim"), test.Host(set + L"\\other"));
                   },
                   false, L"!=> Failed to delete the backup set "}),
    CaseName<TamperCase>);

// Entries the write action never recorded: the lines a path with line breaks and tabs once carried
// into the manifest (Extra.ini's folder comes from USERDATA, a property a standard user may set),
// and lines added to it. The installation runs as the system account; the user's own Pelmo.ini
// holds bytes of their choosing, Other.ini is a program file. After the rollback the targets are
// as they were, no other file has changed, and neither the user's bytes nor an access list of
// their choosing has reached the program file.
struct ForgedEntryCase {
  const char* name;
  // The user's value of USERDATA.
  std::wstring userData;
  // A line added to the written manifest; none when empty.
  std::wstring addedLine;
  std::wstring refusal;
  // Entries that share a backup are all left out: their files stay as written, the set keeps them.
  bool sharesABackup = false;
};

constexpr char kForgeryDescription[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]">
    <Section Name="Keys"><Data Key="Fresh">new</Data></Section>
  </File>
  <File Name="Other.ini" Path="[INSTALLDIR]">
    <Section Name="Paths"><Data Key="Root">[INSTALLDIR]</Data></Section>
  </File>
  <File Name="Extra.ini" Path="[USERDATA]\">
    <Section Name="Keys"><Data Key="Fresh">new</Data></Section>
  </File>)";

constexpr wchar_t kUserData[] = L"C:\\Users\\pat\\Data";
constexpr wchar_t kExtraIni[] = L"C:\\Users\\pat\\Data\\Extra.ini";
constexpr char kProgramIni[] = "[Paths]\r\nRoot=C:\\Pelmo\\\r\nLicensed=yes\r\n";
// A file of the user's, which a backup name leaving the set would put over the program file.
constexpr wchar_t kPlanted[] = L"C:\\Users\\pat\\planted.ini";
constexpr char kPlantedBytes[] = "[Paths]\r\nRoot=C:\\Users\\pat\\mine\\\r\n";
// Authenticated Users with full access, in the manifest's hex: an access list of the user's choosing.
constexpr wchar_t kUsersAcl[] = L"02001c000100000000001400ff011f0001010000000000050b000000";

class ForgedEntryTest : public RollbackTest, public ::testing::WithParamInterface<ForgedEntryCase> {
 protected:
  void SetUp() override {
    RollbackTest::SetUp();
    standin::MachineSetup setup = setup_;
    setup.systemAccount = true;
    ResetMachine(setup);
    PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kForgeryDescription);
    MakeFolder(kUserData);
    WriteBytes(kOtherIni, kProgramIni);
    WriteBytes(kPlanted, kPlantedBytes);
  }

  // The file's access list in its binary layout; empty without one.
  static std::string Dacl(const std::wstring& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                    nullptr, &descriptor),
              ERROR_SUCCESS);
    ACL_SIZE_INFORMATION size{};
    std::string bytes;
    if (dacl != nullptr && GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) {
      bytes.assign(reinterpret_cast<const char*>(dacl), size.AclBytesInUse + size.AclBytesFree);
    }
    LocalFree(descriptor);
    return bytes;
  }
};

TEST_P(ForgedEntryTest, PutsBackOnlyWhatTheRunRecorded) {
  const ForgedEntryCase& c = GetParam();
  std::string userDacl = Dacl(kProductIni);
  std::string programDacl = Dacl(kOtherIni);
  RunData run = PrepareRun({{L"USERDATA", c.userData}});
  Write(run.write);
  std::string writtenUserIni = ReadBytes(kProductIni);
  std::string writtenProgramIni = ReadBytes(kOtherIni);
  ASSERT_NE(writtenProgramIni, kProgramIni);
  if (!c.addedLine.empty()) {
    EditManifest(*this, SetOf(run), [&](std::wstring& text) { text += c.addedLine + L"\r\n"; });
  }

  RollBack(run);
  EXPECT_THAT(Log(), HasSubstr(c.refusal));
  EXPECT_EQ(ReadBytes(kPlanted), kPlantedBytes);
  EXPECT_FALSE(Exists(kExtraIni));
  EXPECT_FALSE(EveryUserMay(kOtherIni, FILE_ALL_ACCESS));
  EXPECT_EQ(Exists(SetOf(run)), c.sharesABackup);
  if (c.sharesABackup) {
    EXPECT_EQ(ReadBytes(kProductIni), writtenUserIni);
    EXPECT_EQ(ReadBytes(kOtherIni), writtenProgramIni);
    EXPECT_EQ(ReadBytes(SetOf(run) + L"\\1.bak"), kUserIni);
    EXPECT_EQ(ReadBytes(SetOf(run) + L"\\2.bak"), kProgramIni);
    return;
  }
  EXPECT_EQ(ReadBytes(kProductIni), kUserIni);
  EXPECT_EQ(ReadBytes(kOtherIni), kProgramIni);
  EXPECT_EQ(Dacl(kProductIni), userDacl);
  EXPECT_EQ(Dacl(kOtherIni), programDacl);
}

// Names the program file with the backup of the user's file (1.bak), with these backup name and
// access list fields, as an earlier version wrote an entry (without its protection).
std::wstring AddedEntry(const std::wstring& backupName, const std::wstring& accessList) {
  return L"existed\t" + backupName + L"\t" + accessList + L"\t" + kOtherIni;
}

INSTANTIATE_TEST_SUITE_P(
    Forgeries, ForgedEntryTest,
    ::testing::Values(
        ForgedEntryCase{
            "LineBreaksInAPathProperty",
            std::wstring(kUserData) + L"\r\n" + AddedEntry(L"1.bak", kUsersAcl) + L"\r\nabsent\t\t\t" + kUserData, L"",
            L"  !=> Refused C:\\Users\\pat\\Data\\r\\nexisted\\t1.bak\\t" + std::wstring(kUsersAcl) +
                L"\\tC:\\Program Files\\Pelmo\\Other.ini\\r\\nabsent\\t\\t\\tC:\\Users\\pat\\Data\\Extra.ini: "
                L"the path holds a control character\r\n"},
        // The set lies in the run's folder in the temporary folder: three folders up is C:\.
        ForgedEntryCase{"BackupNameLeavingTheSet", kUserData, AddedEntry(L"..\\..\\..\\Users\\pat\\planted.ini", L""),
                        L"  !=> Unreadable backup entry: existed\\t..\\..\\..\\Users\\pat\\planted.ini\\t\\t" +
                            std::wstring(kOtherIni) + L"\r\n"},
        ForgedEntryCase{"AbsoluteBackupName", kUserData, AddedEntry(kPlanted, L""),
                        L"  !=> Unreadable backup entry: existed\\t" + std::wstring(kPlanted) + L"\\t\\t"},
        ForgedEntryCase{
            "AccessListLongerThanItStates", kUserData, AddedEntry(L"1.bak", std::wstring(kUsersAcl) + L"00000000"),
            L"  !=> Unreadable backup entry: existed\\t1.bak\\t" + std::wstring(kUsersAcl) + L"00000000\\t"},
        // Two entries where the list holds one.
        ForgedEntryCase{"InvalidAccessList", kUserData,
                        AddedEntry(L"1.bak", L"02001c0002" + std::wstring(kUsersAcl).substr(10)),
                        L"  !=> Unreadable backup entry: existed\\t1.bak\\t02001c0002"},
        // The protection is one of the two words the writer records.
        ForgedEntryCase{
            "UnknownProtection", kUserData, L"existed\t1.bak\t" + std::wstring(kUsersAcl) + L"\tshared\t" + kOtherIni,
            L"  !=> Unreadable backup entry: existed\\t1.bak\\t" + std::wstring(kUsersAcl) + L"\\tshared\\t"},
        ForgedEntryCase{"BackupNamedTwice", kUserData, AddedEntry(L"1.bak", kUsersAcl),
                        L"  !=> Not using the backup entry of C:\\Program Files\\Pelmo\\Other.ini: another entry names "
                        L"the same file or the same backup\r\n",
                        true}),
    CaseName<ForgedEntryCase>);

// Run as the system account, the rollback puts back nothing through a link: the user swapped
// their folder for a junction to a folder of the system's after the write.
TEST_F(RollbackTest, ARollbackAsTheSystemAccountFollowsNoLinkToItsTargets) {
  standin::MachineSetup setup = setup_;
  setup.systemAccount = true;
  ResetMachine(setup);
  SetUp();
  WriteBytes(kVictim, kVictimBytes);
  RunData run = PrepareRun({});
  Write(run.write);
  std::filesystem::remove_all(Host(kUserFolder));
  std::filesystem::create_directory_symlink(Host(L"C:\\Victim"), Host(L"C:\\Users\\pat\\Pelmo"));
  WriteBytes(L"C:\\Victim\\Pelmo.ini", kVictimBytes);

  RollBack(run);
  EXPECT_EQ(ReadBytes(L"C:\\Victim\\Pelmo.ini"), kVictimBytes);
  EXPECT_THAT(Log(), HasSubstr(std::wstring(L"  !=> Refused ") + kProductIni +
                               L": it is a link or is reached through one\r\n"));
}

// A failed repair by an administrator puts a file an administrator kept from every user back as it
// was: with its protected list, not with what its folder passes on (every user may read below
// Program Files).
TEST_F(RollbackTest, ARollbackPutsAProtectedAccessListBackProtected) {
  standin::MachineSetup setup = setup_;
  setup.accounts = {{L"ann", standin::AccountKind::Administrator}, {L"pat", standin::AccountKind::StandardUser}};
  setup.processAccount = L"ann";
  ResetMachine(setup);
  // Read only from a folder only administrators may change, as an elevated run reads it.
  const std::wstring documents = std::wstring(kInstallFolder) + L"Docs\\";
  PutDescription(documents + L"inifile.xml", kDescription);
  WriteBytes(kProductIni, kUserIni);
  WriteBytes(kOtherIni, kProgramIni);
  // The list an administrator sets on a file no user may read.
  ASSERT_TRUE(testing_support::KeepFromEveryUser(kOtherIni));
  ASSERT_FALSE(standin::AccessAllowed(L"pat", kOtherIni, GENERIC_READ));

  Properties repair = Repair();
  repair[L"INI_FILE_DOCUMENT"] = documents;
  RunData run = PrepareRun(repair);
  Write(run.write);
  ASSERT_NE(ReadBytes(kOtherIni), kProgramIni);
  RollBack(run);

  EXPECT_EQ(ReadBytes(kOtherIni), kProgramIni);
  EXPECT_FALSE(standin::AccessAllowed(L"pat", kOtherIni, GENERIC_READ));
  PACL restored = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(kOtherIni, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &restored,
                                  nullptr, &descriptor),
            ERROR_SUCCESS);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  EXPECT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_NE(control & SE_DACL_PROTECTED, 0);
  LocalFree(descriptor);
}

// An elevated administrator's failed installation. Its unelevated processes carry the same SID and
// may rename what lies in its temporary folder: they move the run's folder aside and put a set of
// their own, with backups of their choosing, where the set was. The rollback refuses that set
// rather than restore those backups over the administrator's files.
TEST_F(RollbackTest, AnElevatedRollbackRefusesASetItsUnelevatedProcessesPutInPlace) {
  standin::MachineSetup setup = setup_;
  setup.accounts = {{L"ann", standin::AccountKind::Administrator}};
  setup.processAccount = L"ann";
  ResetMachine(setup);
  SetUp();
  // A description only the administrators may change, which the elevated run reads.
  PutDescription(std::wstring(kInstallFolder) + L"inifile.xml", kDescription);
  RunData run = PrepareRun({{L"INI_FILE_DOCUMENT", kInstallFolder}});
  Write(run.write);
  std::wstring set = SetOf(run);
  std::wstring temp = standin::TempFolderOf(L"ann");
  ASSERT_TRUE(set.starts_with(temp));
  std::wstring top = set.substr(0, set.find(L'\\', temp.size()));
  constexpr char kForged[] = "[Keys]\r\nKept=forged\r\n";

  ASSERT_TRUE(standin::Impersonate(standin::UnelevatedAccount(L"ann")));
  EXPECT_TRUE(MoveFileW(top.c_str(), (top + L".aside").c_str()));
  // The folders from the one moved aside down to the set, made anew.
  for (std::size_t at = top.size();; at = std::min(set.find(L'\\', at + 1), set.size())) {
    EXPECT_TRUE(CreateDirectoryW(set.substr(0, at).c_str(), nullptr));
    if (at == set.size()) break;
  }
  // The manifest the run wrote (its form is no secret), each backup it names replaced.
  std::filesystem::path moved = Host(top + L".aside" + set.substr(top.size()));
  for (const auto& entry : std::filesystem::directory_iterator(moved)) {
    std::wstring name = entry.path().filename().wstring();
    std::string bytes = name == L"manifest" ? ReadBytes(top + L".aside" + set.substr(top.size()) + L"\\manifest")
                                            : std::string(kForged);
    HANDLE file = CreateFileW((set + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
  }
  ASSERT_TRUE(standin::Impersonate(std::nullopt));

  RollBack(run);
  EXPECT_NE(ReadBytes(kProductIni), kForged);
  EXPECT_THAT(testing_support::FromUtf16(ReadBytes(temp + L"PelmoCustom.log")),
              HasSubstr(L" !=> Refused the backup set " + set + L": it may be changed by " +
                        standin::AccountSid(L"ann") + L"\r\n"));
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
    ::testing::Values(AbandonedCase{"NotCommittedTwoDaysAgo", [](AbandonedSetTest&, const RunData&) {}, 48, true,
                                    L", untouched for 48 hours\r\n"},
                      // Another installation's, perhaps running now.
                      AbandonedCase{"NotCommittedAnHourAgo", [](AbandonedSetTest&, const RunData&) {}, 1, false, L""},
                      // The set holds the only copy of what the user had.
                      AbandonedCase{"KeptByARollbackThatCouldNotRestore",
                                    [](AbandonedSetTest& test, const RunData& run) {
                                      for (const auto& entry :
                                           std::filesystem::directory_iterator(test.Host(test.SetOf(run)))) {
                                        if (entry.path().extension() == ".bak") std::filesystem::remove(entry.path());
                                      }
                                      test.RollBack(run);
                                    },
                                    48, false, L": its rollback could not put every file back\r\n"},
                      AbandonedCase{"ManifestOfAnotherAccount",
                                    [](AbandonedSetTest& test, const RunData& run) {
                                      EditManifest(test, test.SetOf(run), [](std::wstring& text) {
                                        text.replace(0, text.find(L"\r\n"), L"account\tS-1-5-21-1-2-3-1001");
                                      });
                                    },
                                    48, false, L": PlmWriteIni ran as S-1-5-21-1-2-3-1001"}),
    CaseName<AbandonedCase>);

}  // namespace
}  // namespace inideploy_test
