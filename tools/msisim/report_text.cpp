// The readable report: per action what it set and printed, then every file with a diff against
// what was there before, then the log lines of the run.
#include <algorithm>

#include "file_text.h"
#include "line_diff.h"
#include "platform/unicode.h"
#include "report.h"
#include "windows_path.h"

namespace msisim {

namespace {

std::string Indented(const std::string& text, const std::string& indent) {
  // Each line of the text gets the indent in front and a newline after it.
  std::string out;
  for (const std::string& line : SplitLines(text)) out += indent + line + "\n";
  return out;
}

// Long comments read better broken at word boundaries.
std::string Wrapped(const std::string& text, const std::string& indent, std::size_t width = 100) {
  // Fills lines greedily with the words between single spaces. A word that alone exceeds the width
  // still goes on a line of its own, unbroken. For example, with an indent of 2, a 90-character
  // line and a 10-character word give 2 + 90 + 1 + 10 = 103 > 100, so the line is flushed first.
  std::string out, line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The check for an empty line keeps a first over-long word from flushing an empty line.
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > width) {
      out += indent + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!line.empty()) out += indent + line + "\n";
  return out;
}

void AppendAction(std::string& out, std::size_t number, const ActionRun& run) {
  // Rollback and commit labels take precedence over the deferred flag.
  const char* kind = run.script == Script::kRollback ? " (rollback)"
                     : run.script == Script::kCommit ? " (commit)"
                     : run.deferred                  ? " (deferred)"
                                                     : " (immediate)";
  out += "  " + std::to_string(number) + ". " + run.name + kind + " returned " + std::to_string(run.result) + "\n";
  // Only a deferred action shows the data handed to it.
  if (run.deferred) out += "       CustomActionData: " + unicode::ToUtf8(run.customActionData) + "\n";
  // Names are padded to the widest one so the '=' signs line up. The width counts UTF-8 bytes, so
  // names with non-ASCII characters may not line up on screen.
  std::size_t width = 0;
  for (const auto& [name, value] : run.propertiesSet) width = std::max(width, unicode::ToUtf8(name).size());
  for (const auto& [name, value] : run.propertiesSet) {
    std::string shown = unicode::ToUtf8(name);
    shown.resize(width, ' ');
    // A value that is present shows as "= value"; an empty optional means the property was
    // removed.
    out += "       " + shown + (value ? " = " + unicode::ToUtf8(*value) : " removed") + "\n";
  }
  if (run.propertiesSet.empty()) out += "       no property changed\n";
  if (!run.output.empty()) out += "       printed:\n" + Indented(run.output, "         | ");
  out += "       sent " + std::to_string(run.installerLog.size()) + " lines to the installer's log\n";
}

void AppendFile(std::string& out, const FileChange& change, const std::wstring& temp) {
  std::string path = unicode::ToUtf8(change.path);
  std::optional<FileText> before, after;
  if (change.before) before = DecodeFile(*change.before);
  if (change.after) after = DecodeFile(*change.after);
  // No earlier bytes means created, no later bytes means deleted, and both present means changed.
  // The change must have at least one of the two, since the encoding line below reads whichever
  // exists.
  std::string verb = !before ? "created" : !after ? "deleted" : "changed";
  std::string encoding = std::string(EncodingName((after ? after : before)->encoding));
  // When the encoding changed, both are shown, for example "UTF-8 -> UTF-16".
  if (before && after && before->encoding != after->encoding) {
    encoding = std::string(EncodingName(before->encoding)) + " -> " + encoding;
  }
  std::vector<std::string> oldLines = before ? SplitLines(before->text) : std::vector<std::string>{};
  std::vector<std::string> newLines = after ? SplitLines(after->text) : std::vector<std::string>{};
  // The prepare action's working files are long XML documents; the INI files are what counts.
  if (after && IsBelowFolder(change.path, temp)) {
    out += "  " + verb + " " + path + " (" + encoding + ", " + std::to_string(newLines.size()) +
           " lines): a working file in the temporary folder; --json shows its text\n";
    return;
  }
  out += "  " + verb + " " + path + " (" + encoding + ")\n";
  std::string diff = UnifiedDiff(oldLines, newLines, before ? path + " (before)" : "(no file)",
                                 after ? path + " (after)" : "(no file)");
  // An empty diff with a change listed means the lines are equal but the bytes differ, as with a
  // changed encoding or line endings.
  if (diff.empty()) diff = "(the same lines; only the bytes differ)\n";
  out += Indented(diff, "    ");
}

void AppendAssumptions(std::string& out, const std::vector<Assumption>& assumptions) {
  out +=
      "\nAssumed (a first installation of the full product for the user ann on 64-bit Windows 11, with what every "
      "installer sets; --property, --env and --feature change it)\n";
  // Only property names set the padding; feature lines have their own prefix and are not aligned.
  std::size_t width = 0;
  for (const Assumption& a : assumptions) {
    if (a.kind == Assumption::Kind::kProperty) width = std::max(width, a.name.size());
  }
  bool features = false;
  for (const Assumption& a : assumptions) {
    if (a.kind == Assumption::Kind::kFeature) {
      features = true;
      out += "  feature " + a.name + ": ";
    } else {
      std::string name = a.name;
      name.resize(width, ' ');
      out += "  " + name + " = ";
    }
    out += a.value;
    out += a.given ? " (given)\n" : "\n";
  }
  // Said only when the assumptions hold no feature at all.
  if (!features) out += "  no feature: a condition on a feature's state (&Name, !Name) finds none\n";
}

}  // namespace

// The sections follow a fixed order: title, assumptions, notes, field, package rows, actions, the
// account sections, files, then the log. The optional sections appear only when they have content.
std::string TextReport(const RunResult& result, const ReportTitle& title, bool withLog) {
  std::string out = "Scenario: " + title.source + "\n";
  if (!title.comment.empty()) out += Wrapped(title.comment, "  ");
  if (!title.root.empty()) out += "Machine kept at " + title.root + "\n";

  if (!result.assumptions.empty()) AppendAssumptions(out, result.assumptions);

  if (!result.notes.empty()) {
    out += "\nNotes\n";
    for (const std::string& note : result.notes) out += Wrapped(note, "  ");
  }

  if (!result.staged.empty()) {
    out += "\nField\n";
    for (const std::string& line : result.staged) out += "  " + line + "\n";
  }

  if (!result.packageRows.empty()) {
    out += "\nThe package's InstallExecuteSequence\n";
    for (const std::string& line : result.packageRows) out += "  " + line + "\n";
  }

  out += "\nActions\n";
  // Actions are numbered from 1 in the order the run holds them.
  for (std::size_t i = 0; i < result.actions.size(); ++i) AppendAction(out, i + 1, result.actions[i]);
  if (result.actions.empty()) out += "  none\n";
  if (result.failed) out += "  The installation failed: the rollback script ran.\n";

  if (result.attack) {
    const std::pair<const char*, const std::vector<std::string>*> sections[] = {
        {"Accounts", &result.attack->accounts},
        {"Attacker", &result.attack->steps},
        {"Access refused", &result.attack->refused},
        {"Attacker read", &result.attack->read},
        {"Harm", &result.attack->harm}};
    // Each of the five sections is printed with its heading even when it is empty, in which case
    // it shows "none".
    for (const auto& [heading, lines] : sections) {
      out += "\n" + std::string(heading) + "\n";
      // A file's text the attacker read runs over several lines, set off below its name.
      for (const std::string& line : *lines) {
        std::vector<std::string> parts = SplitLines(line);
        // A single-line entry is printed as it is. For a multi-line one, the first line stays on
        // the entry's line and the rest follow with a "|" margin.
        out += "  " + (parts.empty() ? line : parts.front()) + "\n";
        for (std::size_t i = 1; i < parts.size(); ++i) out += "    | " + parts[i] + "\n";
      }
      if (lines->empty()) out += "  none\n";
    }
  }

  out += "\nFiles\n";
  for (const FileChange& change : result.files) AppendFile(out, change, result.temp);
  if (result.files.empty()) out += "  none created, changed or deleted\n";

  // Without the log, the report ends after the files.
  if (!withLog) return out;
  std::vector<std::string> logLines = SplitLines(result.log);
  out += "\nLog " + unicode::ToUtf8(result.logPath) + ": " + std::to_string(logLines.size()) + " lines added\n";
  for (const std::string& line : logLines) out += "  " + line + "\n";
  return out;
}

}  // namespace msisim
