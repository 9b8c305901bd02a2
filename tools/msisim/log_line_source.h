// A log file read as lines of text, whatever encoding it is in: the library's action log is
// UTF-16LE, an installer's verbose log UTF-16LE or 8-bit (ANSI). It streams: a line at a time,
// however long the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace msisim {

enum class LogEncoding : std::uint8_t { kUtf16Le, kUtf16Be, kUtf8, kAnsi };
const char* LogEncodingName(LogEncoding encoding);

class LogLineSource {
 public:
  explicit LogLineSource(std::istream& in);

  // The next line as UTF-8, without its line end ("\n", and a "\r" before it); false at the end,
  // and at once for an input that is no text (Refusal()).
  bool Next(std::string& line);
  // The number of the line Next gave last, from 1.
  std::size_t LineNumber() const { return lineNumber_; }
  LogEncoding Encoding() const { return encoding_; }
  // Why the input is not read as a log at all (binary data); empty when it is text.
  const std::string& Refusal() const { return refusal_; }
  // What is odd about a text input, once it has been read to its end: no byte-order mark, a cut
  // end, zeros, lines cut short.
  std::vector<std::string> Notes() const;
  std::size_t Bytes() const { return bytesRead_; }
  // The input ended in the middle of a character or of a line: it was cut short.
  bool CutShort() const { return oddEnd_ || lastLineOpen_; }

  // Lines longer than this are cut there (a log's lines are far shorter).
  static constexpr std::size_t kLongestLine = 1 << 20;

 private:
  bool Fill();
  void Sniff();
  std::size_t UnitSize() const;
  char16_t UnitAt(std::size_t at) const;
  std::size_t FindLineEnd() const;
  void Decode(std::size_t begin, std::size_t end, std::string& line);
  void DecodeUtf16(std::size_t begin, std::size_t end, std::string& line);
  void Decode8Bit(std::size_t begin, std::size_t end, std::string& line);
  bool SkipCutLine();

  std::istream& in_;
  std::string buffer_;
  std::size_t start_ = 0;  // the next unread byte of buffer_
  bool ended_ = false;
  bool sniffed_ = false;
  bool withoutMark_ = false;
  LogEncoding encoding_ = LogEncoding::kAnsi;
  std::string refusal_;
  std::size_t lineNumber_ = 0;
  std::size_t bytesRead_ = 0;
  std::size_t zeros_ = 0;
  std::size_t cutLines_ = 0;
  std::size_t badCharacters_ = 0;
  bool oddEnd_ = false;
  bool lastLineOpen_ = false;
  bool skipping_ = false;  // the rest of a line cut short is passed over
};

}  // namespace msisim
