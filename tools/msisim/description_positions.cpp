/*
 * Maps a description file's XML elements and parser errors to line and column places in its
 * decoded text. The constructor decodes the bytes to wide text and indexes where each line starts,
 * counting line ends the way the parser does. It then runs one validating SAX pass in which
 * PlaceRecorder collects each start tag's parser position and the first error, and the line index
 * turns those positions into text offsets. Afterwards PlaceAt finds an element by the parser's own
 * line and column. OffsetInContent and OffsetInAttribute rescan one element's raw text, decoding
 * it by hand, to find where a character of a value sits.
 */
#include "description_positions.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "file_text.h"
#include "text/unicode.h"
#include "xmldoc/local_entities.h"
#include "xmldoc/xml_text.h"

namespace msisim {

namespace {

using xercesc::SAXParseException;

struct RawPosition {
  std::size_t line = 0;
  std::size_t column = 0;
};

class PlaceRecorder : public xercesc::DefaultHandler {
 public:
  void setDocumentLocator(const xercesc::Locator* const locator) override { locator_ = locator; }

  void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                    const xercesc::Attributes&) override {
    RawPosition at;
    // Without a locator the tag keeps position 0,0, which offsetOf below clamps to the start of
    // the text.
    if (locator_ != nullptr) at = {locator_->getLineNumber(), locator_->getColumnNumber()};
    tags.emplace_back(xmldoc::ToWide(qname), at);
  }

  // The first report more serious than a warning is the one the library's load stops at. The
  // reader goes on after an error (a fatal one ends it by itself): throwing out of the reader's
  // call leaves some of its allocations behind.
  void error(const SAXParseException& exception) override { Note(exception); }
  void fatalError(const SAXParseException& exception) override { Note(exception); }

  std::vector<std::pair<std::wstring, RawPosition>> tags;
  std::optional<std::pair<RawPosition, std::string>> firstError;

 private:
  void Note(const SAXParseException& exception) {
    // Only the first report is kept; the later ones the reader goes on to produce after an error
    // are dropped.
    if (firstError) return;
    firstError.emplace(RawPosition{exception.getLineNumber(), exception.getColumnNumber()},
                       unicode::ToUtf8(xmldoc::ToWide(exception.getMessage())));
  }

  const xercesc::Locator* locator_ = nullptr;
};

// What the decoded character at each place of a stretch of markup is, and where it came from.
struct DecodedChar {
  wchar_t character;
  std::size_t offset;
};

// Decodes the name between "&" and ";" when it is one of the five predefined entities or a
// character reference. "#x" reads hex digits and "#" reads decimal, so "#10" and "#xA" both give
// 10. Nothing is returned for any other name, for "#" or "#x" with no digits, or for digits stoul
// rejects or cannot hold.
std::optional<wchar_t> PredefinedEntity(std::wstring_view name) {
  if (name == L"lt") return L'<';
  if (name == L"gt") return L'>';
  if (name == L"amp") return L'&';
  if (name == L"quot") return L'"';
  if (name == L"apos") return L'\'';
  if (name.size() > 1 && name[0] == L'#') {
    bool hex = name[1] == L'x';
    std::wstring digits(name.substr(hex ? 2 : 1));
    if (digits.empty()) return std::nullopt;
    try {
      return static_cast<wchar_t>(std::stoul(digits, nullptr, hex ? 16 : 10));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The offset past the ">" that ends the tag opened at `start`; quoted attribute values may hold ">".
std::size_t PastTag(std::wstring_view text, std::size_t start) {
  // quote holds the opening quote while the scan is inside a value, so "<a t='>'>" ends at its
  // last ">". With no closing ">" the result is the end of the text.
  wchar_t quote = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (quote != 0) {
      if (text[i] == quote) quote = 0;
    } else if (text[i] == L'"' || text[i] == L'\'') {
      quote = text[i];
    } else if (text[i] == L'>') {
      return i + 1;
    }
  }
  return text.size();
}

// Returns the offset past the first `marker` at or after `from`, or the end of the text when there
// is none, so an unclosed comment or processing instruction takes in the rest.
std::size_t PastMarker(std::wstring_view text, std::size_t from, std::wstring_view marker) {
  std::size_t at = text.find(marker, from);
  return at == std::wstring_view::npos ? text.size() : at + marker.size();
}

// The text an element holds directly, up to its end tag, decoded as the parser decodes it.
std::vector<DecodedChar> DirectText(std::wstring_view text, std::size_t from) {
  std::vector<DecodedChar> out;
  // depth counts child elements opened below the element. Characters are kept only at depth 0, and
  // an end tag met at depth 0 is the element's own, which stops the scan.
  int depth = 0;
  for (std::size_t i = from; i < text.size();) {
    std::wstring_view rest = text.substr(i);
    if (rest.starts_with(L"<!--")) {
      i = PastMarker(text, i + 4, L"-->");
    } else if (rest.starts_with(L"<![CDATA[")) {
      std::size_t end = text.find(L"]]>", i + 9);
      if (end == std::wstring_view::npos) end = text.size();
      // CDATA characters are kept as they stand, with no entity or line-end decoding, each at its
      // own offset.
      for (std::size_t j = i + 9; j < end; ++j) {
        if (depth == 0) out.push_back({text[j], j});
      }
      i = std::min(text.size(), end + 3);
    } else if (rest.starts_with(L"<?")) {
      i = PastMarker(text, i + 2, L"?>");
    } else if (rest.starts_with(L"</")) {
      if (depth == 0) break;
      --depth;
      i = PastTag(text, i);
    } else if (rest.starts_with(L"<")) {
      std::size_t end = PastTag(text, i);
      // A start tag whose ">" follows "/" is empty and adds no depth: "<b>" raises it, "<b/>" does
      // not.
      if (end >= 2 && text[end - 2] != L'/') ++depth;
      i = end;
    } else if (rest.front() == L'&') {
      std::size_t semicolon = text.find(L';', i);
      // An "&" with no ";" after it stops the scan. A reference that is not predefined is stepped
      // over and yields no character, and a decoded one takes the offset of its "&".
      if (semicolon == std::wstring_view::npos) break;
      auto decoded = PredefinedEntity(text.substr(i + 1, semicolon - i - 1));
      if (decoded && depth == 0) out.push_back({*decoded, i});
      i = semicolon + 1;
    } else {
      // The parser reads CR LF and a lone CR as one LF.
      bool crBeforeLf = rest.front() == L'\r' && rest.size() > 1 && rest[1] == L'\n';
      // For "a\r\nb" the CR is dropped and the LF kept at its own offset. For "a\rb" the CR is
      // kept as an LF at the CR's offset. Either way each line end yields one character.
      if (!crBeforeLf && depth == 0) out.push_back({rest.front() == L'\r' ? L'\n' : rest.front(), i});
      ++i;
    }
  }
  return out;
}

// Joins the decoded characters, finds the first occurrence of `value`, and maps the character at
// `index` of it back to its offset. For example, "x&amp;y" decodes to "x&y" at offsets 0, 1 and 6,
// so value "&y" with index 1 gives 6. When found + index runs past all decoded characters, the
// answer is one past the match's last character, here 7.
std::optional<std::size_t> OffsetOfIndex(const std::vector<DecodedChar>& decoded, std::wstring_view value,
                                         std::size_t index) {
  std::wstring plain;
  for (const DecodedChar& c : decoded) plain += c.character;
  std::size_t found = plain.find(value);
  if (found == std::wstring::npos || value.empty()) return std::nullopt;
  if (found + index < decoded.size()) return decoded[found + index].offset;
  return decoded[found + value.size() - 1].offset + 1;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

}  // namespace

DescriptionText::DescriptionText(const std::string& bytes) : text_(unicode::FromUtf8(DecodeFile(bytes).text)) {
  lineStarts_.push_back(0);
  for (std::size_t i = 0; i < text_.size(); ++i) {
    bool lineEnd = text_[i] == L'\n' || (text_[i] == L'\r' && (i + 1 == text_.size() || text_[i + 1] != L'\n'));
    if (lineEnd) lineStarts_.push_back(i + 1);
  }

  PlaceRecorder recorder;
  // Initialize is paired with the Terminate below. The reader and the entity resolver live in the
  // inner block so both are destroyed before Terminate runs. The resolver is declared first, so it
  // outlives the reader that holds its address.
  xercesc::XMLPlatformUtils::Initialize();
  {
    // The loader's rule for external entities, so that this second parse never waits on a server
    // either: anything but a local file fails at once, a local file is left to the parser.
    xmldoc::LocalEntitiesOnly localEntities;
    auto reader = std::make_unique<xercesc::SAX2XMLReaderImpl>();
    reader->setXMLEntityResolver(&localEntities);
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, true);
    // Validation runs with the dynamic setting, so the reader validates only when the document
    // names a grammar; validation errors then count as the first error too.
    reader->setFeature(xercesc::XMLUni::fgXercesDynamic, true);
    reader->setContentHandler(&recorder);
    reader->setErrorHandler(&recorder);
    // The parser gets the raw bytes, not the decoded text, and works out their encoding itself.
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "description");
    try {
      reader->parse(source);
    } catch (const SAXParseException&) {
      // Noted by the handler.
    } catch (const xercesc::XMLException& exception) {
      firstError_ = ParserReport{{1, 1}, unicode::ToUtf8(xmldoc::ToWide(exception.getMessage()))};
    }
  }
  xercesc::XMLPlatformUtils::Terminate();

  auto offsetOf = [this](RawPosition at) {
    std::size_t line = std::clamp<std::size_t>(at.line, 1, lineStarts_.size());
    std::size_t offset = lineStarts_[line - 1] + (at.column > 0 ? at.column - 1 : 0);
    return std::min(offset, text_.size());
  };
  for (const auto& [tag, at] : recorder.tags) {
    // The reader stands just past the start tag; its "<" is the last one before that.
    std::size_t end = offsetOf(at);
    std::size_t start = end == 0 ? 0 : text_.rfind(L'<', end - 1);
    if (start == std::wstring::npos) start = 0;
    // content is recomputed with PastTag from the "<", while the parser's line and column are
    // stored unchanged so PlaceAt can match the library tree's values exactly.
    elements_.push_back({tag, start, PastTag(text_, start), at.line, at.column});
  }
  if (recorder.firstError) {
    firstError_ = ParserReport{PositionOf(offsetOf(recorder.firstError->first)), recorder.firstError->second};
  }
}

const ElementPlace* DescriptionText::PlaceAt(std::uint64_t line, std::uint64_t column) const {
  // Binary search over elements_, whose parser positions ascend because the reader reports start
  // tags in document order. The pair compares line first, then column, and only an exact match is
  // returned.
  auto found = std::lower_bound(elements_.begin(), elements_.end(), std::tie(line, column),
                                [](const ElementPlace& place, const std::tuple<std::uint64_t&, std::uint64_t&>& at) {
                                  return std::tie(place.parserLine, place.parserColumn) < at;
                                });
  if (found == elements_.end() || found->parserLine != line || found->parserColumn != column) return nullptr;
  return &*found;
}

FilePosition DescriptionText::PositionOf(std::size_t offset) const {
  auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  std::size_t line = static_cast<std::size_t>(after - lineStarts_.begin());
  return {static_cast<int>(line), static_cast<int>(offset - lineStarts_[line - 1] + 1)};
}

std::optional<std::size_t> DescriptionText::OffsetInContent(const ElementPlace& element, std::wstring_view value,
                                                            std::size_t index) const {
  std::wstring_view text = text_;
  // No content is searched when the start tag did not end with ">" or ended with "/>", that is,
  // for an empty element.
  if (element.content == 0 || text[element.content - 1] != L'>' ||
      (element.content >= 2 && text[element.content - 2] == L'/')) {
    return std::nullopt;
  }
  return OffsetOfIndex(DirectText(text, element.content), value, index);
}

std::optional<std::size_t> DescriptionText::OffsetInAttribute(const ElementPlace& element, std::wstring_view attribute,
                                                              std::size_t index) const {
  // Only the start tag is scanned, and the first loop steps over the tag name.
  std::wstring_view text = std::wstring_view(text_).substr(0, element.content);
  std::size_t i = element.start + 1;
  while (i < text.size() && !IsBlank(text[i]) && text[i] != L'>' && text[i] != L'/') ++i;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::size_t nameStart = i;
    while (i < text.size() && !IsBlank(text[i]) && text[i] != L'=' && text[i] != L'>') ++i;
    std::wstring_view name = text.substr(nameStart, i - nameStart);
    while (i < text.size() && IsBlank(text[i])) ++i;
    // An attribute not written as name="value" or name='value' ends the search with nothing.
    if (i >= text.size() || text[i] != L'=') return std::nullopt;
    ++i;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size() || (text[i] != L'"' && text[i] != L'\'')) return std::nullopt;
    wchar_t quote = text[i++];
    std::size_t close = text.find(quote, i);
    if (close == std::wstring_view::npos) return std::nullopt;
    if (name == attribute) {
      std::vector<DecodedChar> decoded;
      for (std::size_t j = i; j < close; ++j) {
        if (text[j] == L'&') {
          std::size_t semicolon = text.find(L';', j);
          // A reference with no ";", or one that runs past the closing quote, ends decoding. An
          // unknown reference is skipped, and a known one takes the offset of its "&".
          if (semicolon == std::wstring_view::npos || semicolon > close) break;
          if (auto c = PredefinedEntity(text.substr(j + 1, semicolon - j - 1))) decoded.push_back({*c, j});
          j = semicolon;
        } else {
          decoded.push_back({text[j], j});
        }
      }
      // An index past the decoded value gives the closing quote's offset, the place just past the
      // value.
      if (index < decoded.size()) return decoded[index].offset;
      return close;
    }
    i = close + 1;
  }
  return std::nullopt;
}

}  // namespace msisim
