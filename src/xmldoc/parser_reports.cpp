/*
 * Words each parser report into the one message that ParserReports keeps, along with its position
 * and text. Report returns true only for a warning.
 */
#include "xmldoc/parser_reports.h"

#include "runtime/printf_format.h"

namespace xmldoc {

namespace {

const wchar_t* SeverityWord(ParserReports::Severity severity) {
  switch (severity) {
    case ParserReports::Severity::Warning:
      return L"WARNING";
    case ParserReports::Severity::Error:
      return L"ERROR";
    case ParserReports::Severity::FatalError:
      return L"FATAL ERROR";
  }
  return L"";
}

}  // namespace

bool ParserReports::Report(Severity severity, std::uint64_t line, std::uint64_t column, const std::wstring& node,
                           std::wstring text) {
  line_ = line;
  column_ = column;
  text_ = std::move(text);
  std::wstring nodePart = node.empty() ? std::wstring() : runtime::Printf(L", node %s", node);
  message_ = runtime::Printf(L"%s on line %d%s\n%s", SeverityWord(severity), line, nodePart, text_);
  failed_ = severity != Severity::Warning;
  return !failed_;
}

}  // namespace xmldoc
