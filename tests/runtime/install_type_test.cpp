/*
 * Checks how a session's Begin classifies an installation into IT_ flags from the installer's
 * properties, which flag names it logs, and what IsRepair and IsRegistryRepair make of the flags.
 * Each parameterized case starts with ForgetEarlierActions so that no earlier Begin's flags carry
 * over. It then runs one immediate Begin over its property set and compares flags, predicates and
 * the logged line. The history tests follow flags across several Begins, and the predicate test
 * feeds flag sets in directly.
 */
#include "runtime/install_type.h"

#include <gtest/gtest.h>

#include "log_reader.h"
#include "runtime/custom_action_session.h"

namespace {

using namespace runtime;
using testing_support::kLogPath;
using testing_support::LogLines;

// One classification: the properties given to an immediate session, then the expected flags, their
// logged names and the answers of the two predicates.
struct ClassificationCase {
  const char* name;
  std::map<std::wstring, std::wstring> properties;
  std::uint32_t flags;
  // Flag names as the log line writes them, joined by " | " in the order Begin prints them, which
  // need not be the order the flags are listed in flags.
  const wchar_t* names;
  bool repair;
  bool registryRepair;
};

// Prints only the case name, so a failure is reported by name rather than by its property map.
void PrintTo(const ClassificationCase& entry, std::ostream* out) { *out << entry.name; }

class InstallTypeTest : public testing_support::MachineTest, public testing::WithParamInterface<ClassificationCase> {};

TEST_P(InstallTypeTest, ClassifiesTheInstallation) {
  CustomActionSession& session = TheSession();
  // Clears the flags kept from earlier Begins on the shared session; without it a case would add
  // to the previous case's flags, as the history test below shows.
  session.ForgetEarlierActions();
  session.Begin(Immediate(GetParam().properties), L"PrepareWriteIni", L"PelmoCustom.log");
  EXPECT_EQ(session.InstallType(), GetParam().flags);
  EXPECT_EQ(IsRepair(session.InstallType()), GetParam().repair);
  EXPECT_EQ(IsRegistryRepair(session.InstallType()), GetParam().registryRepair);
  std::vector<std::wstring> lines = LogLines(ReadBytes(kLogPath));
  ASSERT_GE(lines.size(), 2u);
  // The classification line is expected next to last in the log, so Begin writes one more line
  // after it; the ASSERT_GE keeps the index from going below zero.
  EXPECT_EQ(lines[lines.size() - 2], std::wstring(L"    => dwInstallType: ") + GetParam().names);
}

// Read as worked cases: without Installed the install is new, and with it the install is
// IT_REINSTALL. REINSTALLMODE is matched case-sensitively, so "omus" adds IT_REPAIRREG, "ecmus"
// adds IT_REPAIRFIL as well, and "OMUS" adds neither. ADDLOCAL, REMOVE of a feature and
// CP_ADDREMOVE give IT_ADDREMOVE, but beside REINSTALL, ADDDEFAULT adds nothing. REMOVE=ALL is
// IT_UNINSTALL, and Installed with only REINSTALLMODE is IT_MAINTENANCE. The last names string
// puts IT_SECONDARY first.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallTypeTest,
    testing::Values(ClassificationCase{"FirstInstallation", {}, IT_NEWINSTALL, L"IT_NEWINSTALL", false, false},
                    ClassificationCase{"ChangeOfFeatures",
                                       {{L"CP_ADDREMOVE", L"1"}, {L"THISUSERHASNOTRUNTHEPRODUTCYET", L"1"}},
                                       IT_NEWINSTALL | IT_ADDREMOVE | IT_NEWUSER,
                                       L"IT_NEWINSTALL | IT_ADDREMOVE | IT_NEWUSER",
                                       false,
                                       false},
                    ClassificationCase{"RegistryRepair",
                                       {{L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"REINSTALLMODE", L"omus"}},
                                       IT_REINSTALL | IT_REPAIRREG,
                                       L"IT_REINSTALL | IT_REPAIRREG",
                                       true,
                                       true},
                    ClassificationCase{"FileRepair",
                                       {{L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"REINSTALLMODE", L"ecmus"}},
                                       IT_REINSTALL | IT_REPAIRFIL | IT_REPAIRREG,
                                       L"IT_REINSTALL | IT_REPAIRFIL | IT_REPAIRREG",
                                       true,
                                       false},
                    ClassificationCase{"CapitalReinstallModeIsNoRepair",
                                       {{L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"REINSTALLMODE", L"OMUS"}},
                                       IT_REINSTALL,
                                       L"IT_REINSTALL",
                                       true,
                                       true},
                    ClassificationCase{"FeatureAddedIsAChangeOfFeatures",
                                       {{L"Installed", L"1"}, {L"ADDLOCAL", L"Extras"}},
                                       IT_REINSTALL | IT_ADDREMOVE,
                                       L"IT_REINSTALL | IT_ADDREMOVE",
                                       false,
                                       false},
                    ClassificationCase{"FeatureRemovedIsAChangeOfFeatures",
                                       {{L"Installed", L"1"}, {L"REMOVE", L"Extras"}, {L"ADDSOURCE", L"Docs"}},
                                       IT_REINSTALL | IT_ADDREMOVE,
                                       L"IT_REINSTALL | IT_ADDREMOVE",
                                       false,
                                       false},
                    ClassificationCase{"FeaturePropertiesBesideReinstallAreARepair",
                                       {{L"Installed", L"1"}, {L"REINSTALL", L"ALL"}, {L"ADDDEFAULT", L"ALL"}},
                                       IT_REINSTALL,
                                       L"IT_REINSTALL",
                                       true,
                                       true},
                    ClassificationCase{"MaintenanceAskingForNothing",
                                       {{L"Installed", L"1"}, {L"REINSTALLMODE", L"omus"}},
                                       IT_REINSTALL | IT_REPAIRREG | IT_MAINTENANCE,
                                       L"IT_REINSTALL | IT_REPAIRREG | IT_MAINTENANCE",
                                       false,
                                       false},
                    ClassificationCase{"MaintenanceWithCpAddRemoveIsAChange",
                                       {{L"Installed", L"1"}, {L"CP_ADDREMOVE", L"1"}},
                                       IT_REINSTALL | IT_ADDREMOVE,
                                       L"IT_REINSTALL | IT_ADDREMOVE",
                                       false,
                                       false},
                    ClassificationCase{"Removal",
                                       {{L"Installed", L"1"}, {L"REMOVE", L"ALL"}},
                                       IT_REINSTALL | IT_UNINSTALL,
                                       L"IT_REINSTALL | IT_UNINSTALL",
                                       false,
                                       false},
                    ClassificationCase{"Patch",
                                       {{L"Installed", L"1"}, {L"PATCH", L"C:\\p.msp"}},
                                       IT_REINSTALL | IT_PATCH,
                                       L"IT_REINSTALL | IT_PATCH",
                                       false,
                                       false},
                    ClassificationCase{"DeploymentRepairPatchRemoveSecondary",
                                       {{L"Installed", L"1"},
                                        {L"NIWSELECTION", L"1"},
                                        {L"BEXPATCHFEATURES", L"x"},
                                        {L"MSIPATCHREMOVE", L"p"},
                                        {L"QOBE_SECONDARY_INSTALL", L"1"}},
                                       IT_REINSTALL | IT_DEPLOYMENT | IT_PATCH | IT_PATCHREMOVE | IT_SECONDARY,
                                       L"IT_SECONDARY | IT_REINSTALL | IT_DEPLOYMENT | IT_PATCH | IT_PATCHREMOVE",
                                       false,
                                       false}),
    [](const auto& info) { return info.param.name; });

class InstallTypeHistoryTest : public testing_support::MachineTest {};

// Flags from successive Begins are ORed, so the second, empty Begin keeps IT_ADDREMOVE from the
// first. A Begin that sees Installed starts again from nothing, so the third gives IT_REINSTALL
// alone and drops IT_NEWINSTALL and IT_ADDREMOVE.
TEST_F(InstallTypeHistoryTest, ALaterClassificationAddsToTheFlagsUnlessInstalledResetsThem) {
  CustomActionSession& session = TheSession();
  session.ForgetEarlierActions();
  session.Begin(Immediate({{L"CP_ADDREMOVE", L"1"}}), L"A", L"PelmoCustom.log");
  session.Begin(Immediate(), L"A", L"PelmoCustom.log");
  EXPECT_EQ(session.InstallType(), IT_NEWINSTALL | IT_ADDREMOVE);
  session.Begin(Immediate({{L"Installed", L"1"}, {L"REINSTALL", L"ALL"}}), L"A", L"PelmoCustom.log");
  EXPECT_EQ(session.InstallType(), IT_REINSTALL);
}

// With every installer call failing, Begin is expected to set no flag, not even the IT_NEWINSTALL
// an empty property set gives, and the log line then ends right after its colon.
TEST_F(InstallTypeHistoryTest, FailingInstallerCallsSetNoFlag) {
  CustomActionSession& session = TheSession();
  session.ForgetEarlierActions();
  MSIHANDLE handle = Immediate();
  // Failing calls are switched on only around Begin and switched off again before the checks.
  standin::FailInstallerCalls(true);
  session.Begin(handle, L"A", L"PelmoCustom.log");
  standin::FailInstallerCalls(false);
  EXPECT_EQ(session.InstallType(), 0u);
  std::vector<std::wstring> lines = LogLines(ReadBytes(kLogPath));
  EXPECT_EQ(lines[lines.size() - 2], L"    => dwInstallType: ");
}

// In the cases here, IsRepair holds only for a nonzero set whose bits all come from IT_REINSTALL,
// IT_REPAIRFIL, IT_REPAIRREG and IT_DEPLOYMENT. IsRegistryRepair is the same but is also false
// once IT_REPAIRFIL is set. For example, IT_REINSTALL | IT_NEWUSER is no repair because of
// IT_NEWUSER.
TEST(InstallTypePredicates, AllowOnlyRepairFlags) {
  EXPECT_FALSE(IsRepair(0));
  EXPECT_FALSE(IsRegistryRepair(0));
  EXPECT_TRUE(IsRepair(IT_DEPLOYMENT));
  EXPECT_TRUE(IsRegistryRepair(IT_REINSTALL | IT_DEPLOYMENT));
  EXPECT_FALSE(IsRepair(IT_REINSTALL | IT_NEWUSER));
  EXPECT_FALSE(IsRegistryRepair(IT_REPAIRFIL));
  EXPECT_TRUE(IsRepair(IT_REPAIRFIL));
}

}  // namespace
