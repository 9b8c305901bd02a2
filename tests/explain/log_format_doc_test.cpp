// Every line docs/log-format.md lists, in every table of lines, is one explain recognises, with the
// document's indentation: the document is where a new line is announced, and explain must keep up.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "log_line_formats.h"

namespace msisim {
namespace {

struct ListedLine {
  std::size_t blanks;
  std::string format;
  std::size_t docLine;
};

// The rows of the document's tables whose first column is the number of blanks: each backquoted
// text in the second column is a line (a few rows list two).
std::vector<ListedLine> ListedLines() {
  std::ifstream doc(LOG_FORMAT_DOC);
  std::vector<ListedLine> lines;
  std::string row;
  const std::regex tableRow(R"(^\| (\d+) \| (.*?) \|)");
  const std::regex quoted("`([^`]+)`");
  for (std::size_t number = 1; std::getline(doc, row); ++number) {
    std::smatch cells;
    if (!std::regex_search(row, cells, tableRow)) continue;
    std::string line = cells[2];
    for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it) {
      lines.push_back({std::stoul(cells[1]), (*it)[1], number});
    }
  }
  return lines;
}

// A line the format writes, each value a plain one: "x" for a text, digits for a number.
std::string Sample(const std::string& format) {
  static const std::regex conversion(R"(%(\d*)(?:ll|l|h|z)?([sud]))");
  std::string sample;
  std::size_t at = 0;
  for (std::sregex_iterator it(format.begin(), format.end(), conversion), end; it != end; ++it) {
    sample += format.substr(at, static_cast<std::size_t>(it->position()) - at);
    std::string width = (*it)[1];
    sample += (*it)[2] == "s" ? std::string("x") : std::string(width.empty() ? 1 : std::stoul(width), '7');
    at = static_cast<std::size_t>(it->position() + it->length());
  }
  return sample + format.substr(at);
}

std::size_t Blanks(std::string_view line) {
  std::size_t blanks = line.find_first_not_of(' ');
  return blanks == std::string_view::npos ? line.size() : blanks;
}

TEST(LogFormatDoc, EveryListedLineIsRecognisedWithItsIndentation) {
  std::vector<ListedLine> listed = ListedLines();
  ASSERT_FALSE(listed.empty()) << "no table of lines found in " << LOG_FORMAT_DOC;
  LineClassifier classifier;
  ClassifiedLine classified;
  for (const ListedLine& line : listed) {
    // The header's rule is a run of underscores; the run's name follows " !=> No document provided".
    std::string sample = line.format == "_" ? std::string("________") : Sample(line.format);
    LineKind previous = line.format == " !=> %s" ? LineKind::kNoDocument : LineKind::kUnknown;
    classifier.Classify(sample, previous, classified);
    SCOPED_TRACE("docs/log-format.md:" + std::to_string(line.docLine) + ": `" + line.format + "`");
    ASSERT_NE(classified.kind, LineKind::kUnknown) << "not recognised: \"" << sample << "\"";
    if (line.format != "_" && line.format != "%s()") {
      EXPECT_EQ(Blanks(line.format), line.blanks) << "the table's blanks and the line's differ";
      EXPECT_EQ(Blanks(classified.format->text), line.blanks) << "recognised as \"" << classified.format->text << "\"";
    }
  }
}

}  // namespace
}  // namespace msisim
