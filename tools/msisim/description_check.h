// `msisim check`: a description read by the library's own loader and resolved as a first
// installation resolves it, with what would go wrong reported in the form compilers use, so that
// editors and CI pipelines can read it.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "scenario.h"

namespace msisim {

struct Diagnostic {
  enum class Severity { Error, Warning, Note };  // a note says what was checked, and fails nothing
  std::string file;                              // as the user named it
  int line = 1;                                  // 0: the diagnostic names a table and a row, not a place in a text
  int column = 1;
  Severity severity = Severity::Error;
  std::string message;
};

enum class CheckScope {
  Load,        // only whether the description loads (errors only)
  Everything,  // load, document type, conditions, formatted text, properties, keys, paths, text
};

// `propertyAssignments` and `environmentAssignments` are NAME=VALUE texts that replace or add to
// the first installation's properties and environment, `featureAssignments` NAME=STATE texts that
// give features (as `msisim preview` takes them). Throws ScenarioError for a bad
// assignment or a file that cannot be read.
std::vector<Diagnostic> CheckDescription(const std::filesystem::path& description,
                                         const std::vector<std::string>& propertyAssignments,
                                         const std::vector<std::string>& environmentAssignments,
                                         const std::vector<std::string>& featureAssignments, CheckScope scope);

// The same check in a given installation: `scenario` holds its properties, its features' and
// components' states, the folders that exist when the writer runs and the description where
// PlaceDescription put it; `file` names the description in the diagnostics; `alsoSet` names
// properties the installation sets whose values are not known before it runs.
std::vector<Diagnostic> CheckDescriptionIn(const Scenario& scenario, std::string file, const std::string& bytes,
                                           const std::set<std::wstring>& alsoSet, CheckScope scope);

// One line per diagnostic: FILE:LINE:COLUMN: error|warning|note: MESSAGE (FILE: ... without a place).
std::string DiagnosticsText(const std::vector<Diagnostic>& diagnostics);
// A JSON array of {file, line, column, severity, message}, without line and column when there is
// no place.
std::string DiagnosticsJson(const std::vector<Diagnostic>& diagnostics);

}  // namespace msisim
