// A file's whole content at once: read by path, for the action's own files and what it only reads,
// or by a handle already held (fsutil::TargetFile), and written into a file made new for it. What
// an action changes, copies over or replaces goes through fsutil::TargetFile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32.h"
#include "runtime/result.h"

namespace fsutil {

// The most bytes any file the actions read may hold: descriptions, the INI files the writer
// changes and their backups, the deployment INI file. The largest description scripts/benchmark
// makes (100,000 keys) has 12.4 MB and its INI file 4.7 MB; the full product's are some 40 KB. Held
// whole, an 8-bit INI file costs the writer some twenty times its size, and one of 40 MB has ended
// it under a memory limit: 32 MiB is two and a half times that description and stays below. Anyone
// may plant a sparse file of any size, at no cost in disk space, wherever they may write (an AddACE
// file is writable by all by design): a larger file is refused before anything is read.
inline constexpr std::uint64_t kLargestFileRead = std::uint64_t{32} << 20;

// Every byte of the file the handle holds (opened with GENERIC_READ), from its start. It fails
// with ERROR_FILE_TOO_LARGE, before anything is read, for a file of more than kLargestFileRead
// bytes (also one that grows past them while it is read), or with the error of the read. The
// bytes are empty unless it succeeds.
runtime::Result ReadWholeFile(HANDLE file, std::string& bytes);

// Every byte of an existing file, opened for the given access (GENERIC_READ, with GENERIC_WRITE to
// learn whether it may be written) and sharing reading and writing, as the profile functions open
// it. On failure the error of opening or reading it, ReadWholeFile's ERROR_FILE_TOO_LARGE
// included, with the path (bytes are then empty).
runtime::Result ReadFileContent(const std::wstring& path, DWORD access, std::string& bytes);

// Creates the file new (never one that is there, nor what a link there points at) and writes
// exactly these bytes; on failure the error of the step that failed, and no file is left.
runtime::Result WriteWholeFile(const std::wstring& path, std::string_view bytes);

// The size of an existing file in bytes; nullopt when it cannot be opened (the last error says why).
std::optional<std::uint64_t> FileSize(const std::wstring& path);

}  // namespace fsutil
