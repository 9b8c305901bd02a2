#include "action_digest.h"

#include <algorithm>
#include <charconv>

namespace msisim {

namespace {

using K = LineKind;

// The Win32 error a line names: the value its format writes after "error " or "ErrorCode: ".
std::optional<unsigned> ErrorIn(const ClassifiedLine& line) {
  std::string_view format = line.format->text;
  std::size_t at = std::string_view::npos;
  for (std::string_view named : {"error %u", "ErrorCode: %u", "Error %u"}) {
    at = std::min(at, format.find(named));
  }
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t index = static_cast<std::size_t>(std::count(format.begin(), format.begin() + static_cast<long>(at), '%'));
  if (index >= line.values.size()) return std::nullopt;
  std::string_view digits = line.values[index];
  unsigned error = 0;
  auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), error);
  if (failure != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return error;
}

bool IsRefusal(const ClassifiedLine& line, std::string_view text) {
  // The deployment INI file's failed copy is a failure on a "=>" line (docs/log-format.md); the run's
  // name under " !=> No document provided" is that refusal's second line.
  if (line.kind == K::kNoDocumentRunName) return false;
  return MarkerOf(text) == LineMarker::kRefusal || line.kind == K::kCopyFailed;
}

// A line whose last value runs to its end goes on over the next lines when the value holds line
// breaks (a property's value, the data handed over).
bool CanGoOn(const LineFormat* format) { return format != nullptr && format->text.ends_with("%s"); }

}  // namespace

void ActionDigest::Add(const ClassifiedLine& line, std::string_view text, LinePlace place) {
  ++record_.lines;
  if (IsRefusal(line, text)) {
    lastError_ = ErrorIn(line);
    if (++record_.refusalCount <= kMostKeptLines) {
      record_.refusals.push_back(
          {place, line.kind, line.format, std::string(text.substr(text.find_first_not_of(' '))), lastError_});
    }
  }
  Frame(line);
  switch (record_.kind) {
    case ActionKind::kPrepare:
      Prepare(line);
      break;
    case ActionKind::kWriter:
      Writer(line);
      break;
    case ActionKind::kRollback:
    case ActionKind::kCommit:
      BackupSet(line);
      break;
    case ActionKind::kProperties:
    case ActionKind::kLanguagePackRemoval:
    case ActionKind::kOther:
      break;
  }
  previous_ = line.kind;
  valueOpen_ = CanGoOn(line.format);
}

void ActionDigest::AddUnrecognised(std::string_view text, LinePlace place, bool shapedLikeOurs) {
  ++record_.lines;
  if (valueOpen_ && !shapedLikeOurs) return;
  // The prepare action sends the installer the text of its line that stops the installation as an
  // error, which the installer's log records on a line of its own.
  if (previous_ == K::kDescriptionRequired && !record_.refusals.empty() &&
      record_.refusals.back().text.substr(std::string_view("!=> ").size()) == text) {
    return;
  }
  if (++record_.unknownCount <= kMostKeptLines) record_.unknown.push_back({place, std::string(text)});
  previous_ = K::kUnknown;
  valueOpen_ = false;
}

void ActionDigest::Frame(const ClassifiedLine& line) {
  const auto& v = line.values;
  switch (line.kind) {
    case K::kActionStampWithProduct:
      record_.productCode = std::string(v[8]);
      [[fallthrough]];
    case K::kActionStamp:
      record_.stamp = std::string(v[0]) + "-" + std::string(v[1]) + "-" + std::string(v[2]) + "T" + std::string(v[3]) +
                      ":" + std::string(v[4]) + ":" + std::string(v[5]) + "." + std::string(v[6]) + "Z";
      record_.library = std::string(v[7]);
      break;
    case K::kRunMode:
      for (std::string_view modes = v[0]; !modes.empty();) {
        std::size_t blank = modes.find(' ');
        if (blank != 0) record_.runModes.emplace_back(modes.substr(0, blank));
        modes = blank == std::string_view::npos ? std::string_view() : modes.substr(blank + 1);
      }
      break;
    case K::kInstallType:
      record_.hasInstallType = true;
      record_.installType = std::string(v[0]);
      break;
    case K::kActionFailed:
      record_.failure = std::string(v[1]);
      break;
    default:
      Traced(line);
      break;
  }
}

void ActionDigest::Traced(const ClassifiedLine& line) {
  const auto& v = line.values;
  constexpr std::string_view kMasked = "**********";
  switch (line.kind) {
    case K::kGet:
      if (v[0] == "REINSTALLMODE") record_.reinstallMode = std::string(v[1]);
      if (v[0] == "SLP_PROP") record_.languagePack = std::string(v[1]);
      [[fallthrough]];
    case K::kSet:
      if (v[1] == kMasked) AddName(record_.hiddenProperties, v[0]);
      break;
    case K::kSetHiddenProperties:
      for (const std::string& name : SplitNames(v[0])) AddName(record_.hiddenProperties, name);
      break;
    case K::kGetCustomActionData:
      if (record_.runName.empty()) record_.runName = RunNameIn(v[0]);
      break;
    default:
      break;
  }
}

IniFileRecord* ActionDigest::CurrentFile() {
  return record_.writer.files.empty() ? nullptr : &record_.writer.files.back();
}

IniFileRecord* ActionDigest::FileNamed(std::string_view path) {
  auto& files = record_.writer.files;
  auto found = std::find_if(files.rbegin(), files.rend(), [path](const IniFileRecord& f) { return f.path == path; });
  return found == files.rend() ? nullptr : &*found;
}

}  // namespace msisim
