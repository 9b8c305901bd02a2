#include "log_reader.h"

#include <algorithm>
#include <deque>

#include "action_digest.h"
#include "installer_log_lines.h"

namespace msisim {

namespace {

// The first lines tell a verbose log from an action log: an installer's log opens with its own.
constexpr std::size_t kLookAhead = 40;
constexpr std::size_t kMostStray = 100;
// Actions one machine's logs may hold, far more than real ones do: a hostile log of nothing but
// start lines would otherwise take memory without end.
constexpr std::size_t kMostActions = 20000;

bool ShapedLikeOurs(std::string_view line, const ClassifiedLine& classified) {
  return classified.kind != LineKind::kUnknown || MarkerOf(line) != LineMarker::kNone;
}

class Reader {
 public:
  Reader(std::size_t logIndex, const LineClassifier& classifier, LogInfo& info, LogContents& contents)
      : log_(logIndex), classifier_(classifier), info_(info), contents_(contents) {}

  void Line(std::string_view line, std::size_t number) {
    if (info_.kind == LogKind::kVerboseLog && Installer(line)) return;
    Ours(line, number);
  }

  // The logs hold as many actions as are read.
  bool Full() const { return contents_.actions.size() >= kMostActions; }

  void End(bool cut) {
    if (digest_ && cut) contents_.actions.back().cutOff = true;
    digest_.reset();
    if (info_.stray.size() == kMostStray) info_.notes.emplace_back("more lines outside any action than are shown");
  }

 private:
  InstallerSession& Session() {
    if (!session_) StartSession(false);
    return contents_.sessions[*session_];
  }

  // Wine's installer opens its log twice over before the run's first action; one run it is.
  void StartSession(bool windows) {
    if (!session_ || !contents_.sessions[*session_].started.empty()) {
      InstallerSession session;
      session.log = log_;
      contents_.sessions.push_back(std::move(session));
      session_ = contents_.sessions.size() - 1;
    }
    contents_.sessions[*session_].windows = windows;
    info_.wine = !windows;
  }

  // True for a line of the installer's own, which it takes note of.
  bool Installer(std::string_view line) {
    InstallerLine installer = ClassifyInstallerLine(line);
    // A quote that never closes (a cut log, a hostile one) ends at the installer's next line of
    // its own form, so it cannot hide the rest of the log.
    if (inQuote_ && (installer.kind == InstallerLineKind::kNone || installer.kind == InstallerLineKind::kProperty)) {
      inQuote_ = !line.ends_with("'.");
      return true;
    }
    if (installer.kind == InstallerLineKind::kNone) return inList_;
    switch (installer.kind) {
      case InstallerLineKind::kLoggingStarted:
        digest_.reset();
        StartSession(installer.windows);
        inList_ = false;
        break;
      case InstallerLineKind::kLoggingStopped:
        digest_.reset();
        inList_ = false;
        break;
      case InstallerLineKind::kActionStart:
        digest_.reset();
        AddName(Session().ended ? Session().startedAfterEnd : Session().started, installer.name);
        break;
      case InstallerLineKind::kActionEnded:
        ActionEnded(installer);
        break;
      case InstallerLineKind::kProperty:
        digest_.reset();
        inList_ = true;
        Property(installer);
        break;
      case InstallerLineKind::kSkipped:
        AddName(Session().skipped, installer.name);
        break;
      case InstallerLineKind::kOutcome:
        Session().failed = installer.failed;
        break;
      default:
        break;
    }
    inQuote_ = installer.opensQuote;
    return true;
  }

  // The run's own action ends the installation; the one that was running ends with its value.
  void ActionEnded(const InstallerLine& installer) {
    if (installer.name == "INSTALL" || installer.name == "ADMIN" || installer.name == "ADVERTISE") {
      Session().failed = installer.returnValue != 1;
      Session().ended = true;
    }
    if (digest_) contents_.actions.back().installerReturn = installer.returnValue;
    digest_.reset();
  }

  void Property(const InstallerLine& installer) {
    constexpr std::string_view kMasked = "**********";
    if (!installer.value.empty() && installer.value != kMasked) AddName(Session().shown, installer.name);
    if (installer.name == "MsiHiddenProperties") Session().hiddenListed = SplitNames(installer.value);
  }

  void Ours(std::string_view line, std::size_t number) {
    classifier_.Classify(line, digest_ ? digest_->Previous() : LineKind::kUnknown, classified_);
    LinePlace place{log_, number};
    if (classified_.kind == LineKind::kActionStart && !Full()) {
      StartAction(place);
    } else if (digest_) {
      if (classified_.kind == LineKind::kUnknown) {
        digest_->AddUnrecognised(line, place, ShapedLikeOurs(line, classified_));
      } else {
        digest_->Add(classified_, line, place);
      }
    } else if (info_.kind == LogKind::kActionLog || ShapedLikeOurs(line, classified_)) {
      if (info_.stray.size() < kMostStray) info_.stray.push_back({place, std::string(line)});
    }
  }

  void StartAction(LinePlace place) {
    const auto& v = classified_.values;
    ActionRecord record;
    record.logName = std::string(v[0]);
    record.exportName = ExportName(record.logName);
    record.kind = KindOfAction(record.exportName);
    record.start = place;
    record.startTime = std::string(v[1]) + ":" + std::string(v[2]) + ":" + std::string(v[3]) + "." + std::string(v[4]);
    record.lines = 1;
    if (info_.kind == LogKind::kVerboseLog) {
      Session();
      record.session = session_;
    }
    contents_.actions.push_back(std::move(record));
    digest_.emplace(contents_.actions.back());
    ++info_.actions;
  }

  std::size_t log_;
  const LineClassifier& classifier_;
  LogInfo& info_;
  LogContents& contents_;
  std::optional<ActionDigest> digest_;  // the action whose lines come now
  std::optional<std::size_t> session_;
  ClassifiedLine classified_;
  bool inList_ = false;   // in the installer's closing list of properties
  bool inQuote_ = false;  // in a quoted value of the installer's that goes on over lines
};

bool LooksVerbose(const std::deque<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    InstallerLineKind kind = ClassifyInstallerLine(line).kind;
    return kind != InstallerLineKind::kNone && kind != InstallerLineKind::kOther;
  });
}

}  // namespace

void ReadLog(std::istream& in, std::size_t logIndex, const LineClassifier& classifier, LogInfo& info,
             LogContents& contents) {
  LogLineSource source(in);
  std::deque<std::string> first;
  std::string line;
  while (first.size() < kLookAhead && source.Next(line)) first.push_back(line);
  info.encoding = source.Encoding();
  info.kind = LooksVerbose(first) ? LogKind::kVerboseLog : LogKind::kActionLog;
  Reader reader(logIndex, classifier, info, contents);
  std::size_t number = 0;
  for (const std::string& held : first) reader.Line(held, ++number);
  while (!reader.Full() && source.Next(line)) reader.Line(line, ++number);
  if (reader.Full()) {
    info.notes.push_back("read up to line " + std::to_string(number) + " only: the logs hold " +
                         std::to_string(kMostActions) + " actions by then, more than any installation writes");
  }
  reader.End(source.CutShort());
  info.lines = number;
  info.bytes = source.Bytes();
  info.refusal = source.Refusal();
  for (std::string& note : source.Notes()) info.notes.push_back(std::move(note));
  bool eightBit = info.encoding == LogEncoding::kAnsi || info.encoding == LogEncoding::kUtf8;
  if (info.kind == LogKind::kActionLog && eightBit && info.actions > 0) {
    info.notes.emplace_back(
        "8-bit text: the library writes its log in UTF-16LE, so this one was converted or written by an older "
        "tool (the library deletes such a log at its next start)");
  }
  if (info.refusal.empty() && info.bytes == 0) info.refusal = "empty: no line at all";
}

}  // namespace msisim
