#include "inideploy/local_files.h"

#include "fsutil/file_content.h"
#include "fsutil/file_path.h"
#include "platform/win32.h"
#include "runtime/text.h"
#include "runtime/trust.h"
#include "runtime/win32_calls.h"

namespace inideploy {

namespace {

// How many random names a run folder may try before it gives up.
constexpr std::size_t kRunFolderAttempts = 8;

std::wstring RandomHex(const UUID& uuid) {
  std::wstring text;
  runtime::AppendHex(text, uuid.Data1, 8);
  runtime::AppendHex(text, uuid.Data2, 4);
  runtime::AppendHex(text, uuid.Data3, 4);
  for (BYTE byte : uuid.Data4) runtime::AppendHex(text, byte, 2);
  return text;
}

}  // namespace

runtime::Result WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  runtime::KernelHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Holds()) return runtime::Result::LastError(path);
  DWORD written = 0;
  runtime::Result result;
  if (WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == FALSE) {
    result = runtime::Result::LastError(path);
  } else if (written != bytes.size()) {
    result = runtime::Result::Win32(ERROR_DISK_FULL, path);
  }
  if (!file.Close() && result.Ok()) result = runtime::Result::LastError(path);
  if (result.Ok()) return result;
  // Half a file (a Unicode file without its whole byte-order mark) would be read as something else.
  // The write's error is what the caller gets; a file that cannot be deleted either is the half file.
  static_cast<void>(DeleteFileW(path.c_str()));
  return result;
}

bool HasDigest(runtime::CustomActionSession& session, const std::wstring& path, const std::string& bytes,
               const std::wstring& digest) {
  if (digest.empty()) {
    session.LogLine(L" !=> Refused %s: PlmPrepareWriteIni gave no digest of it", path);
    return false;
  }
  if (std::wstring actual = runtime::Sha256Text(bytes); actual != digest) {
    session.LogLine(L" !=> Refused %s: it is not the file PlmPrepareWriteIni left (SHA-256 %s, expected %s)", path,
                    actual, digest);
    return false;
  }
  return true;
}

bool ReadVerifiedFile(runtime::CustomActionSession& session, const std::wstring& path, const std::wstring& digest,
                      std::string& bytes) {
  if (runtime::Result read = fsutil::ReadFileContent(path, GENERIC_READ, bytes); !read.Ok()) {
    session.LogLine(L" !=> Failed to read %s, error %u", read.Context(), read.Code());
    return false;
  }
  if (HasDigest(session, path, bytes, digest)) return true;
  bytes.clear();
  return false;
}

std::wstring CreateRunFolder(runtime::CustomActionSession& session) {
  std::wstring parent = runtime::OwnTemporaryFolder().folder;
  if (parent.empty()) {
    session.LogLine(L" !=> No temporary folder for this run's files, error %u", GetLastError());
    return {};
  }
  runtime::PrivateAccess access;
  if (runtime::Result status = access.Status(); !status.Ok()) {
    session.LogLine(L" !=> No private access list for this run's files, error %u", status.Code());
    return {};
  }
  DWORD error = ERROR_SUCCESS;
  for (std::size_t attempt = 0; attempt < kRunFolderAttempts; ++attempt) {
    UUID uuid{};
    if (UuidCreate(&uuid) != RPC_S_OK) {
      error = ERROR_NOT_ENOUGH_MEMORY;
      break;
    }
    std::wstring folder = fsutil::FilePath(parent).Combine(kRunFolderPrefix + RandomHex(uuid));
    if (CreateDirectoryW(folder.c_str(), access.Attributes()) != FALSE) return folder;
    error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) break;
    // Only someone who could guess a random name can take it; the folder is theirs, never used.
    session.LogLine(L" !=> %s is taken, another name is used", folder);
  }
  session.LogLine(L" !=> No folder for this run's files in %s, error %u", parent, error);
  return {};
}

}  // namespace inideploy
