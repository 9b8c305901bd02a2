/*
 * Runs every exported custom action entry point through the same three parameterized checks. The
 * first checks that its log opens under its action name. The second checks that it answers zero to
 * a zero handle, to a session without properties, to garbled deferred data and to failing
 * installer calls. The third checks that an error thrown inside it is logged and answered with its
 * own failure code. Each ExportCase ties the test name, the function to call and the name the log
 * shows, and the instantiation turns the name into the test's suffix.
 */
#include "actions/exports.h"

#include <gmock/gmock.h>

#include "../runtime/log_reader.h"

namespace {

using testing::Contains;
using testing_support::kLogPath;
using testing_support::LogLines;

using Export = UINT (*)(MSIHANDLE);

// actionName is the name the log uses, which can differ from the export: PlmWriteIni logs as
// WriteIni.
struct ExportCase {
  const char* name;
  Export entry;
  const wchar_t* actionName;
  // What the installer is told when the action's work throws.
  UINT onError = ERROR_INSTALL_FAILURE;
};

const ExportCase kExports[] = {
    {"PelmoEngineSetInstallDir", PelmoEngineSetInstallDir, L"PelmoEngineSetInstallDir"},
    {"PelmoSLPUninstall", PelmoSLPUninstall, L"PelmoSLPUninstall"},
    {"PelmoSetSLPDiscipline", PelmoSetSLPDiscipline, L"PelmoSetSLPDiscipline"},
    {"PelmoSetSLPInstallDir", PelmoSetSLPInstallDir, L"PelmoSetSLPInstallDir"},
    {"PlmPrepareWriteIni", PlmPrepareWriteIni, L"PrepareWriteIni"},
    {"PlmSetCustomProperties", PlmSetCustomProperties, L"PlmSetCustomProperties"},
    {"PlmWriteIni", PlmWriteIni, L"WriteIni"},
    // A failing rollback or commit action would stop the installer's rollback or completion.
    {"PlmWriteIniRollback", PlmWriteIniRollback, L"WriteIniRollback", ERROR_SUCCESS},
    {"PlmWriteIniCommit", PlmWriteIniCommit, L"WriteIniCommit", ERROR_SUCCESS},
};

// gtest finds this through argument lookup, so failure messages show the export's name instead of
// the struct's bytes.
void PrintTo(const ExportCase& entry, std::ostream* out) { *out << entry.name; }

class ExportTest : public testing_support::MachineTest, public testing::WithParamInterface<ExportCase> {};

TEST_P(ExportTest, StartsItsLogUnderItsActionName) {
  EXPECT_EQ(GetParam().entry(Immediate()), 0u);
  EXPECT_EQ(LogLines(ReadBytes(kLogPath)).front(),
            std::wstring(L"-> ") + GetParam().actionName + L" Start: 12:00:00:000");
}

TEST_P(ExportTest, ReturnsZeroOnAZeroHandleMissingPropertiesAndFailingInstallerCalls) {
  EXPECT_EQ(GetParam().entry(0), 0u);
  EXPECT_EQ(GetParam().entry(Immediate()), 0u);
  // Deferred data that cannot be parsed must still end in zero, not in an error.
  EXPECT_EQ(GetParam().entry(Deferred(L";;garbled;;;")), 0u);
  MSIHANDLE handle = Immediate({{L"Installed", L"1"}});
  standin::FailInstallerCalls(true);
  EXPECT_EQ(GetParam().entry(handle), 0u);
  standin::FailInstallerCalls(false);
}

TEST_P(ExportTest, AnErrorInsideTheActionIsLoggedAndReportedAsTheActionAnswersFailures) {
  MSIHANDLE handle = Immediate();
  standin::ThrowOnNextCall("MsiGetPropertyW", "injected failure");
  EXPECT_EQ(GetParam().entry(handle), GetParam().onError);
  EXPECT_THAT(LogLines(ReadBytes(kLogPath)),
              Contains(std::wstring(L" !=> ") + GetParam().actionName + L" failed: injected failure"));
  EXPECT_EQ(GetParam().entry(handle), 0u);
}

// The generated test names end in each export's name, for example
// All/ExportTest.StartsItsLogUnderItsActionName/PlmWriteIni.
INSTANTIATE_TEST_SUITE_P(All, ExportTest, testing::ValuesIn(kExports),
                         [](const auto& info) { return info.param.name; });

}  // namespace
