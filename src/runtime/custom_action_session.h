// The process-wide custom-action session: the frame every exported action opens first, and the
// traced installer operations the actions work through.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"
#include "runtime/action_log.h"
#include "runtime/custom_action_data.h"
#include "runtime/printf_format.h"
#include "runtime/result.h"

namespace runtime {

class CustomActionSession {
 public:
  // SetProperty's answer before Begin: no installer was asked.
  static constexpr UINT kNoSession = 0xFFFFFFFFu;

  // Attaches the session to the installer handle, makes sure the log is a UTF-16 file, writes the
  // start line, header and run modes, classifies immediate installations and splits
  // CustomActionData into fields. From then on the action log is held open for the action's lines
  // until ReleaseLog, and nobody else may open it; the lines for the installer's log go to it
  // several at a time, and ReleaseLog sends the rest.
  void Begin(MSIHANDLE hInstall, const std::wstring& actionName, const std::wstring& logFileName);
  void ReleaseLog() noexcept;

  // Writes one printf-formatted line to the action log.
  template <typename... Args>
  void LogLine(const wchar_t* format, const Args&... args) {
    WriteLogLine(Printf(format, args...));
  }

  // The property's value, whole however long it is; empty when unset, when the installer cannot
  // give it, or before Begin.
  std::wstring GetProperty(std::wstring_view name);
  // The same without a trace line, for values the log shows in its own words (the frame's
  // header, the kind of run, which description is loaded).
  std::wstring GetPropertyUntraced(std::wstring_view name);

  // Sets a property to a finished value (used verbatim), or to a value built from a format, after
  // tracing it in a "Set" line. On failure the installer's error, or kNoSession before Begin,
  // with the property's name.
  Result SetProperty(std::wstring_view name, std::wstring_view value);
  template <typename... Args>
  requires(sizeof...(Args) > 0) Result SetProperty(std::wstring_view name, const wchar_t* format, const Args&... args) {
    return SetProperty(name, std::wstring_view{Printf(format, args...)});
  }

  // Sets a deferred action's CustomActionData. The "Set" line describes the data instead of
  // showing it (runtime/custom_action_data.h), and the property joins MsiHiddenProperties first,
  // so that the installer's own log leaves it out too.
  Result SetActionData(std::wstring_view action, const std::wstring& data);

  // Tells the installer the installation must stop: an error message with the text (the
  // installer logs it and, with a user interface, shows it), and the action's result becomes
  // ERROR_INSTALL_FAILURE, after which the installer rolls back. For what no action may go on
  // without; every other finding is logged and the installation goes on.
  void FailInstallation(const std::wstring& message);
  bool FailsInstallation() const { return failsInstallation_; }

  // Evaluates a finished condition (used verbatim), or one built from a format: TRUE only when the
  // installer says true; a false, bad or unevaluable condition, or no session, is FALSE.
  BOOL EvaluateCondition(std::wstring_view condition);
  template <typename... Args>
  requires(sizeof...(Args) > 0) BOOL EvaluateCondition(const wchar_t* format, const Args&... args) {
    if (!active_) return FALSE;
    return EvaluateCondition(std::wstring_view{Printf(format, args...)});
  }

  // Expands installer formatted text; FormatString builds the text from a format first,
  // FormatText takes it verbatim, so a "%" in it stays. Text the installer cannot format comes
  // back empty (and is traced so); before Begin the result is empty.
  template <typename... Args>
  std::wstring FormatString(const wchar_t* format, const Args&... args) {
    if (!active_) return {};
    return FormatText(Printf(format, args...));
  }
  std::wstring FormatText(const std::wstring& text);

  // Classifies the running installation into InstallType() and logs the flags. The flags of an
  // earlier immediate action in this process stay unless this run finds the product installed.
  void ComputeInstallType();
  // The installation's classification (runtime/install_type.h), 0 before any immediate action.
  std::uint32_t InstallType() const { return carried_.installType; }

  // What the installer handed this action: its handle (0 before Begin), for a call to the
  // installer (the lines logged so far reach the action log first), and where its log goes (empty
  // when no file could be used).
  MSIHANDLE InstallHandle();
  const std::wstring& LogPath() const { return logPath_; }

  // Forgets what earlier actions left for the next (see CarriedState), as a fresh load of the
  // library starts.
  void ForgetEarlierActions() { carried_ = {}; }

  // The field at a zero-based index of CustomActionData, or nothing past the end.
  const std::wstring* CustomActionDataField(std::size_t index) const;

  // This action's hidden values, for the CustomActionData of a deferred action, which cannot read
  // MsiHiddenProperties: its Begin takes them from the kHiddenValueField fields and masks them in
  // its lines too. Empty when this action knows none.
  const std::vector<std::wstring>& HiddenValues() const { return hiddenValueTexts_; }

 private:
  // What one action leaves for the next that runs in the same process: the installer runs a
  // package's immediate actions one after another in one process, and the library stays loaded.
  // A later classification adds its flags to the earlier ones unless the product is installed
  // (then it starts anew), so a new installation's flags stay through its other immediate
  // actions; an action begun without an installer handle keeps the last one's.
  struct CarriedState {
    std::uint32_t installType = 0;
    MSIHANDLE installHandle = 0;
  };
  CarriedState carried_;
  // This action's own state, set anew by each Begin.
  std::wstring logPath_;
  std::vector<std::wstring> customActionData_;
  bool active_ = false;
  bool failsInstallation_ = false;

  // A log that cannot be held now is tried again for every line; nothing is lost by not holding it.
  void HoldLog();
  Result SetPropertyShown(std::wstring_view name, const std::wstring& value, const std::wstring& shown);
  // Writes the line to the action log and to the installer's log.
  void WriteLogLine(const std::wstring& message);
  void ReportLogFailure(const Result& written);
  void FlushBeforeInstallerCall();
  // Sends the line to the installer's log, or, while the log is held, keeps it for the next
  // message; SendPendingInstallerLines sends the kept lines as one message.
  void QueueForInstallerLog(const std::wstring& line);
  void SendPendingInstallerLines();
  // The text with its plain property references ("[NAME]") expanded, or nothing when it holds
  // anything else the installer formats or a property cannot be read.
  std::optional<std::wstring> ExpandPlainReferences(const std::wstring& text);
  const std::wstring* KnownProperty(std::wstring_view name);

  OpenActionLog log_;
  // Properties named in MsiHiddenProperties, and texts that expand one of them.
  bool IsHidden(std::wstring_view name) const;
  bool ExpandsHidden(std::wstring_view text) const;

  // The installer's MsiHiddenProperties as this action's Begin found it.
  std::vector<std::wstring> hiddenProperties_;
  // A hidden value of at least four characters is masked wherever it stands in a line, however
  // the line came by it ("[[NAME]]", a value that holds another property's value). It is kept as
  // its length and a rolling hash, which a line is searched for in one pass per length.
  struct HiddenValueDigest {
    std::size_t length = 0;
    std::uint64_t hash = 0;
    bool operator==(const HiddenValueDigest&) const = default;
  };
  std::vector<HiddenValueDigest> hiddenValues_;
  // Shorter values are masked only where they stand whole (a formatted text that expands to one).
  std::vector<std::wstring> shortHiddenValues_;
  // Every hidden value, whole, to hand on.
  std::vector<std::wstring> hiddenValueTexts_;
  void TakeHiddenValues(MSIHANDLE hInstall);
  std::wstring Masked(std::wstring line) const;
  // Whether this action already told the installer's log that the action log cannot be written.
  bool logFailureReported_ = false;
  // Every message to the installer is a round trip to its process (about a millisecond in
  // Wine's): while the log is held, lines for the installer's log wait here and go several to a
  // message, line ends between them.
  bool batchInstallerLines_ = false;
  std::wstring pendingInstallerLines_;
  // The installer's answers to the conditions this action asked, kept until a property changes:
  // a description asks the same few conditions for thousands of keys, and every question is a
  // round trip to the installer's process.
  std::map<std::wstring, BOOL, std::less<>> conditionAnswers_;
  // The values of the properties this action's formatted text referred to, kept as long.
  std::map<std::wstring, std::wstring, std::less<>> propertyValues_;
};

// The one session of this load of the library.
CustomActionSession& TheSession();

// The text as formatted text that formats to itself: every bracket and brace becomes an escape
// ("[\[]"). A property's value put into text that is formatted afterwards goes through it, so that
// it stands as the installer inserts a value, never formatted again; text without brackets or
// braces comes back as it is.
std::wstring EscapedForFormatting(std::wstring_view text);

}  // namespace runtime
