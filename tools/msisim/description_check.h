// `msisim check`: a description read by the library's own loader and resolved as a first
// installation resolves it, with what would go wrong reported in the form compilers use, so that
// editors and CI pipelines can read it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace msisim {

struct Diagnostic {
  enum class Severity { Error, Warning };
  std::string file;  // as the user named it
  int line = 1;
  int column = 1;
  Severity severity = Severity::Error;
  std::string message;
};

enum class CheckScope {
  Load,        // only whether the description loads (errors only)
  Everything,  // load, document type, conditions, formatted text, properties, keys, paths, text
};

// `propertyAssignments` are NAME=VALUE texts that replace or add to the first installation's
// properties (as `msisim preview` takes them). Throws ScenarioError for a bad assignment or a file
// that cannot be read.
std::vector<Diagnostic> CheckDescription(const std::filesystem::path& description,
                                         const std::vector<std::string>& propertyAssignments, CheckScope scope);

// One line per diagnostic: FILE:LINE:COLUMN: error|warning: MESSAGE.
std::string DiagnosticsText(const std::vector<Diagnostic>& diagnostics);
// A JSON array of {file, line, column, severity, message}.
std::string DiagnosticsJson(const std::vector<Diagnostic>& diagnostics);

}  // namespace msisim
