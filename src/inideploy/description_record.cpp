/*
 * Appends and finds the comment that records which product code and version placed a description.
 * WithPlacementRecord cleans both values with RecordedText, builds the record in ASCII and
 * re-encodes it to match the bytes it follows. PlacementRecordOf turns the bytes back into ASCII
 * with AsciiView and parses the last record. Both use EncodingOf, so a record written into a
 * UTF-16 document is read back from it.
 */
#include "inideploy/description_record.h"

#include <string_view>

#include "text/byte_order.h"

namespace inideploy {

namespace {

constexpr std::string_view kOpening = "<!-- Placed by ProductCode ";
constexpr std::string_view kVersion = " ProductVersion ";
constexpr std::string_view kClosing = " -->";

using text::Encoding;

// Descriptions start with their byte-order mark or with "<", which tells the code unit's width
// and order; everything else (UTF-8 included) keeps ASCII as it is.
Encoding EncodingOf(std::string_view bytes) {
  Encoding encoding = text::OpeningWith(bytes, '<').encoding;
  // A UTF-8 document takes the record as plain ASCII bytes, the same as any eight-bit one.
  return encoding == Encoding::Utf8 ? Encoding::EightBit : encoding;
}

// The ASCII text in the document's encoding.
std::string Encoded(std::string_view text, Encoding encoding) {
  if (encoding == Encoding::EightBit) return std::string(text);
  std::string bytes;
  for (char c : text) {
    // Each character becomes one code unit. "<a" turns into '\0' '<' '\0' 'a' for big-endian and
    // '<' '\0' 'a' '\0' for little-endian.
    if (encoding == Encoding::Utf16Be) bytes += '\0';
    bytes += c;
    if (encoding == Encoding::Utf16Le) bytes += '\0';
  }
  return bytes;
}

// The document's code units as characters, those beyond ASCII as "?": enough to find a record.
std::string AsciiView(std::string_view bytes, Encoding encoding) {
  if (encoding == Encoding::EightBit) return std::string(bytes);
  std::string text;
  // Each pair of bytes is read as one code unit, and a trailing odd byte is dropped. In
  // little-endian, the unit 0xE9 0x00 becomes "?", so the view keeps one character per unit.
  for (std::size_t index = 0; index + 1 < bytes.size(); index += 2) {
    char low = encoding == Encoding::Utf16Le ? bytes[index] : bytes[index + 1];
    char high = encoding == Encoding::Utf16Le ? bytes[index + 1] : bytes[index];
    text += high == '\0' && static_cast<unsigned char>(low) < 0x80 ? low : '?';
  }
  return text;
}

std::string Narrow(const std::wstring& text) { return {text.begin(), text.end()}; }
std::wstring Widen(std::string_view text) { return {text.begin(), text.end()}; }

std::wstring RecordedText(const std::wstring& text) {
  std::wstring recorded;
  for (wchar_t c : text) {
    // A hyphen is kept only when the previous recorded character is not also a hyphen, so "1.0--b"
    // is recorded as "1.0-_b".
    bool plain = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'{' ||
                 c == L'}' || c == L'.' || (c == L'-' && (recorded.empty() || recorded.back() != L'-'));
    recorded += plain ? c : L'_';
  }
  return recorded;
}

}  // namespace

DescriptionPlacement RecordedForm(const DescriptionPlacement& placement) {
  return {RecordedText(placement.productCode), RecordedText(placement.productVersion)};
}

std::string WithPlacementRecord(std::string bytes, const DescriptionPlacement& placement) {
  DescriptionPlacement recorded = RecordedForm(placement);
  std::string record = "\r\n" + std::string(kOpening) + Narrow(recorded.productCode) + std::string(kVersion) +
                       Narrow(recorded.productVersion) + std::string(kClosing) + "\r\n";
  bytes += Encoded(record, EncodingOf(bytes));
  return bytes;
}

std::optional<DescriptionPlacement> PlacementRecordOf(const std::string& bytes) {
  std::string text = AsciiView(bytes, EncodingOf(bytes));
  // rfind takes the last record, so a record appended after an earlier one wins.
  std::size_t opening = text.rfind(kOpening);
  if (opening == std::string::npos) return std::nullopt;
  std::size_t code = opening + kOpening.size();
  std::size_t version = text.find(kVersion, code);
  // A missing version marker leaves closing at npos, so a truncated record yields nothing.
  std::size_t closing = version == std::string::npos ? version : text.find(kClosing, version + kVersion.size());
  if (closing == std::string::npos) return std::nullopt;
  std::string_view view(text);
  return DescriptionPlacement{Widen(view.substr(code, version - code)),
                              Widen(view.substr(version + kVersion.size(), closing - version - kVersion.size()))};
}

}  // namespace inideploy
