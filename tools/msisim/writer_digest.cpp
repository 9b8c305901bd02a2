// The write action's lines: each INI file with its keys, the deployment INI file, the placed
// description (docs/log-format.md, "PlmWriteIni").
#include <algorithm>
#include <string>

#include "action_digest.h"

namespace msisim {

namespace {

using K = LineKind;

// Only the path is set, so every other field of the record keeps its default.
IniFileRecord FileAt(std::string_view path) {
  IniFileRecord file;
  file.path = std::string(path);
  return file;
}

// A kChangeFailed subject that starts with this prefix names a key, which is then placed under the
// current section.
constexpr std::string_view kKeyPrefix = "key ";

}  // namespace

// This is the first of a chain of four switches. Each handles its own kinds and passes the rest on
// through its default: Writer to WriterFile, then WriterKey, then WriterAfterFiles, where kinds
// that no switch handles are dropped.
void ActionDigest::Writer(const ClassifiedLine& line) {
  WriterRecord& writer = record_.writer;
  const auto& v = line.values;
  switch (line.kind) {
    case K::kWriterRunName:
      record_.runName = RunNameIn(v[0]);
      break;
    case K::kWriterLanguagePack:
      record_.languagePack = std::string(v[0]);
      break;
    case K::kWriterTarget:
      writer.target = std::string(v[0]);
      break;
    case K::kWriterDeployIni:
      writer.deploymentIni = std::string(v[0]);
      break;
    case K::kNoDocument:
      writer.noDocument = true;
      break;
    case K::kNoBackupSetForRun:
    case K::kBackupSetTaken:
      writer.backupSetMissing = true;
      break;
    case K::kWriterComplete:
      writer.complete = true;
      // Completion marks both the writer's part and the whole record.
      record_.complete = true;
      break;
    case K::kAbandonedSetDeleted:
      writer.earlierSetsDeleted.push_back({std::string(v[0]), "untouched for " + std::string(v[1]) + " hours"});
      break;
    case K::kAbandonedSetLeft:
      writer.earlierSetsLeft.push_back(
          {std::string(v[0]), std::string(line.format->text.substr(line.format->text.find(": ") + 2))});
      break;
    case K::kAbandonedSetDeleteFailed:
      writer.earlierSetsLeft.push_back({std::string(v[0]), "it could not be deleted, error " + std::string(v[1])});
      break;
    default:
      WriterFile(line);
      break;
  }
}

// A file's own lines, and the refusals that name a file.
void ActionDigest::WriterFile(const ClassifiedLine& line) {
  WriterRecord& writer = record_.writer;
  const auto& v = line.values;
  IniFileRecord* file = CurrentFile();
  // The reason goes to the file the line names, and a new record is opened when the current record
  // is for another file. Once kMostFiles records exist, no new record is added, so the reason
  // lands on the current file or is dropped when there is none.
  auto refuse = [&](std::string reason) {
    if ((file == nullptr || file->path != v[0]) && writer.files.size() < kMostFiles) {
      writer.files.push_back(FileAt(v[0]));
      file = CurrentFile();
    }
    if (file != nullptr) file->refused = std::move(reason);
  };
  switch (line.kind) {
    case K::kFileStart:
      if (writer.files.size() < kMostFiles) writer.files.push_back(FileAt(v[0]));
      // The section is reset even past the cap, so the next file's keys do not carry the previous
      // file's section.
      section_.clear();
      break;
    case K::kRefusedControl:
    case K::kRefusedLink: {
      // The same lines name the deployment INI file, Pelmo.ini and its copy when the deployment
      // file is laid over it, and the description's target.
      IniFileRecord* named = FileNamed(v[0]);
      // These lines are not charged to the current file when they name the deployment file, the
      // description's target, a .gen copy or a file that has its own record.
      bool elsewhere = v[0] == writer.deploymentIni || v[0] == writer.target || v[0].ends_with(".gen") ||
                       (named != nullptr && named != file);
      if (!elsewhere) {
        refuse(line.kind == K::kRefusedLink ? "it is a link or is reached through one"
                                            : "the path holds a control character");
      }
      break;
    }
    case K::kRefusedName:
      refuse("the Name \"" + std::string(v[1]) + "\" names no file of its own in the Path");
      break;
    case K::kRefusedSize:
      refuse("it holds " + std::string(v[1]) + " bytes, more than a file the actions read may hold");
      break;
    case K::kRefusedBackupControl:
      refuse("a path with a control character is neither backed up nor changed");
      break;
    case K::kCreateError:
      if (file != nullptr) file->refused = "it could not be created, error " + std::string(v[0]);
      break;
    case K::kBackupFailed:
      // The error comes from lastError_ rather than from this line's values.
      if (IniFileRecord* named = FileNamed(v[0])) named->backupError = lastError_;
      break;
    case K::kCreatedUnicode:
      if (file != nullptr) file->createdUnicode = true;
      break;
    default:
      WriterKey(line);
      break;
  }
}

void ActionDigest::WriterKey(const ClassifiedLine& line) {
  IniFileRecord* file = CurrentFile();
  // With no file record, the line cannot belong to a file's keys, so it is tried as a later-stage
  // line.
  if (file == nullptr) {
    WriterAfterFiles(line);
    return;
  }
  const auto& v = line.values;
  switch (line.kind) {
    case K::kSection:
      section_ = std::string(v[0]);
      ++file->sections;
      break;
    case K::kSectionLineBreak:
      file->failed.push_back({section_ + " (its name holds a line break)", std::nullopt});
      break;
    case K::kKey:
      // Keys beyond kMostKeys are only counted, in writtenBeyond.
      if (file->written.size() < kMostKeys) {
        file->written.push_back(section_ + "\\" + std::string(v[0]));
      } else {
        ++file->writtenBeyond;
      }
      break;
    case K::kKeyKept:
    case K::kKeyLineBreak:
      // A kept or line-break note only counts straight after a kKey line, where it takes that key
      // back. If any keys overflowed, it takes one from the overflow count; otherwise the last
      // listed key moves to kept or failed. Anywhere else the note is ignored.
      if (previous_ == K::kKey && file->writtenBeyond > 0) {
        --file->writtenBeyond;
      } else if (previous_ == K::kKey && !file->written.empty()) {
        std::string key = std::move(file->written.back());
        file->written.pop_back();
        if (line.kind == K::kKeyKept) {
          file->kept.push_back(std::move(key));
        } else {
          file->failed.push_back({key + " (the key or its value holds a line break)", std::nullopt});
        }
      }
      break;
    case K::kChangeFailed: {
      std::string what(v[0]);
      // For example, "key Port" under section Net becomes Net\Port, which matches how written
      // entries are stored; text without the prefix is kept as it is.
      std::string key =
          what.substr(0, kKeyPrefix.size()) == kKeyPrefix ? section_ + "\\" + what.substr(kKeyPrefix.size()) : what;
      // The search starts from the newest entry and erases only that one, so a key written twice
      // keeps its earlier entry; std::next(...).base() converts the reverse iterator into the
      // matching forward one.
      auto written = std::find(file->written.rbegin(), file->written.rend(), key);
      if (written != file->written.rend()) file->written.erase(std::next(written).base());
      file->failed.push_back({key, lastError_});
      break;
    }
    case K::kCharactersLost:
      file->charactersLost = true;
      break;
    case K::kRemovingSection:
      file->sectionsRemoved.emplace_back(v[0]);
      break;
    default:
      WriterAfterFiles(line);
      break;
  }
}

// The lines after a file's keys: its save and grant, then the deployment INI file and the
// description's placement.
void ActionDigest::WriterAfterFiles(const ClassifiedLine& line) {
  WriterRecord& writer = record_.writer;
  const auto& v = line.values;
  switch (line.kind) {
    case K::kSaveFailed:
      // Save lines, unwritten-grant lines and failed-grant lines find their file by name, while a
      // granted line goes to the current file.
      if (IniFileRecord* file = FileNamed(v[0])) file->saveError = lastError_;
      break;
    case K::kGranted:
      if (IniFileRecord* file = CurrentFile()) file->grant = IniFileRecord::Grant::kGranted;
      break;
    case K::kGrantNotWritten:
      if (IniFileRecord* file = FileNamed(v[0])) file->grant = IniFileRecord::Grant::kNotWritten;
      break;
    case K::kGrantFailed:
      if (IniFileRecord* file = FileNamed(v[0])) {
        file->grant = IniFileRecord::Grant::kFailed;
        file->grantError = lastError_;
      }
      break;
    case K::kCopied:
      // A copy whose target ends in .gen is the generated copy; any other copy target is the
      // deployment file laid in place.
      if (v[1].ends_with(".gen")) {
        writer.generatedCopy = std::string(v[1]);
      } else {
        writer.deploymentLaid = std::string(v[1]);
      }
      break;
    case K::kDeployIniEmpty:
      writer.deploymentEmpty = true;
      break;
    case K::kPlaced:
      writer.placed = std::string(v[0]);
      break;
    default:
      break;
  }
}

}  // namespace msisim
