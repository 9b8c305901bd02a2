#include "runtime/custom_action_session.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cwchar>

#include "runtime/action_log.h"
#include "runtime/custom_action_data.h"
#include "runtime/install_type.h"
#include "runtime/library_version.h"
#include "runtime/trust.h"
#include "runtime/win32_calls.h"

namespace runtime {

namespace {

CustomActionSession session;

constexpr std::wstring_view kRule = L"________________________________________________________________________________";

constexpr std::array<const wchar_t*, 19> kRunModeTexts{
    L"MSIRUNMODE_ADMIN ",
    L"MSIRUNMODE_ADVERTISE ",
    L"MSIRUNMODE_MAINTENANCE ",
    L"MSIRUNMODE_ROLLBACKENABLED ",
    L"MSIRUNMODE_LOGENABLED ",
    L"MSIRUNMODE_OPERATIONS ",
    L"MSIRUNMODE_REBOOTATEND ",
    L"MSIRUNMODE_REBOOTNOW ",
    L"MSIRUNMODE_CABINET ",
    L"MSIRUNMODE_SOURCESHORTNAMES ",
    L"MSIRUNMODE_TARGETSHORTNAMES ",
    L"MSIRUNMODE_RESERVED11 ",
    L"MSIRUNMODE_WINDOWS9X ",
    L"MSIRUNMODE_ZAWENABLED ",
    L"MSIRUNMODE_RESERVED14 ",
    L"MSIRUNMODE_RESERVED15 ",
    L"MSIRUNMODE_SCHEDULED ",
    L"MSIRUNMODE_ROLLBACK ",
    L"MSIRUNMODE_COMMIT ",
};

// Every question is a round trip to the installer's process: the reserved modes, and Windows 9x,
// which never loads a 64-bit library, answer FALSE everywhere and are not asked.
bool MayBeTrue(MSIRUNMODE mode) {
  return mode != MSIRUNMODE_RESERVED11 && mode != MSIRUNMODE_RESERVED14 && mode != MSIRUNMODE_RESERVED15 &&
         mode != MSIRUNMODE_WINDOWS9X;
}

// Lines for the installer's log go in messages of up to this many characters: few enough round
// trips, and far below what an installer's log takes in one message.
constexpr std::size_t kInstallerMessageCharacters = 4096;

// What the log shows in place of a value the installer was asked to keep out of logs.
constexpr wchar_t kHiddenValue[] = L"**********";

// A property read that leaves no line: the frame's own look-ups are not part of an action's trace.
// Nothing when the installer cannot give the property (no session, an unknown handle).
std::optional<std::wstring> ReadPropertyUnlogged(MSIHANDLE handle, const std::wstring& name) {
  std::wstring value;
  Result read = ReadInstallerText(kPathBufferSize, value, [&](wchar_t* buffer, DWORD* length) {
    return MsiGetPropertyW(handle, name.c_str(), buffer, length);
  });
  if (!read.Ok()) return std::nullopt;
  return value;
}

// Values shorter than this are masked only where they stand whole: "1" or "ENU" inside a line
// would mask half the log.
constexpr std::size_t kShortestMaskedEverywhere = 4;
constexpr std::uint64_t kRollingBase = 0x100000001B3ULL;

std::uint64_t RollingHash(std::wstring_view text) {
  std::uint64_t hash = 0;
  for (wchar_t c : text) hash = hash * kRollingBase + static_cast<std::uint64_t>(c);
  return hash;
}

// The installer's list of properties whose values stay out of logs: names separated by ";".
std::vector<std::wstring> HiddenPropertyNames(std::wstring_view list) {
  std::vector<std::wstring> names;
  while (!list.empty()) {
    std::wstring_view name = list.substr(0, list.find(L';'));
    list.remove_prefix(std::min(list.size(), name.size() + 1));
    while (!name.empty() && name.front() == L' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

// The installer's own log gets every line too (msiexec /l*v), so one trace covers the immediate
// and the deferred actions, whichever account's temporary folder holds PelmoCustom.log.
// The installer's log is a second copy: a line it refuses is still in PelmoCustom.log, and there is
// no third place to report that, so the record calls' results are not needed.
void SendToInstaller(MSIHANDLE handle, INSTALLMESSAGE kind, const std::wstring& message) {
  if (handle == 0) return;
  InstallerHandle record(MsiCreateRecord(1));
  if (!record.Holds()) return;
  static_cast<void>(MsiRecordSetStringW(record.Get(), 0, L"[1]"));
  // The installer formats a record's template and, one level deep, the values of its fields: the
  // line arrives as written, and a "[PROPERTY]" in it is never expanded (a hidden property's value
  // would reach the log).
  static_cast<void>(MsiRecordSetStringW(record.Get(), 1, EscapedForFormatting(message).c_str()));
  static_cast<void>(MsiProcessMessage(handle, kind, record.Get()));
}

void SendToInstallerLog(MSIHANDLE handle, const std::wstring& message) {
  SendToInstaller(handle, INSTALLMESSAGE_INFO, message);
}

// The installer's Date and Time properties change by themselves while an action runs.
bool ReadsTheClock(std::wstring_view condition) {
  return condition.find(L"Date") != std::wstring_view::npos || condition.find(L"Time") != std::wstring_view::npos;
}

// A property name as formatted text takes one: a letter or underscore, then letters, digits,
// underscores and periods. Anything else in brackets ("[1]", "[~]", "[#File]") means more.
bool IsPlainPropertyName(std::wstring_view name) {
  auto isStart = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; };
  auto isPart = [&](wchar_t c) { return isStart(c) || (c >= L'0' && c <= L'9') || c == L'.'; };
  return !name.empty() && isStart(name.front()) && std::all_of(name.begin() + 1, name.end(), isPart);
}

}  // namespace

CustomActionSession& TheSession() { return session; }

std::wstring EscapedForFormatting(std::wstring_view text) {
  std::wstring escaped;
  escaped.reserve(text.size());
  for (wchar_t c : text) {
    if (c == L'[' || c == L']' || c == L'{' || c == L'}') {
      escaped += L"[\\";
      escaped += c;
      escaped += L']';
    } else {
      escaped += c;
    }
  }
  return escaped;
}

void CustomActionSession::Begin(MSIHANDLE hInstall, const std::wstring& actionName, const std::wstring& logFileName) {
  std::wstring header = Printf(L"%s\n%s()", std::wstring(kRule.substr(0, actionName.size())), actionName);
  failsInstallation_ = false;
  conditionAnswers_.clear();
  propertyValues_.clear();
  if (hInstall != 0) carried_.installHandle = hInstall;

  // The system account's log lies in its own temporary folder, where no user can plant or read it.
  TemporaryFolderChoice temp = OwnTemporaryFolder();
  logPath_ = temp.folder + (!temp.folder.empty() && temp.folder.back() == L'\\' ? L"" : L"\\") + logFileName;
  std::wstring passedOver = PrepareActionLog(logPath_);
  logFailureReported_ = false;
  // The start lines go to the installer's log with the action's other lines, several a message.
  HoldLog();

  SYSTEMTIME now{};
  GetSystemTime(&now);
  WriteLogLine(
      Printf(L"-> %s Start: %02d:%02d:%02d:%03d", actionName, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds));
  // A log that comes back from a machine nobody sees must say when, which build and which product.
  // A property the installer cannot give reads as empty here, as an unset one does.
  FlushBeforeInstallerCall();
  std::wstring productCode = ReadPropertyUnlogged(hInstall, L"ProductCode").value_or(L"");
  std::wstring productPart = productCode.empty() ? std::wstring() : Printf(L", ProductCode %s", productCode);
  WriteLogLine(Printf(L"  => %04d-%02d-%02dT%02d:%02d:%02d.%03dZ, library %s%s", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, std::wstring(kLibraryVersionW),
                      productPart));
  FlushBeforeInstallerCall();
  hiddenProperties_ = HiddenPropertyNames(ReadPropertyUnlogged(hInstall, L"MsiHiddenProperties").value_or(L""));
  // Read once: the data may carry a whole description.
  std::wstring data = ReadPropertyUnlogged(hInstall, L"CustomActionData").value_or(L"");
  customActionData_ = SplitCustomActionData(data);
  TakeHiddenValues(hInstall);

  std::wstring runModes;
  for (std::size_t mode = 0; mode < kRunModeTexts.size(); ++mode) {
    if (!MayBeTrue(static_cast<MSIRUNMODE>(mode))) continue;
    if (MsiGetMode(hInstall, static_cast<MSIRUNMODE>(mode)) == TRUE) runModes += kRunModeTexts[mode];
  }
  WriteLogLine(header);
  LogLine(L"  => Run mode: %s", runModes);
  if (!passedOver.empty()) {
    LogLine(L"  !=> Passed over the log %s; logging to %s", passedOver,
            logPath_.empty() ? std::wstring(L"no file, no other name is free") : logPath_);
  }
  if (temp.withoutTempPath2 && RunsAsSystemAccount()) {
    LogLine(L"  => This system has no GetTempPath2W: the log and the backup sets go to %s, which GetTempPathW gives",
            temp.folder);
  }

  active_ = true;
  FlushBeforeInstallerCall();
  if (MsiGetMode(hInstall, MSIRUNMODE_SCHEDULED) != TRUE) ComputeInstallType();

  // The data may carry a whole description and the values the log masks: the line says what it
  // carries, not what it holds.
  LogLine(L"    => Get: CustomActionData: %s", DescribedActionData(data));
}

void CustomActionSession::HoldLog() {
  static_cast<void>(log_.Open(logPath_));
  batchInstallerLines_ = true;
}

void CustomActionSession::ReleaseLog() noexcept {
  log_.Close();
  batchInstallerLines_ = false;
  try {
    SendPendingInstallerLines();
  } catch (...) {
    // No memory left for the last message: its lines are in the action log, which is whole.
  }
}

void CustomActionSession::SendPendingInstallerLines() {
  if (pendingInstallerLines_.empty()) return;
  FlushBeforeInstallerCall();
  SendToInstallerLog(carried_.installHandle, pendingInstallerLines_);
  pendingInstallerLines_.clear();
}

void CustomActionSession::TakeHiddenValues(MSIHANDLE hInstall) {
  hiddenValues_.clear();
  shortHiddenValues_.clear();
  hiddenValueTexts_.clear();
  auto take = [this](std::wstring value) {
    if (value.empty() ||
        std::find(hiddenValueTexts_.begin(), hiddenValueTexts_.end(), value) != hiddenValueTexts_.end()) {
      return;
    }
    if (value.size() < kShortestMaskedEverywhere) {
      shortHiddenValues_.push_back(value);
    } else if (HiddenValueDigest digest{value.size(), RollingHash(value)};
               std::find(hiddenValues_.begin(), hiddenValues_.end(), digest) == hiddenValues_.end()) {
      hiddenValues_.push_back(digest);
    }
    hiddenValueTexts_.push_back(std::move(value));
  };
  for (const std::wstring& name : hiddenProperties_) take(ReadPropertyUnlogged(hInstall, name).value_or(L""));
  // A deferred action reads no property but its data; the immediate action that wrote the data
  // put its hidden values there, in a field no log shows.
  const std::wstring prefix = std::wstring(kHiddenValueField) + L"=";
  for (const std::wstring& field : customActionData_) {
    if (field.starts_with(prefix)) take(UnescapedField(std::wstring_view(field).substr(prefix.size())));
  }
}

// Every stretch of the line that hashes as a hidden value of its length is masked: one rolling
// pass per distinct length, so a line costs the same however many values share a length.
// Overlapping stretches are masked as one.
std::wstring CustomActionSession::Masked(std::wstring line) const {
  if (hiddenValues_.empty()) return line;
  std::vector<bool> hidden(line.size(), false);
  bool any = false;
  for (std::size_t value = 0; value < hiddenValues_.size(); ++value) {
    std::size_t length = hiddenValues_[value].length;
    bool measured = false;  // an earlier value of the same length searched the line already
    for (std::size_t earlier = 0; earlier < value; ++earlier) measured |= hiddenValues_[earlier].length == length;
    if (measured || length > line.size()) continue;
    std::uint64_t leading = 1;  // kRollingBase to the power length - 1
    for (std::size_t i = 1; i < length; ++i) leading *= kRollingBase;
    std::uint64_t hash = RollingHash(std::wstring_view(line).substr(0, length));
    for (std::size_t offset = 0;; ++offset) {
      if (std::find(hiddenValues_.begin(), hiddenValues_.end(), HiddenValueDigest{length, hash}) !=
          hiddenValues_.end()) {
        std::fill_n(hidden.begin() + static_cast<std::ptrdiff_t>(offset), length, true);
        any = true;
      }
      if (offset + length >= line.size()) break;
      hash = (hash - static_cast<std::uint64_t>(line[offset]) * leading) * kRollingBase +
             static_cast<std::uint64_t>(line[offset + length]);
    }
  }
  if (!any) return line;
  std::wstring masked;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!hidden[i]) {
      masked += line[i];
    } else if (i == 0 || !hidden[i - 1]) {
      masked += kHiddenValue;
    }
  }
  return masked;
}

void CustomActionSession::WriteLogLine(const std::wstring& text) {
  std::wstring message = Masked(text);
  ReportLogFailure(log_.Append(logPath_, message));
  QueueForInstallerLog(message);
}

// The installer's log is then the only trace: it says once per action why the other one is short.
void CustomActionSession::ReportLogFailure(const Result& written) {
  if (written.Ok() || logFailureReported_) return;
  logFailureReported_ = true;
  QueueForInstallerLog(Printf(L" !=> Failed to write %s, error %u", logPath_, written.Code()));
}

// The installer may end the process during any call (a crash, a time-out): what the action has
// logged so far reaches the action log first.
void CustomActionSession::FlushBeforeInstallerCall() { ReportLogFailure(log_.Flush()); }

MSIHANDLE CustomActionSession::InstallHandle() {
  FlushBeforeInstallerCall();
  return carried_.installHandle;
}

void CustomActionSession::QueueForInstallerLog(const std::wstring& line) {
  if (!batchInstallerLines_) {
    FlushBeforeInstallerCall();
    SendToInstallerLog(carried_.installHandle, line);
    return;
  }
  if (!pendingInstallerLines_.empty() &&
      pendingInstallerLines_.size() + 2 + line.size() > kInstallerMessageCharacters) {
    SendPendingInstallerLines();
  }
  if (!pendingInstallerLines_.empty()) pendingInstallerLines_ += L"\r\n";
  pendingInstallerLines_ += line;
}

void CustomActionSession::FailInstallation(const std::wstring& message) {
  failsInstallation_ = true;
  // The action's lines come first in the installer's log, then the error that ends the installation.
  SendPendingInstallerLines();
  FlushBeforeInstallerCall();
  // An error message only an OK button answers; the answer changes nothing.
  SendToInstaller(carried_.installHandle, static_cast<INSTALLMESSAGE>(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR),
                  Masked(message));
}

bool CustomActionSession::IsHidden(std::wstring_view name) const {
  return std::find(hiddenProperties_.begin(), hiddenProperties_.end(), name) != hiddenProperties_.end();
}

bool CustomActionSession::ExpandsHidden(std::wstring_view text) const {
  return std::any_of(hiddenProperties_.begin(), hiddenProperties_.end(), [text](const std::wstring& name) {
    return text.find(L"[" + name + L"]") != std::wstring_view::npos;
  });
}

const std::wstring* CustomActionSession::CustomActionDataField(std::size_t index) const {
  return index < customActionData_.size() ? &customActionData_[index] : nullptr;
}

std::wstring CustomActionSession::GetPropertyUntraced(std::wstring_view name) {
  if (!active_) return {};
  FlushBeforeInstallerCall();
  return ReadPropertyUnlogged(carried_.installHandle, std::wstring(name)).value_or(L"");
}

// A property is asked of the installer once per action until one is set: a description's
// sections ask the same few properties thousands of times, and every question is a round trip to
// the installer's process. The clock's properties change by themselves and are asked every time.
std::wstring CustomActionSession::GetProperty(std::wstring_view name) {
  if (!active_) return {};
  std::wstring key(name);
  std::wstring value;
  if (ReadsTheClock(key)) {
    value = GetPropertyUntraced(key);
  } else if (const std::wstring* known = KnownProperty(key)) {
    value = *known;
  }
  LogLine(L"    => Get: %s: %s", key, IsHidden(key) ? std::wstring(kHiddenValue) : value);
  return value;
}

Result CustomActionSession::SetProperty(std::wstring_view name, std::wstring_view value) {
  std::wstring text(value);
  return SetPropertyShown(name, text, IsHidden(name) ? std::wstring(kHiddenValue) : text);
}

Result CustomActionSession::SetActionData(std::wstring_view action, const std::wstring& data) {
  // The installer logs every property change with its value unless the property is hidden; the
  // data carries this action's hidden values and an administrator's settings, so it is hidden
  // before it is set.
  if (!IsHidden(action)) {
    std::wstring list = GetPropertyUntraced(L"MsiHiddenProperties");
    if (!list.empty() && list.back() != L';') list += L';';
    list += action;
    if (Result hidden = SetProperty(L"MsiHiddenProperties", std::wstring_view{list}); !hidden.Ok()) return hidden;
    hiddenProperties_.emplace_back(action);
  }
  return SetPropertyShown(action, data, DescribedActionData(data));
}

Result CustomActionSession::SetPropertyShown(std::wstring_view name, const std::wstring& value,
                                             const std::wstring& shown) {
  if (!active_) return Result::Win32(kNoSession, std::wstring(name));
  std::wstring key(name);
  LogLine(L"    => Set: %s: %s", key, shown);
  // The installer logs the change itself; the "Set" line comes first there too.
  SendPendingInstallerLines();
  conditionAnswers_.clear();
  propertyValues_.clear();
  FlushBeforeInstallerCall();
  return Result::Win32(MsiSetPropertyW(carried_.installHandle, key.c_str(), value.c_str()), key);
}

BOOL CustomActionSession::EvaluateCondition(std::wstring_view condition) {
  if (!active_) return FALSE;
  std::wstring text(condition);
  BOOL result = FALSE;
  if (auto known = conditionAnswers_.find(text); known != conditionAnswers_.end()) {
    result = known->second;
  } else {
    FlushBeforeInstallerCall();
    result = MsiEvaluateConditionW(carried_.installHandle, text.c_str()) == MSICONDITION_TRUE ? TRUE : FALSE;
    if (!ReadsTheClock(text)) conditionAnswers_.emplace(text, result);
  }
  LogLine(L"    => Condition \"%s\" evaluates as %s", text, std::wstring(result ? L"TRUE" : L"FALSE"));
  return result;
}

std::wstring CustomActionSession::FormatText(const std::wstring& text) {
  if (!active_) return {};
  if (text.empty() || text.find(L'[') == std::wstring::npos) return text;

  std::wstring expanded;
  if (std::optional<std::wstring> plain = ExpandPlainReferences(text)) {
    expanded = std::move(*plain);
  } else {
    // A record the installer does not give, or a template it does not take, formats to empty
    // text, which the log line below shows; there is no other answer to give the caller.
    FlushBeforeInstallerCall();
    InstallerHandle record(MsiCreateRecord(1));
    static_cast<void>(MsiRecordSetStringW(record.Get(), 0, text.c_str()));
    // A long expansion must come back whole: a cut value would reach a user's INI file unnoticed.
    static_cast<void>(ReadInstallerText(kTextBufferSize, expanded, [&](wchar_t* buffer, DWORD* length) {
      return MsiFormatRecordW(carried_.installHandle, record.Get(), buffer, length);
    }));
  }
  bool hidden = ExpandsHidden(text) ||
                std::find(shortHiddenValues_.begin(), shortHiddenValues_.end(), expanded) != shortHiddenValues_.end();
  LogLine(L"    => msiString: \"%s\" formatted to: %s", text, hidden ? std::wstring(kHiddenValue) : expanded);
  return expanded;
}

// The installer puts a referenced property's value in as it stands, never formatted again. Text
// that holds nothing but such references and plain characters is expanded here from values read
// once per action: one round trip per property instead of one per text, which for a description
// of thousands of values is most of the prepare action's time under an installer.
std::optional<std::wstring> CustomActionSession::ExpandPlainReferences(const std::wstring& text) {
  if (text.find_first_of(L"{}") != std::wstring::npos) return std::nullopt;
  std::wstring expanded;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t open = text.find_first_of(L"[]", start);
    if (open == std::wstring::npos) {
      expanded.append(text, start);
      break;
    }
    std::size_t close = text.find_first_of(L"[]", open + 1);
    if (text[open] != L'[' || close == std::wstring::npos || text[close] != L']') return std::nullopt;
    std::wstring_view name(text.data() + open + 1, close - open - 1);
    if (!IsPlainPropertyName(name) || ReadsTheClock(name)) return std::nullopt;
    const std::wstring* value = KnownProperty(name);
    if (value == nullptr) return std::nullopt;
    expanded.append(text, start, open - start);
    expanded += *value;
    start = close + 1;
  }
  return expanded;
}

// The property's value from this action's earlier reads or from the installer; null when the
// installer cannot give it, so that the installer formats the text and answers for itself.
const std::wstring* CustomActionSession::KnownProperty(std::wstring_view name) {
  if (auto known = propertyValues_.find(name); known != propertyValues_.end()) return &known->second;
  std::wstring key(name);
  FlushBeforeInstallerCall();
  std::optional<std::wstring> value = ReadPropertyUnlogged(carried_.installHandle, key);
  if (!value) return nullptr;
  return &propertyValues_.emplace(std::move(key), std::move(*value)).first->second;
}

void CustomActionSession::ComputeInstallType() {
  std::wstring reinstallMode = GetProperty(L"REINSTALLMODE");
  BOOL notInstalled = EvaluateCondition(L"NOT Installed");
  BOOL installed = EvaluateCondition(L"Installed");
  BOOL secondary = EvaluateCondition(L"QOBE_SECONDARY_INSTALL");
  BOOL uninstall = EvaluateCondition(L"REMOVE=\"ALL\"");
  BOOL patch = EvaluateCondition(L"%s OR %s", std::wstring(L"PATCH"), std::wstring(L"BEXPATCHFEATURES"));
  BOOL patchRemove = EvaluateCondition(L"MSIPATCHREMOVE");
  BOOL deployment = EvaluateCondition(L"NIWSELECTION=\"1\"");
  BOOL addRemove = EvaluateCondition(L"CP_ADDREMOVE");
  BOOL newUser = EvaluateCondition(L"THISUSERHASNOTRUNTHEPRODUTCYET");
  bool repairFiles = reinstallMode.find_first_of(L"ae") != std::wstring::npos;
  bool repairRegistry = reinstallMode.find_first_of(L"um") != std::wstring::npos;
  // What a maintenance run is for, the installer says itself: REINSTALL names what is repaired,
  // the feature properties what is added or removed. Read without trace lines, so that every
  // action's header stays as it was.
  auto isSet = [this](const wchar_t* name) { return !GetPropertyUntraced(name).empty(); };
  std::wstring removed = GetPropertyUntraced(L"REMOVE");
  bool repairNamed = isSet(L"REINSTALL");
  bool featuresChanged = !repairNamed && ((!removed.empty() && removed != L"ALL") || isSet(L"ADDLOCAL") ||
                                          isSet(L"ADDSOURCE") || isSet(L"ADDDEFAULT"));
  bool plainMaintenance =
      installed && !repairNamed && !featuresChanged && removed.empty() && !patch && !patchRemove && !addRemove;

  std::uint32_t& flags = carried_.installType;
  if (installed) flags = IT_REINSTALL;
  if (uninstall) flags |= IT_UNINSTALL;
  if (repairFiles) flags |= IT_REPAIRFIL;
  if (secondary) flags |= IT_SECONDARY;
  if (repairRegistry) flags |= IT_REPAIRREG;
  if (patch) flags |= IT_PATCH;
  if (patchRemove) flags |= IT_PATCHREMOVE;
  if (notInstalled) flags |= IT_NEWINSTALL;
  if (deployment) flags |= IT_DEPLOYMENT;
  if (addRemove || (installed && featuresChanged)) flags |= IT_ADDREMOVE;
  if (newUser) flags |= IT_NEWUSER;
  if (plainMaintenance) flags |= IT_MAINTENANCE;

  LogLine(L"    => dwInstallType: %s", InstallTypeNames(flags));
}

}  // namespace runtime
