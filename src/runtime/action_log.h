// The action log: one UTF-16LE line appended per message, the file opened and closed each time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32.h"

namespace runtime {

// Past this size the next action starts a new log and the full one becomes "<log>.1".
inline constexpr std::uint64_t kActionLogLimitBytes = std::uint64_t{10} * 1024 * 1024;

// Makes sure the log at path is a UTF-16 file: keeps a Unicode log, replaces anything else by an
// empty file holding only the byte-order mark, and moves a log past kActionLogLimitBytes aside.
// Failures only mean that lines get lost (or that a held log grows on); no action stops for them.
void PrepareActionLog(const std::wstring& path);

// Appends the message and "\r\n". A log that cannot be opened (missing folder, held without
// sharing by another process) loses the line; the Win32 error says why (0 when written).
DWORD AppendLogLine(const std::wstring& path, const std::wstring& message);

}  // namespace runtime
