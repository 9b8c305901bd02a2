/*
 * Sorts one installer log line into a kind by its opening text: logging banners, action start, end
 * and announcement lines, property listings, Windows Installer's own lines and a few other known
 * prefixes. Each kind fills only the fields it has, such as a name, a value, a return value, an
 * outcome or an open quote. A line matching none comes back default-constructed.
 */
#include "installer_log_lines.h"

#include <array>
#include <charconv>

namespace msisim {

namespace {

using Kind = InstallerLineKind;

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "9:46:43: NAME. rest": the name, and what follows its period.
bool TimedName(std::string_view text, std::string_view& name, std::string_view& rest) {
  std::size_t colon = text.find(": ");
  // The time must end within the first 12 characters; in "9:46:43: " the colon is at 7. The name
  // runs to the first period and may hold no space.
  if (colon == std::string_view::npos || colon == 0 || colon > 12) return false;
  text.remove_prefix(colon + 2);
  std::size_t period = text.find('.');
  if (period == std::string_view::npos || period == 0) return false;
  name = text.substr(0, period);
  rest = text.substr(period + 1);
  return name.find(' ') == std::string_view::npos;
}

InstallerLine Timed(std::string_view line) {
  InstallerLine result;
  std::string_view rest;
  // The two longer starts are tested before plain "Action ", which they also begin with. A start
  // line must end at its name's period.
  if (StartsWith(line, "Action start ") && TimedName(line.substr(13), result.name, rest) && rest.empty()) {
    result.kind = Kind::kActionStart;
  } else if (StartsWith(line, "Action ended ") && TimedName(line.substr(13), result.name, rest)) {
    constexpr std::string_view kReturn = " Return value ";
    if (StartsWith(rest, kReturn) && EndsWith(rest, ".")) {
      std::string_view number = rest.substr(kReturn.size(), rest.size() - kReturn.size() - 1);
      auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), result.returnValue);
      // " Return value 1." gives 1. A number that does not parse in full leaves the kind unset.
      if (error == std::errc() && end == number.data() + number.size()) result.kind = Kind::kActionEnded;
    }
  } else if (StartsWith(line, "Action ") && TimedName(line.substr(7), result.name, rest)) {
    result.kind = Kind::kActionAnnounced;
  }
  // A line that matched no form may have a partly filled name, so a fresh result is returned
  // instead.
  return result.kind == Kind::kNone ? InstallerLine() : result;
}

// Windows Installer's own lines: "MSI (s) (A4:B8) [09:46:43:979]: text".
InstallerLine MsiLine(std::string_view line) {
  InstallerLine result{Kind::kOther};
  std::size_t colon = line.find("]: ");
  // Without "]: " the text is empty, and the line stays kOther.
  std::string_view text = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 3);
  constexpr std::string_view kSkipping = "Skipping action: ";
  if (StartsWith(text, kSkipping)) {
    result.kind = Kind::kSkipped;
    // The name runs to the next space, or to the end when there is none, because substr clamps the
    // oversized count.
    result.name = text.substr(kSkipping.size(), text.find(' ', kSkipping.size()) - kSkipping.size());
  } else if (StartsWith(text, "Product: ") || StartsWith(text, "Windows Installer ")) {
    // A line with both phrases counts as failed.
    bool failed = text.find("failed") != std::string_view::npos || text.find("status: 1603") != std::string_view::npos;
    bool succeeded = text.find("completed successfully") != std::string_view::npos;
    if (failed || succeeded) {
      result.kind = Kind::kOutcome;
      result.failed = failed;
    }
  }
  // A property change whose value holds line breaks goes on until a line ends the quote.
  std::size_t quote = text.find(" value is '");
  if (quote == std::string_view::npos) quote = text.find(" new value: '");
  result.opensQuote = quote != std::string_view::npos && !EndsWith(text, "'.");
  return result;
}

}  // namespace

InstallerLine ClassifyInstallerLine(std::string_view line) {
  if (StartsWith(line, "=== ")) {
    InstallerLine result;
    // "ogging" matches both "Logging" and "logging". windows is set only for the verbose banner.
    if (line.find("ogging started: ") != std::string_view::npos) {
      result.kind = Kind::kLoggingStarted;
      result.windows = StartsWith(line, "=== Verbose logging started");
    } else if (line.find("ogging stopped: ") != std::string_view::npos) {
      result.kind = Kind::kLoggingStopped;
    }
    return result;
  }
  if (StartsWith(line, "Action ")) return Timed(line);
  // The line must have one character inside the parentheses. The name and value split at the first
  // " = ", and a line without one is not a property.
  if (StartsWith(line, "Property(") && line.size() > 12 && line[10] == ')' && line[11] == ':') {
    std::string_view rest = line.substr(13);
    std::size_t equals = rest.find(" = ");
    if (equals == std::string_view::npos) return {};
    return {Kind::kProperty, rest.substr(0, equals), rest.substr(equals + 3)};
  }
  if (StartsWith(line, "MSI (")) return MsiLine(line);
  // These prefixes carry nothing to extract and give kOther; any other line gives the default
  // result.
  constexpr std::array<std::string_view, 4> kOthers{"Info ", "Error ", "Warning ", "DEBUG: "};
  for (std::string_view start : kOthers) {
    if (StartsWith(line, start)) return {Kind::kOther};
  }
  return {};
}

}  // namespace msisim
