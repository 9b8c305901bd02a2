// The action log: one UTF-16LE line appended per message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "runtime/bex_io_file.h"
#include "runtime/result.h"

namespace runtime {

// Past this size the next action starts a new log and the full one becomes "<log>.1".
inline constexpr std::uint64_t kActionLogLimitBytes = std::uint64_t{10} * 1024 * 1024;

// Makes sure the log at path is a UTF-16 file: keeps a Unicode log, replaces anything else by an
// empty file holding only the byte-order mark, and moves a log past kActionLogLimitBytes aside,
// each by the handle of the file it checked. A log that is a link, has a second name, or may be
// changed by someone the action does not trust is left as it is, and the next free name
// ("<stem>-2<ext>", ...) is used instead: path becomes the log used (empty when none could be), and
// the answer names each log passed over and why (empty when none was). Other failures only mean
// that lines get lost (or that a held log grows on); no action stops for them.
std::wstring PrepareActionLog(std::wstring& path);

// Appends the message and "\r\n". A log that cannot be opened (missing folder, held without
// sharing by another process) loses the line; the Win32 error says why.
Result AppendLogLine(const std::wstring& path, const std::wstring& message);

// Lines an open log gathers before it writes them.
inline constexpr std::size_t kActionLogBatchBytes = std::size_t{64} * 1024;

// The log held open, without sharing, from an action's start line to its end, so that lines cost
// one write per batch instead of an open, a read of its head, a seek and a close each: under an
// installer whose every file call is a round trip, a large description's thousands of lines
// otherwise take longer than the work they describe. A log that cannot be opened at the start
// (held by another process) is tried again for every line, as AppendLogLine does.
//
// Lines wait in memory until kActionLogBatchBytes have gathered, a failure line (" !=> ") comes,
// the holder calls Flush (the session does before every call to the installer, which may end the
// process) or the log closes: a crash loses at most the tail of the trace after the last failure
// line and the last installer call, never a failure line.
class OpenActionLog {
 public:
  // Closes what was open before; on failure the Win32 error of the open (the lines then go
  // through AppendLogLine, each trying anew).
  Result Open(const std::wstring& path);
  // Appends the message and "\r\n" to the open log, or through AppendLogLine to the log at path
  // when none is open; on failure the Win32 error that lost the line (or the lines written with
  // it).
  Result Append(const std::wstring& path, const std::wstring& message);
  // Writes the lines that wait; on failure the Win32 error that lost them.
  Result Flush();
  // Writes what waits and closes; a failed last write loses lines that have no other place to go.
  void Close();

 private:
  BexIoFile file_;
  bool open_ = false;
  std::int32_t charSize_ = 2;
  std::wstring path_;
  std::string waiting_;
};

}  // namespace runtime
