#include "inideploy/description_source.h"

#include <string_view>

#include "fsutil/file_path.h"
#include "inideploy/local_files.h"
#include "platform/win32.h"
#include "runtime/win32_calls.h"

namespace inideploy {

namespace {

// The resource ids the build gives the two descriptions the library carries.
constexpr WORD kFullProductDescription = 101;
constexpr WORD kEngineDescription = 102;
constexpr wchar_t kResourceType[] = L"XML_RESOURCE";

// The module this code was loaded from: the library itself, wherever the installer put it.
HMODULE OwnModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&OwnModule), &module);
  return module;
}

// Writes the resource's bytes unchanged into a new temporary ".xml" file and returns its path;
// empty when the resource cannot be found or loaded or the file cannot be written.
std::wstring ExtractEmbeddedDescription(WORD resourceId) {
  HMODULE module = OwnModule();
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(resourceId), kResourceType);
  if (resource == nullptr) return {};
  std::wstring path = NewTempFile(L"xml");
  HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr || path.empty()) return {};
  DWORD size = SizeofResource(module, resource);
  if (!WriteWholeFile(path, std::string_view(static_cast<const char*>(bytes), size))) return {};
  return path;
}

constexpr DescriptionKind kFullProduct{L"INI_FILE_DOCUMENT", L"SRC_INI_FILE_DOCUMENT",
                                       L"  => Writing ini files for Pelmo", false};
constexpr DescriptionKind kEngine{L"JQ_INI_FILE_DOCUMENT", L"SRC_JQ_INI_FILE_DOCUMENT",
                                  L"  => Writing ini files for Pelmo Engine", true};

constexpr wchar_t kDescriptionFileName[] = L"inifile.xml";

bool EngineSelected(runtime::CustomActionSession& session) { return session.GetProperty(L"PELMOENGINE") == L"1"; }

}  // namespace

const DescriptionKind& ChooseDescriptionKind(runtime::CustomActionSession& session) {
  return EngineSelected(session) ? kEngine : kFullProduct;
}

std::wstring DescriptionFileName(runtime::CustomActionSession& session, const DescriptionKind& kind) {
  if (!kind.engineEdition) return kDescriptionFileName;
  return session.GetProperty(L"JQ_TLA") + kDescriptionFileName;
}

LocatedDescription LocateDescription(runtime::CustomActionSession& session, const std::wstring& firstPath,
                                     const std::wstring& sourceFolderValue) {
  if (runtime::Exists(firstPath)) return {firstPath, false};
  session.LogLine(L"  => Failed to find %s.", firstPath);

  std::wstring sourceFolder = session.FormatText(sourceFolderValue);
  WORD resourceId = EngineSelected(session) ? kEngineDescription : kFullProductDescription;
  std::wstring candidate = fsutil::FilePath(sourceFolder).Combine(fsutil::FilePath(firstPath).FileName());
  session.LogLine(L"  => Looking for %s", candidate);
  if (runtime::Exists(candidate)) return {candidate, true};

  std::wstring extracted = ExtractEmbeddedDescription(resourceId);
  if (!extracted.empty()) session.LogLine(L"  => Extracted from DLL %s", extracted);
  return {extracted, false};
}

}  // namespace inideploy
