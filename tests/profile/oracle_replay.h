// Replays the recorded profile cases, against the stand-in or through the INI engine alone: builds
// the initial file, makes the calls in order and lists every way the results or the final bytes
// differ from the record.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "test_machine.h"

namespace profile_testing {

struct Differences {
  // Return values, texts, buffer contents, dumps and the final bytes.
  std::vector<std::string> results;
  // The last error after each call.
  std::vector<std::string> lastErrors;
};

// Every recorded case. Where this project decided against the recorded answer, the case carries
// the outcome of that decision instead; a decision whose case is no longer recorded fails the test.
std::vector<nlohmann::json> RecordedCases();

// Runs the case with its file in the given Windows folder (which must exist and be empty).
Differences ReplayCase(const nlohmann::json& testCase, const std::wstring& folder);

// Runs the case through the INI engine: the file's bytes in, each read and write as the engine
// makes it, the bytes a write leaves out. Last errors belong to the platform and are not kept, and
// so does finding the file: a case whose file lies in a folder of its own is not run (nullopt).
std::optional<Differences> ReplayCaseThroughEngine(const nlohmann::json& testCase);

using testing_support::BytesOfHex;
using testing_support::HexOf;

}  // namespace profile_testing
