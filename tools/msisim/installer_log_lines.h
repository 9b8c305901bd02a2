// The installer's own lines in its verbose log (msiexec /l*v), among which the library's arrive:
// the few a reader of the library's lines needs, in the forms Windows Installer and Wine's write.
#pragma once

#include <cstdint>
#include <string_view>

namespace msisim {

enum class InstallerLineKind : std::uint8_t {
  kNone,            // not one of the installer's lines this reader knows
  kLoggingStarted,  // "=== Logging started: ..." (Wine), "=== Verbose logging started: ..." (Windows)
  kLoggingStopped,
  kActionStart,      // "Action start 9:46:43: NAME."
  kActionEnded,      // "Action ended 9:46:44: NAME. Return value N."
  kActionAnnounced,  // "Action 9:46:43: NAME. description"
  kProperty,         // "Property(S): NAME = VALUE", the list at the end of a run
  kSkipped,          // Windows: "MSI (s) (..) [..]: Skipping action: NAME (condition is false)"
  kOutcome,          // Windows: "MSI (s) (..) [..]: Product: ... -- Installation failed." and the like
  kOther,            // another line of the installer's: Windows' "MSI (s) ...", "Info 2898. ...", ...
};

struct InstallerLine {
  InstallerLineKind kind = InstallerLineKind::kNone;
  std::string_view name = {};   // the action or property
  std::string_view value = {};  // the property's value (its first line)
  int returnValue = -1;         // kActionEnded
  bool failed = false;          // kOutcome
  bool windows = false;         // kLoggingStarted: the form Windows Installer writes
  bool opensQuote = false;      // a value in quotes that goes on over the next lines
};

InstallerLine ClassifyInstallerLine(std::string_view line);

}  // namespace msisim
