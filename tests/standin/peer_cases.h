// Windows' answers from Wine's conformance tests (tests/data/peer-wine), read and tallied for the
// replays of the stand-in.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace peer_testing {

// One profile call of a case: its arguments, and the buffers it fills prepared as the conformance
// test prepared them (the asked size plus room to see cells written past it).
struct ProfileCall {
  explicit ProfileCall(const nlohmann::json& call);
  // The text buffer, or null where the test passed none.
  wchar_t* Into() { return nullBuffer ? nullptr : buffer.data(); }

  std::string name;
  std::optional<std::wstring> section, key, fallback, value;
  // The entries joined by NULs and closed by one more.
  std::wstring entries;
  std::optional<std::string> data;
  int number = 0;
  std::uint32_t size = 0;
  std::vector<wchar_t> buffer;
  bool nullBuffer = false;
  std::string structBytes;
};

// Every way a call's answer (its return value, buffers and, unless null, its last error) differs
// from Windows' recorded result.
std::vector<std::string> CompareResult(const nlohmann::json& result, long long ret, std::optional<std::uint32_t> error,
                                       const ProfileCall& call);

// The cases of one file whose scope is "in".
std::vector<nlohmann::json> InScopeCases(const std::string& fileName);

// Counts agreement. A case may differ only when it is known to (a reason is given for it); every
// other difference fails the test, and a known case that agrees after all fails it too, so the
// list of known differences stays true.
class Tally {
 public:
  Tally(std::string what, std::map<std::string, std::string> knownDifferences)
      : what_(std::move(what)), known_(std::move(knownDifferences)) {}

  void Add(const nlohmann::json& peerCase, const std::vector<std::string>& differences);
  // Prints the counts and the known differences, and fails for every unexpected outcome.
  void Report() const;

 private:
  std::string what_;
  std::map<std::string, std::string> known_;
  int total_ = 0, agreeing_ = 0, todoTotal_ = 0, todoAgreeing_ = 0;
  std::vector<std::string> knownSeen_;
  std::vector<std::string> failures_;
};

}  // namespace peer_testing
