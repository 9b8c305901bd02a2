#include "inideploy/description_source.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "fsutil/file_content.h"
#include "fsutil/file_path.h"
#include "platform/win32.h"
#include "runtime/printf_format.h"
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

// The resource's bytes unchanged; nothing when the resource cannot be found or loaded.
std::optional<std::string> CarriedDescription(WORD resourceId) {
  HMODULE module = OwnModule();
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(resourceId), kResourceType);
  if (resource == nullptr) return std::nullopt;
  HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return std::nullopt;
  return std::string(static_cast<const char*>(bytes), SizeofResource(module, resource));
}

constexpr DescriptionKind kFullProduct{L"INI_FILE_DOCUMENT", L"SRC_INI_FILE_DOCUMENT",
                                       L"  => Writing ini files for Pelmo", false};
constexpr DescriptionKind kEngine{L"JQ_INI_FILE_DOCUMENT", L"SRC_JQ_INI_FILE_DOCUMENT",
                                  L"  => Writing ini files for Pelmo Engine", true};

constexpr wchar_t kDescriptionFileName[] = L"inifile.xml";

bool EngineSelected(runtime::CustomActionSession& session) { return session.GetProperty(L"PELMOENGINE") == L"1"; }

// Whether the description at the first path (read through the checked handle when there is one)
// is this run's to load, with the line that says why.
bool PlacedForThisRun(runtime::CustomActionSession& session, const std::wstring& path,
                      const std::optional<SourceFile>& checked, const DescriptionPlacement& running) {
  std::string read;
  runtime::Result readable = checked ? checked->read : fsutil::ReadFileContent(path, GENERIC_READ, read);
  // Unchecked (a standard user's own run), a description held by another process is still the one
  // the engineer put there: falling back to another would write other values unnoticed. The copy
  // that follows fails and says why. Checked, one that cannot be opened was passed over already.
  if (!readable.Ok()) {
    session.LogLine(L"  => Loading the description %s, which cannot be read, error %u", path, readable.Code());
    return true;
  }
  std::optional<DescriptionPlacement> placement = PlacementRecordOf(checked ? checked->bytes : read);
  if (!placement) {
    session.LogLine(L"  => Loading the description %s, which no installation placed", path);
    return true;
  }
  DescriptionPlacement expected = RecordedForm(running);
  if (*placement == expected) {
    session.LogLine(L"  => Loading the description %s, placed by this product's version %s", path,
                    placement->productVersion);
    return true;
  }
  session.LogLine(L"  => Passing over %s: placed by product %s version %s, this is product %s version %s", path,
                  placement->productCode, placement->productVersion, expected.productCode, expected.productVersion);
  return false;
}

}  // namespace

const DescriptionKind& ChooseDescriptionKind(runtime::CustomActionSession& session) {
  return EngineSelected(session) ? kEngine : kFullProduct;
}

std::wstring DescriptionFileName(runtime::CustomActionSession& session, const DescriptionKind& kind) {
  if (!kind.engineEdition) return kDescriptionFileName;
  return session.GetProperty(L"JQ_TLA") + kDescriptionFileName;
}

std::wstring PassedOverList(const std::vector<std::wstring>& passedOver) {
  std::wstring list;
  for (const std::wstring& path : passedOver) list += (list.empty() ? L"" : L" and ") + path;
  return list;
}

runtime::Result ReadDescription(const LocatedDescription& description, std::string& bytes) {
  if (!description.carried) return ReadSource(description.path, description.checked, bytes);
  bytes = *description.carried;
  return {};
}

LocatedDescription LocateDescription(runtime::CustomActionSession& session, const std::wstring& firstPath,
                                     const std::wstring& sourceFolderValue, const DescriptionPlacement& running,
                                     bool mayTakeCarried) {
  std::vector<std::wstring> passedOver;
  if (runtime::Exists(firstPath)) {
    std::optional<SourceFile> checked = CheckedWhenElevated(firstPath);
    if (checked && checked->Refused()) {
      LogPassingOver(session, firstPath, *checked);
      passedOver.push_back(firstPath);
    } else if (PlacedForThisRun(session, firstPath, checked, running)) {
      return {firstPath, false, std::move(checked), std::nullopt, {}};
    } else {
      passedOver.push_back(firstPath);
    }
  } else {
    session.LogLine(L"  => Failed to find %s.", firstPath);
  }

  std::wstring sourceFolder = session.FormatText(sourceFolderValue);
  WORD resourceId = EngineSelected(session) ? kEngineDescription : kFullProductDescription;
  std::wstring candidate = fsutil::FilePath(sourceFolder).Combine(fsutil::FilePath(firstPath).FileName());
  session.LogLine(L"  => Looking for %s", candidate);
  if (runtime::Exists(candidate)) {
    std::optional<SourceFile> checked = CheckedWhenElevated(candidate);
    if (!checked || !checked->Refused()) {
      session.LogLine(L"  => Loading the description %s, from the source folder", candidate);
      return {candidate, true, std::move(checked), std::nullopt, {}};
    }
    LogPassingOver(session, candidate, *checked);
    passedOver.push_back(candidate);
  }

  std::optional<std::string> carried = mayTakeCarried ? CarriedDescription(resourceId) : std::nullopt;
  if (!carried) return {{}, false, std::nullopt, std::nullopt, std::move(passedOver)};
  std::wstring name = runtime::Printf(L"resource %u", static_cast<unsigned>(resourceId));
  session.LogLine(L"  => Extracted from DLL %s", name);
  session.LogLine(L"  => Loading the description %s, the one the library carries", name);
  // The carried description is the one of the library's build, not of the media in hand: after a
  // description was passed over it may write another product's files and keys.
  if (!passedOver.empty()) {
    session.LogLine(
        L" !=> Writing from %s, the description the library carries, in place of %s, which was passed over: "
        L"the INI files get the keys of the library's build, not of this package's media",
        name, PassedOverList(passedOver));
  }
  return {name, false, std::nullopt, std::move(carried), std::move(passedOver)};
}

}  // namespace inideploy
