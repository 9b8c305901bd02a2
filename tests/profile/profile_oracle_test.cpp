// Every recorded profile case replayed against the stand-in, and through the INI engine alone.
// Where this project decided against the recorded answer, the case carries the outcome of that
// decision instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "oracle_replay.h"
#include "test_machine.h"
#include "text/unicode.h"

namespace {

using nlohmann::json;

class ProfileOracle : public testing_support::MachineTest {};

TEST_F(ProfileOracle, EveryRecordedCaseAgrees) {
  int total = 0, agreeing = 0, resultsAgreeing = 0, errorsAgreeing = 0;
  for (const json& testCase : profile_testing::RecordedCases()) {
    std::string id = testCase["id"].get<std::string>();
    std::wstring folder = L"C:\\probe\\" + unicode::FromUtf8(id) + L"\\";
    std::filesystem::create_directories(Host(folder));

    profile_testing::Differences differences = profile_testing::ReplayCase(testCase, folder);
    ++total;
    resultsAgreeing += differences.results.empty();
    errorsAgreeing += differences.lastErrors.empty();
    agreeing += differences.results.empty() && differences.lastErrors.empty();
    for (const std::string& difference : differences.results) ADD_FAILURE() << id << ": " << difference;
    for (const std::string& difference : differences.lastErrors) ADD_FAILURE() << id << ": " << difference;
  }
  std::cout << "profile cases: " << agreeing << " of " << total << " agree (results and bytes " << resultsAgreeing
            << ", last error " << errorsAgreeing << ")\n";
  EXPECT_GT(total, 0);
}

// The engine alone gives every read's buffer and count and every file's bytes, from bytes in.
TEST(ProfileOracleThroughEngine, EveryRecordedCaseAgrees) {
  int total = 0, replayed = 0;
  for (const json& testCase : profile_testing::RecordedCases()) {
    ++total;
    std::optional<profile_testing::Differences> differences = profile_testing::ReplayCaseThroughEngine(testCase);
    if (!differences) continue;
    ++replayed;
    for (const std::string& difference : differences->results) {
      ADD_FAILURE() << testCase["id"].get<std::string>() << ": " << difference;
    }
  }
  std::cout << "profile cases through the INI engine: " << replayed << " of " << total
            << " replayed (the others are about finding the file)\n";
  EXPECT_GT(replayed, total / 2);
}

}  // namespace
