// Which product and version placed a description beside the installation. The record is a
// comment after the document's root element, so the placed copy stays a valid description that
// an editor, the checker or an administrator reads as any other; a description an administrator
// put there themselves carries none.
#pragma once

#include <optional>
#include <string>

namespace inideploy {

struct DescriptionPlacement {
  std::wstring productCode;
  std::wstring productVersion;
  bool operator==(const DescriptionPlacement&) const = default;
};

// The placement as a record keeps it: characters other than letters, digits, braces, full stops
// and single hyphens become "_", since a comment cannot hold "--" and the record is plain text
// in every encoding a description may have.
DescriptionPlacement RecordedForm(const DescriptionPlacement& placement);

// The description's bytes followed by the record of this placement, in the document's own
// encoding (UTF-16 in either byte order, or any encoding that keeps ASCII as it is).
std::string WithPlacementRecord(std::string bytes, const DescriptionPlacement& placement);

// The last placement record in a description's bytes; nothing when it carries none.
std::optional<DescriptionPlacement> PlacementRecordOf(const std::string& bytes);

}  // namespace inideploy
