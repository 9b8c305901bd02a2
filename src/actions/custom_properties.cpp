#include "actions/custom_properties.h"

#include <array>
#include <string_view>

#include "fsutil/file_path.h"
#include "runtime/install_type.h"
#include "runtime/win32_calls.h"
#include "text/case_fold.h"

namespace actions {

namespace {

// Each property is set after its "Set" line, whatever the installer answers: the installer refuses
// only a closed session or a bad name, and these actions fail no installation, so SetProperty's
// results are not used.

// The editions that carry discipline switches, and the switches each one turns on.
struct EditionSwitches {
  std::wstring_view code;
  std::array<const wchar_t*, 4> values;  // architecture, electrical, mechanical, structural
};
constexpr std::array<const wchar_t*, 4> kSwitchProperties{L"PLM_APP_ARCH_BOOL", L"PLM_APP_ELEC_BOOL",
                                                          L"PLM_APP_MECH_BOOL", L"PLM_APP_STRU_BOOL"};
constexpr std::array<EditionSwitches, 2> kEditions{{
    {L"PLM", {L"1", L"0", L"0", L"0"}},
    {L"PLQ", {L"0", L"1", L"1", L"0"}},
}};

void SetReinstalled(runtime::CustomActionSession& session) {
  const bool repair = runtime::IsRepair(session.InstallType()) || runtime::IsRegistryRepair(session.InstallType());
  static_cast<void>(session.SetProperty(L"Reinstalled", repair ? L"TRUE" : L""));
  static_cast<void>(session.EvaluateCondition(L"Reinstalled"));  // traced only
}

// The installer puts a property's value in as it stands, and the text between the two holds nothing
// to format: the path is the values joined as they are (a "[NAME]" in one is no reference).
void SetIdentityPath(runtime::CustomActionSession& session) {
  std::wstring releaseName = session.GetProperty(L"RELEASENAME");
  std::wstring manufacturer = session.GetProperty(L"Manufacturer");
  static_cast<void>(session.SetProperty(L"PLM_IDEN_PAR_PATH", manufacturer + L"\\Pelmo\\" + releaseName));
}

// Other editions, the light one included, keep whatever switches the installation gives them.
void SetDisciplineSwitches(runtime::CustomActionSession& session) {
  std::wstring edition = session.GetProperty(L"ProductTLA");
  for (const EditionSwitches& known : kEditions) {
    if (!text::SameTextAsciiFolded(edition, known.code)) continue;
    for (std::size_t i = 0; i < kSwitchProperties.size(); ++i) {
      static_cast<void>(session.SetProperty(kSwitchProperties[i], known.values[i]));
    }
    return;
  }
}

// A deployment brings its own GUID for the installation; the reinstall GUID is new on every run.
void SetInstallationGuids(runtime::CustomActionSession& session) {
  std::wstring deploymentGuid = session.GetProperty(L"DEPLOYMENT_GUID");
  static_cast<void>(session.SetProperty(L"PLM_PELINI_GUID", deploymentGuid.empty() ? NewGuidString() : deploymentGuid));
  static_cast<void>(session.SetProperty(L"PLM_PELINI_RE_GUID", NewGuidString()));
}

// The installer answers the profile folder under this exact name, percent sign included. The
// replacement is case-sensitive on purpose: it only rewrites the folder exactly as the installer
// spells it.
void SetProjectPath(runtime::CustomActionSession& session) {
  std::wstring profileFolder = session.GetProperty(L"%USERPROFILE");
  std::wstring projectPath = session.GetProperty(L"PLM_S_PROJPATH");
  fsutil::ReplaceAll(projectPath, profileFolder, L"%USERPROFILE%");
  static_cast<void>(session.SetProperty(L"PLM_S_PROJPATH", projectPath));
}

}  // namespace

std::wstring NewGuidString() {
  UUID guid{};
  // A GUID that is unique on this machine only (RPC_S_UUID_LOCAL_ONLY) serves as well, and a failed
  // call leaves the nil GUID, which still reaches the log through the Set line.
  static_cast<void>(UuidCreate(&guid));
  runtime::RpcText text;
  if (UuidToStringW(&guid, text.Receive()) != RPC_S_OK || !text.Holds()) return {};
  std::wstring upper(reinterpret_cast<const wchar_t*>(text.Get()));
  for (wchar_t& c : upper) c = text::AsciiUpper(c);
  return L"{" + upper + L"}";
}

// The Set lines trace every value whatever the installer answers, and no property action fails an
// installation, so the installer's result of each SetProperty is not used.
void SetCustomProperties(runtime::CustomActionSession& session) {
  SetReinstalled(session);
  SetIdentityPath(session);
  SetDisciplineSwitches(session);
  SetInstallationGuids(session);
  SetProjectPath(session);
}

}  // namespace actions
