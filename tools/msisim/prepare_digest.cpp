// The prepare action's lines: which description it found, which it passed over, and what it
// handed the deferred actions (docs/log-format.md, "PlmPrepareWriteIni").
#include <algorithm>
#include <string>

#include "action_digest.h"

namespace msisim {

namespace {

using K = LineKind;

// "PlmIni-...; ; ;path;Target=a;Target=b;": the values of the fields named `name`.
std::vector<std::string> NamedFields(std::string_view data, std::string_view name) {
  // Walks the fields one ';' at a time and keeps the text after "name=" in each field that begins
  // with exactly that name followed by '='. For example, with name "Target", the data
  // "x;Target=a;Targets=b;Target=c" gives {"a", "c"}; "Targets=b" fails because the character
  // after the name is not '='.
  std::vector<std::string> values;
  while (!data.empty()) {
    std::size_t end = data.find(';');
    std::string_view field = data.substr(0, end);
    // The second comparison runs only once the prefix matches, so the field is at least as long as
    // the name. A field that is just the name, with no '=', compares an empty string and is
    // skipped.
    if (field.substr(0, name.size()) == name && field.substr(name.size(), 1) == "=") {
      values.emplace_back(field.substr(name.size() + 1));
    }
    // A last field with no ';' after it ends the loop here. A trailing ';' leaves empty data,
    // which also ends it.
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
  }
  return values;
}

// The writer gets a resolved description: a "Resolved" field, or in earlier versions a working
// copy's path as the first field.
bool HandsResolved(std::string_view data) {
  // A "Resolved" field anywhere after the first field decides the answer at once. Otherwise a
  // backslash in the first field marks a path: "C:\W\ini.xml;..." gives true, and "PlmIni-...;..."
  // gives false.
  if (data.find(";Resolved=") != std::string_view::npos) return true;
  std::string_view first = data.substr(0, data.find(';'));
  return first.find('\\') != std::string_view::npos;
}

}  // namespace

// Folds one classified line into record_.prepare. What v[0], v[1] and so on hold depends on
// line.kind. Kinds not listed leave the record unchanged.
void ActionDigest::Prepare(const ClassifiedLine& line) {
  PrepareRecord& prepare = record_.prepare;
  const auto& v = line.values;
  // Both the loaded description and how it was loaded are overwritten, so the last loading line
  // seen wins.
  auto loading = [&](const char* how) {
    prepare.loaded = std::string(v[0]);
    prepare.loadedHow = how;
  };
  switch (line.kind) {
    case K::kWritingFor:
      // The edition is the text after " for ". The offset 5 is the length of " for ".
      prepare.edition = line.format->text.substr(line.format->text.find(" for ") + 5);
      break;
    case K::kWriterMisnamed:
      prepare.writerMisnamed = true;
      break;
    case K::kWriterSequencedBefore:
      prepare.writerSequencedBefore = true;
      break;
    case K::kScriptActionImmediate:
      prepare.immediateScriptActions.emplace_back(v[0]);
      break;
    case K::kSkipMaintenance:
      prepare.skipped = "a maintenance run that neither repairs nor changes features";
      break;
    case K::kSkipOtherRun:
      prepare.skipped = "neither a first installation, a change of features nor a repair";
      break;
    case K::kNotInDocumentFolder:
    // Both kinds add the name without checking for repeats, so a name can appear more than once.
    case K::kLookingFor:
      prepare.notFound.emplace_back(v[0]);
      break;
    case K::kLoadingFromSource:
      // Every copy of the name that is later loaded from the source folder is taken out, so the
      // loaded description is not also reported as not found.
      prepare.notFound.erase(std::remove(prepare.notFound.begin(), prepare.notFound.end(), v[0]),
                             prepare.notFound.end());
      loading("from the source folder");
      break;
    case K::kLoadingUnreadable:
      loading("which cannot be read");
      break;
    case K::kLoadingUnplaced:
      loading("which no installation placed (an administrator's own)");
      break;
    case K::kLoadingPlaced:
      loading("placed by an earlier run of this version");
      prepare.loadedHow += " (" + std::string(v[1]) + ")";
      break;
    case K::kLoadingCarried:
      loading("the one the library carries");
      prepare.carried = true;
      break;
    case K::kPassedOverVersion:
      // The third member is true only when the two version values differ. A line that gives the
      // same version with another product leaves it false.
      prepare.passedOver.push_back({std::string(v[0]),
                                    "placed by product " + std::string(v[1]) + " version " + std::string(v[2]) +
                                        ", this is product " + std::string(v[3]) + " version " + std::string(v[4]),
                                    v[2] != v[4]});
      break;
    case K::kPassedOverUntrusted:
      prepare.passedOver.push_back({std::string(v[0]), std::string(v[1]) + " may change " + std::string(v[2])});
      break;
    case K::kDescriptionRequired:
      prepare.requiredMissing = true;
      break;
    case K::kDeployIniDocument:
      prepare.deploymentIni = std::string(v[0]);
      break;
    case K::kSettingCommitData:
      // Commit data always sets the run name, and writer data fills it only while it is empty.
      // Either order of the two lines therefore ends with the commit data's name.
      record_.runName = RunNameIn(v[0]);
      break;
    case K::kSettingWriterData:
      prepare.writerData = true;
      prepare.resolved = HandsResolved(v[0]);
      if (record_.runName.empty()) record_.runName = RunNameIn(v[0]);
      break;
    case K::kSettingRollbackData:
      // Each "Target=" field of the rollback data becomes one target, in the order the fields
      // appear.
      prepare.rollbackTargets = NamedFields(v[0], "Target");
      break;
    default:
      break;
  }
}

}  // namespace msisim
