// `msisim preview`: the scenario of a first installation of the full product (or, with
// PELMOENGINE=1, of the engine edition) that reads its INI description from a given file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"
#include "simulation.h"

namespace msisim {

// `propertyAssignments` are NAME=VALUE texts that replace or add to the installation's
// properties. Throws ScenarioError for an assignment without a name or one that would move the
// description away from where the preview puts it; std::runtime_error when the file cannot be read.
// Puts the description where the prepare action looks first, C:\Preview\inifile.xml (for the
// engine edition, PELMOENGINE=1, <JQ_TLA>inifile.xml), and points the document property there.
void PlaceDescription(Scenario& scenario, std::string bytes);
// INI_FILE_DOCUMENT and JQ_INI_FILE_DOCUMENT: PlaceDescription decides them.
bool IsDescriptionFolderProperty(std::wstring_view name);
// On a machine with accounts, the folder PlaceDescription puts the description in (when it is
// there) becomes one only the system account and the administrators may change, as an engineer's
// own description lies: an elevated installation reads none that other users could have changed.
void SecureDescriptionFolder();

// `environmentAssignments` (NAME=VALUE) replace or add to the installer process's environment;
// `featureAssignments` (NAME=STATE) give features the requested state, absent as installed, as on
// a first installation. Throws ScenarioError as PreviewScenario does.
void ApplyAssignments(Scenario& scenario, const std::vector<std::string>& propertyAssignments,
                      const std::vector<std::string>& environmentAssignments,
                      const std::vector<std::string>& featureAssignments);

// A first installation on the simulator's machine: what every installer sets, the properties of a
// first installation of the full product, the given properties, environment and features. Its
// assumptions list each property of that first installation and everything given, with the value
// the run takes.
Scenario PreviewScenario(const std::filesystem::path& description, const std::vector<std::string>& propertyAssignments,
                         const std::vector<std::string>& environmentAssignments,
                         const std::vector<std::string>& featureAssignments);

// Adds a note for each file the run wrote as 8-bit text outside its temporary folder. A File
// without Unicode="yes" is a legal choice, and where Unicode was meant the report would otherwise
// show it only by the encoding beside the file's name, while the check stays silent as long as
// every value is ASCII.
void NoteEightBitFiles(RunResult& result);

}  // namespace msisim
