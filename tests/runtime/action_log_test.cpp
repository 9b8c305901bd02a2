#include "runtime/action_log.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "actions/action_frame.h"
#include "actions/exports.h"
#include "log_reader.h"
#include "runtime/custom_action_session.h"
#include "runtime/library_version.h"

namespace {

using testing::ElementsAre;
using testing_support::kLogPath;
using testing_support::LogLines;
using testing_support::Utf16;

class ActionLogTest : public testing_support::MachineTest {
 protected:
  std::vector<std::wstring> Lines() { return LogLines(ReadBytes(kLogPath)); }
  runtime::CustomActionSession& session = runtime::TheSession();
};

TEST_F(ActionLogTest, DeferredActionWritesStartLineHeaderRunModesAndCustomActionData) {
  standin::SetClock(SYSTEMTIME{2026, 3, 2, 9, 7, 8, 9, 65});
  standin::SessionSetup setup;
  setup.deferred = true;
  setup.properties[L"CustomActionData"] = L"a;b";
  setup.properties[L"ProductCode"] = L"{6F1C2A4E-3B5D-4E7F-8A91-2C3D4E5F6A7B}";
  setup.runModes = {MSIRUNMODE_COMMIT, MSIRUNMODE_ADMIN};
  session.Begin(standin::OpenSession(setup), L"WriteIni", L"PelmoCustom.log");

  std::string bytes = ReadBytes(kLogPath);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // A deferred action is told only of the scheduled, rollback and commit modes.
  // After the start line: the date and time, the library's version and the product.
  EXPECT_THAT(Lines(),
              ElementsAre(L"-> WriteIni Start: 07:08:09:065",
                          L"  => 2026-03-09T07:08:09.065Z, library " + std::wstring(runtime::kLibraryVersionW) +
                              L", ProductCode {6F1C2A4E-3B5D-4E7F-8A91-2C3D4E5F6A7B}",
                          L"________\nWriteIni()", L"  => Run mode: MSIRUNMODE_SCHEDULED MSIRUNMODE_COMMIT ",
                          L"    => Get: CustomActionData: a;b"));
}

TEST_F(ActionLogTest, ImmediateActionLogsTheInstallTypeBetweenRunModesAndCustomActionData) {
  session.Begin(Immediate(), L"PlmSetCustomProperties", L"PelmoCustom.log");
  std::vector<std::wstring> lines = Lines();
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[3], L"  => Run mode: ");
  EXPECT_EQ(lines[4], L"    => Get: REINSTALLMODE: ");
  EXPECT_EQ(lines[5], L"    => Condition \"NOT Installed\" evaluates as TRUE");
  EXPECT_EQ(lines[14], L"    => dwInstallType: IT_NEWINSTALL");
  EXPECT_EQ(lines[15], L"    => Get: CustomActionData: ");
}

TEST_F(ActionLogTest, RuleHasOneUnderscorePerCharacterOfTheActionName) {
  for (std::size_t length : {1u, 8u, 79u, 80u}) {
    std::wstring name(length, L'x');
    session.Begin(Deferred(L""), name, L"PelmoCustom.log");
    EXPECT_EQ(Lines().at(Lines().size() - 3), std::wstring(length, L'_') + L"\n" + name + L"()") << length;
  }
}

TEST_F(ActionLogTest, EachMessageAddsTwoBytesPerCharacterAndTheLineEnd) {
  session.Begin(Deferred(L""), L"WriteIni", L"PelmoCustom.log");
  for (std::wstring message : {L"", L"x", L" => a message with \u00e9 and 100% data"}) {
    auto before = ReadBytes(kLogPath).size();
    session.LogLine(L"%s", message);
    EXPECT_EQ(ReadBytes(kLogPath).size() - before, 2 * (message.size() + 2));
  }
  EXPECT_EQ(Lines().back(), L" => a message with \u00e9 and 100% data");
}

TEST_F(ActionLogTest, AnEightBitLogIsReplacedAndAUnicodeLogIsAppendedTo) {
  WriteBytes(kLogPath, "old 8-bit log\r\n");
  session.Begin(Deferred(L""), L"WriteIni", L"PelmoCustom.log");
  EXPECT_EQ(Lines().front(), L"-> WriteIni Start: 12:00:00:000");

  std::size_t linesOfFirstRun = Lines().size();
  session.Begin(Deferred(L""), L"WriteIni", L"PelmoCustom.log");
  EXPECT_EQ(Lines().size(), 2 * linesOfFirstRun);
  EXPECT_EQ(ReadBytes(kLogPath).substr(0, 2), "\xFF\xFE");
}

// A log the action cannot trust is left exactly as it is, whatever it points at or shares its bytes
// with: the action logs under the next free name and says why.
struct PassedOverCase {
  const char* name;
  void (*plant)();
  const wchar_t* reason;
};

class PassedOverLogTest : public ActionLogTest, public testing::WithParamInterface<PassedOverCase> {};

TEST_P(PassedOverLogTest, IsNeitherWrittenNorMovedAndAnotherNameIsUsed) {
  WriteBytes(L"C:\\Victim\\system.log", "\xFF\xFE");
  GetParam().plant();
  std::string victimBefore = ReadBytes(L"C:\\Victim\\system.log");
  session.Begin(Deferred(L""), L"WriteIni", L"PelmoCustom.log");
  session.LogLine(L"a line");

  EXPECT_EQ(ReadBytes(L"C:\\Victim\\system.log"), victimBefore);
  std::vector<std::wstring> lines = LogLines(ReadBytes(L"C:\\Temp\\PelmoCustom-2.log"));
  EXPECT_THAT(
      lines, testing::Contains(testing::HasSubstr(std::wstring(L"!=> Passed over the log C:\\Temp\\PelmoCustom.log: ") +
                                                  GetParam().reason + L"; logging to C:\\Temp\\PelmoCustom-2.log")));
  EXPECT_THAT(lines, testing::Contains(L"a line"));
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PassedOverLogTest,
    testing::Values(PassedOverCase{"SymbolicLink",
                                   [] {
                                     std::filesystem::create_symlink(standin::HostPath(L"C:\\Victim\\system.log"),
                                                                     standin::HostPath(kLogPath));
                                   },
                                   L"it is a link"},
                    PassedOverCase{"HardLink",
                                   [] { ASSERT_TRUE(CreateHardLinkW(kLogPath, L"C:\\Victim\\system.log", nullptr)); },
                                   L"it has another name"}),
    [](const testing::TestParamInfo<PassedOverCase>& info) { return std::string(info.param.name); });

// Where the system has no GetTempPath2W (Wine 8, Windows before 2022) the system account's log and
// backup sets go to the shared temporary folder, and its log says so.
TEST_F(ActionLogTest, AsTheSystemAccountALogWithoutGetTempPath2WSaysWhereItGoes) {
  standin::MachineSetup setup = setup_;
  setup.systemAccount = true;
  for (bool withoutTempPath2 : {false, true}) {
    setup.withoutTempPath2 = withoutTempPath2;
    ResetMachine(setup);
    session.Begin(Deferred(L""), L"WriteIni", L"PelmoCustom.log");
    std::wstring note =
        L"  => This system has no GetTempPath2W: the log and the backup sets go to C:\\Temp\\, which "
        L"GetTempPathW gives";
    std::vector<std::wstring> lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), note), withoutTempPath2 ? 1 : 0);
  }
}

TEST_F(ActionLogTest, AnEmptyExistingLogGetsUtf16TextWithoutByteOrderMark) {
  WriteBytes(kLogPath, "");
  EXPECT_TRUE(runtime::AppendLogLine(kLogPath, L"ab").Ok());
  EXPECT_EQ(ReadBytes(kLogPath), Utf16(L"ab\r\n"));
}

TEST_F(ActionLogTest, ALogHeldWithoutSharingLosesTheLineAndTheActionGoesOn) {
  session.Begin(Deferred(L""), L"WriteIni", L"PelmoCustom.log");
  std::string before = ReadBytes(kLogPath);
  HANDLE holder = CreateFileW(kLogPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  session.LogLine(L"lost");
  EXPECT_EQ(PlmWriteIni(Deferred(L"")), 0u);
  EXPECT_EQ(ReadBytes(kLogPath), before);
  CloseHandle(holder);
}

// An action holds its log open while it runs; the next one, perhaps in another process, must be
// able to open it without sharing or move it aside, also after an action that failed.
// Lines wait in memory while the log is held, but an action that dies keeps on disk every failure
// line and every line logged before its latest call to the installer (which may be the call that
// never returns).
TEST_F(ActionLogTest, AnActionThatDiesKeepsItsFailureLinesAndWhatCameBeforeAnInstallerCall) {
  struct Case {
    const wchar_t* line;
    bool callsTheInstaller;
  };
  for (Case killed : {Case{L" !=> Failed to write C:\\x.ini, error 5", false}, Case{L"  => plain line", true}}) {
    EXPECT_EXIT(
        {
          session.Begin(Deferred(L""), L"WriteIni", L"PelmoCustom.log");
          session.LogLine(L"%s", std::wstring(killed.line));
          if (killed.callsTheInstaller) static_cast<void>(session.EvaluateCondition(L"Installed"));
          session.LogLine(L"  => a line that may be lost");
          std::_Exit(3);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_THAT(Lines(), testing::Contains(std::wstring(killed.line)));
  }
}

TEST_F(ActionLogTest, AnActionLetsGoOfItsLogWhenItEnds) {
  const actions::ActionWork works[] = {[](runtime::CustomActionSession& action) { action.LogLine(L"done"); },
                                       [](runtime::CustomActionSession& action) {
                                         action.LogLine(L"stopping");
                                         throw std::runtime_error("stopped");
                                       }};
  for (actions::ActionWork work : works) {
    actions::RunAction(Deferred(L""), L"WriteIni", work);
    HANDLE next =
        CreateFileW(kLogPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(next, INVALID_HANDLE_VALUE);
    if (next != INVALID_HANDLE_VALUE) CloseHandle(next);
  }
  EXPECT_THAT(Lines(), ::testing::IsSupersetOf({L"done", L"stopping", L" !=> WriteIni failed: stopped"}));
}

// The installer's log gets an action's lines several to a message; none may be lost or reordered,
// at a message's limit, around a property change or when the action fails.
TEST_F(ActionLogTest, TheInstallersLogGetsEveryLineOfAnActionInOrder) {
  const actions::ActionWork work = [](runtime::CustomActionSession& action) {
    for (int line = 0; line < 500; ++line) action.LogLine(L"line %d of a long action", line);
    static_cast<void>(action.SetProperty(L"SEEN", L"1"));
    action.LogLine(L"after the property");
    throw std::runtime_error("stopped");
  };
  MSIHANDLE handle = Deferred(L"");
  actions::RunAction(handle, L"WriteIni", work);
  EXPECT_EQ(standin::InstallerLogMessages(handle), Lines());
  EXPECT_THAT(Lines(), ::testing::IsSupersetOf({L"line 499 of a long action", L" !=> WriteIni failed: stopped"}));
}

TEST_F(ActionLogTest, WithoutATemporaryFolderTheLogGoesToTheRootOfTheCurrentDrive) {
  standin::SetTempFolder(L"");
  session.Begin(Deferred(L""), L"WriteIni", L"PelmoCustom.log");
  EXPECT_EQ(session.LogPath(), L"\\PelmoCustom.log");
  EXPECT_EQ(LogLines(ReadBytes(L"C:\\PelmoCustom.log")).front(), L"-> WriteIni Start: 12:00:00:000");
}

}  // namespace
