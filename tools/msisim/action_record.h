// What one action's lines in a log say, digested as they are read: the facts explain reports,
// without the lines themselves (a run of a large description logs thousands).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log_line_formats.h"

namespace msisim {

// Where a line was read: the log (an index into the logs read) and its line number.
struct LinePlace {
  std::size_t log = 0;
  std::size_t line = 0;
};

// A line that says something was not done, and why.
struct Refusal {
  LinePlace place;
  LineKind kind = LineKind::kUnknown;
  const LineFormat* format = nullptr;
  std::string text;               // the line without its leading blanks
  std::optional<unsigned> error;  // the Win32 error it names, if it names one
};

struct UnknownLine {
  LinePlace place;
  std::string text;
};

// A key of an INI file and what happened to it.
struct KeyOutcome {
  std::string name;  // "Section\Key", or "Section" for a change to a whole section
  std::optional<unsigned> error;
};

struct IniFileRecord {
  std::string path;
  std::optional<std::string> refused;  // the file was not touched, and why
  bool createdUnicode = false;
  bool created8BitMissing = false;
  std::vector<std::string> written;  // "Section\Key", kMostKeys at most
  std::size_t writtenBeyond = 0;     // keys written past those
  std::vector<std::string> kept;     // Overwrite="no" and the file had the key
  std::vector<KeyOutcome> failed;    // a change the file refused, or one with a line break (no error)
  std::vector<std::string> sectionsRemoved;
  std::size_t sections = 0;
  std::optional<unsigned> saveError;
  std::optional<unsigned> backupError;
  bool charactersLost = false;
  enum class Grant : std::uint8_t { kNotAsked, kGranted, kNotWritten, kFailed } grant = Grant::kNotAsked;
  std::optional<unsigned> grantError;
};

struct PassedOver {
  std::string path;
  std::string reason;
  bool otherVersion = false;  // placed by another product or version: an upgrade's
};

// The prepare action: which description, and what it handed the deferred actions.
struct PrepareRecord {
  std::string edition;                 // "Pelmo", "Pelmo Engine"
  std::optional<std::string> skipped;  // the run writes nothing, and why
  std::vector<std::string> notFound;   // places looked in that hold none
  std::vector<PassedOver> passedOver;
  std::string loaded;            // the description loaded (a path, or "resource 101")
  std::string loadedHow;         // "from the source folder", ...
  bool carried = false;          // the one the library carries
  bool writerData = false;       // it set the writer's data
  bool resolved = false;         // ... with a resolved description in it
  bool requiredMissing = false;  // INI_FILE_DOCUMENT_REQUIRED=1 and none of the package's own
  bool writerMisnamed = false;
  bool writerSequencedBefore = false;
  std::vector<std::string> immediateScriptActions;  // rollback or commit rows of type 1
  std::vector<std::string> rollbackTargets;
  std::string deploymentIni;
};

// The write action's files and what else it did.
struct WriterRecord {
  bool noDocument = false;
  std::string target;  // where the description is placed afterwards
  std::string deploymentIni;
  std::vector<IniFileRecord> files;
  std::string generatedCopy;   // Pelmo.ini kept as Pelmo.ini.gen
  std::string deploymentLaid;  // the administrator's file laid over Pelmo.ini
  bool deploymentEmpty = false;
  std::string placed;             // the description placed for later runs
  bool backupSetMissing = false;  // no set for the run: nothing can be rolled back
  // Sets earlier runs left in the writer's temporary folder: deleted (how long they lay there), or
  // left and why.
  std::vector<PassedOver> earlierSetsDeleted;
  std::vector<PassedOver> earlierSetsLeft;
  bool complete = false;
};

// The rollback or the commit: the backup set and what became of it.
struct BackupSetRecord {
  std::string set;
  bool refused = false;     // not used at all (not a run's name, a link, someone else's, another account's)
  bool none = false;        // no set was there
  bool rolledBack = false;  // the rollback went through its entries
  std::vector<std::string> restored;
  std::vector<std::string> removed;      // files the writer had created
  std::vector<std::string> notRestored;  // what a failure or a refusal left as the writer left it
  bool kept = false;                     // the set stays in the temporary folder
  bool deleted = false;
  bool complete = false;
};

enum class ActionKind : std::uint8_t {
  kProperties,
  kPrepare,
  kWriter,
  kRollback,
  kCommit,
  kLanguagePackRemoval,
  kOther
};

struct ActionRecord {
  std::string logName;     // as its start line names it ("PrepareWriteIni")
  std::string exportName;  // the export ("PlmPrepareWriteIni")
  ActionKind kind = ActionKind::kOther;
  LinePlace start;
  std::string startTime;  // "09:46:43.979", UTC
  std::string stamp;      // "2026-12-14T09:46:43.979Z"; empty from versions without that line
  std::string library;
  std::string productCode;
  std::vector<std::string> runModes;
  bool hasInstallType = false;
  std::string installType;  // "IT_REINSTALL | IT_REPAIRREG"
  std::string reinstallMode;
  std::string languagePack;  // SLP_PROP as read
  std::string runName;       // "PlmIni-" and 32 digits, linking the prepare action to the deferred ones
  std::vector<std::string> hiddenProperties;  // properties whose values the log masks
  std::optional<std::string> failure;         // " !=> NAME failed: why"
  std::optional<int> installerReturn;         // from the installer's "Action ended" line
  std::optional<std::size_t> session;         // the installer run of a verbose log it is part of
  bool cutOff = false;                        // the log ends inside the action
  bool complete = false;                      // it wrote its last line
  std::size_t lines = 0;
  // The refusals and unknown lines, each kept up to a limit (a hostile log may hold millions);
  // the counts go on.
  std::vector<Refusal> refusals;
  std::vector<UnknownLine> unknown;
  std::size_t refusalCount = 0;
  std::size_t unknownCount = 0;
  PrepareRecord prepare;
  WriterRecord writer;
  BackupSetRecord backupSet;

  bool Scheduled() const;  // deferred, rollback or commit: MSIRUNMODE_SCHEDULED
  bool InMode(const char* mode) const;
};

// How many refusals and unknown lines an action keeps with their text, keys a file names and files a
// writer names: far more than a real log holds, few enough that a hostile one cannot exhaust memory.
inline constexpr std::size_t kMostKeptLines = 200;
inline constexpr std::size_t kMostKeys = 200000;
inline constexpr std::size_t kMostFiles = 10000;

// The export an action's start line names ("WriteIni" is PlmWriteIni's), and its kind.
std::string ExportName(const std::string& logName);
ActionKind KindOfAction(const std::string& exportName);

// Adds a name to a list of names once. A list holds at most kMostNames: a hostile log's millions of
// distinct names are not kept, and finding one stays cheap.
inline constexpr std::size_t kMostNames = 1000;
void AddName(std::vector<std::string>& names, std::string_view name);

// The names of a ";"-separated list ("A;B;PlmWriteIni"), each once.
std::vector<std::string> SplitNames(std::string_view list);

// The run's name ("PlmIni-" and 32 lowercase hexadecimal digits) in a text, or empty: the
// prepare action hands it to the deferred actions, which name their backup set after it (earlier
// versions handed a path that holds it).
std::string RunNameIn(std::string_view text);

}  // namespace msisim
