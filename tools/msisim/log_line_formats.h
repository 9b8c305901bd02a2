// The lines the library writes to its logs (docs/log-format.md), of this version and of earlier
// ones still in the field, and which of them a line is.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "format_pattern.h"

namespace msisim {

// What a line says. Kinds a reader acts on are named; a few texts that mean the same (one line
// of this version and its former spelling) share a kind.
enum class LineKind : std::uint8_t {
  kUnknown,
  // Every action's frame.
  kActionStart,
  kActionStamp,
  kActionStampWithProduct,
  kHeaderRule,
  kHeaderName,
  kRunMode,
  kLogPassedOver,
  kNoTempPath2,
  kInstallType,
  kActionFailed,
  kLogNotWritten,
  // Traced installer calls.
  kGet,
  kGetCustomActionData,
  kSet,
  kSetHiddenProperties,
  kCondition,
  kFormattedText,
  // The prepare action.
  kWritingFor,
  kWriterMisnamed,
  kScriptActionImmediate,
  kWriterSequencedBefore,
  kSkipMaintenance,
  kSkipOtherRun,
  kNotInDocumentFolder,
  kLoadingUnreadable,
  kLoadingUnplaced,
  kLoadingPlaced,
  kPassedOverVersion,
  kLookingFor,
  kLoadingFromSource,
  kExtracted,
  kLoadingCarried,
  kCarriedInPlaceOf,
  kPassedOverUntrusted,
  kDescriptionRequired,
  kNoDescription,
  kReadFailed,
  kDeployIniName,
  kDeployIniPath,
  kDeployIniDocument,
  kSettingCommitData,
  kSettingWriterData,
  kSettingRollbackData,
  kLoadFailed,
  kFileDropped,
  kWriteOutFailed,
  // The prepare action of earlier versions, which copied into a folder of the run's.
  kLegacyRunFolderProblem,
  kLegacyCopyFailed,
  kLegacyOpenFailed,
  kLegacyDigestRefused,
  kLegacyDeleteFailed,
  // The write action.
  kWriterRunName,
  kWriterLanguagePack,
  kWriterTarget,
  kWriterDeployIni,
  kNoDocument,
  kNoDocumentRunName,
  kResolvedLoadFailed,
  kNoBackupSetForRun,
  kRefusedControl,
  kFileStart,
  kRefusedName,
  kRefusedLink,
  kRefusedSize,
  kRefusedBackupControl,
  kBackupSetTaken,
  kBackupFailed,
  kCreatedUnicode,
  kCreateFailed,
  kCreateError,
  kSection,
  kSectionLineBreak,
  kKey,
  kKeyKept,
  kKeyLineBreak,
  kChangeFailed,
  kCharactersLost,
  kLanguagePackStart,
  kRemovingSection,
  kAddingSection,
  kSaveFailed,
  kGranted,
  kGrantNotWritten,
  kGrantFailed,
  kCopied,
  kCopyFailed,
  kDeployIniEmpty,
  kUsernameNotRemoved,
  kGrantReadFailed,
  kNoDescriptionToPlace,
  kPlaceFailed,
  kPlaced,
  kWriterComplete,
  kAbandonedSetDeleted,
  kAbandonedSetLeft,
  kAbandonedSetDeleteFailed,
  // The rollback and commit actions.
  kSetNotRunName,
  kSetPath,
  kSetUnopenable,
  kSetLink,
  kSetChangeable,
  kEntryUnreadable,
  kOtherAccount,
  kNoSetToRollBack,
  kRollingBack,
  kNotRollingBack,
  kEntryDuplicate,
  kRestored,
  kRestoreFailed,
  kDidNotExist,
  kRemovedCreated,
  kRemoveFailed,
  kKeepingSet,
  kKeptMarkFailed,
  kRollbackComplete,
  kNoSetToDelete,
  kSetDeleteFailed,
  kSetDeleted,
  kCommitComplete,
  // The language pack's removal.
  kNoLanguage,
  kSectionRemoveFailed,
};

struct LineFormat {
  LineKind kind;
  std::string_view text;  // the format as the library writes it, leading blanks included
};

// Every format, this version's and the earlier ones'.
std::span<const LineFormat> LineFormats();

// A line's marker, after its leading blanks: "->" an action's start, "=>" progress or a traced
// call, "==>" the write action's tree, "!=>" a failure or a refusal.
enum class LineMarker : std::uint8_t { kNone, kStart, kProgress, kTree, kRefusal };
LineMarker MarkerOf(std::string_view line);

struct ClassifiedLine {
  LineKind kind = LineKind::kUnknown;
  const LineFormat* format = nullptr;    // the format that wrote it; null for kUnknown
  std::vector<std::string_view> values;  // the values in the line, into it
};

// Tells which format wrote a line. Built once: it compiles every format.
class LineClassifier {
 public:
  LineClassifier();

  // `previous` is the kind of the action's line before, which the one line that is a bare value
  // (" !=> %s" after " !=> No document provided") needs; kUnknown when no format writes the line.
  void Classify(std::string_view line, LineKind previous, ClassifiedLine& out) const;

 private:
  struct Entry {
    const LineFormat* format;
    FormatPattern pattern;
  };
  static std::size_t Bucket(std::string_view line);
  std::vector<std::vector<Entry>> buckets_;
};

}  // namespace msisim
