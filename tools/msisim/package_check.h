// `msisim check --package`: how a package carries this library's actions (their Ids, types,
// sequence, conditions and identity), whether it removes the description copy the writer places,
// and the description the installation would find (or the one given), checked in the
// installation the package makes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "description_check.h"

namespace msisim {

// The description checked is the one given, else the one the installation finds beside the
// package, else the one the package carries; a note names it. `featureAssignments` (NAME=STATE)
// replace the states the package's Feature table gives its features. Throws ScenarioError for a
// file that is not a package, a description that cannot be read or a bad assignment.
std::vector<Diagnostic> CheckPackage(const std::filesystem::path& package,
                                     const std::optional<std::filesystem::path>& description,
                                     const std::vector<std::string>& propertyAssignments,
                                     const std::vector<std::string>& environmentAssignments,
                                     const std::vector<std::string>& featureAssignments);

}  // namespace msisim
