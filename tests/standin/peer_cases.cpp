#include "peer_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace peer_testing {

using nlohmann::json;

std::vector<json> InScopeCases(const std::string& fileName) {
  std::ifstream in(std::filesystem::path(PEER_WINE_DIR) / fileName);
  EXPECT_TRUE(in) << "cannot read " << fileName << " in " << PEER_WINE_DIR;
  std::vector<json> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    json peerCase = json::parse(line);
    if (peerCase["scope"].get<std::string>() == "in") cases.push_back(std::move(peerCase));
  }
  return cases;
}

void Tally::Add(const json& peerCase, const std::vector<std::string>& differences) {
  std::string id = peerCase["id"].get<std::string>();
  bool todo = peerCase["todo_wine"].get<bool>();
  bool agrees = differences.empty();
  ++total_;
  agreeing_ += agrees;
  todoTotal_ += todo;
  todoAgreeing_ += todo && agrees;
  // Two records may share an id (the same line asserted twice); a known difference covers both.
  bool known = known_.contains(id);
  if (known) {
    if (agrees) failures_.push_back(id + " agrees now: take it off the known differences");
    if (std::find(knownSeen_.begin(), knownSeen_.end(), id) == knownSeen_.end()) knownSeen_.push_back(id);
    return;
  }
  for (const std::string& difference : differences) failures_.push_back(id + ": " + difference);
}

void Tally::Report() const {
  std::cout << what_ << ": " << agreeing_ << " of " << total_ << " cases agree with Windows (" << todoAgreeing_
            << " of the " << todoTotal_ << " where Wine differs from Windows)\n";
  for (const auto& [id, reason] : known_) {
    bool seen = std::find(knownSeen_.begin(), knownSeen_.end(), id) != knownSeen_.end();
    if (seen) std::cout << "  known difference " << id << ": " << reason << "\n";
    if (!seen) ADD_FAILURE() << what_ << ": known difference " << id << " is no longer a case";
  }
  for (const std::string& failure : failures_) ADD_FAILURE() << what_ << " " << failure;
  EXPECT_GT(total_, 0);
}

}  // namespace peer_testing
