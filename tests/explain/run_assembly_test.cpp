// Which runs the actions of several logs make: the same action in two logs is one, a run's halves in
// the user's and the system account's logs are one run, and one log's runs are told apart.
#include "run_assembly.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "log_reader.h"

namespace msisim {
namespace {

constexpr const char* kRun = "PlmIni-0123456789abcdef0123456789abcdef";

std::string Utf16(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

// An action's frame: start line, stamp, header, run modes.
std::string Action(const std::string& name, const std::string& millisecond, const std::string& product, bool scheduled,
                   const std::string& body) {
  return "-> " + name + " Start: 09:30:00:" + millisecond + "\r\n  => 2026-03-02T09:30:00." + millisecond +
         "Z, library 21.0.0, ProductCode " + product + "\r\n" + std::string(name.size(), '_') + "\n" + name +
         "()\r\n  => Run mode: " + (scheduled ? "MSIRUNMODE_SCHEDULED " : "") + "\r\n" + body;
}

std::string Prepare(const std::string& ms, const std::string& product = "{A}") {
  return Action("PrepareWriteIni", ms, product, false,
                std::string("  => Setting CustomActionData for PlmWriteIniCommit to ") + kRun + "\r\n");
}

std::string Writer(const std::string& ms) {
  return Action("WriteIni", ms, "{A}", true,
                std::string(" => Inifile Temp Document: ") + kRun + "\r\nPlmWriteIni complete\r\n");
}

std::string Commit(const std::string& ms) {
  return Action("WriteIniCommit", ms, "{A}", true,
                std::string(" => Backup set: C:\\T\\") + kRun + "\r\nPlmWriteIniCommit complete\r\n");
}

// The runs of logs given as texts, each log its own stream unless `streams` says otherwise.
std::vector<Run> RunsOf(const std::vector<std::string>& logs, std::vector<std::size_t> streams = {}) {
  LineClassifier classifier;
  LogContents contents;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    std::istringstream in(Utf16(logs[i]));
    LogInfo info;
    ReadLog(in, i, classifier, info, contents);
    if (streams.size() <= i) streams.push_back(i);
  }
  return AssembleRuns(std::move(contents.actions), streams);
}

std::vector<std::vector<std::string>> Names(const std::vector<Run>& runs) {
  std::vector<std::vector<std::string>> names;
  for (const Run& run : runs) {
    names.emplace_back();
    for (const ActionRecord& action : run.actions) names.back().push_back(action.exportName);
  }
  return names;
}

TEST(RunAssembly, TellsRunsApartAndJoinsTheirParts) {
  struct Case {
    const char* name;
    std::vector<std::string> logs;
    std::vector<std::size_t> streams;
    std::vector<std::vector<std::string>> runs;
  };
  const Case cases[] = {
      {"one log, two runs of one product",
       {Prepare("100") + Writer("200") + Commit("300") + Prepare("400")},
       {},
       {{"PlmPrepareWriteIni", "PlmWriteIni", "PlmWriteIniCommit"}, {"PlmPrepareWriteIni"}}},
      {"one log, two products",
       {Prepare("100", "{A}") + Action("PlmSetCustomProperties", "150", "{B}", false, "")},
       {},
       {{"PlmPrepareWriteIni"}, {"PlmSetCustomProperties"}}},
      {"the user's log and the system account's, joined by the run's name",
       {Prepare("100"), Writer("200") + Commit("300")},
       {},
       {{"PlmPrepareWriteIni", "PlmWriteIni", "PlmWriteIniCommit"}}},
      {"the same actions in an action log and in a verbose log, each once",
       {Prepare("100") + Writer("200"), Prepare("100") + Writer("200") + Commit("300")},
       {},
       {{"PlmPrepareWriteIni", "PlmWriteIni", "PlmWriteIniCommit"}}},
      {"a log's rotated part and the log, one stream",
       {Prepare("100"), Writer("200") + Commit("300")},
       {0, 0},
       {{"PlmPrepareWriteIni", "PlmWriteIni", "PlmWriteIniCommit"}}},
      // An immediate action after the script's started another run; a commit of the immediate type
      // runs at once and still belongs to its run.
      {"an immediate action after a deferred one",
       {Writer("200") + Action("PlmSetCustomProperties", "300", "{A}", false, "") +
        Action("WriteIniCommit", "400", "{A}", false, "")},
       {},
       {{"PlmWriteIni"}, {"PlmSetCustomProperties", "PlmWriteIniCommit"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(RunsOf(c.logs, c.streams)), c.runs) << c.name;
  }
}

TEST(RunAssembly, KeepsTheCopyThatSaysMoreAndEveryLogItWasIn) {
  std::vector<msisim::Run> runs = RunsOf({Prepare("100"), Prepare("100") + "  => Writing ini files for Pelmo\r\n"});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].actions.front().prepare.edition, "Pelmo");
  EXPECT_EQ(runs[0].logs, (std::vector<std::size_t>{0, 1}));
}

}  // namespace
}  // namespace msisim
