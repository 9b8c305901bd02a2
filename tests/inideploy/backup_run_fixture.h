// A run of the INI deployment with its way back: the prepare action's data for the write, rollback
// and commit actions, a user's product INI file before it, and the backup set afterwards.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "actions/exports.h"
#include "ini_deployment_fixture.h"
#include "inideploy/run_folder.h"
#include "text/unicode.h"

namespace inideploy_test {

// The user's own product INI file: a kept key, keys of their own, a section of their own, ANSI text.
inline constexpr char kUserIni[] =
    "; my settings\r\n[Keys]\r\nKept=user\r\nMine=1\r\n\r\n[Colours]\r\nBack=dark\r\n[Partitions]\r\nUsername=pat\r\n";

// Pelmo.ini exists and gets an access grant; Other.ini does not exist before.
inline constexpr char kDescription[] = R"(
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

inline constexpr wchar_t kOtherIni[] = L"C:\\Program Files\\Pelmo\\Other.ini";

inline Properties Repair() {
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

// Rewrites the set's manifest (UTF-16 with its byte-order mark) through an edit of its text.
inline void EditManifest(RollbackTest& test, const std::wstring& set, const std::function<void(std::wstring&)>& edit) {
  std::wstring manifest = set + L"\\manifest";
  std::wstring text = unicode::FromUtf16LeBytes(std::string_view(test.ReadBytes(manifest)).substr(2));
  edit(text);
  test.WriteBytes(manifest, "\xFF\xFE" + unicode::ToUtf16LeBytes(text));
}

}  // namespace inideploy_test
