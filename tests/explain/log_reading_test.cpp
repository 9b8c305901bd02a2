// The log reader's pieces: the formats' matching, the files' encodings and damage, the installer's
// own lines, which format a line is, and values that go on over several lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "explain_report.h"
#include "format_pattern.h"
#include "installer_log_lines.h"
#include "log_line_formats.h"
#include "log_line_source.h"
#include "log_reader.h"
#include "machine_logs.h"

namespace msisim {
namespace {

// Makes UTF-16LE bytes from an ASCII text by following each byte with a zero high byte. No
// byte-order mark is added, so callers that want one prepend "\xFF\xFE" themselves.
std::string Utf16(std::string_view ascii) {
  std::string bytes;
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

// Each case gives a printf-style format, a line, whether the line must match, and the values it
// must yield in order. A %02d or %03d value comes back as the line's own text, so "09" keeps its
// zero. The text between values must match exactly, down to the trailing blank in the last case.
TEST(FormatPattern, PlacesTheValuesOfALine) {
  struct Case {
    const char* format;
    const char* line;
    bool matches;
    std::vector<std::string> values;
  };
  // Two cases fail: "xx" is not digits where %02d stands, and an empty %u at the end fails. An
  // empty %s at the end, as in " !=> ", matches and yields one empty value.
  const Case cases[] = {
      {"  => Copied %s to %s.", "  => Copied C:\\a.ini to C:\\a.ini.gen.", true, {"C:\\a.ini", "C:\\a.ini.gen"}},
      // A condition holds quotes: the value ends at the last place the rest can match from.
      {"    => Condition \"%s\" evaluates as %s",
       "    => Condition \"REMOVE=\"ALL\"\" evaluates as FALSE",
       true,
       {"REMOVE=\"ALL\"", "FALSE"}},
      {"-> %s Start: %02d:%02d:%02d:%03d",
       "-> WriteIni Start: 09:46:44:265",
       true,
       {"WriteIni", "09", "46", "44", "265"}},
      {"-> %s Start: %02d:%02d:%02d:%03d", "-> WriteIni Start: 09:46:xx:265", false, {}},
      {"        !=> Failed to write %s to %s, error %u",
       "        !=> Failed to write key A to C:\\P.ini, error 32",
       true,
       {"key A", "C:\\P.ini", "32"}},
      {"        !=> Failed to write %s to %s, error %u",
       "        !=> Failed to write key A to C:\\P.ini, error ",
       false,
       {}},
      // The blanks are part of a line.
      {"  ==> File: %s", "   ==> File: C:\\x", false, {}},
      {" !=> %s", " !=> ", true, {""}},
      {"PlmWriteIni complete", "PlmWriteIni complete ", false, {}},
  };
  // Values are views into the line and are turned into strings only to compare them. They are
  // checked only when a match is expected, since a failed match promises nothing about them.
  for (const Case& c : cases) {
    std::vector<std::string_view> values;
    EXPECT_EQ(FormatPattern(c.format).Match(c.line, values), c.matches) << c.format << " / " << c.line;
    if (c.matches) {
      EXPECT_EQ(std::vector<std::string>(values.begin(), values.end()), c.values) << c.line;
    }
  }
}

// The format's literal "PlmWriteIni ran as" never occurs in the line, so the right answer is false
// either way. What is tested is that Match returns instead of trying every way to split the many
// ": " and " " between its four values.
TEST(FormatPattern, GivesUpOnALineThatWouldTakeTooManyTries) {
  // Thousands of the texts between the values: not one of the library's lines, and not worth the time.
  std::string line = " !=> ";
  // 20000 repetitions of the 5-character "a b: " after the 5-character prefix make a line of
  // 100005 characters.
  for (int i = 0; i < 20000; ++i) line += "a b: ";
  std::vector<std::string_view> values;
  EXPECT_FALSE(FormatPattern(" !=> %s %s: PlmWriteIni ran as %s, this action runs as %s").Match(line, values));
}

// One input to LogLineSource and what reading it must give: the lines Next returns and, when the
// input is read, the encoding it reports.
struct SourceCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
  LogEncoding encoding;
  std::string refusal;  // part of the message, empty when the input is read
  std::string note;     // part of a note, empty for none
};

// Inputs holding zero bytes are built with an explicit length, as with the 24-byte binary case and
// the 4-byte big-endian body, so the zeros are not cut off. Worked examples: the 8-bit bytes E9
// and 80 come back as the UTF-8 "é" and "€". A lone high surrogate D800 becomes EF BF BD, the
// replacement character. A lone LF after the header's rule splits a line just as CR LF does. An
// empty input gives no line, no refusal and no note, and still reports kAnsi.
TEST(LogLineSource, ReadsEveryEncodingAndSaysWhatIsWrong) {
  const SourceCase cases[] = {
      {"UTF-16LE with its mark", "\xFF\xFE" + Utf16("a\r\nb\r\n"), {"a", "b"}, LogEncoding::kUtf16Le, "", ""},
      {"UTF-16LE without a mark",
       Utf16("-> WriteIni Start: 09:46:44:265\r\n"),
       {"-> WriteIni Start: 09:46:44:265"},
       LogEncoding::kUtf16Le,
       "",
       "without a byte-order mark"},
      {"the header's rule and name apart",
       "\xFF\xFE" + Utf16("___\nWriteIni()\r\n"),
       {"___", "WriteIni()"},
       LogEncoding::kUtf16Le,
       "",
       ""},
      {"8-bit, lines ending in LF or CR LF",
       "Action start 9:46:43: INSTALL.\n  => x\r\n",
       {"Action start 9:46:43: INSTALL.", "  => x"},
       LogEncoding::kAnsi,
       "",
       ""},
      {"8-bit in the ANSI code page", "caf\xE9 \x80\n", {"caf\xC3\xA9 \xE2\x82\xAC"}, LogEncoding::kAnsi, "", ""},
      {"UTF-8 with its mark", "\xEF\xBB\xBFx\n", {"x"}, LogEncoding::kUtf8, "", ""},
      {"UTF-16 big-endian", "\xFE\xFF" + std::string("\0a\0\n", 4), {"a"}, LogEncoding::kUtf16Be, "", "big-endian"},
      {"cut in a character",
       "\xFF\xFE" + Utf16("a\r\nb") + "\x63",
       {"a", "b"},
       LogEncoding::kUtf16Le,
       "",
       "in the middle of a character"},
      {"cut in a line", "\xFF\xFE" + Utf16("a\r\nb"), {"a", "b"}, LogEncoding::kUtf16Le, "", "no line end"},
      {"zeros a crash left",
       "\xFF\xFE" + Utf16("a\r\n") + std::string(64, '\0'),
       {"a", ""},
       LogEncoding::kUtf16Le,
       "",
       "zero characters"},
      {"nothing but zeros", std::string(64, '\0'), {}, LogEncoding::kAnsi, "nothing but zeros", ""},
      {"a lone surrogate",
       "\xFF\xFE" + std::string("\x00\xD8", 2) + Utf16("\n"),
       {"\xEF\xBF\xBD"},
       LogEncoding::kUtf16Le,
       "",
       "lone surrogate"},
      {"binary",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0",
                   24),
       {},
       LogEncoding::kAnsi,
       "binary data",
       ""},
      {"empty", "", {}, LogEncoding::kAnsi, "", ""},
  };
  // Reads until Next returns false. The lines are checked for every case; the encoding and an
  // empty refusal only for inputs that are read. A refused input must name its reason somewhere in
  // Refusal().
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.bytes);
    LogLineSource source(in);
    std::vector<std::string> lines;
    for (std::string line; source.Next(line);) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    if (c.refusal.empty()) {
      EXPECT_EQ(source.Encoding(), c.encoding);
      EXPECT_EQ(source.Refusal(), "");
    } else {
      EXPECT_NE(source.Refusal().find(c.refusal), std::string::npos) << source.Refusal();
    }
    // The notes are joined with newlines so that one substring search covers them all. An empty
    // expected note means there must be no note at all.
    std::string notes;
    for (const std::string& note : source.Notes()) notes += note + "\n";
    if (c.note.empty()) {
      EXPECT_EQ(notes, "");
    } else {
      EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
    }
  }
}

// Next returns the first kLongestLine characters of an over-long line and drops the remaining 10
// up to its line end. The following call then returns "next", not the leftover x's, and the first
// note says where the line was cut.
TEST(LogLineSource, CutsALineLongerThanAnyLogHolds) {
  std::string bytes = std::string(LogLineSource::kLongestLine + 10, 'x') + "\nnext\n";
  std::istringstream in(bytes);
  LogLineSource source(in);
  std::string line;
  ASSERT_TRUE(source.Next(line));
  EXPECT_EQ(line.size(), LogLineSource::kLongestLine);
  ASSERT_TRUE(source.Next(line));
  EXPECT_EQ(line, "next");
  EXPECT_NE(source.Notes().front().find("cut there"), std::string::npos);
}

// name is the action's or property's name, and returnValue stays -1 except on an "Action ended"
// line with a numeric return value. "Return value x." is not recognised as an ended action at all
// but as kNone. The library's own "  => " line is kNone too, and both the plain and the verbose
// logging header are kLoggingStarted.
TEST(InstallerLines, TellsTheInstallersOwnLines) {
  struct Case {
    const char* line;
    InstallerLineKind kind;
    const char* name;
    int returnValue;
  };
  const Case cases[] = {
      {"=== Logging started: 12/14/2026  9:46:43 ===", InstallerLineKind::kLoggingStarted, "", -1},
      {"=== Verbose logging started: 12/14/2026  9:46:43  Build type: SHIP UNICODE 5.00.10011.00 ===",
       InstallerLineKind::kLoggingStarted, "", -1},
      {"Action start 9:46:44: PlmPrepareWriteIni.", InstallerLineKind::kActionStart, "PlmPrepareWriteIni", -1},
      {"Action ended 9:46:44: INSTALL. Return value 3.", InstallerLineKind::kActionEnded, "INSTALL", 3},
      {"Action 9:46:44: InstallFiles. Copying new files", InstallerLineKind::kActionAnnounced, "InstallFiles", -1},
      {"Property(S): PLM_LINEWEIGHTSNAME = lineweights.txt", InstallerLineKind::kProperty, "PLM_LINEWEIGHTSNAME", -1},
      {"MSI (s) (A4:B8) [09:46:44:265]: Skipping action: PlmWriteIni (condition is false)", InstallerLineKind::kSkipped,
       "PlmWriteIni", -1},
      {"MSI (s) (A4:B8) [09:46:45:001]: Product: Pelmo 2021 -- Installation failed.", InstallerLineKind::kOutcome, "",
       -1},
      {"  => Writing ini files for Pelmo", InstallerLineKind::kNone, "", -1},
      {"Action ended 9:46:44: INSTALL. Return value x.", InstallerLineKind::kNone, "", -1},
  };
  for (const Case& c : cases) {
    // ClassifyInstallerLine takes only the line, so the cases do not depend on one another.
    InstallerLine line = ClassifyInstallerLine(c.line);
    EXPECT_EQ(line.kind, c.kind) << c.line;
    EXPECT_EQ(line.name, c.name) << c.line;
    EXPECT_EQ(line.returnValue, c.returnValue) << c.line;
  }
}

// Lines that share a beginning must get the more specific kind. A Get of CustomActionData is not a
// plain Get, and a stamp that ends in a ProductCode is not a bare stamp. A header name is
// recognised only without a blank before "()".
TEST(LineClassifier, TellsLinesOfTheSameShapeApart) {
  struct Case {
    const char* line;
    LineKind previous;
    LineKind kind;
  };
  const Case cases[] = {
      {"    => Get: CustomActionData: PlmIni-0", LineKind::kUnknown, LineKind::kGetCustomActionData},
      {"    => Get: REINSTALLMODE: omus", LineKind::kUnknown, LineKind::kGet},
      {"    => Set: MsiHiddenProperties: A;PlmWriteIni", LineKind::kUnknown, LineKind::kSetHiddenProperties},
      {"  => 2026-12-14T09:46:43.979Z, library 21.0.0, ProductCode {6F1D}", LineKind::kUnknown,
       LineKind::kActionStampWithProduct},
      {"  => 2026-12-14T09:46:43.979Z, library 21.0.0", LineKind::kUnknown, LineKind::kActionStamp},
      // The run's name on a line of its own follows only the line that says no document came.
      {" !=> PlmIni-0123", LineKind::kNoDocument, LineKind::kNoDocumentRunName},
      {" !=> PlmIni-0123", LineKind::kUnknown, LineKind::kUnknown},
      {" !=> WriteIni failed: unknown exception", LineKind::kUnknown, LineKind::kActionFailed},
      {"  !=> Failed to delete C:\\T\\PlmIni-0\\deployment.ini, ErrorCode: 5.", LineKind::kUnknown,
       LineKind::kLegacyDeleteFailed},
      {" !=> Refused C:\\T\\resolved.xml: PlmPrepareWriteIni gave no digest of it", LineKind::kUnknown,
       LineKind::kLegacyDigestRefused},
      {"________________", LineKind::kUnknown, LineKind::kHeaderRule},
      {"PrepareWriteIni()", LineKind::kUnknown, LineKind::kHeaderName},
      {"Prepare WriteIni()", LineKind::kUnknown, LineKind::kUnknown},
      {"  => Something this version does not write", LineKind::kUnknown, LineKind::kUnknown},
  };
  // One classifier and one result serve every case. Each case passes its own previous kind instead
  // of taking the kind of the case before it.
  LineClassifier classifier;
  ClassifiedLine classified;
  for (const Case& c : cases) {
    classifier.Classify(c.line, c.previous, classified);
    EXPECT_EQ(classified.kind, c.kind) << c.line;
  }
}

// One action's lines, as PelmoCustom.log holds them.
std::string Action(const std::string& name, const std::string& time, const std::string& body) {
  // The frame is five lines: the start line; the stamp, whose time "09:30:00:250" becomes
  // "09:30:00.250" through substr(0, 8) and substr(9); a rule of one underscore per character of
  // the name, ending in a bare LF; the name with "()"; and the run mode. For "WriteIni" the rule
  // is 8 underscores.
  return "-> " + name + " Start: " + time + "\r\n  => 2026-03-02T" + time.substr(0, 8) + "." + time.substr(9) +
         "Z, library 21.0.0, ProductCode {6F1D}\r\n" + std::string(name.size(), '_') + "\n" + name +
         "()\r\n  => Run mode: MSIRUNMODE_SCHEDULED \r\n" + body;
}

// Encodes the text as UTF-16LE with its mark and reads it as log 0 with a fresh classifier. What
// the reader notes goes into the caller's info, and its actions come back in the result.
LogContents Read(const std::string& text, LogInfo& info) {
  std::istringstream in("\xFF\xFE" + Utf16(text));
  LineClassifier classifier;
  LogContents contents;
  ReadLog(in, 0, classifier, info, contents);
  return contents;
}

TEST(LogReader, AValueWithLineBreaksGoesOnOverTheNextLines) {
  LogInfo info;
  LogContents contents = Read(Action("WriteIni", "09:30:00:250",
                                     "    => Get: CustomActionData: PlmIni-0\r\nsecond line\r\nthird\r\n"
                                     "  ==> File: C:\\P.ini\r\nnot ours after a line whose value cannot go on\r\n"
                                     "  => Not a line of this version\r\nPlmWriteIni complete\r\n"),
                              info);
  // Only one start line is given, so every line of the body must land in that one action.
  ASSERT_EQ(contents.actions.size(), 1u);
  const ActionRecord& action = contents.actions.front();
  // The action must still count as complete although a line it does not know comes before
  // "PlmWriteIni complete".
  EXPECT_TRUE(action.complete);
  // A "==> File" value can go on too: the path is the line's last value.
  ASSERT_EQ(action.unknown.size(), 1u);
  EXPECT_EQ(action.unknown.front().text, "  => Not a line of this version");
  // Counting from 1: five frame lines, then the Get (6), its two continuation lines (7, 8), the
  // File line (9) and the line taken as the path's continuation (10). That puts the unknown line
  // at 11.
  EXPECT_EQ(action.unknown.front().place.line, 11u);
}

TEST(LogReader, KeepsWhatTheWriterDidToEachFile) {
  LogInfo info;
  LogContents contents =
      Read(Action("WriteIni", "09:30:00:250",
                  " => Inifile Temp Document: PlmIni-0123456789abcdef0123456789abcdef\r\n"
                  " => Deleted the abandoned backup set C:\\T\\PlmIni-1, untouched for 26 hours\r\n"
                  " => Left the backup set C:\\T\\PlmIni-2: it has no manifest that names its account\r\n"
                  "  !=> Refused C:\\a\\tb.ini: the path holds a control character\r\n"
                  "  ==> File: C:\\P.ini\r\n    ==> Section: Directories\r\n"
                  "      ==> Key: Kept\r\n        ==> Exists, will not overwrite.\r\n"
                  "      ==> Key: Held\r\n        !=> Failed to write key Held to C:\\P.ini, error 32\r\n"
                  "      ==> Key: New\r\n    ==> ACE: GRANT_ACCESS GENERIC_WRITE\r\n"
                  "PlmWriteIni complete\r\n"),
           info);
  // The refused path is a file record of its own, before the "==> File" one, so there are two
  // files.
  const WriterRecord& writer = contents.actions.front().writer;
  ASSERT_EQ(writer.files.size(), 2u);
  EXPECT_EQ(writer.files[0].refused, "the path holds a control character");
  const IniFileRecord& file = writer.files[1];
  // Keys are named "Section\Key". "Kept" is kept because the line after it says it exists. "Held"
  // failed with error 32. "New" counts as written because no line after it says otherwise: the
  // next line is the ACE at the section's depth.
  EXPECT_EQ(file.written, std::vector<std::string>{"Directories\\New"});
  EXPECT_EQ(file.kept, std::vector<std::string>{"Directories\\Kept"});
  ASSERT_EQ(file.failed.size(), 1u);
  EXPECT_EQ(file.failed[0].name, "Directories\\Held");
  EXPECT_EQ(file.failed[0].error, 32u);
  EXPECT_EQ(file.grant, IniFileRecord::Grant::kGranted);
  // The run's name comes from the "Inifile Temp Document" line.
  EXPECT_EQ(contents.actions.front().runName, "PlmIni-0123456789abcdef0123456789abcdef");
  ASSERT_EQ(writer.earlierSetsDeleted.size(), 1u);
  // The reason is the text after the set's path and the comma for a deleted set, and after the
  // colon for a set that was left.
  EXPECT_EQ(writer.earlierSetsDeleted[0].reason, "untouched for 26 hours");
  ASSERT_EQ(writer.earlierSetsLeft.size(), 1u);
  EXPECT_EQ(writer.earlierSetsLeft[0].reason, "it has no manifest that names its account");
}

TEST(LogReader, StopsAtMoreActionsThanAnyInstallationWrites) {
  // Nothing but start lines, each of an action of its own name: a hostile log, which must neither
  // take memory without end nor time in proportion to its square.
  std::string text;
  // 30000 start lines, each naming a different action, so no start line can be taken as a repeat
  // of an earlier one.
  for (int i = 0; i < 30000; ++i) text += "-> A" + std::to_string(i) + " Start: 09:30:00:250\r\n";
  LogInfo info;
  LogContents contents = Read(text, info);
  EXPECT_EQ(contents.actions.size(), 20000u);
  ASSERT_FALSE(info.notes.empty());
  EXPECT_NE(info.notes.back().find("read up to line 20000 only"), std::string::npos) << info.notes.back();
}

// Each damaged file is written into a folder of its own, read alone, and turned into the text
// report, which must say why. The truncated file ends in an odd byte, "n", and the 8-bit file is
// read but reported as not being UTF-16LE.
TEST(MachineLogs, ALogThatCannotBeReadSaysWhy) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"empty.log", "", "not read: empty: no line at all"},
      {"binary.log", std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0\xB8\0\0\0\0\0\0\0@\0\0\0", 28),
       "not read: binary data, not a log"},
      {"truncated.log", "\xFF\xFE" + Utf16("-> WriteIni Start: 09:30:00:250\r\n  ==> File: C:\\P.i") + "n",
       "it ends in the middle of a character: the file was cut short"},
      {"ansi.log", "-> PrepareWriteIni Start: 09:30:00:250\r\n  => Writing ini files for Pelmo\r\n",
       "8-bit text: the library writes its log in UTF-16LE"},
  };
  std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "unreadable-logs";
  std::filesystem::create_directories(folder);
  for (const Case& c : cases) {
    // Binary mode writes CR LF and zero bytes unchanged. The temporary stream is closed at the end
    // of the statement, so the file is complete before it is read.
    std::ofstream(folder / c.name, std::ios::binary) << c.bytes;
    LineClassifier classifier;
    MachineLogs machine = ReadMachineLogs({folder / c.name}, classifier);
    std::string report = ExplainText(machine);
    EXPECT_NE(report.find(c.says), std::string::npos) << c.name << ":\n" << report;
  }
  // Only EXPECT checks are used in the loop, so a failing case does not skip this removal.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace msisim
