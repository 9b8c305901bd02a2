// The few whole-file operations of the INI deployment, over the platform's file functions.
#pragma once

#include <string>
#include <string_view>

#include "runtime/custom_action_session.h"
#include "runtime/result.h"

namespace inideploy {

// Creates the file new (never one that is there, nor what a link there points at) and writes
// exactly these bytes; on failure the error of the step that failed, and no file is left.
runtime::Result WriteWholeFile(const std::wstring& path, std::string_view bytes);

// Whether the bytes read from the file have the SHA-256 the prepare action handed over for it; the
// "!=>" line says why not.
bool HasDigest(runtime::CustomActionSession& session, const std::wstring& path, const std::string& bytes,
               const std::wstring& digest);

// Reads the file once and keeps its bytes only when their SHA-256 is the digest the prepare action
// handed over for it; false, with the "!=>" line that says why, otherwise.
bool ReadVerifiedFile(runtime::CustomActionSession& session, const std::wstring& path, const std::wstring& digest,
                      std::string& bytes);

// What a run's folder holds besides its backup set: the description extracted from the library,
// the resolved working copy, the unresolved copy to place and the deployment INI file's copy.
inline constexpr wchar_t kRunFolderPrefix[] = L"PlmIni-";
inline constexpr wchar_t kEmbeddedFileName[] = L"embedded.xml";
inline constexpr wchar_t kResolvedFileName[] = L"resolved.xml";
inline constexpr wchar_t kUnresolvedFileName[] = L"unresolved.xml";
inline constexpr wchar_t kDeploymentFileName[] = L"deployment.ini";

// A new folder for this run's working files, "PlmIni-" and 32 random hexadecimal digits, in the
// action's own temporary folder (the system account's own one when it runs as that account),
// that only the system account, the administrators and the acting account may change. A name
// that is there already is never opened: another is taken, and the log says so. Empty, with the
// "!=>" line that says why, when none can be made.
std::wstring CreateRunFolder(runtime::CustomActionSession& session);

}  // namespace inideploy
