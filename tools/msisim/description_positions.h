// Where things are in a description file, for diagnostics that name a line and a column: one pass
// of the XML parser's SAX reader over the bytes records where each element starts, and the raw
// text answers where a character of a value sits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msisim {

struct FilePosition {
  int line = 1;    // from 1
  int column = 1;  // from 1, in characters
};

struct ElementPlace {
  std::wstring tag;
  std::size_t start = 0;    // offset of its "<" in the text
  std::size_t content = 0;  // offset just past its start tag
  // Where the parser stood past the start tag, as it counts lines and columns.
  std::uint64_t parserLine = 0;
  std::uint64_t parserColumn = 0;
};

struct ParserReport {
  FilePosition position;
  std::string message;
};

class DescriptionText {
 public:
  // Runs the parser's reader over the bytes (UTF-8, or UTF-16 with its byte-order mark) with
  // validation on; line ends count as the parser counts them.
  explicit DescriptionText(const std::string& bytes);

  // The elements in document order, as far as the parser read them.
  const std::vector<ElementPlace>& Elements() const { return elements_; }
  // The element the parser stood past at this line and column (Element::SourceLine and
  // SourceColumn of the library's tree); null when none.
  const ElementPlace* PlaceAt(std::uint64_t line, std::uint64_t column) const;
  // The parser's first error, when it met one (validation included).
  const std::optional<ParserReport>& FirstError() const { return firstError_; }

  FilePosition PositionOf(std::size_t offset) const;
  // Where the character at `index` of `value` sits: `value` is text the element holds directly
  // (references and CDATA read as the parser reads them), searched for from the element's
  // content on; nothing when it is not found there.
  std::optional<std::size_t> OffsetInContent(const ElementPlace& element, std::wstring_view value,
                                             std::size_t index) const;
  // The same for the value of an attribute of the element's start tag.
  std::optional<std::size_t> OffsetInAttribute(const ElementPlace& element, std::wstring_view attribute,
                                               std::size_t index) const;

 private:
  std::wstring text_;
  std::vector<std::size_t> lineStarts_;
  std::vector<ElementPlace> elements_;
  std::optional<ParserReport> firstError_;
};

}  // namespace msisim
