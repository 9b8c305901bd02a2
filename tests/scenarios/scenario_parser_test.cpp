// What the scenario keys that stand for a whole situation set up: a standard user's repair and an
// older system. (What the parser refuses is checked by the scenarios in bad/.)
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "scenario.h"

namespace {

constexpr char kRepair[] = R"({
  "accounts": { "ann": "standard" },
  "repair_by": "ann",
  "properties": { "REINSTALLMODE": "vamus" },
  "actions": [
    "PlmSetCustomProperties",
    { "name": "PlmPrepareWriteIni", "run_modes": ["MSIRUNMODE_MAINTENANCE", "MSIRUNMODE_LOGENABLED"] },
    { "name": "PlmWriteIniRollback", "rollback": true },
    { "name": "PlmWriteIni", "deferred": true },
    { "name": "PlmWriteIniCommit", "commit": true, "impersonate": true }
  ]
})";

TEST(ScenarioParser, ARepairByAStandardUserRunsTheDeferredActionsAsTheSystemAccount) {
  msisim::Scenario scenario = msisim::ParseScenario(kRepair);
  ASSERT_TRUE(scenario.accounts);
  EXPECT_EQ(scenario.accounts->runsAs, L"ann");
  // The immediate actions run in maintenance mode, each once, beside the modes the scenario names.
  for (std::size_t i : {0u, 1u}) {
    const std::vector<MSIRUNMODE>& modes = scenario.actions[i].runModes;
    EXPECT_EQ(std::count(modes.begin(), modes.end(), MSIRUNMODE_MAINTENANCE), 1) << scenario.actions[i].name;
  }
  EXPECT_EQ(scenario.actions[1].runModes.size(), 2u);
  // Deferred ones do not impersonate, unless the scenario says they do.
  EXPECT_FALSE(scenario.actions[2].impersonate);
  EXPECT_FALSE(scenario.actions[3].impersonate);
  EXPECT_TRUE(scenario.actions[4].impersonate);
  EXPECT_TRUE(scenario.actions[2].runModes.empty());
  // What the installer sets for the repair, the scenario's own value first.
  EXPECT_EQ(scenario.properties[L"REINSTALL"], L"ALL");
  EXPECT_EQ(scenario.properties[L"REINSTALLMODE"], L"vamus");
  EXPECT_EQ(scenario.properties[L"ALLUSERS"], L"1");
  EXPECT_FALSE(scenario.properties[L"Installed"].empty());
}

TEST(ScenarioParser, AnOlderSystemLacksGetTempPath2) {
  for (auto [machine, lacks] : {std::pair{R"({})", false}, std::pair{R"({ "get_temp_path2": true })", false},
                                std::pair{R"({ "get_temp_path2": false })", true}}) {
    msisim::Scenario scenario =
        msisim::ParseScenario(std::string(R"({ "actions": ["PlmSetCustomProperties"], "machine": )") + machine + "}");
    EXPECT_EQ(scenario.withoutTempPath2, lacks) << machine;
  }
}

// A feature or component takes its states by name or number; what the scenario leaves out is
// absent before the run and asked for nothing.
TEST(ScenarioParser, FeaturesAndComponentsTakeTheirStatesByNameOrNumber) {
  msisim::Scenario scenario = msisim::ParseScenario(R"({
    "actions": ["PlmPrepareWriteIni"],
    "features": { "Help": { "requested": "local" }, "Tools": { "installed": 3, "requested": -1 } },
    "components": { "HelpFiles": { "installed": "local", "requested": "source" } }
  })");
  auto states = [](const standin::ItemState& s) { return std::pair{s.installed, s.action}; };
  EXPECT_EQ(states(scenario.features.at(L"Help")), std::pair(INSTALLSTATE_ABSENT, INSTALLSTATE_LOCAL));
  EXPECT_EQ(states(scenario.features.at(L"Tools")), std::pair(INSTALLSTATE_LOCAL, INSTALLSTATE_UNKNOWN));
  EXPECT_EQ(states(scenario.components.at(L"HelpFiles")), std::pair(INSTALLSTATE_LOCAL, INSTALLSTATE_SOURCE));
}

// --feature NAME=STATE asks for a state and keeps an installed state the scenario gave.
TEST(ScenarioParser, FeatureAssignmentsSetTheRequestedState) {
  std::map<std::wstring, standin::ItemState> features{{L"Tools", {INSTALLSTATE_LOCAL, INSTALLSTATE_UNKNOWN}}};
  msisim::ApplyFeatureAssignments(features, {"Tools=absent", "Help=4", "Help=local"}, INSTALLSTATE_ABSENT);
  EXPECT_EQ(features.at(L"Tools").installed, INSTALLSTATE_LOCAL);
  EXPECT_EQ(features.at(L"Tools").action, INSTALLSTATE_ABSENT);
  EXPECT_EQ(features.at(L"Help").installed, INSTALLSTATE_ABSENT);
  EXPECT_EQ(features.at(L"Help").action, INSTALLSTATE_LOCAL);
  for (const char* bad : {"Help", "=local", "Help=on", "Help=0"}) {
    EXPECT_THROW(msisim::ApplyFeatureAssignments(features, {bad}, INSTALLSTATE_ABSENT), msisim::ScenarioError) << bad;
  }
}

}  // namespace
