/*
 * Tells which of the library's log formats wrote a line and pulls the values out of it. The table
 * pairs each text the library writes, current and earlier, with its kind. The classifier compiles
 * each text into a FormatPattern once and files it in a bucket keyed by leading blanks and marker.
 * Classify computes the same key for an incoming line, so a line is tried only against formats
 * indented and marked as it is. Inside a bucket, formats with more literal text are tried first,
 * and header rules and names bypass the buckets and are recognized by hand.
 */
#include "log_line_formats.h"

#include <algorithm>
#include <array>

namespace msisim {

namespace {

using K = LineKind;

// docs/log-format.md, table by table, then the lines earlier versions wrote that this one no longer
// does (the prepare action then copied the description into a folder of the run's and handed the
// writer digests). Where a text has several kinds, the action it appears in tells them apart.
constexpr std::array kFormats = std::to_array<LineFormat>({
    {K::kActionStart, "-> %s Start: %02d:%02d:%02d:%03d"},
    {K::kActionStampWithProduct, "  => %04d-%02d-%02dT%02d:%02d:%02d.%03dZ, library %s, ProductCode %s"},
    {K::kActionStamp, "  => %04d-%02d-%02dT%02d:%02d:%02d.%03dZ, library %s"},
    {K::kHeaderRule, "_"},
    {K::kHeaderName, "%s()"},
    {K::kRunMode, "  => Run mode: %s"},
    {K::kLogPassedOver, "  !=> Passed over the log %s; logging to %s"},
    {K::kNoTempPath2,
     "  => This system has no GetTempPath2W: the log and the backup sets go to %s, which GetTempPathW gives"},
    {K::kInstallType, "    => dwInstallType: %s"},
    {K::kActionFailed, " !=> %s failed: %s"},
    {K::kLogNotWritten, " !=> Failed to write %s, error %u"},
    {K::kGetCustomActionData, "    => Get: CustomActionData: %s"},
    {K::kGet, "    => Get: %s: %s"},
    {K::kSetHiddenProperties, "    => Set: MsiHiddenProperties: %s"},
    {K::kSet, "    => Set: %s: %s"},
    {K::kCondition, "    => Condition \"%s\" evaluates as %s"},
    {K::kFormattedText, "    => msiString: \"%s\" formatted to: %s"},
    {K::kWritingFor, "  => Writing ini files for Pelmo"},
    {K::kWritingFor, "  => Writing ini files for Pelmo Engine"},
    {K::kWriterMisnamed,
     " !=> The writer's CustomAction row is named %s: name it PlmWriteIni, the property this action hands it its data "
     "in, or it writes nothing"},
    {K::kScriptActionImmediate,
     " !=> The CustomAction %s has type %s and runs at once, not from the %s script: make it type %s "
     "(docs/packaging.md)"},
    {K::kWriterSequencedBefore,
     " !=> The writer %s is sequenced at %s, before this action at %s: sequence it after InstallFiles, or it gets "
     "nothing to write"},
    {K::kSkipMaintenance,
     "  => A maintenance run that neither repairs nor changes features - skipping ini file writes"},
    {K::kSkipOtherRun, "  => Unknown InstallType - skipping ini file writes"},
    {K::kNotInDocumentFolder, "  => Failed to find %s."},
    {K::kLoadingUnreadable, "  => Loading the description %s, which cannot be read, error %u"},
    {K::kLoadingUnplaced, "  => Loading the description %s, which no installation placed"},
    {K::kLoadingPlaced, "  => Loading the description %s, placed by this product's version %s"},
    {K::kPassedOverVersion, "  => Passing over %s: placed by product %s version %s, this is product %s version %s"},
    {K::kLookingFor, "  => Looking for %s"},
    {K::kLoadingFromSource, "  => Loading the description %s, from the source folder"},
    {K::kExtracted, "  => Extracted from DLL %s"},
    {K::kLoadingCarried, "  => Loading the description %s, the one the library carries"},
    {K::kCarriedInPlaceOf,
     " !=> Writing from %s, the description the library carries, in place of %s, which was passed over: the INI "
     "files get the keys of the library's build, not of this package's media"},
    {K::kPassedOverUntrusted,
     " !=> Passing over %s: %s may change %s, and an elevated installation reads only what no other user may "
     "change"},
    {K::kDescriptionRequired,
     " !=> The package requires its own INI description (INI_FILE_DOCUMENT_REQUIRED=1) and %s: no INI file is "
     "written and the installation stops."},
    {K::kNoDescription, " !=> No description found"},
    {K::kReadFailed, " !=> Failed to read %s, error %u"},
    {K::kDeployIniName, " => sDeployIni is: %s"},
    {K::kDeployIniPath, "  => sDeployIniPath is %s"},
    {K::kDeployIniDocument, " => sDeployIniDocument is: %s"},
    {K::kSettingCommitData, "  => Setting CustomActionData for PlmWriteIniCommit to %s"},
    {K::kSettingWriterData, "  => Setting CustomActionData for PlmWriteIni to %s"},
    {K::kSettingRollbackData, "  => Setting CustomActionData for PlmWriteIniRollback to %s"},
    {K::kLoadFailed, " !=> Failed to load %s: %s"},
    {K::kFileDropped, " !=> File %s dropped: its folder %s resolves to \"%s\", not an absolute path"},
    {K::kWriteOutFailed, " !=> Failed to write out %s: %s, nothing for PlmWriteIni to write"},
    {K::kWriterRunName, " => Inifile Temp Document: %s"},
    {K::kWriterLanguagePack, " => Standlone language pack: %s"},
    {K::kWriterTarget, " => Target Ini File: %s"},
    {K::kWriterDeployIni, " => Deploy Ini: %s"},
    {K::kNoDocument, " !=> No document provided"},
    {K::kNoDocumentRunName, " !=> %s"},
    {K::kResolvedLoadFailed, " !=> Failed to load the resolved description of %s: %s"},
    {K::kNoBackupSetForRun, " !=> No backup set for the run %s: not the name of a run, or no temporary folder"},
    {K::kAbandonedSetDeleted, " => Deleted the abandoned backup set %s, untouched for %llu hours"},
    {K::kAbandonedSetLeft, " => Left the backup set %s: its rollback could not put every file back"},
    {K::kAbandonedSetLeft, " => Left the backup set %s: it has no manifest that names its account"},
    {K::kAbandonedSetDeleteFailed, " !=> Failed to delete the abandoned backup set %s, ErrorCode: %u."},
    {K::kRefusedControl, "  !=> Refused %s: the path holds a control character"},
    {K::kFileStart, "  ==> File: %s"},
    {K::kRefusedName, "  !=> Refused %s: the Name \"%s\" names no file of its own in the Path"},
    {K::kRefusedLink, "  !=> Refused %s: it is a link or is reached through one"},
    {K::kRefusedSize, "  !=> Refused %s: it holds %u bytes, more than the %u a file the actions read may hold"},
    {K::kRefusedBackupControl, "  !=> Refused %s: a path with a control character is neither backed up nor changed"},
    {K::kBackupSetTaken, "  !=> The backup set %s is there already and is not this run's: no backups are kept"},
    {K::kBackupFailed, "  !=> Failed to back up %s to %s, ErrorCode: %u."},
    {K::kCreatedUnicode, "  => Created Unicode %s"},
    {K::kCreateFailed, "  !=> Failed to create %s"},
    {K::kCreateError, "  !=> Error %u creating %s"},
    {K::kSection, "    ==> Section: %s"},
    {K::kSectionLineBreak, "    !=> The section name holds a line break, section not written"},
    {K::kKey, "      ==> Key: %s"},
    {K::kKeyKept, "        ==> Exists, will not overwrite."},
    {K::kKeyLineBreak, "        !=> The key or its value holds a line break, key not written"},
    {K::kChangeFailed, "        !=> Failed to write %s to %s, error %u"},
    {K::kCharactersLost, "        !=> The file cannot hold every character of the value, some are lost"},
    {K::kLanguagePackStart, "   => This is a standalone language pack."},
    {K::kRemovingSection, "    ==> Removing Section: %s"},
    {K::kAddingSection, "    ==> Adding Section: %s"},
    {K::kSaveFailed, "    !=> Failed to write %s, error %u: it keeps its former content"},
    {K::kGranted, "    ==> ACE: GRANT_ACCESS GENERIC_WRITE"},
    {K::kGrantNotWritten, "    !=> Not granting GENERIC_WRITE on %s: it was not written"},
    {K::kGrantFailed, "    !=> Failed to grant GENERIC_WRITE on %s, error %u"},
    {K::kCopied, "  => Copied %s to %s."},
    {K::kCopyFailed, "  => Failed to copy %s to %s, ErrorCode: %u."},
    {K::kDeployIniEmpty, "  !=> Deploy Ini %s is empty, keeping %s"},
    {K::kUsernameNotRemoved, "  !=> Failed to remove the Username of %s, error %u"},
    {K::kGrantReadFailed, "  !=> Failed to grant GENERIC_READ on %s, error %u"},
    {K::kNoDescriptionToPlace, " !=> No unresolved description to copy to %s"},
    {K::kPlaceFailed, " !=> Failed to copy the description to %s, error %u"},
    {K::kPlaced, "  => Placed the description at %s, for ProductCode %s version %s"},
    {K::kWriterComplete, "PlmWriteIni complete"},
    {K::kSetNotRunName, " !=> Refused the backup set %s: not the name of a run"},
    {K::kSetPath, " => Backup set: %s"},
    {K::kSetUnopenable, " !=> Refused the backup set %s: it cannot be opened, error %u"},
    {K::kSetLink, " !=> Refused the backup set %s: it is a link or not a folder"},
    {K::kSetChangeable, " !=> Refused the backup set %s: it may be changed by %s"},
    {K::kEntryUnreadable, "  !=> Unreadable backup entry: %s"},
    {K::kOtherAccount, " !=> %s %s: PlmWriteIni ran as %s, this action runs as %s"},
    {K::kNoSetToRollBack, " => No backup set in %s, nothing to roll back"},
    {K::kRollingBack, " => Rolling back the backup set %s"},
    {K::kNotRollingBack, "  !=> Not rolling back %s: the write action was not to change it"},
    {K::kEntryDuplicate,
     "  !=> Not using the backup entry of %s: another entry names the same file or the same backup"},
    {K::kRestored, "  => Restored %s"},
    {K::kRestoreFailed, "  !=> Failed to restore %s, ErrorCode: %u."},
    {K::kDidNotExist, "  => %s did not exist before and does not exist"},
    {K::kRemovedCreated, "  => Removed %s, it did not exist before"},
    {K::kRemoveFailed, "  !=> Failed to remove %s, ErrorCode: %u."},
    {K::kKeepingSet, " !=> Keeping the backup set %s"},
    {K::kKeptMarkFailed, " !=> Failed to mark the backup set %s as kept, ErrorCode: %u."},
    {K::kRollbackComplete, "PlmWriteIniRollback complete"},
    {K::kNoSetToDelete, " => No backup set in %s"},
    {K::kSetDeleteFailed, " !=> Failed to delete the backup set %s, ErrorCode: %u."},
    {K::kSetDeleted, " => Deleted the backup set %s"},
    {K::kCommitComplete, "PlmWriteIniCommit complete"},
    {K::kNoLanguage, " !=> No language given, nothing removed from %s"},
    {K::kSectionRemoveFailed, "  !=> Failed to remove section %s from %s, error %u"},
    // Earlier versions.
    {K::kNoTempPath2,
     "  => This system has no GetTempPath2W: the log and the working files go to %s, which GetTempPathW gives"},
    {K::kLegacyRunFolderProblem, " !=> No temporary folder for this run's files, error %u"},
    {K::kLegacyRunFolderProblem, " !=> No private access list for this run's files, error %u"},
    {K::kLegacyRunFolderProblem, " !=> %s is taken, another name is used"},
    {K::kLegacyRunFolderProblem, " !=> No folder for this run's files in %s, error %u"},
    {K::kLegacyRunFolderProblem, " !=> No temporary file for the description %s, error %u"},
    {K::kLegacyRunFolderProblem, " !=> No temporary file for the deployment INI file %s, error %u"},
    {K::kNoDescription, " !=> No description found to copy to %s"},
    {K::kLegacyCopyFailed, " !=> Failed to copy %s to %s, error %u"},
    {K::kLegacyOpenFailed, " !=> Failed to open %s"},
    {K::kWriteOutFailed, " !=> Failed to save %s: %s, nothing for PlmWriteIni to write"},
    {K::kLegacyDigestRefused, " !=> Refused %s: PlmPrepareWriteIni gave no digest of it"},
    {K::kLegacyDigestRefused, " !=> Refused %s: it is not the file PlmPrepareWriteIni left (SHA-256 %s, expected %s)"},
    {K::kLegacyDeleteFailed, " !=> Failed to delete %s, ErrorCode: %u."},
    {K::kLegacyDeleteFailed, "  !=> Failed to delete %s, ErrorCode: %u."},
});

// Blank counts 0 to 8 each get a row of buckets, and 9 or more share the last. The deepest table
// text has 8 blanks, so every format sits in the row of its own depth.
constexpr std::size_t kBlankLevels = 10;
// One bucket per LineMarker value, kNone through kRefusal. Bucket adds the marker's enum value to
// the row's start, so this count must match the enum or indices would spill into the next row.
constexpr std::size_t kMarkers = 5;

// Counts spaces only: a tab-indented line has zero blanks, and MarkerOf then sees the tab first
// and finds no marker.
std::size_t LeadingBlanks(std::string_view line) {
  std::size_t blanks = 0;
  while (blanks < line.size() && line[blanks] == ' ') ++blanks;
  return blanks;
}

// Needs at least one character, each an ASCII letter, digit or underscore: "PlmWriteIni"
// qualifies, while "Plm WriteIni" and "" do not.
bool IsName(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Returns the first format of the given kind, found by linear scan. Classify calls it only for the
// two header kinds, each of which has a single row in the table. For a kind with several texts,
// such as kNoTempPath2, it would return only the first.
const LineFormat* FormatOf(LineKind kind) {
  for (const LineFormat& format : kFormats) {
    if (format.kind == kind) return &format;
  }
  return nullptr;
}

}  // namespace

// The span views the static table, and every ClassifiedLine::format points into it, so both stay
// valid for the program's whole run.
std::span<const LineFormat> LineFormats() { return kFormats; }

LineMarker MarkerOf(std::string_view line) {
  // Leading blanks are skipped first, so a marker is found at any indentation.
  std::string_view rest = line.substr(LeadingBlanks(line));
  constexpr std::array<std::pair<std::string_view, LineMarker>, 4> kMarkerTexts{{
      {"!=>", LineMarker::kRefusal},
      {"==>", LineMarker::kTree},
      {"=>", LineMarker::kProgress},
      {"->", LineMarker::kStart},
  }};
  for (const auto& [text, marker] : kMarkerTexts) {
    // A marker counts only when a blank or the line's end follows it: "  => Copied" is kProgress,
    // "  =>Copied" is kNone, and a lone "==>" is kTree. No marker is a prefix of another, so the
    // order of the list does not decide the result.
    if (rest.substr(0, text.size()) == text && (rest.size() == text.size() || rest[text.size()] == ' ')) {
      return marker;
    }
  }
  return LineMarker::kNone;
}

// The row comes from the blanks and the column from the marker. "    => Get: %s: %s" has 4 blanks
// and kProgress, value 2, so it lands in bucket 4 * 5 + 2 = 22, and "PlmWriteIni complete" lands
// in 0. A format text and a line it wrote share a bucket only if their blanks and marker agree
// exactly.
std::size_t LineClassifier::Bucket(std::string_view line) {
  return std::min(LeadingBlanks(line), kBlankLevels - 1) * kMarkers + static_cast<std::size_t>(MarkerOf(line));
}

// The two header kinds get no pattern, since Classify tests for them by hand before it looks in
// any bucket.
LineClassifier::LineClassifier() : buckets_(kBlankLevels * kMarkers) {
  for (const LineFormat& format : kFormats) {
    if (format.kind == K::kHeaderRule || format.kind == K::kHeaderName) continue;
    // Each entry points into the static table, which outlives the classifier.
    buckets_[Bucket(format.text)].push_back({&format, FormatPattern(format.text)});
  }
  // The most specific format first: "    => Get: CustomActionData: %s" before "    => Get: %s: %s".
  for (auto& bucket : buckets_) {
    // stable_sort keeps table order among formats with the same literal size, so moving a row can
    // change which of two equally specific formats claims a line.
    std::stable_sort(bucket.begin(), bucket.end(),
                     [](const Entry& a, const Entry& b) { return a.pattern.LiteralSize() > b.pattern.LiteralSize(); });
  }
}

void LineClassifier::Classify(std::string_view line, LineKind previous, ClassifiedLine& out) const {
  // Every field is reset, so nothing of a previous line's result remains in an unmatched one.
  out = {};
  // A rule is a non-empty line of underscores only, of any length. The emptiness check is needed
  // because find_first_not_of also returns npos on an empty line.
  if (!line.empty() && line.find_first_not_of('_') == std::string_view::npos) {
    out.kind = K::kHeaderRule;
  } else if (line.size() > 2 && line.substr(line.size() - 2) == "()" && IsName(line.substr(0, line.size() - 2))) {
    out.kind = K::kHeaderName;
    // The value is a view into line, valid only as long as the caller's text is.
    out.values.push_back(line.substr(0, line.size() - 2));
  }
  if (out.kind != K::kUnknown) {
    // Headers take the table's single format of their kind and skip the buckets.
    out.format = FormatOf(out.kind);
    return;
  }
  // Only the line's own bucket is searched. A line with one blank more or fewer than its format,
  // or with another marker, finds no match and stays kUnknown.
  for (const Entry& entry : buckets_[Bucket(line)]) {
    // The bare " !=> %s" would claim any line in its bucket that nothing longer matched, so it is
    // tried only right after " !=> No document provided".
    if (entry.format->kind == K::kNoDocumentRunName && previous != K::kNoDocument) continue;
    // On a match, the values stay in out.values for the caller.
    if (entry.pattern.Match(line, out.values)) {
      out.kind = entry.format->kind;
      out.format = entry.format;
      return;
    }
  }
  // Clears anything the failed attempts may have left in values, so an unknown line comes back
  // with kind kUnknown, a null format and no values.
  out.values.clear();
}

}  // namespace msisim
