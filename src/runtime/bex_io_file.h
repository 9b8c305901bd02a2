// A small text-file class: opens a file without sharing, remembers its size and whether its head
// reads as Unicode text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32.h"
#include "runtime/win32_calls.h"

namespace runtime {

class BexIoFile {
 public:
  BexIoFile() = default;
  BexIoFile(const BexIoFile&) = delete;
  BexIoFile& operator=(const BexIoFile&) = delete;
  virtual ~BexIoFile();

  // Reads one line up to a line feed (consumed, not stored); FALSE at the end of the file.
  virtual BOOL ReadLine(std::wstring& line);
  // Writes the text with charSize bytes per character at the file position; S_OK when written,
  // else the Win32 error as an HRESULT.
  virtual HRESULT Write(const std::wstring& text);

  // Opens without sharing, takes the size and tests the first 256 bytes for Unicode text; S_OK, or
  // the Win32 error of the open as an HRESULT.
  HRESULT Open(const std::wstring& path, DWORD desiredAccess, DWORD creationDisposition,
               DWORD flags = FILE_ATTRIBUTE_NORMAL);
  void Close();

  HANDLE Handle() const { return handle_.Get(); }
  BOOL IsUnicode() const { return isUnicode_; }
  std::int32_t CharSize() const { return charSize_; }
  std::uint64_t FileSize() const { return fileSize_; }

 private:
  KernelHandle handle_;
  BOOL isUnicode_ = FALSE;
  std::int32_t charSize_ = 1;
  std::uint64_t fileSize_ = 0;
};

// The bytes of a text as a file of the given character size holds it: UTF-16LE for 2, one byte
// per character for 1 (characters above 0xFF become "?").
std::string TextBytes(const std::wstring& text, std::int32_t charSize);
void AppendTextBytes(std::string& out, std::wstring_view text, std::int32_t charSize);

}  // namespace runtime
