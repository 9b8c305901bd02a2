/*
 * Maps the action names that start lines give to export names and action kinds, and provides
 * helpers that fill an ActionRecord's name lists and run name. ExportName feeds KindOfAction;
 * AddName is the single place where a name list is capped and deduplicated, and SplitNames builds
 * on it.
 */
#include "action_record.h"

#include <algorithm>
#include <array>
#include <utility>

namespace msisim {

namespace {

// The log names the INI actions without "Plm" (docs/log-format.md); every other action by its
// export's name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kLogNames{{
    {"PrepareWriteIni", "PlmPrepareWriteIni"},
    {"WriteIni", "PlmWriteIni"},
    {"WriteIniRollback", "PlmWriteIniRollback"},
    {"WriteIniCommit", "PlmWriteIniCommit"},
}};

}  // namespace

// The match is exact and case-sensitive, so a mode is found only when the run-mode line gave it as
// a separate word.
bool ActionRecord::InMode(const char* mode) const {
  return std::find(runModes.begin(), runModes.end(), mode) != runModes.end();
}

bool ActionRecord::Scheduled() const { return InMode("MSIRUNMODE_SCHEDULED"); }

// Only the four INI names are renamed. Any other name, including an empty one, comes back
// unchanged: "WriteIni" gives "PlmWriteIni", while "PlmSetCustomProperties" stays as it is.
std::string ExportName(const std::string& logName) {
  for (const auto& [log, name] : kLogNames) {
    if (logName == log) return std::string(name);
  }
  return logName;
}

ActionKind KindOfAction(const std::string& exportName) {
  if (exportName == "PlmPrepareWriteIni") return ActionKind::kPrepare;
  if (exportName == "PlmWriteIni") return ActionKind::kWriter;
  if (exportName == "PlmWriteIniRollback") return ActionKind::kRollback;
  if (exportName == "PlmWriteIniCommit") return ActionKind::kCommit;
  if (exportName == "PelmoSLPUninstall") return ActionKind::kLanguagePackRemoval;
  if (exportName == "PlmSetCustomProperties" || exportName == "PelmoSetSLPDiscipline" ||
      exportName == "PelmoSetSLPInstallDir" || exportName == "PelmoEngineSetInstallDir") {
    return ActionKind::kProperties;
  }
  return ActionKind::kOther;
}

// The lookup is a linear search. Once the list holds kMostNames entries, every further name is
// dropped without notice, even a new one.
void AddName(std::vector<std::string>& names, std::string_view name) {
  if (names.size() < kMostNames && std::find(names.begin(), names.end(), name) == names.end()) {
    names.emplace_back(name);
  }
}

// Empty pieces are skipped and repeats are kept once through AddName, so "A;;B;A;" gives A and B.
std::vector<std::string> SplitNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    std::size_t semicolon = list.find(';');
    if (semicolon != 0) AddName(names, list.substr(0, semicolon));
    list = semicolon == std::string_view::npos ? std::string_view() : list.substr(semicolon + 1);
  }
  return names;
}

std::string RunNameIn(std::string_view text) {
  constexpr std::string_view kPrefix = "PlmIni-";
  constexpr std::size_t kDigits = 32;
  // Every occurrence of the prefix is tried in turn. An early "PlmIni-" followed by uppercase
  // letters, other characters or fewer than 32 digits is passed over in favour of a later one.
  // Whatever follows the 32 digits is ignored.
  for (std::size_t at = text.find(kPrefix); at != std::string_view::npos; at = text.find(kPrefix, at + 1)) {
    std::string_view digits = text.substr(at + kPrefix.size(), kDigits);
    bool hexadecimal = digits.size() == kDigits && std::all_of(digits.begin(), digits.end(), [](char c) {
                         return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                       });
    if (hexadecimal) return std::string(text.substr(at, kPrefix.size() + kDigits));
  }
  return {};
}

}  // namespace msisim
