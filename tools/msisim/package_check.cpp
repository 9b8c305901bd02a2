/*
 * Judges how a Windows Installer package uses the library's custom actions and gathers the
 * problems as diagnostics. CheckPackage builds a Scenario from the command line's assignments and
 * hands it, with the package read by ReadPackage, to PackageChecker. Its Run stops with a single
 * error for a database without tables or without any library action. Otherwise it judges, in
 * order, each library action's type and Id, the sequencing of the prepare action and of the writer
 * with its rollback and commit, their identities, and the removal of the description copy. Last,
 * it checks the INI description itself against the properties, folders and feature states an
 * installation of this package would have when the prepare action runs.
 */
#include "package_check.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <fstream>
#include <iterator>

#include "installer_properties.h"
#include "msi_package.h"
#include "package_installation.h"
#include "platform/host/control.h"
#include "platform/unicode.h"
#include "preview.h"

namespace msisim {

namespace {

using Severity = Diagnostic::Severity;

// What the installer makes of a custom action by its type's bits: in-script (1024) with rollback
// (256) or commit (512), or not in script; 2048 asks not to impersonate.
enum class Kind { Immediate, Deferred, Rollback, Commit };

// The low three bits of a type hold the action's source kind; ExportOf accepts only 1, a DLL
// action.
constexpr int kDllAction = 1;
constexpr int kInScript = 1024;
constexpr int kRollbackBit = 256;
constexpr int kCommitBit = 512;
constexpr int kNoImpersonate = 2048;

// Rollback is tested before commit, so a script type with both bits set counts as rollback. For
// example, 1281 = 1024+256+1 is rollback, 1537 = 1024+512+1 is commit and 1025 is deferred;
// without 1024 the rollback and commit bits are ignored.
Kind KindOf(int type) {
  if ((type & kInScript) == 0) return Kind::Immediate;
  if ((type & kRollbackBit) != 0) return Kind::Rollback;
  return (type & kCommitBit) != 0 ? Kind::Commit : Kind::Deferred;
}

std::string KindName(Kind kind) {
  switch (kind) {
    case Kind::Immediate:
      return "immediate";
    case Kind::Deferred:
      return "deferred";
    case Kind::Rollback:
      return "rollback";
    case Kind::Commit:
      return "commit";
  }
  return {};
}

// One entry point of the library, the kind the package must give its row, and the type number the
// message suggests when the kind is wrong.
struct Export {
  std::wstring_view entry;
  Kind kind;
  int type;  // the type docs/packaging.md gives
};

constexpr std::wstring_view kPrepare = L"PlmPrepareWriteIni";
constexpr std::wstring_view kWriter = L"PlmWriteIni";
constexpr std::wstring_view kRollback = L"PlmWriteIniRollback";
constexpr std::wstring_view kCommit = L"PlmWriteIniCommit";

// Each type is its kind's bits plus 1 for the DLL source kind, with the no-impersonation bit left
// clear; for example, 1025 = 1024+1.
constexpr auto kExports = std::to_array<Export>({
    {L"PlmSetCustomProperties", Kind::Immediate, 1},
    {kPrepare, Kind::Immediate, 1},
    {kWriter, Kind::Deferred, 1025},
    {kRollback, Kind::Rollback, 1281},
    {kCommit, Kind::Commit, 1537},
    {L"PelmoSetSLPDiscipline", Kind::Immediate, 1},
    {L"PelmoSetSLPInstallDir", Kind::Immediate, 1},
    {L"PelmoSLPUninstall", Kind::Immediate, 1},
    {L"PelmoEngineSetInstallDir", Kind::Immediate, 1},
});

// Matches Target against the exports case-sensitively; a row whose source kind is not a DLL never
// matches, whatever its Target.
const Export* ExportOf(const CustomActionRow& row) {
  if ((row.type & 0x7) != kDllAction) return nullptr;
  auto it = std::find_if(kExports.begin(), kExports.end(), [&row](const Export& e) { return e.entry == row.target; });
  return it == kExports.end() ? nullptr : &*it;
}

std::string Utf8(std::wstring_view text) { return unicode::ToUtf8(text); }

// Takes the first row with exactly this action name; case matters.
std::optional<int> SequenceOf(const std::vector<SequenceRow>& rows, std::wstring_view action) {
  auto it = std::find_if(rows.begin(), rows.end(), [action](const SequenceRow& r) { return r.action == action; });
  return it == rows.end() ? std::nullopt : std::optional<int>(it->sequence);
}

// Equal only when both lengths match and each pair of characters matches once lowercased:
// "InIfile.XML" equals "inifile.xml".
bool SameText(std::wstring_view a, std::wstring_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

// Throws ScenarioError, so an unreadable description named on the command line is refused instead
// of becoming a diagnostic.
std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScenarioError(file.string() + ": cannot be read");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// kUnreadable means a warning about the carried copy was already reported, so CheckDescription
// adds no second "no description" warning.
enum class Found { kYes, kNo, kUnreadable };

// Holds the package, the command line's scenario and the diagnostics gathered so far; Run hands
// diagnostics_ over by moving it out.
class PackageChecker {
 public:
  PackageChecker(Package package, Scenario given) : package_(std::move(package)), given_(std::move(given)) {}

  std::vector<Diagnostic> Run(const std::optional<std::filesystem::path>& description) {
    // An empty database has no rows to judge, so this one error is the whole result.
    if (package_.tables == 0) {
      Report(Severity::Error,
             "a database without tables, not a package (msibuild leaves one when told to change a file that is not "
             "there, as resources/packaging/fix-up did before it refused a missing package)");
      return std::move(diagnostics_);
    }
    // Without any library action, the later checks would find nothing to look at, so this one
    // error is returned alone.
    if (std::none_of(package_.customActions.begin(), package_.customActions.end(),
                     [](const CustomActionRow& row) { return ExportOf(row) != nullptr; })) {
      Report(Severity::Error,
             "no custom action of this package calls the library (a DLL action whose Target is one of its exports, "
             "such as PlmPrepareWriteIni): it writes no INI file; is it the package built from the fragments?");
      return std::move(diagnostics_);
    }
    for (const CustomActionRow& row : package_.customActions) {
      if (const Export* entry = ExportOf(row)) CheckRow(row, *entry);
    }
    // Row gives the first row that calls each export, so when rows are duplicated only that first
    // one's sequence is judged.
    const CustomActionRow* prepare = Row(kPrepare);
    const CustomActionRow* writer = Row(kWriter);
    if (prepare != nullptr) CheckPrepareSequence(*prepare);
    // The sequence, identity and copy checks all turn on the writer; without one only the
    // description is checked.
    if (writer != nullptr) {
      CheckWriterSequence(prepare, *writer);
      CheckIdentity(*writer);
      CheckDescriptionCopy();
    }
    CheckDescription(description);
    return std::move(diagnostics_);
  }

 private:
  // The package's row that calls the export (its first, if there are more).
  const CustomActionRow* Row(std::wstring_view entry) const {
    auto it = std::find_if(package_.customActions.begin(), package_.customActions.end(),
                           [entry](const CustomActionRow& r) { return ExportOf(r) && r.target == entry; });
    return it == package_.customActions.end() ? nullptr : &*it;
  }

  // Every diagnostic names the package file, with line and column 0.
  void Report(Severity severity, const std::string& message) {
    diagnostics_.push_back({package_.path.string(), 0, 0, severity, message});
  }
  void Add(Severity severity, const std::string& where, const std::wstring& row, const std::string& message) {
    Report(severity, where + " " + Utf8(row) + ": " + message);
  }

  // A wrong kind gets one of three reasons: an export that must be immediate; a rollback or commit
  // written as immediate, whose message names wixl and the packaging script; or a plain naming of
  // the kind. For example, PlmWriteIniCommit as type 1 is Immediate against Commit and takes the
  // second, while PlmWriteIni as type 1 takes the third.
  void CheckRow(const CustomActionRow& row, const Export& entry) {
    Kind kind = KindOf(row.type);
    std::string type = "type " + std::to_string(row.type) + " is " + KindName(kind);
    if (kind != entry.kind) {
      std::string why;
      std::string fix = "make it type " + std::to_string(entry.type) + " (" + KindName(entry.kind) + ")";
      if (entry.kind == Kind::Immediate) {
        why = ": " + Utf8(entry.entry) +
              " reads and sets the installation's properties, which only an immediate "
              "action can";
      } else if (kind == Kind::Immediate && entry.kind != Kind::Deferred) {
        why = ": the installer runs it at once, before the writer, and never from the " + KindName(entry.kind) +
              " script (wixl writes Execute=\"" + KindName(entry.kind) + "\" as type 1)";
        fix += " after wixl, as resources/packaging/fix-up does";
      } else {
        why = ": " + Utf8(entry.entry) + " is the " + KindName(entry.kind) + " action";
      }
      Add(Severity::Error, "CustomAction", row.action, type + why + "; " + fix);
    }
    // Script actions must keep the export's name as their Id, because they read their data from
    // the property named like the Id; immediate actions may have any Id.
    if (entry.kind != Kind::Immediate && row.action != entry.entry) {
      std::string data = entry.kind == Kind::Deferred ? "its data" : "the run's backup set";
      std::string effect = entry.kind == Kind::Deferred
                               ? "under another Id it writes nothing and logs only \" !=> No document provided\", "
                                 "the line of a removal"
                               : "under another Id it finds no backup set";
      Add(Severity::Error, "CustomAction", row.action,
          "the Id of the " + KindName(entry.kind) + " action " + Utf8(entry.entry) + " must be exactly " +
              Utf8(entry.entry) + ": the prepare action hands it " + data +
              " in the property of that name, and the installer hands a deferred action the property named like "
              "its Id; " +
              effect);
    }
  }

  // A prepare action missing from the execute sequence is reported once, naming the UI sequence if
  // it appears only there; CostFinalize is compared only when the package sequences it.
  void CheckPrepareSequence(const CustomActionRow& prepare) {
    std::optional<int> at = SequenceOf(package_.executeSequence, prepare.action);
    if (!at) {
      bool inUi = SequenceOf(package_.uiSequence, prepare.action).has_value();
      Add(Severity::Error, "InstallExecuteSequence", prepare.action,
          inUi ? "only in InstallUISequence, which a silent installation (/qn) skips: nothing is written there; "
                 "sequence it in InstallExecuteSequence"
               : "in no sequence: nothing is ever written");
      return;
    }
    std::optional<int> costFinalize = SequenceOf(package_.executeSequence, L"CostFinalize");
    if (costFinalize && *at < *costFinalize) {
      Add(Severity::Error, "InstallExecuteSequence", prepare.action,
          "sequence " + std::to_string(*at) + " is before CostFinalize (" + std::to_string(*costFinalize) +
              "): the folders the description names are not resolved yet");
    }
  }

  // First places each script action between InstallInitialize and InstallFinalize, checking each
  // bound only when the package sequences it. Then it orders the writer against the prepare
  // action, the folder makers, the rollback and the commit, and last checks its condition. A
  // writer missing from the sequence stops the checks after the first part.
  void CheckWriterSequence(const CustomActionRow* prepare, const CustomActionRow& writer) {
    std::optional<int> initialize = SequenceOf(package_.executeSequence, L"InstallInitialize");
    std::optional<int> finalize = SequenceOf(package_.executeSequence, L"InstallFinalize");
    std::optional<int> writerAt = SequenceOf(package_.executeSequence, writer.action);
    for (std::wstring_view entry : {kRollback, kWriter, kCommit}) {
      const CustomActionRow* row = Row(entry);
      std::optional<int> at = row != nullptr ? SequenceOf(package_.executeSequence, row->action) : std::nullopt;
      if (!at) continue;
      std::string where = "sequence " + std::to_string(*at);
      // Being after InstallFinalize is reported in preference to being before InstallInitialize:
      // with 1500 and 6600, a rollback at 6700 gets the first error.
      if (finalize && *at > *finalize) {
        Add(Severity::Error, "InstallExecuteSequence", row->action,
            where + " is after InstallFinalize (" + std::to_string(*finalize) +
                "): the installer schedules a script action there but never runs it (the verbose log shows it start "
                "and end)");
      } else if (initialize && *at < *initialize) {
        Add(Severity::Error, "InstallExecuteSequence", row->action,
            where + " is before InstallInitialize (" + std::to_string(*initialize) +
                "): a script action belongs between InstallInitialize and InstallFinalize");
      }
    }
    if (!writerAt) {
      Add(Severity::Error, "InstallExecuteSequence", writer.action, "in no sequence: nothing is ever written");
      return;
    }
    std::optional<int> prepareAt =
        prepare != nullptr ? SequenceOf(package_.executeSequence, prepare->action) : std::nullopt;
    // A writer already reported outside the script gets no second error about the folder makers
    // below.
    bool outsideScript = (initialize && *writerAt < *initialize) || (finalize && *writerAt > *finalize);
    if (prepare == nullptr) {
      Add(Severity::Error, "CustomAction", std::wstring(kPrepare),
          "no row calls the prepare action, so the writer never gets anything to write");
    } else if (prepareAt && *writerAt < *prepareAt) {
      Add(Severity::Error, "InstallExecuteSequence", writer.action,
          "sequence " + std::to_string(*writerAt) + " is before " + Utf8(prepare->action) + " (" +
              std::to_string(*prepareAt) +
              "): the writer is scheduled before its data is set and writes nothing (with the condition PlmWriteIni it "
              "is not even scheduled), in Wine's installer as on Windows");
    }
    // The later of the two actions that make folders; a writer outside the script is reported above.
    for (const wchar_t* maker : {L"InstallFiles", L"CreateFolders"}) {
      std::optional<int> at = SequenceOf(package_.executeSequence, maker);
      if (!at || *writerAt >= *at || outsideScript) continue;
      Add(Severity::Error, "InstallExecuteSequence", writer.action,
          "sequence " + std::to_string(*writerAt) + " is before " + Utf8(maker) + " (" + std::to_string(*at) +
              "): the folders of the INI files may not exist yet, and the writer makes none");
      break;
    }
    if (const CustomActionRow* rollback = Row(kRollback)) {
      std::optional<int> at = SequenceOf(package_.executeSequence, rollback->action);
      // A rollback at the same sequence number as the writer passes.
      if (at && *at > *writerAt) {
        Add(Severity::Error, "InstallExecuteSequence", rollback->action,
            "sequence " + std::to_string(*at) + " is after the writer (" + std::to_string(*writerAt) +
                "): a failure in the writer is not rolled back; sequence it just before the writer");
      }
    }
    const CustomActionRow* commit = Row(kCommit);
    // A missing commit is only a warning; a commit that is present but sequenced before the writer
    // is an error.
    if (commit == nullptr) {
      Add(Severity::Warning, "CustomAction", std::wstring(kCommit),
          "the package has no commit action, so the backup set of every installation that changed an INI file "
          "stays in the temporary folder");
    } else if (std::optional<int> at = SequenceOf(package_.executeSequence, commit->action); at && *at < *writerAt) {
      Add(Severity::Error, "InstallExecuteSequence", commit->action,
          "sequence " + std::to_string(*at) + " is before the writer (" + std::to_string(*writerAt) +
              "): a commit scheduled before the writer does not delete the backups the writer makes");
    }
    // CheckWriterCondition assumes the writer has an execute-sequence row, which the return above
    // guarantees.
    CheckWriterCondition(writer);
  }

  // At a removal the prepare action sets no PlmWriteIni: a condition that still holds schedules a
  // writer that only logs " !=> No document provided".
  void CheckWriterCondition(const CustomActionRow& writer) {
    auto row = std::find_if(package_.executeSequence.begin(), package_.executeSequence.end(),
                            [&writer](const SequenceRow& r) { return r.action == writer.action; });
    std::map<std::wstring, std::wstring> removal = given_.properties;
    removal[L"REMOVE"] = L"ALL";
    removal[L"Installed"] = L"1";
    PackageInstallation installation = InstallationOf(package_, removal, given_.environment, 0);
    installation.properties.erase(std::wstring(kWriter));
    standin::SessionSetup setup;
    setup.properties = installation.properties;
    MSIHANDLE session = standin::OpenSession(setup);
    MSICONDITION held = MsiEvaluateConditionW(session, row->condition.c_str());
    MsiCloseHandle(session);
    // Only a false condition passes; an empty condition (MSICONDITION_NONE) or one that fails to
    // parse is warned about like a true one.
    if (held == MSICONDITION_FALSE) return;
    std::string condition = row->condition.empty() ? "no condition" : "the condition \"" + Utf8(row->condition) + "\"";
    Add(Severity::Warning, "InstallExecuteSequence", writer.action,
        condition +
            " lets the writer run at removal, where it only logs \" !=> No document provided\", the line of a "
            "failed hand-over too; condition it on its own property: PlmWriteIni");
  }

  // Warns once when the writer does not impersonate, then reports an error for each rollback or
  // commit whose 2048 bit differs from the writer's: a writer of 1025 with a commit of 3585
  // (1537+2048) gives one error.
  void CheckIdentity(const CustomActionRow& writer) {
    bool writerImpersonates = (writer.type & kNoImpersonate) == 0;
    if (!writerImpersonates) {
      Add(Severity::Warning, "CustomAction", writer.action,
          "type " + std::to_string(writer.type) +
              " runs the writer as the system account (no impersonation): the user's files it creates belong to "
              "that account and its log goes to that account's temporary folder; see docs/security.md");
    }
    for (std::wstring_view entry : {kRollback, kCommit}) {
      const CustomActionRow* row = Row(entry);
      if (row == nullptr || ((row->type & kNoImpersonate) == 0) == writerImpersonates) continue;
      auto identity = [](bool impersonated) {
        return std::string(impersonated ? "impersonated" : "as the system account");
      };
      Add(Severity::Error, "CustomAction", row->action,
          "type " + std::to_string(row->type) + " runs " + identity(!writerImpersonates) + ", the writer " +
              Utf8(writer.action) + " (type " + std::to_string(writer.type) + ") " + identity(writerImpersonates) +
              ": the writer, the rollback and the commit must run under one identity, or one cannot reach the "
              "backup set another made");
    }
  }

  // The package's value of a property, or the command line's.
  std::wstring Property(const wchar_t* name) const {
    // The command line's value wins over the Property table's; a property named in neither is
    // empty.
    if (auto it = given_.properties.find(name); it != given_.properties.end()) return it->second;
    auto it = package_.properties.find(name);
    return it == package_.properties.end() ? std::wstring() : it->second;
  }

  // With PELMOENGINE=1 the name takes JQ_TLA's value as a prefix, so JQ_TLA=ABC gives
  // "ABCinifile.xml"; otherwise it is "inifile.xml".
  std::wstring DescriptionName() const {
    return (Property(L"PELMOENGINE") == L"1" ? Property(L"JQ_TLA") : L"") + L"inifile.xml";
  }

  // The writer places the description it loaded in the installation folder; only a RemoveFile row
  // takes it away at removal.
  void CheckDescriptionCopy() {
    // Only the Property table is asked here, not the command line; a RemoveFile row counts as a
    // match by its long name alone, without regard to case, component or install mode.
    bool placed =
        package_.properties.contains(L"INI_FILE_DOCUMENT") || package_.properties.contains(L"JQ_INI_FILE_DOCUMENT");
    std::wstring name = DescriptionName();
    bool removed = std::any_of(package_.removeFiles.begin(), package_.removeFiles.end(),
                               [&name](const RemoveFileRow& r) { return SameText(LongFileName(r.fileName), name); });
    if (!placed || removed) return;
    Add(Severity::Warning, "RemoveFile", name,
        "no row removes the description copy the writer places in the installation folder, so it outlives the "
        "product's removal; add one on a component whose GUID stays the same in every version "
        "(resources/packaging/fix-up)");
  }

  // The first source that yields bytes wins: the file named on the command line, then one beside
  // the package, then one the package carries; with none, a warning is reported and nothing more
  // is checked.
  void CheckDescription(const std::optional<std::filesystem::path>& given) {
    std::string bytes;
    std::string name;
    if (given) {
      bytes = ReadBytes(*given);
      name = given->string();
    } else if (Beside(bytes, name)) {
      Report(Severity::Note, "checking the description beside the package, " + name +
                                 ", which the installation reads from its source folder");
    } else if (Found carried = Carried(bytes, name); carried == Found::kYes) {
      Report(Severity::Note, "checking the description the package carries, " + name);
    } else {
      // A carried copy that could not be read has already been warned about.
      if (carried == Found::kUnreadable) return;
      // The prepare action reads the property as the package sets it, so the Property table decides.
      auto required = package_.properties.find(L"INI_FILE_DOCUMENT_REQUIRED");
      std::string then = required != package_.properties.end() && required->second == L"1"
                             ? "the installation then fails, as the package requires its own "
                               "(INI_FILE_DOCUMENT_REQUIRED=1)"
                             : "the installation then loads the one the library carries";
      Report(Severity::Warning,
             "no description to check: no " + Utf8(DescriptionName()) + " beside the package and none carried in it; " +
                 then + ", unless one lies in the document folder; give yours after the package to check it");
      return;
    }
    // The installation is computed as at the prepare action's sequence; an unsequenced prepare
    // action uses 0x7FFF, the largest value of a signed 16-bit number.
    std::optional<int> prepareAt =
        Row(kPrepare) != nullptr ? SequenceOf(package_.executeSequence, Row(kPrepare)->action) : std::nullopt;
    PackageInstallation installation =
        InstallationOf(package_, given_.properties, given_.environment, prepareAt.value_or(0x7FFF));
    Scenario scenario;
    scenario.temp = installation.properties.at(L"TempFolder");
    scenario.environment = given_.environment;
    scenario.properties = installation.properties;
    scenario.folders = installation.folders;
    ItemStates items = PackageItemStates(package_, installation.properties);
    scenario.features = items.features;
    scenario.components = items.components;
    // Feature states from the command line override those the package's tables give.
    for (const auto& [feature, state] : given_.features) scenario.features[feature] = state;
    PlaceDescription(scenario, bytes);
    // The description's findings follow the package's own diagnostics.
    std::vector<Diagnostic> found =
        CheckDescriptionIn(scenario, name, bytes, installation.setLater, CheckScope::Everything);
    diagnostics_.insert(diagnostics_.end(), found.begin(), found.end());
  }

  // The description the prepare action finds first on a first installation: the file beside the
  // package, when the source folder property is [SourceDir], the package's folder. One beside a
  // package whose property names another folder is not read, and the engineer hears of it.
  bool Beside(std::string& bytes, std::string& name) {
    bool engine = Property(L"PELMOENGINE") == L"1";
    std::wstring folderProperty = engine ? L"SRC_JQ_INI_FILE_DOCUMENT" : L"SRC_INI_FILE_DOCUMENT";
    std::filesystem::path file = package_.path.parent_path() / Utf8(DescriptionName());
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    if (Property(folderProperty.c_str()) != L"[SourceDir]") {
      Report(Severity::Warning, file.string() + " lies beside the package, but the installation does not read it: " +
                                    Utf8(folderProperty) + " is \"" + Utf8(Property(folderProperty.c_str())) +
                                    "\", not \"[SourceDir]\" (the package's folder)");
      return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    name = file.string();
    return true;
  }

  // The description the package carries: a file it installs, or a Binary row, by its file name.
  Found Carried(std::string& bytes, std::string& name) {
    std::wstring wanted = DescriptionName();
    for (const FileRow& file : package_.files) {
      if (!SameText(LongFileName(file.fileName), wanted)) continue;
      CabinetRead read = ReadFileFromCabinet(package_, file);
      if (!read.bytes) {
        Add(Severity::Warning, "File", file.file,
            "the description " + Utf8(wanted) + " cannot be read, so it is not checked: " + read.failure +
                "; give it on the command line");
        return Found::kUnreadable;
      }
      bytes = std::move(*read.bytes);
      name = package_.path.string() + "(" + Utf8(wanted) + ")";
      return Found::kYes;
    }
    for (const std::wstring& binary : package_.binaries) {
      if (!SameText(binary, wanted)) continue;
      std::optional<std::string> read = ReadBinary(package_, binary);
      if (!read) {
        Add(Severity::Warning, "Binary", binary,
            "the description cannot be read, so it is not checked; give it on the command line");
        return Found::kUnreadable;
      }
      bytes = std::move(*read);
      name = package_.path.string() + "(" + Utf8(binary) + ")";
      return Found::kYes;
    }
    return Found::kNo;
  }

  // The package as read; later checks only look up its rows.
  Package package_;
  // The command line's properties, environment and feature states, which override the package's.
  Scenario given_;
  std::vector<Diagnostic> diagnostics_;
};

}  // namespace

// The environment starts from the defaults and the command line's assignments go on top;
// ReadPackage throws ScenarioError for a file that is not a package, before any check runs.
std::vector<Diagnostic> CheckPackage(const std::filesystem::path& package,
                                     const std::optional<std::filesystem::path>& description,
                                     const std::vector<std::string>& propertyAssignments,
                                     const std::vector<std::string>& environmentAssignments,
                                     const std::vector<std::string>& featureAssignments) {
  Scenario given;
  given.environment = DefaultEnvironment();
  ApplyAssignments(given, propertyAssignments, environmentAssignments, featureAssignments);
  return PackageChecker(ReadPackage(package), std::move(given)).Run(description);
}

}  // namespace msisim
