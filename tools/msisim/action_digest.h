// Turns one action's lines, as they are read, into its ActionRecord.
#pragma once

#include <optional>
#include <string_view>

#include "action_record.h"
#include "log_line_formats.h"

namespace msisim {

class ActionDigest {
 public:
  // `record` holds the action's start line's facts; the digest fills in the rest.
  explicit ActionDigest(ActionRecord& record) : record_(record) {}

  // A line of the action that a format writes.
  void Add(const ClassifiedLine& line, std::string_view text, LinePlace place);
  // A line no format writes: the next line of a traced value that holds a line break (docs/log-
  // format.md, "Control characters in refusal lines"), else a line this reader does not know.
  void AddUnrecognised(std::string_view text, LinePlace place, bool shapedLikeOurs);
  // The kind of the action's line before the next one.
  LineKind Previous() const { return previous_; }

 private:
  void Frame(const ClassifiedLine& line);
  void Traced(const ClassifiedLine& line);
  void Prepare(const ClassifiedLine& line);
  void Writer(const ClassifiedLine& line);
  void WriterFile(const ClassifiedLine& line);
  void WriterKey(const ClassifiedLine& line);
  void WriterAfterFiles(const ClassifiedLine& line);
  void BackupSet(const ClassifiedLine& line);
  IniFileRecord* CurrentFile();
  IniFileRecord* FileNamed(std::string_view path);

  ActionRecord& record_;
  LineKind previous_ = LineKind::kUnknown;
  bool valueOpen_ = false;             // the line before was a traced value, which may go on
  std::string section_;                // the writer's section
  std::optional<unsigned> lastError_;  // the error the last refusal named
};

}  // namespace msisim
