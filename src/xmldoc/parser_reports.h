// Turns each report of the XML parser into one short text, the way the load has always worded it,
// and says whether the parser may go on: only after a warning.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace xmldoc {

class ParserReports {
 public:
  enum class Severity : std::uint8_t { Warning, Error, FatalError };

  // Takes the report of the parser, whose latest node was `node` ("#document" before any, empty
  // before the document began), and answers whether the parse may go on. Each report replaces
  // the one before.
  bool Report(Severity severity, std::uint64_t line, std::uint64_t column, const std::wstring& node, std::wstring text);

  // The text of the latest report: severity, line, the latest node when there was one, a line
  // break, the parser's text.
  const std::wstring& Message() const { return message_; }
  // The latest report's position in the document (0 when it has none) and the parser's own text.
  std::uint64_t Line() const { return line_; }
  std::uint64_t Column() const { return column_; }
  const std::wstring& Text() const { return text_; }
  // Whether the latest report was more severe than a warning.
  bool Failed() const { return failed_; }
  void ClearFailed() { failed_ = false; }
  // A stop of the parse that the parser itself does not report (a guard of this layer); the
  // message is written like a parser's report, its text after the line break.
  void Stop(std::wstring message) {
    message_ = std::move(message);
    std::size_t lineBreak = message_.find(L'\n');
    text_ = lineBreak == std::wstring::npos ? message_ : message_.substr(lineBreak + 1);
    line_ = 0;
    column_ = 0;
    failed_ = true;
  }

 private:
  std::wstring message_;
  std::wstring text_;
  std::uint64_t line_ = 0;
  std::uint64_t column_ = 0;
  bool failed_ = false;
};

}  // namespace xmldoc
