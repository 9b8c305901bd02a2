// What a machine in the field does to the INI deployment: files held, read-only or missing, a
// full disk, a broken description, a refused grant. Every action still returns 0, the log says
// what failed and why, and nothing but the INI file being written changes, never by halves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "../ini_deployment_fixture.h"
#include "actions/exports.h"

namespace inideploy_test {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

constexpr char kOldIni[] = "[S]\r\nK=old\r\n";
constexpr char kNewIni[] = "[S]\r\nK=new\r\nL=two\r\n";
constexpr char kDescription[] = R"(
  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" AddACE="yes">
    <Section Name="S"><Data Key="K">new</Data><Data Key="L">two</Data></Section>
  </File>)";

// Every file of the machine's drive C: outside the temporary folder, by host path, with its bytes.
std::map<fs::path, std::string> MachineFiles(const fs::path& root, const fs::path& temp) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root / "c")) {
    if (!entry.is_regular_file() || entry.path().string().starts_with(temp.string())) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path()] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

class FieldFaultTest;

struct FaultCase {
  const char* name;
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
  // Stages the fault; the description and the old INI file are in place before.
  std::function<void(FieldFaultTest&)> stage;
  // Texts of the run's trace (action log and installer log together) naming the failure.
  std::vector<std::wstring> failureTexts;
  // What the INI file holds afterwards: the old text or the new one, never anything between;
  // null when there is no file.
  const char* iniAfter;
};

class FieldFaultTest : public IniDeploymentTest, public ::testing::WithParamInterface<FaultCase> {
 public:
  using IniDeploymentTest::Host;
  using IniDeploymentTest::PutDescription;
  using IniDeploymentTest::WriteBytes;

  // A file held open by another process with this share mode, for the length of the test.
  void Hold(const std::wstring& path, DWORD shareMode) {
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, shareMode, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    held_.push_back(held);
  }
  void TearDown() override {
    for (HANDLE held : held_) CloseHandle(held);
    IniDeploymentTest::TearDown();
  }

  std::wstring Trace() const {
    std::wstring trace = Exists(kLog) ? Log() : L"";
    for (const std::wstring& line : installerLog_) trace += L"\n[installer] " + line;
    return trace;
  }

  // Both actions as an installer runs them, keeping what each sent to the installer's log.
  void Run() {
    MSIHANDLE immediate = Immediate(FirstInstall());
    EXPECT_EQ(PlmPrepareWriteIni(immediate), 0u);
    std::wstring actionData = standin::Property(immediate, L"PlmWriteIni").value_or(L"");
    for (std::wstring& line : standin::InstallerLogMessages(immediate)) installerLog_.push_back(std::move(line));
    if (afterPrepare_) afterPrepare_();
    MSIHANDLE deferred = Deferred(actionData);
    EXPECT_EQ(PlmWriteIni(deferred), 0u);
    for (std::wstring& line : standin::InstallerLogMessages(deferred)) installerLog_.push_back(std::move(line));
  }

  std::function<void()> afterPrepare_;

 private:
  std::vector<HANDLE> held_;
  std::vector<std::wstring> installerLog_;
};

// The ".tmp" files in the machine: a run must leave none of its own behind.
std::set<fs::path> TemporaryNames(const fs::path& root) {
  std::set<fs::path> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() == ".tmp") names.insert(entry.path());
  }
  return names;
}

TEST_P(FieldFaultTest, IsNamedWithItsCauseAndChangesNothingElse) {
  PutDescription(std::wstring(kDocumentFolder) + L"inifile.xml", kDescription);
  WriteBytes(kProductIni, kOldIni);
  GetParam().stage(*this);
  fs::path temp = Host(L"C:\\Temp");
  auto before = MachineFiles(root_, temp);
  auto temporaryBefore = TemporaryNames(root_);

  Run();

  for (const std::wstring& text : GetParam().failureTexts) EXPECT_THAT(Trace(), HasSubstr(text));
  auto after = MachineFiles(root_, temp);
  after.erase(Host(kProductIni));
  before.erase(Host(kProductIni));
  EXPECT_EQ(after, before) << "a file other than the INI file changed";
  if (GetParam().iniAfter == nullptr) {
    EXPECT_FALSE(Exists(kProductIni));
  } else {
    EXPECT_EQ(ReadBytes(kProductIni), GetParam().iniAfter);
  }
  // Nothing is left half-written or behind: no temporary ".tmp" file, no copy set aside.
  EXPECT_EQ(TemporaryNames(root_), temporaryBefore);
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

const std::wstring kIni = L"C:\\Users\\pat\\Pelmo\\Pelmo.ini";

INSTANTIATE_TEST_SUITE_P(
    Faults, FieldFaultTest,
    ::testing::Values(
        FaultCase{.name = "LogHeld",
                  .stage =
                      [](FieldFaultTest& t) {
                        t.WriteBytes(L"C:\\Temp\\PelmoCustom.log", "\xFF\xFE");
                        t.Hold(L"C:\\Temp\\PelmoCustom.log", 0);
                      },
                  .failureTexts = {L"[installer]  !=> Failed to write C:\\Temp\\PelmoCustom.log, error 32",
                                   L"[installer] PlmWriteIni complete"},
                  .iniAfter = kNewIni},
        FaultCase{.name = "IniHeldWithoutWriteSharing",
                  .stage = [](FieldFaultTest& t) { t.Hold(kIni, FILE_SHARE_READ); },
                  .failureTexts = {L"        !=> Failed to write key K to " + kIni + L", error 32"},
                  .iniAfter = kOldIni},
        FaultCase{.name = "IniReadOnly",
                  .stage = [](FieldFaultTest&) { SetFileAttributesW(kIni.c_str(), FILE_ATTRIBUTE_READONLY); },
                  .failureTexts = {L"        !=> Failed to write key K to " + kIni + L", error 5"},
                  .iniAfter = kOldIni},
        FaultCase{.name = "IniFolderMissing",
                  .stage = [](FieldFaultTest& t) { fs::remove_all(t.Host(L"C:\\Users\\pat\\Pelmo")); },
                  .failureTexts = {L"        !=> Failed to write key K to " + kIni + L", error 3"},
                  .iniAfter = nullptr},
        FaultCase{.name = "DiskFullMidWrite",
                  .stage = [](FieldFaultTest& t) { t.afterPrepare_ = [] { standin::SetDiskSpace(5); }; },
                  .failureTexts = {L"    !=> Failed to write " + kIni + L", error 112: it keeps its former content"},
                  .iniAfter = kOldIni},
        FaultCase{
            .name = "DescriptionMalformed",
            .stage = [](FieldFaultTest& t) { t.WriteBytes(L"C:\\Docs\\inifile.xml", "<IniFile>\r\n<File Name="); },
            .failureTexts = {L" !=> Failed to load C:\\Docs\\inifile.xml: line 2, column "},
            .iniAfter = kOldIni},
        FaultCase{.name = "DescriptionInvalid",
                  .stage =
                      [](FieldFaultTest& t) {
                        t.PutDescription(L"C:\\Docs\\inifile.xml",
                                         R"(<File Name="Pelmo.ini" Path="[UserDataCacheFolder]"/>)");
                      },
                  .failureTexts = {L" !=> Failed to load C:\\Docs\\inifile.xml: line 15, column "},
                  .iniAfter = kOldIni},
        FaultCase{.name = "DescriptionUnreadable",
                  .stage = [](FieldFaultTest& t) { t.Hold(L"C:\\Docs\\inifile.xml", 0); },
                  .failureTexts = {L" !=> Failed to read C:\\Docs\\inifile.xml, error 32\r\n"},
                  .iniAfter = kOldIni},
        FaultCase{.name = "GrantRefused",
                  .stage = [](FieldFaultTest&) { standin::RefuseAccessChanges(kIni); },
                  .failureTexts = {L"    !=> Failed to grant GENERIC_WRITE on " + kIni + L", error 5"},
                  .iniAfter = kNewIni}),
    CaseName<FaultCase>);

}  // namespace
}  // namespace inideploy_test
