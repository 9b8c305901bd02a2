// Turns each report of the XML parser into one short text and stops the parser at the first
// report that is more than a warning.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <xercesc/dom/DOMErrorHandler.hpp>

namespace xmldoc {

class wsxDOMErrorHandler : public xercesc::DOMErrorHandler {
 public:
  wsxDOMErrorHandler() = default;
  wsxDOMErrorHandler(const wsxDOMErrorHandler&) = delete;
  wsxDOMErrorHandler& operator=(const wsxDOMErrorHandler&) = delete;
  ~wsxDOMErrorHandler() override = default;

  // True lets the parser go on (a warning), false stops it.
  bool handleError(const xercesc::DOMError& error) override;

  // The text of the latest report: severity, line, related node, a line break, the parser's text.
  const std::wstring& Message() const { return message_; }
  // The latest report's position in the document (0 when it has none) and the parser's own text.
  std::uint64_t Line() const { return line_; }
  std::uint64_t Column() const { return column_; }
  const std::wstring& Text() const { return text_; }
  // Whether the latest report was more severe than a warning.
  bool Failed() const { return failed_ != 0; }
  void ClearFailed() { failed_ = 0; }
  // A stop of the parse that the parser itself does not report (a guard of this layer); the
  // message is written like a parser's report, its text after the line break.
  void Stop(std::wstring message) {
    message_ = std::move(message);
    std::size_t lineBreak = message_.find(L'\n');
    text_ = lineBreak == std::wstring::npos ? message_ : message_.substr(lineBreak + 1);
    line_ = 0;
    column_ = 0;
    failed_ = 1;
  }

 private:
  std::wstring message_;
  std::wstring text_;
  std::uint64_t line_ = 0;
  std::uint64_t column_ = 0;
  std::int32_t failed_ = 0;
};

}  // namespace xmldoc
